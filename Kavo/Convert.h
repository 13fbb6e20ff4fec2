#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Kavo/Exception.h"

#include <cstdint>

namespace Kavo {

// A value that has no form of the wanted type (a text that is no number, no boolean
// or no date). The message names the value and the target type.
class KTWEB_API InvalidCastException : public Exception {
public:
    using Exception::Exception;
    ~InvalidCastException() override;
};

// A number outside the range of the wanted type.
class KTWEB_API OverflowException : public InvalidCastException {
public:
    using InvalidCastException::InvalidCastException;
    ~OverflowException() override;
};

// Conversions between variants, texts, numbers, booleans and dates. Texts of numbers
// and dates are always read and written in the C locale, whatever the thread's culture:
// - an empty or null variant, and a blank text, give 0, false, "" or the null date;
// - booleans are written "true"/"false"; reading takes those in any letter case and
//   numbers (non-zero is true, so -1 is true); true converts to the number 1;
// - doubles are written in the shortest form that reads back exactly; a fractional
//   value converts to an integer by rounding half to even;
// - dates are written by COleDateTime::Format() and read by ParseDateTime, or from a
//   number (the OLE date itself).
// Texts that cannot be read raise InvalidCastException, values out of range
// OverflowException. Stateless; safe from any thread.
class KTWEB_API Convert {
public:
    Convert() = delete;

    static CString ToString(const _variant_t& value);
    static long ToLong(const _variant_t& value);
    static int ToInt(const _variant_t& value);
    static unsigned int ToUInt(const _variant_t& value);
    static std::int64_t ToInt64(const _variant_t& value);
    static bool ToBoolean(const _variant_t& value);
    static double ToDouble(const _variant_t& value);
    // Numbers and dates keep the status their value gives (out of range: invalid).
    static COleDateTime ToDateTime(const _variant_t& value);

    static _variant_t ToVariant(const CString& value) { return _variant_t(value); }
    static _variant_t ToVariant(const char* value) { return _variant_t(value); }
    static _variant_t ToVariant(int value) { return _variant_t(value); }
    static _variant_t ToVariant(long value) { return _variant_t(value); }
    static _variant_t ToVariant(long long value) { return _variant_t(value); }
    static _variant_t ToVariant(unsigned int value) { return _variant_t(value); }
    static _variant_t ToVariant(double value) { return _variant_t(value); }
    static _variant_t ToVariant(bool value) { return _variant_t(value); }
    static _variant_t ToVariant(const COleDateTime& value) { return _variant_t(value); }

    // The text form of a value, the same as ToString(ToVariant(value)).
    static CString ToBString(const CString& value) { return value; }
    static CString ToBString(const char* value) { return CString(value); }
    static CString ToBString(int value) { return ToBString(static_cast<long long>(value)); }
    static CString ToBString(long value) { return ToBString(static_cast<long long>(value)); }
    static CString ToBString(long long value);
    static CString ToBString(unsigned int value) { return ToBString(static_cast<long long>(value)); }
    static CString ToBString(double value);
    static CString ToBString(bool value) { return CString(value ? "true" : "false"); }
    static CString ToBString(const COleDateTime& value) { return ToString(_variant_t(value)); }
};

} // namespace Kavo
