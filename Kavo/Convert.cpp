/*
 * Turns variants into texts, numbers, booleans and dates, reading and writing numbers through
 * std::from_chars and std::to_chars, so no locale is involved. Every integer target goes through
 * ToInteger. It reads the variant as a 64-bit value, trying a text first as an integer and then as
 * a double rounded half to even, and then checks the target's bounds. Failures end in
 * CannotConvert or OutOfRange, which throw InvalidCastException or OverflowException with a
 * message built by Describe.
 */
#include "Kavo/Convert.h"

#include "Framework/TextCase.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace Kavo {

InvalidCastException::~InvalidCastException() = default;
OverflowException::~OverflowException() = default;

namespace {

// Strips only space, tab, CR and LF from both ends; other whitespace, such as a form feed, stays
// in the text.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The value as the exception message shows it: texts quoted and cut short.
CString Describe(const _variant_t& value) {
    // Every type not listed, VT_EMPTY and VT_NULL among them, is described as an empty value.
    switch (value.GetType()) {
    case VT_BSTR: {
        const CString& text = value.GetString();
        // A text up to 80 long is quoted whole; a longer one keeps its first 80 followed by "..."
        // inside the quotes.
        if (text.GetLength() <= 80) return CString("the text '") + text + "'";
        return CString("the text '") + text.Left(80) + "...'";
    }
    case VT_BOOL: return CString("the boolean ") + (value.GetBool() ? "true" : "false");
    case VT_I4:
    case VT_I8: return CString("the number ") + Convert::ToBString(static_cast<long long>(value.GetInt64()));
    case VT_R8: return CString("the number ") + Convert::ToBString(value.GetDouble());
    case VT_DATE: return CString("the date value ") + Convert::ToBString(value.GetDate());
    default: return CString("an empty value");
    }
}

[[noreturn]] void CannotConvert(const _variant_t& value, const char* target) {
    throw InvalidCastException("Cannot convert %s to %s.", Describe(value), target);
}

[[noreturn]] void OutOfRange(const _variant_t& value, const char* target) {
    throw OverflowException("Cannot convert %s to %s: the value is out of range.", Describe(value), target);
}

// from_chars takes no leading '+'; allow one, but not "+-1".
std::string_view SkipPlus(std::string_view text) {
    // Example: "+5" becomes "5", while "+", "+-1" and "++1" are passed on unchanged and then fail
    // to parse.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

enum class Parsed { ok, notANumber, outOfRange };

// Reports notANumber unless from_chars consumes the whole text, so "12abc" or "1.5" is not an
// integer here. The end check comes before the range check because an overlong digit run is
// consumed in full and then flagged as result_out_of_range.
Parsed ParseInteger(std::string_view text, std::int64_t& result) {
    text = SkipPlus(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (end != text.data() + text.size() || text.empty()) return Parsed::notANumber;
    if (ec == std::errc::result_out_of_range) return Parsed::outOfRange;
    return ec == std::errc() ? Parsed::ok : Parsed::notANumber;
}

// Same rules as ParseInteger, for a double; from_chars also accepts "inf" and "nan", which come
// back as ok.
Parsed ParseDouble(std::string_view text, double& result) {
    text = SkipPlus(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (end != text.data() + text.size() || text.empty()) return Parsed::notANumber;
    if (ec == std::errc::result_out_of_range) return Parsed::outOfRange;
    return ec == std::errc() ? Parsed::ok : Parsed::notANumber;
}

// Rounds half to even, the rule the platform's variant conversions use.
bool RoundToInt64(double value, std::int64_t& result) {
    // Non-finite values fail, and so does anything that rounds to 2^63 or beyond, where the cast
    // would be undefined; -2^63 itself is exact in a double and allowed. In the default rounding
    // mode nearbyint turns 2.5 into 2 and 3.5 into 4.
    if (!std::isfinite(value)) return false;
    const double rounded = std::nearbyint(value);
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (rounded < -limit || rounded >= limit) return false;
    result = static_cast<std::int64_t>(rounded);
    return true;
}

// Reads any supported variant as a 64-bit integer, then rejects it with OverflowException when it
// lies outside [min, max]. Empty, null and blank text return 0 before the bounds check.
std::int64_t ToInteger(const _variant_t& value, const char* target, std::int64_t min, std::int64_t max) {
    std::int64_t result = 0;
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: return 0;
    case VT_BOOL: result = value.GetBool() ? 1 : 0; break;
    case VT_I4:
    case VT_I8: result = value.GetInt64(); break;
    case VT_R8:
        if (!RoundToInt64(value.GetDouble(), result)) OutOfRange(value, target);
        break;
    case VT_DATE:
        if (!RoundToInt64(value.GetDate(), result)) OutOfRange(value, target);
        break;
    case VT_BSTR: {
        const std::string_view text = Trim(value.GetString().view());
        if (text.empty()) return 0;
        // A text is first tried as an exact integer; on failure it is read as a double. So " 2.5 "
        // gives 2, "1e3" gives 1000 and "abc" throws InvalidCastException. OutOfRange never
        // returns, so the outOfRange case does not fall through.
        switch (ParseInteger(text, result)) {
        case Parsed::ok: break;
        case Parsed::outOfRange: OutOfRange(value, target);
        case Parsed::notANumber: {
            double number = 0;
            const Parsed parsed = ParseDouble(text, number);
            if (parsed == Parsed::notANumber) CannotConvert(value, target);
            // A double too large to parse, or one that rounds outside the 64-bit range such as
            // "1e19" or "nan", raises OverflowException rather than InvalidCastException.
            if (parsed == Parsed::outOfRange || !RoundToInt64(number, result)) OutOfRange(value, target);
            break;
        }
        }
        break;
    }
    default: CannotConvert(value, target);
    }
    // Example for ToInt: "3000000000" parses as a 64-bit integer but exceeds 2147483647, so it is
    // rejected here; for ToUInt, "-1" fails the lower bound of 0.
    if (result < min || result > max) OutOfRange(value, target);
    return result;
}

} // namespace

CString Convert::ToBString(long long value) {
    // 24 bytes hold the longest long long, which is 20 characters including the minus sign.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return CString(buffer, static_cast<int>(end - buffer));
}

CString Convert::ToBString(double value) {
    // to_chars without a format writes the shortest text that reads back to the same double, so
    // 0.1 is written as "0.1"; 32 bytes exceed the longest such form.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return CString(buffer, static_cast<int>(end - buffer));
}

CString Convert::ToString(const _variant_t& value) {
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: return CString();
    case VT_BOOL: return ToBString(value.GetBool());
    case VT_I4:
    case VT_I8: return ToBString(static_cast<long long>(value.GetInt64()));
    case VT_R8: return ToBString(value.GetDouble());
    case VT_DATE: {
        // A date that IsValid rejects raises OverflowException instead of being formatted.
        const COleDateTime date(value.GetDate());
        if (!date.IsValid()) OutOfRange(value, "a date text");
        return date.Format();
    }
    case VT_BSTR: return value.GetString();
    default: CannotConvert(value, "text");
    }
}

// Each integer conversion passes its own type's bounds to ToInteger, so the final cast cannot
// change the value.
long Convert::ToLong(const _variant_t& value) {
    return static_cast<long>(
        ToInteger(value, "long", std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
}

int Convert::ToInt(const _variant_t& value) {
    return static_cast<int>(ToInteger(value, "int", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

unsigned int Convert::ToUInt(const _variant_t& value) {
    return static_cast<unsigned int>(ToInteger(value, "unsigned int", 0, std::numeric_limits<unsigned int>::max()));
}

std::int64_t Convert::ToInt64(const _variant_t& value) {
    return ToInteger(value, "a 64-bit integer", std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max());
}

bool Convert::ToBoolean(const _variant_t& value) {
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: return false;
    case VT_BOOL: return value.GetBool();
    case VT_I4:
    case VT_I8: return value.GetInt64() != 0;
    case VT_R8: return value.GetDouble() != 0.0;
    case VT_DATE: return value.GetDate() != 0.0;
    case VT_BSTR: {
        const std::string_view text = Trim(value.GetString().view());
        if (text.empty()) return false;
        // Only the whole words true and false, in any letter case, are read as booleans; the
        // length is checked first. Any other text is read as a number: "0" is false, "-1" and
        // "0.5" are true, and "yes" throws InvalidCastException.
        if (text.size() == 4 && Framework::CompareNoCase(text, "true") == 0) return true;
        if (text.size() == 5 && Framework::CompareNoCase(text, "false") == 0) return false;
        double number = 0;
        // A number too large for a double is still not zero.
        switch (ParseDouble(text, number)) {
        case Parsed::ok: return number != 0.0;
        case Parsed::outOfRange: return true;
        case Parsed::notANumber: break;
        }
        CannotConvert(value, "bool");
    }
    default: CannotConvert(value, "bool");
    }
}

double Convert::ToDouble(const _variant_t& value) {
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: return 0.0;
    case VT_BOOL: return value.GetBool() ? 1.0 : 0.0;
    case VT_I4:
    case VT_I8: return static_cast<double>(value.GetInt64());
    case VT_R8: return value.GetDouble();
    case VT_DATE: return value.GetDate();
    case VT_BSTR: {
        const std::string_view text = Trim(value.GetString().view());
        if (text.empty()) return 0.0;
        double number = 0;
        // A parsable text that overflows a double, such as "1e999", raises OverflowException; an
        // unparsable text raises InvalidCastException.
        switch (ParseDouble(text, number)) {
        case Parsed::ok: return number;
        case Parsed::outOfRange: OutOfRange(value, "double");
        case Parsed::notANumber: break;
        }
        CannotConvert(value, "double");
    }
    default: CannotConvert(value, "double");
    }
}

COleDateTime Convert::ToDateTime(const _variant_t& value) {
    // Booleans are not accepted as dates and raise InvalidCastException; integers and doubles are
    // used directly as the OLE date number.
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: return COleDateTime::Null();
    case VT_I4:
    case VT_I8: return COleDateTime(static_cast<DATE>(value.GetInt64()));
    case VT_R8: return COleDateTime(value.GetDouble());
    case VT_DATE: return COleDateTime(value.GetDate());
    case VT_BSTR: {
        const CString text(Trim(value.GetString().view()));
        if (text.IsEmpty()) return COleDateTime::Null();
        COleDateTime date;
        // Text is tried first as a date text and then as a plain OLE date number such as
        // "45000.5". A number too large for a double gives InvalidCastException here, not
        // OverflowException.
        if (date.ParseDateTime(text)) return date;
        double number = 0;
        if (ParseDouble(text.view(), number) == Parsed::ok) return COleDateTime(number);
        CannotConvert(value, "date");
    }
    default: CannotConvert(value, "date");
    }
}

} // namespace Kavo
