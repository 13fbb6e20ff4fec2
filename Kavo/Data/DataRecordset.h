#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Data/DataField.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kavo::Data {

class DataConnection;
namespace Detail { class Cursor; class ConnectionState; }

// The rows of a statement, read one at a time: Open (or DataConnection::Execute)
// positions it on the first row; loop until Eof() with MoveNext(). Columns are found
// by name (letter case ignored) or by 0-based index.
// Opened for update (OpenForUpdate) with a table name it holds no rows and adds new
// ones (AddNew, assign the fields, Update); with a SELECT of one table it holds that
// query's rows, which can be changed and written back with Update, and AddNew works as
// well. Writes go through bound parameters. After Update of a new row its auto-number
// column ("ID") reads back the number the database gave it.
// Copies share one position (copying keeps the result of Execute). Single-threaded:
// a record set and its connection belong to one thread at a time.
class KTWEB_API DataRecordset {
public:
    DataRecordset() = default;
    DataRecordset(const DataRecordset& other);
    DataRecordset& operator=(const DataRecordset& other);
    DataRecordset(DataRecordset&& other) noexcept;
    DataRecordset& operator=(DataRecordset&& other) noexcept;
    virtual ~DataRecordset();

    // Runs a query (Jet SQL) for reading; positioned on the first row.
    void Open(DataConnection& connection, const CString& sql);
    // Opens a table name ("Page", "[User]") for adding rows, or a SELECT of one table
    // for changing its rows.
    void OpenForUpdate(DataConnection& connection, const CString& sqlOrTableName);
    void Close();
    bool IsOpen() const { return m_cursor != nullptr; }

    // True when there is no current row (also when not open).
    bool Eof() const;
    void MoveNext();

    // Inline: the length of a literal name is known when compiling the caller, and a
    // column read in the usual order is found without a call.
    DataField operator[](const char* columnName) const { return Field(std::string_view(columnName ? columnName : "")); }
    DataField operator[](const CString& columnName) const { return Field(columnName.view()); }
    DataField operator[](int index) const;
    DataField operator[](long index) const { return (*this)[static_cast<int>(index)]; }

    // Typed reads of a column of the current row: the value converting the field's
    // variant with Kavo::Convert gives, except that NULL reads as 0, "", false or a null
    // date. Texts, numbers and dates stored as declared are read without a variant.
    CString GetText(const char* columnName) const;
    long GetLong(const char* columnName) const;
    bool GetBool(const char* columnName) const;
    COleDateTime GetDate(const char* columnName) const;
    // The same reads by 0-based column index, for loads that select their columns in a
    // fixed order.
    CString GetText(int index) const;
    long GetLong(int index) const;
    bool GetBool(int index) const;
    COleDateTime GetDate(int index) const;
    // True when column index of the current row is SQL NULL.
    bool IsNull(int index) const;
    // The text of column index in place, without a copy: valid until the record set moves
    // or closes; NULL gives an empty text whose data() is null (an empty text's is not,
    // so the two are told apart without IsNull). False when the value cannot be given so (it is
    // not stored as text, or is not valid UTF-8 and needs the repair GetText does): read it
    // with GetText then.
    bool GetTextView(int index, std::string_view& text) const;
    // Appends the values of the given columns of the current row to out as bytes that
    // differ whenever a value or its stored type differs: a tag byte per value ('n' NULL,
    // 'i' integer and 'r' real, each 8 bytes, 't' text and 'b' other bytes, each with a
    // 4-byte length first), texts as stored. For hashing or comparing rows; the same row
    // may read differently on another engine.
    void AppendRowBytes(std::string& out, const std::vector<int>& columns) const;

    int GetFieldCount() const;
    CString GetFieldName(int index) const;
    // True when the result has a column of that name (older files may lack newer columns).
    bool HasField(const char* columnName) const;
    // Declared width of a text column in characters; 536870910 for a text column without
    // limit; 4 for whole numbers, 2 for yes/no, 8 for dates and other numbers.
    long GetFieldDefinedSize(const char* columnName) const;

    // Appends an empty row (all NULL) that becomes the current row.
    void AddNew();
    // Stores the current row: a new row is inserted, a changed one updated by its row id.
    void Update();

    // One line naming each column of the current row with its value, for messages.
    CString Dump() const;

protected:
    // Reopens this record set for update on the connection it was opened on.
    void ReopenForUpdate(const CString& sqlOrTableName);

private:
    DataField Field(std::string_view columnName) const {
        if (m_cursor) {
            const int index = m_cursor->Expected(columnName);
            if (index >= 0) return DataField(m_cursor, index);
        }
        return FieldByName(columnName);
    }
    DataField FieldByName(std::string_view columnName) const;
    void OpenForUpdate(const std::shared_ptr<Detail::ConnectionState>& state, const CString& sqlOrTableName);
    void OpenOnServer(const std::shared_ptr<Detail::ConnectionState>& state, const CString& sql);
    void OpenForUpdateOnServer(const std::shared_ptr<Detail::ConnectionState>& state, const CString& sql);
    void UpdateOnServer();
    Detail::Cursor& Live() const;

    Detail::CursorHead* m_cursor = nullptr; // a Detail::Cursor

    friend class DataConnection;
    explicit DataRecordset(Detail::Cursor* cursor);
};

} // namespace Kavo::Data
