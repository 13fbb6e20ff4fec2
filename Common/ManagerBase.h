#pragma once

#include "Framework/Export.h"

namespace Common {

// Base of every manager. Managers own no entities and are used through their own
// query operations; these lifecycle operations do nothing unless a manager needs them.
class KTWEB_API ManagerBase {
public:
    ManagerBase() = default;
    virtual ~ManagerBase();
    virtual void Load() {}
    virtual void Store() {}
    virtual void Delete() {}
    virtual void Reset() {}
    virtual void Validate() {}
    virtual bool IsEmpty() const { return true; }

    // Validate() passes.
    bool IsValid() const;
};

} // namespace Common
