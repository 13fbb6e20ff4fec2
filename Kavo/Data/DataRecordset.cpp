/*
 * Implements the record set on top of the shared, reference-counted Cursor. A read on a SQLite
 * file steps a cached prepared statement one row at a time and reads values straight from it. A
 * server result and every update-mode record set instead keep their rows in memory and move by the
 * index current. Typed reads take a fast path on the raw SQLite value when its stored type fits
 * the column kind, and otherwise convert the variant from VariantAt. Update and AddNew gather the
 * current row's dirty columns into a key, take the matching INSERT or UPDATE text from the table's
 * cache, and write it through a SQLite statement or as a parameterized server call.
 */
#include "Kavo/Data/DataRecordset.h"

#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataInternals.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerEngine.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>

#include <postgresql/libpq-fe.h>

namespace Kavo::Data {
namespace {

// "Page", "[User]", "`Form`": a table to add rows to; anything else is a query.
bool IsBareTableName(std::string_view text, std::string& name) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // A name between brackets, backquotes or double quotes may hold spaces and other characters: "
    // [Order Details] " yields Order Details once the surrounding white space is trimmed.
    if (text.size() >= 2 && ((text.front() == '[' && text.back() == ']') || (text.front() == '`' && text.back() == '`') ||
                             (text.front() == '"' && text.back() == '"'))) {
        const std::string_view inner = text.substr(1, text.size() - 2);
        // An empty pair such as "[]", or any bracket or quote inside, makes the text a query
        // rather than a name, so "[a]+[b]" is not taken for a table.
        if (inner.empty() || inner.find_first_of("[]`\"") != std::string_view::npos) return false;
        name.assign(inner);
        return true;
    }
    // Unquoted, every byte must be a letter, digit, '_', '$' or a non-ASCII byte, so "Page" passes
    // and "SELECT * FROM Page" fails at its first space.
    if (text.empty()) return false;
    for (const char c : text) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '$' || static_cast<unsigned char>(c) >= 0x80;
        if (!word) return false;
    }
    name.assign(text);
    return true;
}

// Wraps a name in double quotes and doubles each quote inside it: a"b becomes "a""b". It is used
// for the table and column names of the write statements of both engines.
std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

[[noreturn]] void ThrowNotOpen() { throw DatabaseException("The record set is not open"); }

// Internal, so the hot paths call it directly rather than through the exported member.
inline Detail::Cursor& LiveCursor(Detail::CursorHead* cursor) {
    // Every member that needs an open record set comes through here; a closed or never opened one
    // raises "The record set is not open".
    if (!cursor) ThrowNotOpen();
    return static_cast<Detail::Cursor&>(*cursor);
}

inline Detail::Cursor* CursorOf(Detail::CursorHead* cursor) { return static_cast<Detail::Cursor*>(cursor); }

// The cursor positioned on a row, and the index of the named column.
inline Detail::Cursor& RowCursor(Detail::CursorHead* cursor, const char* columnName, int& index) {
    // The column is resolved before the row is checked, so an unknown name raises its own error
    // even when the record set is at its end. A null name is looked up as an empty one.
    Detail::Cursor& c = LiveCursor(cursor);
    index = c.ColumnIndex(columnName ? std::string_view(columnName) : std::string_view());
    c.CheckRow();
    return c;
}

// The slow path of the typed reads: the value as the field's variant holds it.
_variant_t VariantAt(const Detail::Cursor& c, int index) {
    // Update-mode rows and server results answer from memory; otherwise the value is read from the
    // statement's current row and converted by the column kind.
    if (c.inMemory) return c.MemoryValue(index);
    return Detail::ReadValue(c.call.stmt, index, c.kinds[index]);
}

// The written columns of the current row: their result indexes, and the statement's shape
// key ('I' or 'U', then two bytes for each table column written).
void WrittenColumns(const Detail::Cursor& c, const Detail::UpdateRow& row, std::string& key,
                    std::vector<std::size_t>& written) {
    // The key starts with the statement kind, then gives the table column index of each dirty
    // result column, low byte first. An update of table columns 3 and 260 gives 'U', 0x03, 0x00,
    // 0x04, 0x01. written gets the matching result indexes in order, so parameter k+1 binds row
    // value written[k].
    key += row.isNew ? 'I' : 'U';
    for (std::size_t i = 0; i < row.dirty.size(); ++i) {
        if (!row.dirty[i]) continue;
        const int column = c.tableColumnOf[i];
        key += static_cast<char>(column & 0xFF);
        key += static_cast<char>((column >> 8) & 0xFF);
        written.push_back(i);
    }
}

// The INSERT or UPDATE text that writes those columns: parameter k is mark followed by k;
// an update names its row by rowColumn = the parameter after the values, cast by rowCast.
std::string WriteStatementText(const Detail::TableInfo& table, const Detail::Cursor& c,
                               const std::vector<std::size_t>& written, bool isNew, char mark,
                               std::string_view rowColumn, std::string_view rowCast) {
    // Maps the k-th written column back through tableColumnOf to the quoted name of its table
    // column.
    const auto name = [&](std::size_t k) {
        return QuoteName(table.columns[static_cast<std::size_t>(c.tableColumnOf[written[k]])].name);
    };
    // A new row with no column set is still inserted, so that every column takes its default.
    if (isNew && written.empty()) return "INSERT INTO " + QuoteName(table.name) + " DEFAULT VALUES";
    if (isNew) {
        std::string names, values;
        for (std::size_t k = 0; k < written.size(); ++k) {
            if (k) { names += ','; values += ','; }
            names += name(k);
            // With mark '?' and written columns Name and Age, this builds INSERT INTO "T"
            // ("Name","Age") VALUES (?1,?2).
            values += mark + std::to_string(k + 1);
        }
        return "INSERT INTO " + QuoteName(table.name) + " (" + names + ") VALUES (" + values + ")";
    }
    std::string text = "UPDATE " + QuoteName(table.name) + " SET ";
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (k) text += ',';
        text += name(k);
        text += '=';
        text += mark + std::to_string(k + 1);
    }
    // The row key comes after the values. One written column with rowColumn _rowid_ gives UPDATE
    // "T" SET "Name"=?1 WHERE _rowid_=?2, and the server form gives WHERE ctid=$2::tid.
    text += " WHERE ";
    text += rowColumn;
    text += '=';
    text += mark + std::to_string(written.size() + 1);
    text += rowCast;
    return text;
}

} // namespace

// Takes its own reference to the cursor, which copies of this record set share.
DataRecordset::DataRecordset(Detail::Cursor* cursor) : m_cursor(cursor) { Detail::AddRef(m_cursor); }

DataRecordset::DataRecordset(const DataRecordset& other) : m_cursor(other.m_cursor) { Detail::AddRef(m_cursor); }

DataRecordset& DataRecordset::operator=(const DataRecordset& other) {
    // The new cursor gains its reference before the old one loses its own, so assigning a record
    // set to itself never lets the count reach zero in between.
    Detail::AddRef(other.m_cursor);
    Detail::Release(m_cursor);
    m_cursor = other.m_cursor;
    return *this;
}

// Moving passes the reference on without touching the count; the source is left closed.
DataRecordset::DataRecordset(DataRecordset&& other) noexcept : m_cursor(other.m_cursor) { other.m_cursor = nullptr; }

DataRecordset& DataRecordset::operator=(DataRecordset&& other) noexcept {
    if (this != &other) {
        Detail::Release(m_cursor);
        m_cursor = other.m_cursor;
        other.m_cursor = nullptr;
    }
    return *this;
}

DataRecordset::~DataRecordset() { Detail::Release(m_cursor); }

// Drops this record set's reference and leaves it closed. Eof then reports true, and calls that
// need the cursor raise.
void DataRecordset::Close() {
    Detail::Release(m_cursor);
    m_cursor = nullptr;
}

Detail::Cursor& DataRecordset::Live() const { return LiveCursor(m_cursor); }

void DataRecordset::Open(DataConnection& connection, const CString& sql) {
    Detail::ConnectionState& state = connection.State();
    // Any cursor held before is let go first, so a failed open leaves the record set closed rather
    // than on its old rows.
    Close();
    JetSqlTranslator::StatementKind kind;
    // On a server the whole result is fetched at once (see OpenOnServer); here the statement is
    // only stepped to its first row.
    if (state.Server()) return OpenOnServer(connection.m_state, sql);
    Detail::PreparedCall call = state.Prepare(sql.view(), false, &kind);
    auto* cursor = new Detail::Cursor(connection.m_state, sql.str());
    cursor->call = call;
    cursor->SetShape(call.entry->shape);
    m_cursor = cursor;
    Detail::AddRef(m_cursor);

    // Stepping once tells a query that has rows apart from one that has none, and from a statement
    // that changes data or the schema.
    const int rc = sqlite3_step(call.stmt);
    if (rc == SQLITE_ROW) {
        cursor->eof = false;
        return;
    }
    if (rc == SQLITE_DONE) {
        // With no row, a change sets the connection's affected count from sqlite3_changes and the
        // statement goes back to the cache at once. After a definition, the cached table layouts
        // and translations are dropped. The record set stays open with Eof true.
        if (kind == JetSqlTranslator::StatementKind::Change) state.SetRecordsAffected(sqlite3_changes(state.Db()));
        cursor->ReleaseStatement();
        if (kind == JetSqlTranslator::StatementKind::Definition) state.SchemaChanged();
        return;
    }
    // The exception is made before Close releases, and so resets, the statement, while the message
    // the failed step left is still there.
    DatabaseException error = state.Error(rc, sql.view());
    Close();
    throw error;
}

void DataRecordset::OpenOnServer(const std::shared_ptr<Detail::ConnectionState>& state, const CString& sql) {
    JetSqlTranslator::StatementKind kind;
    Detail::CachedStatement* entry = nullptr;
    // RunOnServer sets kind and points entry at the cached statement, whose shape gives the
    // columns.
    Detail::ServerResult result = state->RunOnServer(sql.view(), false, &kind, entry);
    if (kind == JetSqlTranslator::StatementKind::Change) state->SetRecordsAffected(result.Changed());
    auto* cursor = new Detail::Cursor(state, sql.str());
    m_cursor = cursor;
    Detail::AddRef(m_cursor);
    cursor->SetShape(entry->shape);
    cursor->inMemory = true;
    cursor->serverRowCount = static_cast<std::size_t>(result.Rows());
    // The cursor takes ownership of the libpq result and frees it in its destructor; values are
    // converted only as fields are read.
    cursor->serverRows = result.Release();
    cursor->eof = cursor->serverRowCount == 0;
    if (kind == JetSqlTranslator::StatementKind::Definition) state->SchemaChanged();
}

void DataRecordset::OpenForUpdate(DataConnection& connection, const CString& sqlOrTableName) {
    connection.State(); // raises when not open
    OpenForUpdate(connection.m_state, sqlOrTableName);
}

void DataRecordset::ReopenForUpdate(const CString& sqlOrTableName) {
    // The connection pointer is copied first, because OpenForUpdate closes this record set's
    // cursor and a reference to that cursor's conn member would go with it.
    const std::shared_ptr<Detail::ConnectionState> state = Live().conn;
    OpenForUpdate(state, sqlOrTableName);
}

void DataRecordset::OpenForUpdate(const std::shared_ptr<Detail::ConnectionState>& state, const CString& sqlOrTableName) {
    Close();
    std::string tableName;
    // A bare table name opens the table without reading any rows: the cursor starts empty at its
    // end, and only AddNew gives it a row.
    if (IsBareTableName(sqlOrTableName.view(), tableName)) {
        auto table = state->FindTable(tableName);
        if (!table)
            throw DatabaseException(CString(fmt::format("There is no table named '{}'", tableName)), sqlOrTableName, 0);
        if (table->isView)
            throw DatabaseException(CString(fmt::format("'{}' is a view; only tables can be opened for update", tableName)),
                                    sqlOrTableName, 0);
        // The table's result shape and identity mapping are built on the first open by name and
        // kept in the mutable members of the shared TableInfo for later opens.
        if (!table->shape) {
            auto shape = std::make_shared<Detail::ResultShape>();
            for (const Detail::TableColumn& column : table->columns) {
                shape->columns.push_back({column.name, column.kind, table->name, column.name});
                // identity becomes 0, 1, ... n-1, so result column i is table column i.
                table->identity.push_back(static_cast<int>(table->identity.size()));
            }
            shape->Index();
            table->shape = std::move(shape);
        }
        auto* cursor = new Detail::Cursor(state, sqlOrTableName.str());
        m_cursor = cursor;
        Detail::AddRef(m_cursor);
        cursor->SetShape(table->shape);
        cursor->tableColumnOf = table->identity;
        cursor->table = std::move(table);
        cursor->inMemory = true;
        return;
    }
    // A query on a server takes its own path, since there is no SQLite statement to step.
    if (state->Server()) return OpenForUpdateOnServer(state, sqlOrTableName);

    // Prepared for update, the statement yields the row id as column 0, ahead of the result's
    // columns; the reads below depend on that layout.
    Detail::PreparedCall call = state->Prepare(sqlOrTableName.view(), true);
    auto* cursor = new Detail::Cursor(state, sqlOrTableName.str());
    cursor->call = call;
    cursor->SetShape(call.entry->shape);
    cursor->inMemory = true;
    m_cursor = cursor;
    Detail::AddRef(m_cursor);

    // The table of column 0 names the table that rows are written to. A null means column 0 comes
    // from no table column, and the open is refused.
    const char* rowIdTable = sqlite3_column_table_name(call.stmt, 0);
    if (!rowIdTable) {
        Close();
        throw DatabaseException("Only a SELECT from one table can be opened for update (not a view or a join)",
                                sqlOrTableName, 0);
    }
    cursor->table = state->FindTable(rowIdTable);
    if (!cursor->table) {
        Close();
        throw DatabaseException(CString(fmt::format("There is no table named '{}'", rowIdTable)), sqlOrTableName, 0);
    }
    const auto& columns = cursor->shape->columns;
    cursor->tableColumnOf.assign(columns.size(), -1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].table.empty()) continue; // an expression: read only
        // Each column that comes from a table must come from that same table, letter case ignored.
        // Expressions stay in the result but map to -1.
        if (!Detail::NameEqual()(columns[i].table, cursor->table->name)) {
            Close();
            throw DatabaseException("Only a SELECT from one table can be opened for update (not a view or a join)",
                                    sqlOrTableName, 0);
        }
        // Find gives -1 when the origin is not a column of the table.
        cursor->tableColumnOf[i] = cursor->table->Find(columns[i].origin);
    }

    int rc;
    // All rows are read into memory before any write: each row's rowid first, then its values from
    // column i+1, with no column dirty.
    while ((rc = sqlite3_step(call.stmt)) == SQLITE_ROW) {
        Detail::UpdateRow row;
        row.rowid = sqlite3_column_int64(call.stmt, 0);
        row.values.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
            row.values.push_back(Detail::ReadValue(call.stmt, static_cast<int>(i) + 1, columns[i].kind));
        row.dirty.assign(columns.size(), 0);
        cursor->rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        DatabaseException error = state->Error(rc, sqlOrTableName.view());
        Close();
        throw error;
    }
    cursor->ReleaseStatement(); // the rows are in memory: writing cannot disturb the read
    // eof is true for an empty result; otherwise current stays 0, the first row.
    cursor->eof = cursor->rows.empty();
}

void DataRecordset::OpenForUpdateOnServer(const std::shared_ptr<Detail::ConnectionState>& state, const CString& sql) {
    Detail::CachedStatement* entry = nullptr;
    const Detail::ServerResult result = state->RunOnServer(sql.view(), true, nullptr, entry);
    auto* cursor = new Detail::Cursor(state, sql.str());
    m_cursor = cursor;
    Detail::AddRef(m_cursor);
    cursor->SetShape(entry->shape);
    cursor->inMemory = true;
    // PQftable gives the OID of the table that column 0 comes from, and TableName turns it into a
    // name; an empty name means there is no table.
    const std::string rowIdTable = state->Server()->TableName(PQftable(result.Get(), 0));
    if (!rowIdTable.empty()) cursor->table = state->FindTable(rowIdTable);
    // A view or an unknown table is refused like a join, and the record set is closed before the
    // exception is raised.
    if (!cursor->table || cursor->table->isView) {
        Close();
        throw DatabaseException("Only a SELECT from one table can be opened for update (not a view or a join)", sql, 0);
    }
    const auto& columns = cursor->shape->columns;
    cursor->tableColumnOf.assign(columns.size(), -1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].table.empty()) continue; // an expression: read only
        if (!Detail::NameEqual()(columns[i].table, cursor->table->name)) {
            Close();
            throw DatabaseException("Only a SELECT from one table can be opened for update (not a view or a join)",
                                    sql, 0);
        }
        cursor->tableColumnOf[i] = cursor->table->Find(columns[i].origin);
    }
    // The server rows are read into UpdateRow values now, unlike a read-only server result,
    // because they can be written back.
    state->Server()->ReadRows(result, *cursor->shape, 1, true, cursor->rows);
    cursor->eof = cursor->rows.empty();
}

// A closed record set counts as being at its end, so a loop on Eof ends without raising.
bool DataRecordset::Eof() const { return !m_cursor || CursorOf(m_cursor)->eof; }

void DataRecordset::MoveNext() {
    Detail::Cursor& c = LiveCursor(m_cursor);
    c.CheckRow();
    if (c.inMemory) {
        // In memory, moving only changes the index: eof turns true once current passes the last
        // row, as with current 3 of 3 rows.
        ++c.current;
        c.eof = c.current >= c.RowCount();
        return;
    }
    // On its last row the statement is released at once, so the cache gets it back without waiting
    // for Close.
    const int rc = sqlite3_step(c.call.stmt);
    if (rc == SQLITE_ROW) return;
    // Past the last row or on failure, eof turns true, so later reads raise "no row" instead of
    // using the released statement.
    c.eof = true;
    if (rc == SQLITE_DONE) {
        c.ReleaseStatement();
        return;
    }
    DatabaseException error = c.conn->Error(rc, c.sql);
    c.ReleaseStatement();
    throw error;
}

DataField DataRecordset::FieldByName(std::string_view columnName) const {
    Detail::Cursor& c = LiveCursor(m_cursor);
    return DataField(&c, c.ColumnIndex(columnName));
}

DataField DataRecordset::operator[](int index) const {
    Detail::Cursor& c = LiveCursor(m_cursor);
    c.CheckIndex(index);
    return DataField(&c, index);
}

namespace {

// The cursor positioned on a row, checked for a column index.
inline Detail::Cursor& IndexedCursor(Detail::CursorHead* cursor, int index) {
    Detail::Cursor& c = LiveCursor(cursor);
    // The unsigned cast makes a negative index huge, so one comparison catches both ends, and
    // CheckIndex runs only for a bad index.
    if (static_cast<unsigned>(index) >= c.columnCount) c.CheckIndex(index);
    c.CheckRow();
    return c;
}

CString TextAt(const Detail::Cursor& c, int index) {
    if (!c.inMemory) {
        sqlite3_stmt* stmt = c.call.stmt;
        // The value is fetched once and read without further calls on the statement. A text
        // column reads any value as its text (NULL as no pointer), so its type need not be
        // asked first: one call less on the commonest read.
        sqlite3_value* const value = sqlite3_column_value(stmt, index);
        const int type = c.kinds[index] == Detail::ColumnKind::Text ? SQLITE_TEXT : sqlite3_value_type(value);
        if (type == SQLITE_NULL) return CString();
        if (type == SQLITE_TEXT) {
            const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
            if (!data) return CString();
            return Detail::TextFromDatabase(stmt, index,
                                            std::string_view(data, static_cast<std::size_t>(sqlite3_value_bytes(value))));
        }
    } else if (c.serverRows && c.kinds[index] == Detail::ColumnKind::Text) {
        // In place: through a variant the text would be copied twice.
        bool isNull;
        const std::string_view text = Detail::ServerText(c.serverRows, static_cast<int>(c.current), index, isNull);
        return isNull ? CString() : CString(text);
    }
    // Non-text values from a statement, update-mode rows and non-text server columns fall through
    // to the variant and its text conversion.
    return Kavo::Convert::ToString(VariantAt(c, index));
}

long LongAt(const Detail::Cursor& c, int index) {
    if (!c.inMemory) {
        sqlite3_value* const stored = sqlite3_column_value(c.call.stmt, index);
        const int type = sqlite3_value_type(stored);
        if (type == SQLITE_NULL) return 0;
        const Detail::ColumnKind kind = c.kinds[index];
        // The fast path takes an integer stored in an integer or untyped column straight from
        // SQLite.
        if (type == SQLITE_INTEGER && (kind == Detail::ColumnKind::Integer || kind == Detail::ColumnKind::Any)) {
            const sqlite3_int64 value = sqlite3_value_int64(stored);
            // Only a value that fits in long is taken here: where long is 32 bits, 3000000000
            // falls to the variant path and ToLong.
            if (value >= std::numeric_limits<long>::min() && value <= std::numeric_limits<long>::max())
                return static_cast<long>(value);
        }
    }
    const _variant_t value = VariantAt(c, index);
    // NULL and empty give 0; any other value goes through ToLong.
    return value.IsEmptyOrNull() ? 0 : Kavo::Convert::ToLong(value);
}

bool BoolAt(const Detail::Cursor& c, int index) {
    if (!c.inMemory) {
        sqlite3_value* const stored = sqlite3_column_value(c.call.stmt, index);
        const int type = sqlite3_value_type(stored);
        if (type == SQLITE_NULL) return false;
        // A number in a Bool column is true when it is nonzero, so -1 and 1 both read true. Text,
        // or a number in another kind of column, goes through ToBoolean.
        if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && c.kinds[index] == Detail::ColumnKind::Bool)
            return sqlite3_value_double(stored) != 0.0;
    }
    return Kavo::Convert::ToBoolean(VariantAt(c, index));
}

COleDateTime DateAt(const Detail::Cursor& c, int index) {
    if (!c.inMemory) {
        sqlite3_value* const stored = sqlite3_column_value(c.call.stmt, index);
        const int type = sqlite3_value_type(stored);
        if (type == SQLITE_NULL) return COleDateTime::Null();
        // A number in a Date column is used as the COleDateTime value itself, whose fraction is
        // the time of day (0.5 being noon).
        if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && c.kinds[index] == Detail::ColumnKind::Date)
            return COleDateTime(sqlite3_value_double(stored));
    }
    return Kavo::Convert::ToDateTime(VariantAt(c, index));
}

} // namespace

CString DataRecordset::GetText(const char* columnName) const {
    int index;
    const Detail::Cursor& c = RowCursor(m_cursor, columnName, index);
    return TextAt(c, index);
}

long DataRecordset::GetLong(const char* columnName) const {
    int index;
    const Detail::Cursor& c = RowCursor(m_cursor, columnName, index);
    return LongAt(c, index);
}

bool DataRecordset::GetBool(const char* columnName) const {
    int index;
    const Detail::Cursor& c = RowCursor(m_cursor, columnName, index);
    return BoolAt(c, index);
}

COleDateTime DataRecordset::GetDate(const char* columnName) const {
    int index;
    const Detail::Cursor& c = RowCursor(m_cursor, columnName, index);
    return DateAt(c, index);
}

CString DataRecordset::GetText(int index) const { return TextAt(IndexedCursor(m_cursor, index), index); }
long DataRecordset::GetLong(int index) const { return LongAt(IndexedCursor(m_cursor, index), index); }
bool DataRecordset::GetBool(int index) const { return BoolAt(IndexedCursor(m_cursor, index), index); }
COleDateTime DataRecordset::GetDate(int index) const { return DateAt(IndexedCursor(m_cursor, index), index); }

// A row in memory asks its variant or the server's null flag; a statement asks SQLite for the type
// of the value.
bool DataRecordset::IsNull(int index) const {
    const Detail::Cursor& c = IndexedCursor(m_cursor, index);
    if (c.inMemory) return c.MemoryValueIsNull(index);
    return sqlite3_column_type(c.call.stmt, index) == SQLITE_NULL;
}

// Gives the text without copying when it can. It returns true with text set, where NULL is an
// empty view with a null data pointer. It returns false when the caller must use a copying read
// such as GetText.
bool DataRecordset::GetTextView(int index, std::string_view& text) const {
    const Detail::Cursor& c = IndexedCursor(m_cursor, index);
    if (!c.inMemory) {
        sqlite3_value* const value = sqlite3_column_value(c.call.stmt, index);
        const int type = c.kinds[index] == Detail::ColumnKind::Text ? SQLITE_TEXT : sqlite3_value_type(value);
        if (type == SQLITE_NULL) {
            text = std::string_view();
            return true;
        }
        // Integers, reals and blobs in a column that is not text are not offered as a view.
        if (type != SQLITE_TEXT) return false;
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (!data) {
            // A NULL in a text column; an empty text has a place of its own.
            text = std::string_view();
            return true;
        }
        // The view points into the statement's own value and holds only until the cursor moves.
        text = std::string_view(data, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        // Damaged text is repaired by the copying read, which also warns.
        return Detail::IsAscii(text) || StringHelper::FindInvalidUtf8(text) == std::string_view::npos;
    }
    // A server text column is viewed in place, in the result the cursor owns.
    if (c.serverRows && c.kinds[index] == Detail::ColumnKind::Text) {
        bool isNull;
        text = Detail::ServerText(c.serverRows, static_cast<int>(c.current), index, isNull);
        if (isNull) text = std::string_view();
        return true;
    }
    // Update-mode rows and server columns of other kinds have no text to point at.
    return false;
}

namespace {

// Appends the tag byte and then size raw bytes, with numbers in the machine's own byte order.
void AppendTagged(std::string& out, char tag, const void* bytes, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + 1 + size);
    out[at] = tag;
    if (size) std::memcpy(out.data() + at + 1, bytes, size);
}

// Writes the tag, a 4-byte length, then the bytes: "ab" under tag 't' takes 1 + 4 + 2 = 7 bytes.
void AppendSized(std::string& out, char tag, std::string_view bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    AppendTagged(out, tag, &length, sizeof length);
    out.append(bytes);
}

void AppendWhole(std::string& out, std::int64_t whole) { AppendTagged(out, 'i', &whole, sizeof whole); }
void AppendReal(std::string& out, double real) { AppendTagged(out, 'r', &real, sizeof real); }

void AppendVariant(std::string& out, const _variant_t& value) {
    // Tags the value by kind. 'n' stands for empty or NULL. 'i' with 8 bytes covers integers and
    // booleans (as 1 or 0). 'r' with 8 bytes covers reals and dates. 't' with a length covers text
    // and any other type, through its text.
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: out += 'n'; return;
    case VT_BSTR: AppendSized(out, 't', value.GetString().view()); return;
    case VT_I4:
    case VT_I8: AppendWhole(out, value.GetInt64()); return;
    case VT_BOOL: AppendWhole(out, value.GetBool() ? 1 : 0); return;
    case VT_R8: AppendReal(out, value.GetDouble()); return;
    case VT_DATE: AppendReal(out, value.GetDate()); return;
    default: AppendSized(out, 't', Kavo::Convert::ToString(value).view());
    }
}

} // namespace

// Appends the chosen columns of the current row as tagged values, in the order given; the encoding
// depends on where the rows are held.
void DataRecordset::AppendRowBytes(std::string& out, const std::vector<int>& columns) const {
    const Detail::Cursor& c = LiveCursor(m_cursor);
    c.CheckRow();
    // Every index is checked before anything is appended, so a bad index raises with out left
    // untouched.
    for (const int index : columns)
        if (static_cast<unsigned>(index) >= c.columnCount) c.CheckIndex(index);
    // From a server, every non-NULL value is appended as its server text under 't', whatever its
    // kind.
    if (c.serverRows) {
        for (const int index : columns) {
            bool isNull;
            const std::string_view text = Detail::ServerText(c.serverRows, static_cast<int>(c.current), index, isNull);
            if (isNull) out += 'n';
            else AppendSized(out, 't', text);
        }
        return;
    }
    if (c.inMemory) {
        for (const int index : columns) AppendVariant(out, c.MemoryValue(index));
        return;
    }
    // One call per value that takes the connection's lock; the value's own reads take none.
    for (const int index : columns) {
        sqlite3_value* const value = sqlite3_column_value(c.call.stmt, index);
        // From a statement, the stored type decides the tag; blobs take 'b' and a length.
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL: out += 'n'; break;
        case SQLITE_INTEGER: AppendWhole(out, sqlite3_value_int64(value)); break;
        case SQLITE_FLOAT: AppendReal(out, sqlite3_value_double(value)); break;
        case SQLITE_TEXT: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
            AppendSized(out, 't', data ? std::string_view(data, size) : std::string_view());
            break;
        }
        default: {
            const void* data = sqlite3_value_blob(value);
            const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
            AppendSized(out, 'b', data ? std::string_view(static_cast<const char*>(data), size) : std::string_view());
        }
        }
    }
}

int DataRecordset::GetFieldCount() const { return static_cast<int>(Live().shape->columns.size()); }

CString DataRecordset::GetFieldName(int index) const {
    Detail::Cursor& c = Live();
    c.CheckIndex(index);
    return CString(c.shape->columns[static_cast<std::size_t>(index)].name);
}

bool DataRecordset::HasField(const char* columnName) const {
    Detail::Cursor& c = Live();
    const std::string_view name(columnName ? columnName : "");
    // Loads ask for the column they read next: found without hashing, and not moved past.
    if (static_cast<unsigned>(c.guess) < c.columnCount) {
        const std::string_view expected = c.names[c.guess];
        if (expected.data() && expected == name) return true;
    }
    int guess = -1;
    return c.shape->FindByHash(name, guess) >= 0;
}

long DataRecordset::GetFieldDefinedSize(const char* columnName) const {
    Detail::Cursor& c = Live();
    // An unknown name raises; for a known column, DataField reports the size from the column's
    // kind and declared width.
    return DataField(&c, c.ColumnIndex(columnName ? columnName : "")).GetDefinedSize();
}

void DataRecordset::AddNew() {
    Detail::Cursor& c = Live();
    // Only a cursor with a table to write to accepts a new row.
    if (!c.IsUpdatable()) throw DatabaseException("The record set is read-only; open it for update to add rows", c.sql, 0);
    Detail::UpdateRow row;
    row.isNew = true;
    // The new row starts with every value Null and no column dirty; nothing reaches the database
    // before Update.
    row.values.assign(c.shape->columns.size(), _variant_t::Null());
    row.dirty.assign(c.shape->columns.size(), 0);
    c.rows.push_back(std::move(row));
    // The new row goes at the end and becomes current, so Eof is false even for a table opened
    // with no rows.
    c.current = c.rows.size() - 1;
    c.eof = false;
}

void DataRecordset::Update() {
    Detail::Cursor& c = Live();
    if (!c.IsUpdatable()) throw DatabaseException("The record set is read-only; open it for update to store rows", c.sql, 0);
    c.CheckRow();
    // A server write binds $n parameters and finds the row by ctid (see UpdateOnServer).
    if (c.conn->Server()) return UpdateOnServer();
    Detail::UpdateRow& row = c.rows[c.current];
    const Detail::TableInfo& table = *c.table;
    Detail::ConnectionState& state = *c.conn;

    // The written table columns, two bytes each; kept between calls to save allocations.
    thread_local std::string key;
    thread_local std::vector<std::size_t> written;
    key.clear();
    written.clear();
    WrittenColumns(c, row, key, written);
    // An existing row with no change writes nothing, while a new row is stored even when no column
    // was written.
    if (!row.isNew && written.empty()) return;

    // The text is built only when the table has none for this key yet, and later stores of the
    // same column set reuse it. Once a table holds kMaxWriteTextsPerTable texts, they are all
    // cleared.
    const std::string& sql = state.WriteText(
        table, key, [&] { return WriteStatementText(table, c, written, row.isNew, '?', "_rowid_", ""); });

    // The text is already SQLite's own, so it skips the Jet translation and is prepared or taken
    // from the internal cache.
    Detail::PreparedCall call = state.PrepareInternal(sql);
    for (std::size_t k = 0; k < written.size(); ++k)
        Detail::BindValue(call.stmt, static_cast<int>(k) + 1, row.values[written[k]]);
    // The rowid binds after the values, matching the parameter that WHERE _rowid_= names in the
    // text.
    if (!row.isNew) sqlite3_bind_int64(call.stmt, static_cast<int>(written.size()) + 1, row.rowid);
    const int rc = sqlite3_step(call.stmt);
    // The connection's error is read before the statement is released. It is then raised again
    // with the table's name, the engine's code and the caller's SQL text.
    if (rc != SQLITE_DONE) {
        DatabaseException error = state.Error(rc, sql);
        state.Release(call);
        throw DatabaseException(CString(fmt::format("Storing a row of '{}' failed: {}", table.name,
                                                    error.GetEngineMessage().view())),
                                c.sql, error.GetEngineCode());
    }
    state.Release(call);

    if (row.isNew) {
        // A new row learns its rowid at once, so a second Update writes it with UPDATE instead of
        // inserting it again. Each result column of the auto-number also receives the rowid.
        row.rowid = sqlite3_last_insert_rowid(state.Db());
        row.isNew = false;
        // The auto-number reads back at once.
        if (table.rowIdAlias >= 0)
            for (std::size_t i = 0; i < c.tableColumnOf.size(); ++i)
                if (c.tableColumnOf[i] == table.rowIdAlias) row.values[i] = _variant_t(static_cast<long>(row.rowid));
    } else {
        // No changed row means that no row has that rowid any more.
        if (sqlite3_changes(state.Db()) == 0)
            throw DatabaseException(CString(fmt::format("The row of '{}' no longer exists", table.name)), c.sql, 0);
        // When the auto-number column itself was written, the row's rowid follows the new value,
        // so later stores still find the row.
        for (const std::size_t i : written)
            if (c.tableColumnOf[i] == table.rowIdAlias && table.rowIdAlias >= 0)
                row.rowid = Kavo::Convert::ToInt64(row.values[i]);
    }
    // Dirty flags are cleared only after a successful store; a failure above raises with them
    // kept.
    std::fill(row.dirty.begin(), row.dirty.end(), 0);
}

void DataRecordset::UpdateOnServer() {
    Detail::Cursor& c = Live();
    Detail::UpdateRow& row = c.rows[c.current];
    const Detail::TableInfo& table = *c.table;
    Detail::ConnectionState& state = *c.conn;
    std::vector<std::size_t> written;
    std::string key;
    WrittenColumns(c, row, key, written);
    if (!row.isNew && written.empty()) return;

    // The row's ctid comes back, and for a new row its auto-number.
    const std::string& sql = state.WriteText(table, key, [&] {
        // Every server write returns the row's ctid as column 0 and, when the table has an
        // auto-number, that column as column 1.
        std::string returning = " RETURNING ctid";
        if (table.rowIdAlias >= 0)
            returning += ", " + QuoteName(table.columns[static_cast<std::size_t>(table.rowIdAlias)].name);
        return WriteStatementText(table, c, written, row.isNew, '$', "ctid", "::tid") + returning;
    });

    std::vector<Detail::ServerParameter> parameters;
    parameters.reserve(written.size() + 1);
    for (const std::size_t i : written) parameters.push_back(Detail::ServerEngine::Parameter(row.values[i]));
    // An existing row is named by its ctid, unpacked from rowid, as the last parameter.
    if (!row.isNew) parameters.push_back({Detail::UnpackRowId(row.rowid)});
    Detail::ServerResult result;
    try {
        result = state.Server()->Run(sql, parameters, sql);
    } catch (const DatabaseException& error) {
        throw DatabaseException(CString(fmt::format("Storing a row of '{}' failed: {}", table.name,
                                                    error.GetEngineMessage().view())),
                                c.sql, error.GetEngineCode());
    }
    // Matching on ctid finds no row once the row was deleted or updated elsewhere, because an
    // update on the server gives a row a new ctid.
    if (result.Rows() == 0)
        // The row was deleted, or changed by another connection since it was read: its
        // change is kept rather than overwritten.
        throw DatabaseException(
            CString(fmt::format("The row of '{}' no longer exists or was changed by another connection since it "
                                "was read",
                                table.name)),
            c.sql, 0);
    // The returned ctid replaces rowid, because it changes with every update the row gets.
    row.rowid = Detail::PackRowId(PQgetvalue(result.Get(), 0, 0));
    // Writing the auto-number explicitly leaves the identity sequence behind, so followIdentitySql
    // moves the sequence past it. It runs once for each written result column that maps to the
    // auto-number.
    if (row.isNew && !table.followIdentitySql.empty())
        for (const std::size_t i : written)
            if (c.tableColumnOf[i] == table.rowIdAlias) state.Server()->Run(table.followIdentitySql, {}, c.sql);
    if (row.isNew) {
        row.isNew = false;
        // The returned auto-number goes into every result column mapped to it; a NULL there leaves
        // the values as they are.
        if (table.rowIdAlias >= 0 && !PQgetisnull(result.Get(), 0, 1)) {
            const long id = std::atol(PQgetvalue(result.Get(), 0, 1));
            for (std::size_t i = 0; i < c.tableColumnOf.size(); ++i)
                if (c.tableColumnOf[i] == table.rowIdAlias) row.values[i] = _variant_t(id);
        }
    }
    std::fill(row.dirty.begin(), row.dirty.end(), 0);
}

// Shows the current row as name=value pairs joined by "; " with text quoted, such as Id=7;
// Name='Ann'; Note=NULL.
CString DataRecordset::Dump() const {
    if (!m_cursor) return CString("(record set not open)");
    if (CursorOf(m_cursor)->eof) return CString("(no current row)");
    std::string text;
    const auto& columns = CursorOf(m_cursor)->shape->columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) text += "; ";
        text += columns[i].name;
        text += '=';
        const _variant_t value = DataField(m_cursor, static_cast<int>(i)).GetValue();
        if (value.IsEmptyOrNull()) {
            text += "NULL";
        } else if (value.GetType() == VT_BSTR) {
            const CString& s = value.GetString();
            text += '\'';
            // Long texts are shown by their first 200 characters as LeftCharacters counts them,
            // followed by "..." when anything was cut.
            const CString shown = StringHelper::LeftCharacters(s, 200);
            text += shown.view();
            if (shown.GetLength() < s.GetLength()) text += "...";
            text += '\'';
        } else {
            text += Kavo::Convert::ToString(value).view();
        }
    }
    return CString(std::move(text));
}

} // namespace Kavo::Data
