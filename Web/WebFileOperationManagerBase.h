#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/Export.h"

namespace Common::Webbing {

class WebProject;

// Base of the host's file operation managers; adds nothing.
class KTWEB_API WebFileOperationManagerBase : public WebManagerBase {
public:
    explicit WebFileOperationManagerBase(WebProject* const web);
    ~WebFileOperationManagerBase() override;
};

} // namespace Common::Webbing
