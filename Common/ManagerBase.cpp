/*
 * IsValid casts away const to call Validate; any exception of any type yields false.
 */
#include "Common/ManagerBase.h"

namespace Common {

ManagerBase::~ManagerBase() = default;

bool ManagerBase::IsValid() const {
    try {
        const_cast<ManagerBase*>(this)->Validate();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Common
