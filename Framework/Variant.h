#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstdint>
#include <variant>

using VARTYPE = unsigned short;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I8 = 20,
};

// A value of one of the types the database and XML layers exchange: empty, SQL
// NULL, bool, 32-bit and 64-bit integers, double, date (OLE date) or text.
// Conversions between them live in Kavo::Convert. Value type.
class KTWEB_API _variant_t {
public:
    _variant_t() = default; // VT_EMPTY
    _variant_t(bool value) : m_value(value) {}
    _variant_t(int value) : m_value(static_cast<std::int32_t>(value)) {}
    _variant_t(long value);                  // VT_I4 when it fits, else VT_I8
    _variant_t(long long value) : m_value(static_cast<std::int64_t>(value)) {}
    _variant_t(unsigned int value);          // VT_I4 when it fits, else VT_I8
    _variant_t(double value) : m_value(value) {}
    _variant_t(const COleDateTime& value);   // VT_DATE; a null date gives VT_NULL
    _variant_t(const char* value) : m_value(CString(value)) {}
    _variant_t(const CString& value) : m_value(value) {}
    _variant_t(CString&& value) : m_value(std::move(value)) {}

    static _variant_t Null(); // VT_NULL
    static _variant_t FromDate(DATE date);

    VARTYPE GetType() const {
        // Indexes follow the order of the Storage alternatives.
        constexpr VARTYPE types[] = {VT_EMPTY, VT_NULL, VT_BOOL, VT_I4, VT_I8, VT_R8, VT_DATE, VT_BSTR};
        static_assert(std::variant_size_v<Storage> == sizeof types / sizeof types[0]);
        return types[m_value.index()];
    }
    bool IsEmpty() const { return m_value.index() == 0; }
    bool IsNull() const { return m_value.index() == 1; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    void Clear() { m_value = Empty{}; }

    // The stored value itself; each throws _com_error(DISP_E_TYPEMISMATCH) for another type.
    bool GetBool() const;
    std::int32_t GetInt() const;
    std::int64_t GetInt64() const; // VT_I4 widens
    double GetDouble() const;
    DATE GetDate() const;
    const CString& GetString() const;

    // Same type and same value (texts compare byte-wise).
    friend KTWEB_API bool operator==(const _variant_t& a, const _variant_t& b);
    friend bool operator!=(const _variant_t& a, const _variant_t& b) { return !(a == b); }

private:
    struct Empty { bool operator==(const Empty&) const = default; };
    struct NullValue { bool operator==(const NullValue&) const = default; };
    struct DateValue { DATE value; bool operator==(const DateValue&) const = default; };
    using Storage = std::variant<Empty, NullValue, bool, std::int32_t, std::int64_t, double, DateValue, CString>;
    explicit _variant_t(Storage storage) : m_value(std::move(storage)) {}

    Storage m_value;
};

using VARIANT = _variant_t;
