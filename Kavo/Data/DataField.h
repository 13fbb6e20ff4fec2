#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace Kavo::Data {

namespace Detail {
// The head of the state behind a record set: its use count, and what finding a column
// by name needs, so that fields are copied and dropped, and a column read in the usual
// order is found, without a call into the library.
struct CursorHead {
    int refs = 0;
    int guess = 0; // the column expected next: callers read row after row in one order
    unsigned columnCount = 0;
    // Column names; no name (a null view) for a column named like an earlier one, which
    // answers to that name instead.
    const std::string_view* names = nullptr;

    // The index of name when it is the expected column (spelt as declared), else -1.
    int Expected(std::string_view name) noexcept {
        if (static_cast<unsigned>(guess) >= columnCount) return -1;
        const std::string_view expected = names[guess];
        if (expected.size() != name.size() || !expected.data() ||
            !SameBytes(expected.data(), name.data(), name.size()))
            return -1;
        const int found = guess;
        guess = static_cast<unsigned>(found) + 1 < columnCount ? found + 1 : 0;
        return found;
    }
    static bool SameBytes(const char* a, const char* b, std::size_t n) noexcept {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return false;
        }
        for (; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
};
KTWEB_API void DestroyCursor(CursorHead* cursor) noexcept;
inline void AddRef(CursorHead* cursor) noexcept {
    if (cursor) ++cursor->refs;
}
inline void Release(CursorHead* cursor) noexcept {
    if (cursor && --cursor->refs == 0) DestroyCursor(cursor);
}
} // namespace Detail

// One column of the current row of a DataRecordset. Reading converts the stored value
// to a variant by the column's declared type: yes/no columns give booleans (any
// non-zero is true), date/time columns give dates (VT_DATE), whole numbers VT_I4 (VT_I8
// when they do not fit), texts VT_BSTR and SQL NULL VT_NULL. The value is read when it
// is asked for, so after MoveNext a field shows the new row.
// Assignment writes into the current row of a record set opened for update (the row
// is stored by DataRecordset::Update); the value is converted to the column's type
// (dates as OLE dates, booleans as 1/0, numbers written to a text column as their text)
// and a text longer than the column's declared size, or one that is not valid UTF-8,
// is refused. Text read back is always valid UTF-8 (see RepairedTextWarningSlot).
// Single-threaded, like the record set it comes from; a field keeps that record set
// alive, so it stays valid after the record set object is gone.
class KTWEB_API DataField {
public:
    DataField(const DataField& other) : m_cursor(other.m_cursor), m_index(other.m_index) { Detail::AddRef(m_cursor); }
    ~DataField() { Detail::Release(m_cursor); }

    operator _variant_t() const { return GetValue(); }
    _variant_t GetValue() const;
    bool IsNull() const;
    // The variant that stores SQL NULL.
    static _variant_t Null();

    // Slots of Kavo::System::Diagnostics::Debug: how many texts were read with invalid
    // UTF-8 (their bad bytes replaced by U+FFFD), and a warning naming the column and
    // table of the last one, so that the damaged value can be found and stored again.
    static constexpr const char* RepairedTextCountSlot = "Kavo::Data repaired texts";
    static constexpr const char* RepairedTextWarningSlot = "Kavo::Data repaired text warning";

    CString GetName() const;
    // See DataRecordset::GetFieldDefinedSize.
    long GetDefinedSize() const;

    // Writes a value (the record set must be opened for update).
    DataField& operator=(const _variant_t& value);
    DataField& operator=(const CString& value);
    DataField& operator=(const char* value);
    DataField& operator=(long value);
    DataField& operator=(int value);
    DataField& operator=(long long value);
    DataField& operator=(unsigned int value);
    DataField& operator=(bool value);
    DataField& operator=(double value); // a date column takes it as an OLE date
    DataField& operator=(const COleDateTime& value); // a null date stores NULL
    // Copies the other field's value, as assigning its variant would.
    DataField& operator=(const DataField& other);

private:
    friend class DataRecordset;
    DataField& Assign(_variant_t&& value);
    DataField(Detail::CursorHead* cursor, int index) : m_cursor(cursor), m_index(index) { Detail::AddRef(m_cursor); }

    Detail::CursorHead* m_cursor;
    int m_index;
};

} // namespace Kavo::Data
