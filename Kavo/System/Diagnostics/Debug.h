#pragma once

#include "Framework/Export.h"
#include "Framework/Variant.h"

#include <atomic>

namespace Kavo::System::Diagnostics {

// Process-wide named values for diagnostics, such as counts of live objects.
// Thread-safe; a read or write costs one hash lookup under a lock.
class KTWEB_API Debug {
public:
    Debug() = delete;

    // The value last set under `name`; an empty variant for a slot never set.
    static _variant_t GetSlotValue(const char* name);
    static void SetSlotValue(const char* name, const _variant_t& value);
    // Adds `delta` to the slot's number in one step (an empty slot counts as 0) and
    // returns the new count, stored as an integer variant. Raises
    // Kavo::InvalidCastException when the slot holds a text that is no number.
    static long long AddToSlotValue(const char* name, long long delta);
    // Makes the slot read the live value of counter, which its owner updates without a
    // lock (a count of objects kept on every construction must not take one). Reading
    // the slot gives the counter's value; writes to a bound slot are ignored
    // (AddToSlotValue returns the counter's value). counter must live until the end of
    // the process; a null counter ends the binding.
    static void BindSlotToCounter(const char* name, const std::atomic<long>* counter);
};

} // namespace Kavo::System::Diagnostics
