/*
 * Keeps process-wide named diagnostic values: plain slots holding a _variant_t, and slots bound to
 * an atomic counter owned by someone else. One Slots object that is never freed holds both maps
 * under one mutex, shared by all four methods. A bound counter takes precedence over a plain value
 * of the same name: reads go to the atomic, while SetSlotValue and AddToSlotValue leave it alone.
 * A null name is treated as the empty name.
 */
#include "Kavo/System/Diagnostics/Debug.h"

#include "Kavo/Convert.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Kavo::System::Diagnostics {

namespace {

// Transparent hashing lets lookups by const char* skip building a std::string.
struct NameHash {
    using is_transparent = void;
    // With is_transparent here and std::equal_to<> in the maps, find and count take a string_view
    // without building a string; emplace still copies the name.
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

struct Slots {
    std::mutex mutex;
    std::unordered_map<std::string, _variant_t, NameHash, std::equal_to<>> values;
    // The pointed-to atomics are not owned: each must outlive its binding, since reads go through
    // the pointer.
    std::unordered_map<std::string, const std::atomic<long>*, NameHash, std::equal_to<>> counters;
};

// Never destroyed: objects that outlive main may still update their counts.
Slots& TheSlots() {
    static Slots* slots = new Slots;
    return *slots;
}

} // namespace

_variant_t Debug::GetSlotValue(const char* name) {
    const std::string_view key(name ? name : "");
    Slots& slots = TheSlots();
    std::lock_guard lock(slots.mutex);
    if (const auto counter = slots.counters.find(key); counter != slots.counters.end())
        return _variant_t(counter->second->load(std::memory_order_relaxed));
    const auto it = slots.values.find(key);
    // An unknown name gives an empty variant.
    return it == slots.values.end() ? _variant_t() : it->second;
}

void Debug::SetSlotValue(const char* name, const _variant_t& value) {
    const std::string_view key(name ? name : "");
    Slots& slots = TheSlots();
    std::lock_guard lock(slots.mutex);
    // Nothing is stored for a bound name, so unbinding later does not bring up this value.
    if (slots.counters.count(key)) return; // its owner keeps the value
    const auto it = slots.values.find(key);
    if (it != slots.values.end())
        it->second = value;
    else
        slots.values.emplace(std::string(key), value);
}

long long Debug::AddToSlotValue(const char* name, long long delta) {
    const std::string_view key(name ? name : "");
    Slots& slots = TheSlots();
    std::lock_guard lock(slots.mutex);
    if (const auto counter = slots.counters.find(key); counter != slots.counters.end())
        return counter->second->load(std::memory_order_relaxed); // its owner keeps the value
    auto it = slots.values.find(key);
    // A missing slot is created first, so it exists even if the addition below throws.
    if (it == slots.values.end()) it = slots.values.emplace(std::string(key), _variant_t()).first;
    long long count = 0;
    // For example, a slot holding 7 with delta 5 becomes 12; a sum beyond the 64-bit range throws
    // before the slot is written.
    if (__builtin_add_overflow(static_cast<long long>(Convert::ToInt64(it->second)), delta, &count))
        throw OverflowException("The diagnostic slot '%s' overflows.", key);
    // The stored value changes only after the overflow check has passed.
    it->second = _variant_t(static_cast<long>(count)); // 32-bit while it fits
    return count;
}

void Debug::BindSlotToCounter(const char* name, const std::atomic<long>* counter) {
    const std::string_view key(name ? name : "");
    Slots& slots = TheSlots();
    std::lock_guard lock(slots.mutex);
    // A null counter unbinds the name; a plain value under the same name, if any, becomes visible
    // again.
    if (!counter) {
        if (const auto it = slots.counters.find(key); it != slots.counters.end()) slots.counters.erase(it);
        return;
    }
    const auto it = slots.counters.find(key);
    // Binding a name again replaces the pointer, so the latest counter wins.
    if (it != slots.counters.end())
        it->second = counter;
    else
        slots.counters.emplace(std::string(key), counter);
}

} // namespace Kavo::System::Diagnostics
