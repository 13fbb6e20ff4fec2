/*
 * Implements the variant's out-of-line constructors and typed getters over its std::variant
 * storage. Integers are stored as 32-bit whenever they fit, each getter accepts only its own
 * alternative apart from the 32-to-64-bit widening, and a mismatch throws _com_error.
 */
#include "Framework/Variant.h"

#include "Framework/ComError.h"

#include <limits>

namespace {

// The bounds are cast to T so the comparison happens in the argument's own type.
template <typename T> bool FitsInt32(T value) {
    return value >= static_cast<T>(std::numeric_limits<std::int32_t>::min()) &&
           value <= static_cast<T>(std::numeric_limits<std::int32_t>::max());
}

// Being noreturn lets each getter end without a return after its failed lookup.
[[noreturn]] void TypeMismatch(const char* wanted) { throw _com_error(DISP_E_TYPEMISMATCH, wanted); }

} // namespace

_variant_t::_variant_t(long value) {
    // 3000000000L does not fit and is stored as VT_I8; 5L becomes VT_I4 and so equals
    // _variant_t(5).
    if (FitsInt32(value))
        m_value = static_cast<std::int32_t>(value);
    else
        m_value = static_cast<std::int64_t>(value);
}

_variant_t::_variant_t(unsigned int value) {
    // 0x80000000u exceeds the 32-bit maximum and becomes VT_I8.
    if (value <= static_cast<unsigned int>(std::numeric_limits<std::int32_t>::max()))
        m_value = static_cast<std::int32_t>(value);
    else
        m_value = static_cast<std::int64_t>(value);
}

_variant_t::_variant_t(const COleDateTime& value) {
    if (value.IsNull())
        m_value = NullValue{};
    else
        m_value = DateValue{value.GetOleDate()};
}

// Built in place: moving a whole Storage in trips a false uninitialised-use warning of
// g++ 12 under the sanitizers.
_variant_t _variant_t::Null() {
    _variant_t value;
    value.m_value.emplace<NullValue>();
    return value;
}

_variant_t _variant_t::FromDate(DATE date) {
    _variant_t value;
    value.m_value.emplace<DateValue>(DateValue{date});
    return value;
}

bool _variant_t::GetBool() const {
    if (const auto* v = std::get_if<bool>(&m_value)) return *v;
    TypeMismatch("the variant holds no boolean");
}

std::int32_t _variant_t::GetInt() const {
    if (const auto* v = std::get_if<std::int32_t>(&m_value)) return *v;
    TypeMismatch("the variant holds no 32-bit integer");
}

std::int64_t _variant_t::GetInt64() const {
    if (const auto* v = std::get_if<std::int64_t>(&m_value)) return *v;
    if (const auto* v = std::get_if<std::int32_t>(&m_value)) return *v;
    TypeMismatch("the variant holds no integer");
}

double _variant_t::GetDouble() const {
    if (const auto* v = std::get_if<double>(&m_value)) return *v;
    TypeMismatch("the variant holds no double");
}

DATE _variant_t::GetDate() const {
    if (const auto* v = std::get_if<DateValue>(&m_value)) return v->value;
    TypeMismatch("the variant holds no date");
}

const CString& _variant_t::GetString() const {
    if (const auto* v = std::get_if<CString>(&m_value)) return *v;
    TypeMismatch("the variant holds no text");
}

// std::variant equality needs the same alternative, so a VT_I4 5 and a VT_I8 5 compare unequal.
bool operator==(const _variant_t& a, const _variant_t& b) { return a.m_value == b.m_value; }
