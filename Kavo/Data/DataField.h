#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"

namespace Kavo::Data {

namespace Detail { class Cursor; }

// One column of the current row of a DataRecordset. Reading converts the stored value
// to a variant by the column's declared type: yes/no columns give booleans (any
// non-zero is true), date/time columns give dates (VT_DATE), whole numbers VT_I4 (VT_I8
// when they do not fit), texts VT_BSTR and SQL NULL VT_NULL. The value is read when it
// is asked for, so after MoveNext a field shows the new row.
// Assignment writes into the current row of a record set opened for update (the row
// is stored by DataRecordset::Update); the value is converted to the column's type
// (dates as OLE dates, booleans as 1/0, numbers written to a text column as their text)
// and a text longer than the column's declared size is refused.
// Single-threaded, like the record set it comes from; a field keeps that record set
// alive, so it stays valid after the record set object is gone.
class KTWEB_API DataField {
public:
    DataField(const DataField& other);
    ~DataField();

    operator _variant_t() const { return GetValue(); }
    _variant_t GetValue() const;
    bool IsNull() const;
    // The variant that stores SQL NULL.
    static _variant_t Null();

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
    DataField(Detail::Cursor* cursor, int index);

    Detail::Cursor* m_cursor;
    int m_index;
};

} // namespace Kavo::Data
