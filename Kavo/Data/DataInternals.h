#pragma once

// Internal to the data layer (connection state, statement cache, cursors). Not part
// of the API: callers use DataConnection, DataRecordset and DataField.

#include "Framework/Variant.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataField.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/JetSqlTranslator.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/SqlQuote.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_result;

namespace Kavo::Data::Detail {

// What a column holds, from its declared type; decides the variant type read.
enum class ColumnKind : unsigned char { Any, Integer, Real, Bool, Date, Text };

ColumnKind KindOfDeclaredType(const char* declaredType);
// Declared width of a text column ("TEXT(50)" -> 50), 0 when none is declared.
int DeclaredTextSize(const char* declaredType);
// What GetFieldDefinedSize reports for a column of that kind and declared width.
long DefinedSize(ColumnKind kind, int declaredTextSize);
constexpr long kUnlimitedTextSize = 536870910;

// Hash of a name that ignores ASCII letter case, eight bytes at a time. Names equal
// but for letter case hash alike; other collisions are settled by NameEqual.
std::size_t FoldedHash(std::string_view name) noexcept;

// Case-insensitive (ASCII) hashing for column and table names.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept;
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
template <typename V> using NameMap = std::unordered_map<std::string, V, NameHash, NameEqual>;

struct TableColumn {
    std::string name;
    std::string declaredType;
    ColumnKind kind = ColumnKind::Any;
    int textSize = 0; // declared width in characters, 0 = none
};

struct ResultShape;

struct TableInfo {
    std::string name;
    bool isView = false;
    std::vector<TableColumn> columns;
    std::vector<std::string> columnTables; // views: the table each column comes from ("" for expressions)
    NameMap<int> byName;
    int rowIdAlias = -1; // the INTEGER PRIMARY KEY column (the auto-number)
    // On a server: the identity sequence of the auto-number, and the statement that moves
    // it past a number written explicitly (empty when the table has none).
    std::string followIdentitySql;
    // INSERT texts by written column set, so a store builds no SQL once warmed up.
    mutable std::unordered_map<std::string, std::string> insertSql;
    // The columns as a record set opened on the table name shows them.
    mutable std::shared_ptr<const ResultShape> shape;
    mutable std::vector<int> identity;

    int Find(std::string_view column) const {
        const auto it = byName.find(column);
        return it == byName.end() ? -1 : it->second;
    }
};

struct ResultColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Any;
    std::string table;  // table the value comes from (through views too); empty for expressions
    std::string origin; // column name in that table
};

// Columns of a statement's result, shared by every cursor of the statement.
struct ResultShape {
    std::vector<ResultColumn> columns;

    // Index of a column by name (letter case ignored), -1 when there is none; guess
    // becomes the column after it.
    int FindByHash(std::string_view name, int& guess) const;
    // Fills names, kinds and the lookup table from columns; called once the columns are
    // complete.
    void Index();

    // Views of the column names, compact for the hit path; a null view for a column named
    // like an earlier one (letter case ignored), so that a name always means the first.
    std::vector<std::string_view> names;
    std::vector<ColumnKind> kinds;

private:
    // Open addressing over names: column index per slot, -1 for an empty slot. Rows are
    // read by name many times over, so this is kept lean (no nodes, no division).
    std::vector<int> m_slots;
    std::size_t m_mask = 0;
};

struct CachedStatement {
    std::string key; // the shape of the Jet text
    std::string sql; // the SQLite text
    std::shared_ptr<const ResultShape> shape;
    // On a server: run after the statement, as it writes the auto-number (see TableInfo).
    std::string followIdentitySql;
    std::vector<sqlite3_stmt*> idle; // prepared, reset, ready for binding
    int inUse = 0;
    std::uint64_t lastUse = 0;
    bool retired = false; // the schema changed: finalize when given back
};

// A statement text recently run and the cached statement of its shape. A text that
// differs from it only in its constants (the same call with other values) finds the
// statement by comparing the text between the constants, without reading the text
// token by token.
struct StatementTemplate {
    std::string text;
    std::vector<SqlLiteral> literals; // the constants of text, with their places
    JetSqlTranslator::StatementKind kind = JetSqlTranslator::StatementKind::Query;
    CachedStatement* entry = nullptr;
};

class ServerEngine;
class ServerResult;

// A statement taken from the cache, its constants bound.
struct PreparedCall {
    CachedStatement* entry = nullptr;
    sqlite3_stmt* stmt = nullptr;
};

class ConnectionState final : public SqlSchemaLookup {
public:
    ConnectionState(sqlite3* db, std::string file, int busyTimeoutMs);
    // A connection to a project database on a server (no SQLite handle).
    explicit ConnectionState(std::unique_ptr<ServerEngine> server);
    ~ConnectionState();
    ConnectionState(const ConnectionState&) = delete;
    ConnectionState& operator=(const ConnectionState&) = delete;

    sqlite3* Db() const { return m_db; }
    // The server engine, nullptr for a database file.
    ServerEngine* Server() const { return m_server.get(); }
    const std::string& File() const { return m_file; }
    int BusyTimeout() const { return m_busyTimeoutMs; }

    // Translates (once per shape), takes a prepared statement and binds the constants.
    PreparedCall Prepare(std::string_view jetSql, bool forUpdate, JetSqlTranslator::StatementKind* kind = nullptr);
    // On a server: translates (once per shape) and runs the statement with its constants
    // as parameters; entry receives the cached statement (its shape set).
    ServerResult RunOnServer(std::string_view jetSql, bool forUpdate, JetSqlTranslator::StatementKind* kind,
                             CachedStatement*& entry);
    // A statement of SQLite text made by the data layer itself (no translation).
    PreparedCall PrepareInternal(const std::string& sql);
    // Gives a statement back to the cache (reset, bindings cleared).
    void Release(PreparedCall& call) noexcept;
    void ClearStatementCache() noexcept;
    // Forget table layouts and translations after the schema changed.
    void SchemaChanged() noexcept;
    std::string TranslateForDiagnostics(std::string_view jetSql);

    // Table or view layout, nullptr when there is none of that name.
    std::shared_ptr<const TableInfo> FindTable(std::string_view name);
    // The INSERT or UPDATE text kept in table for a written column set (key), made by
    // make() the first time; a table keeps a bounded number of them.
    template <typename Make> const std::string& WriteText(const TableInfo& table, const std::string& key, Make make) {
        auto it = table.insertSql.find(key);
        if (it != table.insertSql.end()) return it->second;
        if (table.insertSql.size() >= kMaxWriteTextsPerTable) table.insertSql.clear();
        return table.insertSql.emplace(key, make()).first->second;
    }
    static constexpr std::size_t kMaxWriteTextsPerTable = 64;
    DataConnection::CacheSizes CacheSizes() const;

    bool IsView(std::string_view name) const override;
    std::string ViewColumn(std::string_view view, std::string_view qualifier, std::string_view column) const override;

    // The DatabaseException for a failed call on sql, with the engine's message.
    DatabaseException Error(int rc, std::string_view sql) const;
    [[noreturn]] void ThrowError(int rc, std::string_view sql) const;
    // Runs SQLite text without results (transactions, pragmas); raises on failure.
    void Exec(const char* sql);

    // Nested transactions: level 1 is BEGIN, deeper levels are savepoints.
    std::uint64_t BeginTransaction();
    int TransactionDepth() const { return static_cast<int>(m_transactions.size()); }
    bool IsCurrentTransaction(int level, std::uint64_t id) const;
    bool IsLiveTransaction(int level, std::uint64_t id) const;
    void CommitTransaction(int level, std::uint64_t id);
    void RollbackTransaction(int level, std::uint64_t id);

    long RecordsAffected() const { return m_recordsAffected; }
    void SetRecordsAffected(long count) { m_recordsAffected = count; }

private:
    PreparedCall Checkout(CachedStatement& entry, std::string_view jetSqlForErrors);
    // The statement that follows a server INSERT writing its table's auto-number, or "".
    std::string FollowIdentityOf(const std::string& serverSql);
    // The cached statement of a text shaped like a recent one, its constants read into
    // m_scratch.literals; nullptr when there is none.
    CachedStatement* FindByTemplate(std::string_view jetSql, JetSqlTranslator::StatementKind& kind);
    void RememberTemplate(std::string_view jetSql, const JetSqlTranslator::Parameterized& p, CachedStatement& entry);

    sqlite3* m_db;
    std::unique_ptr<ServerEngine> m_server;
    std::string m_file;
    int m_busyTimeoutMs;
    using StatementMap = std::unordered_map<std::string, std::unique_ptr<CachedStatement>>;
    // Drops the least recently used quarter of map's idle statements when it holds limit.
    void EvictIfFull(StatementMap& map, std::size_t limit);

    StatementMap m_statements;
    StatementMap m_updateStatements;
    StatementMap m_internalStatements;
    std::vector<std::unique_ptr<CachedStatement>> m_retired;
    std::vector<std::unique_ptr<StatementTemplate>> m_templates; // most recently used first
    mutable NameMap<std::shared_ptr<const TableInfo>> m_tables; // nullptr: no such table
    std::size_t m_missingTables = 0;                           // the nullptr entries of m_tables
    std::vector<std::uint64_t> m_transactions;
    std::uint64_t m_nextTransactionId = 1;
    std::uint64_t m_useCounter = 0;
    long m_recordsAffected = 0;
    JetSqlTranslator::Parameterized m_scratch;
};

// The advisory lock a server transaction takes as the database's write lock ("ktwe").
inline constexpr long long kServerWriteLock = 0x6B747765;

// Opens a SQLite file for the data layer: busy timeout, our Jet-like collation and LIKE
// function, the one-value subquery guard, full sync. Writes nothing to the file;
// immutable opens it read-only as a file nobody changes. Raises on failure.
sqlite3* OpenHandle(const std::string& file, bool create, bool readOnly, int busyTimeoutMs, bool immutable = false);
// Refuses a file that is not a project database of the kind expected, saying what it
// is (see Schema.cpp); without a kind any SQLite file passes. Reads only.
void CheckDatabaseKind(ConnectionState& state, std::optional<Schema::DatabaseKind> expected);
// Brings a project database to the current schema (see Schema.cpp); raises on failure.
void UpgradeSchema(ConnectionState& state);

// Text read from the database: valid UTF-8 as it stands. A row damaged before writes
// were checked (a stray Latin-1 byte) still loads, with U+FFFD for each bad byte and a
// warning in the diagnostics slots (see DataField), so that the user can repair it.
CString RepairedText(sqlite3_stmt* stmt, int col, std::string_view text);
// Inline, as every text read passes here: most values are short and ASCII.
inline bool IsAscii(std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t bits = 0;
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        bits |= word;
    }
    for (; left > 0; ++p, --left) bits |= static_cast<unsigned char>(*p);
    return (bits & 0x8080808080808080ull) == 0;
}
inline CString TextFromDatabase(sqlite3_stmt* stmt, int col, std::string_view text) {
    if (IsAscii(text) || StringHelper::FindInvalidUtf8(text) == std::string_view::npos) [[likely]]
        return CString(text);
    return RepairedText(stmt, col, text);
}

// Reads column col of the current row of stmt as the variant of its kind.
_variant_t ReadValue(sqlite3_stmt* stmt, int col, ColumnKind kind);
// Binds a variant (already converted for its column) to parameter index.
void BindValue(sqlite3_stmt* stmt, int index, const _variant_t& value);

// A result of the server read in place (ServerEngine.cpp, which knows libpq): a read-only
// record set keeps it and converts a value only when its field is read.
void FreeServerResult(pg_result* result) noexcept;
int ServerResultRows(const pg_result* result) noexcept;
// Column col of row as the variant of its kind (NULL as VT_NULL).
_variant_t ReadServerValue(const pg_result* result, int row, int col, ColumnKind kind);
// The server's text of a value, without a copy; isNull tells SQL NULL from "".
std::string_view ServerText(const pg_result* result, int row, int col, bool& isNull) noexcept;

struct UpdateRow {
    sqlite3_int64 rowid = 0;
    std::vector<_variant_t> values;
    std::vector<unsigned char> dirty;
    bool isNew = false;
};

// The state behind DataRecordset and DataField; shared by copies of a record set
// and by the fields handed out, counted without atomics (single-threaded use).
class Cursor : public CursorHead {
public:
    Cursor(std::shared_ptr<ConnectionState> connection, std::string sql)
        : conn(std::move(connection)), sql(std::move(sql)) {}
    ~Cursor() {
        ReleaseStatement();
        if (serverRows) FreeServerResult(serverRows);
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void ReleaseStatement() noexcept {
        if (call.stmt) conn->Release(call);
    }
    void SetShape(std::shared_ptr<const ResultShape> newShape) {
        shape = std::move(newShape);
        names = shape->names.data();
        kinds = shape->kinds.data();
        columnCount = static_cast<unsigned>(shape->names.size());
    }
    // Index of a column by name; raises DatabaseException when there is none.
    int ColumnIndex(std::string_view name) {
        int index = Expected(name);
        if (index < 0) index = shape->FindByHash(name, guess);
        if (index < 0) ThrowNoColumn(name);
        return index;
    }
    [[noreturn]] void ThrowNoColumn(std::string_view name) const;
    void CheckIndex(int index) const;
    void CheckRow() const {
        if (eof) ThrowNoRow();
    }
    [[noreturn]] void ThrowNoRow() const;
    bool IsUpdatable() const { return table != nullptr; }

    std::shared_ptr<ConnectionState> conn;
    std::string sql; // as the caller wrote it, for messages
    std::shared_ptr<const ResultShape> shape; // set through SetShape
    const ColumnKind* kinds = nullptr;
    bool eof = true;
    // The rows are in rows (update mode) or serverRows rather than read from the
    // statement; beside eof, which every read checks as well.
    bool inMemory = false;

    // Read mode: the statement positioned on the current row.
    PreparedCall call;

    // Update mode: the rows read into memory and the table they are written to.
    std::shared_ptr<const TableInfo> table;
    std::vector<int> tableColumnOf; // result column -> table column, -1 for expressions
    std::vector<UpdateRow> rows;
    std::size_t current = 0;

    // Read mode on a server: the whole result, owned; current is its row. Converting
    // every value when the record set opens cost more than the reads that follow.
    pg_result* serverRows = nullptr;
    std::size_t serverRowCount = 0;

    std::size_t RowCount() const { return serverRows ? serverRowCount : rows.size(); }
    // The value of column index of the current row, for a record set in memory.
    _variant_t MemoryValue(int index) const {
        if (serverRows) return ReadServerValue(serverRows, static_cast<int>(current), index, kinds[index]);
        return rows[current].values[static_cast<std::size_t>(index)];
    }
    bool MemoryValueIsNull(int index) const {
        if (serverRows) {
            bool isNull;
            ServerText(serverRows, static_cast<int>(current), index, isNull);
            return isNull;
        }
        return rows[current].values[static_cast<std::size_t>(index)].IsEmptyOrNull();
    }
};


// A table or column name for SQL text of either engine: between double quotes, each '"'
// doubled.
inline std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// A text constant for SQL text of either engine: between single quotes, each "'" doubled.
inline std::string QuoteText(std::string_view text) { return "'" + Sql::Quote(text).str() + "'"; }

} // namespace Kavo::Data::Detail
