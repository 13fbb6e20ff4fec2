#pragma once

#include "Framework/Export.h"
#include "Web/WebFileOperationManagerBase.h"

namespace Common::Publishing {

// Base of the host's publishing file operation manager. The one constructed last is the
// process's current one until it is destroyed; destroying any instance clears it. Not
// guarded: one instance at a time is expected, on one thread.
class KTWEB_API PublishFileOperationManagerBase : public Common::Webbing::WebFileOperationManagerBase {
public:
    explicit PublishFileOperationManagerBase(Common::Webbing::WebProject* const web);
    ~PublishFileOperationManagerBase() override;
    PublishFileOperationManagerBase(const PublishFileOperationManagerBase&) = delete;
    PublishFileOperationManagerBase& operator=(const PublishFileOperationManagerBase&) = delete;

    // Null when none exists.
    static PublishFileOperationManagerBase* GetCurrent();
};

} // namespace Common::Publishing
