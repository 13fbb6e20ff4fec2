/*
 * Runs SQL on a PostgreSQL server for the data layer and turns its text results into variants. Run
 * prepares each distinct SQL text and parameter-type list once, under a generated name cached in
 * m_prepared, and then executes it with text parameters. Exec and RunText run text unprepared.
 * Each of the three reconnects first when the connection is bad, and each sends failures through
 * ThrowFailure. KindOfResultType and KindOfServerType choose a ColumnKind, and ValueOfText parses
 * each cell by it. LoadTable and RelationOf read the catalogs; the RelationOf cache is emptied by
 * ClearPrepared. Row ids of update sets are ctids packed into 64 bits.
 */
#include "Kavo/Data/ServerEngine.h"

#include "Kavo/Data/DatabaseException.h"

#include <fmt/format.h>
#include <postgresql/libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace Kavo::Data::Detail {
namespace {

// Type oids of the server's built-in types (pg_type.dat); they never change.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

// How long a statement waits for a row or the write lock that another connection holds,
// as a file waits for another process (the busy timeout).
constexpr int kLockTimeoutMs = 5000;

// The primary message of a failed result, on one line.
std::string PrimaryMessage(PGresult* result, PGconn* conn) {
    // With no result, or no primary field in it, such as after a failed connect or a lost
    // connection, the connection's own message is used.
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string text = primary && *primary ? primary : PQerrorMessage(conn);
    // Each prefix is cut at its first occurrence anywhere in the text, together with everything
    // before it.
    for (const char* prefix : {"FATAL:", "ERROR:"})
        if (const std::size_t at = text.find(prefix); at != std::string::npos) text = text.substr(at + std::strlen(prefix));
    std::string out;
    // Only the first line is kept. Line breaks before any text are skipped, the first one after
    // text ends it, and leading spaces and runs of spaces drop to nothing or one. Example: "ERROR:
    // relation \"x\" does not exist\nLINE 1: ..." becomes relation "x" does not exist.
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            if (!out.empty()) break;
            continue;
        }
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Reads the declared type text of a table column. Example: "numeric(10,2)" matches by its prefix
// and is Real; "character varying(50)" matches nothing and is Text.
ColumnKind KindOfServerType(std::string_view type) {
    if (type == "smallint" || type == "boolean") return ColumnKind::Bool;
    if (type == "double precision") return ColumnKind::Date;
    if (type == "integer" || type == "bigint") return ColumnKind::Integer;
    if (type == "real" || type.starts_with("numeric")) return ColumnKind::Real;
    return ColumnKind::Text;
}

// The kind of a result column: yes/no and date columns of a table are smallint and double
// precision there; the same types from an expression are plain numbers, as in a file.
ColumnKind KindOfResultType(Oid type, bool fromTable) {
    // fromTable is true only when ShapeOf found a source table column, so a smallint computed as 1
    // + x stays an Integer.
    switch (type) {
    case kBoolOid: return ColumnKind::Bool;
    case kInt2Oid: return fromTable ? ColumnKind::Bool : ColumnKind::Integer;
    case kInt4Oid:
    case kInt8Oid: return ColumnKind::Integer;
    case kFloat8Oid: return fromTable ? ColumnKind::Date : ColumnKind::Real;
    case kFloat4Oid:
    case kNumericOid: return ColumnKind::Real;
    default: return ColumnKind::Text;
    }
}

// Whatever from_chars rejects, including a value outside the double range, goes to strtod, which
// gives 0 when nothing at the start reads as a number.
double ToDouble(const char* text, int length) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    if (ec != std::errc()) return std::strtod(text, nullptr); // NaN, Infinity
    return value;
}

_variant_t ValueOfText(const char* text, int length, ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Bool:
        // A single digit is read as stored: "0" is false and "5" is true.
        if (length == 1 && text[0] >= '0' && text[0] <= '9') return _variant_t(text[0] != '0'); // 1/0 as stored
        // Otherwise 't' (the server's boolean true) is true, 'f' is false, and any other text is
        // true when it reads as a nonzero number. Example: "2.5" is true and "0.0" is false.
        return _variant_t(text[0] == 't' || (text[0] != 'f' && ToDouble(text, length) != 0.0));
    case ColumnKind::Date: return _variant_t::FromDate(ToDouble(text, length));
    case ColumnKind::Real: return _variant_t(ToDouble(text, length));
    case ColumnKind::Integer: {
        long long value = 0;
        const auto [end, ec] = std::from_chars(text, text + length, value);
        // Text that is not an integer comes back as text rather than failing.
        if (ec != std::errc()) return _variant_t(CString(std::string_view(text, static_cast<std::size_t>(length))));
        // Example: "42" becomes a 32-bit int and "3000000000" a 64-bit one.
        if (value >= INT32_MIN && value <= INT32_MAX) return _variant_t(static_cast<int>(value));
        return _variant_t(value);
    }
    case ColumnKind::Text:
    case ColumnKind::Any: break;
    }
    // Built from libpq's length, not from a search for the terminating NUL.
    return _variant_t(CString(std::string_view(text, static_cast<std::size_t>(length))));
}

} // namespace

// A default or moved-from result holds nullptr, which PQclear ignores.
ServerResult::~ServerResult() { PQclear(m_result); }

// Frees a result taken out of a ServerResult with Release.
void FreeServerResult(pg_result* result) noexcept { PQclear(result); }

int ServerResultRows(const pg_result* result) noexcept { return PQntuples(result); }

_variant_t ReadServerValue(const pg_result* result, int row, int col, ColumnKind kind) {
    // Only an empty value can be NULL: one call into libpq fewer for the others.
    const int length = PQgetlength(result, row, col);
    if (length == 0 && PQgetisnull(result, row, col)) return _variant_t::Null();
    return ValueOfText(PQgetvalue(result, row, col), length, kind);
}

// The view points into the result's memory and stays valid only while that result lives. A NULL
// gives an empty view with isNull set.
std::string_view ServerText(const pg_result* result, int row, int col, bool& isNull) noexcept {
    const int length = PQgetlength(result, row, col);
    isNull = length == 0 && PQgetisnull(result, row, col);
    return {PQgetvalue(result, row, col), static_cast<std::size_t>(length)};
}

// Without the self check, PQclear would free the result that is then kept.
ServerResult& ServerResult::operator=(ServerResult&& other) noexcept {
    if (this != &other) {
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

// A default or moved-from result reports 0 rows and 0 columns.
int ServerResult::Rows() const { return m_result ? PQntuples(m_result) : 0; }
int ServerResult::Columns() const { return m_result ? PQnfields(m_result) : 0; }
// For a result tagged "UPDATE 3", this gives 3. Commands without a row count give "", which atol
// reads as 0.
long ServerResult::Changed() const { return m_result ? std::atol(PQcmdTuples(m_result)) : 0; }

// Example: "(3,7)" packs to (3 << 16) | 7 = 196615. Only the low 16 bits of the offset are kept. A
// null pointer, or text without '(', packs to 0.
std::int64_t PackRowId(const char* ctid) {
    // "(block,offset)"
    unsigned long long block = 0, offset = 0;
    const char* p = ctid ? std::strchr(ctid, '(') : nullptr;
    if (p) {
        block = std::strtoull(p + 1, nullptr, 10);
        if (const char* comma = std::strchr(p, ',')) offset = std::strtoull(comma + 1, nullptr, 10);
    }
    return static_cast<std::int64_t>((block << 16) | (offset & 0xFFFF));
}

// The reverse of PackRowId, in the tid text the server reads: 196615 gives "(3,7)".
std::string UnpackRowId(std::int64_t rowId) {
    const auto packed = static_cast<unsigned long long>(rowId);
    return fmt::format("({},{})", packed >> 16, packed & 0xFFFF);
}

// The session connects in the member initializer. The kind is checked before Upgrade touches the
// schema, and Configure runs last.
ServerEngine::ServerEngine(const ServerAddress& address) : m_session(address) {
    m_session.CheckProjectDatabase(address.kind);
    // Brought up to date when it opens, as a file is.
    ServerSchema::Upgrade(m_session);
    Configure();
}

ServerEngine::~ServerEngine() = default;

// The three SET commands share one text because Exec uses the simple protocol, which runs several
// statements. lock_timeout makes a statement fail after 5000 ms of waiting for a lock, instead of
// waiting with no end.
void ServerEngine::Configure() {
    // Text as UTF-8 and numbers in a form that reads back exactly, whatever the server's defaults.
    Exec(fmt::format("SET lock_timeout = {}; SET extra_float_digits = 3; SET standard_conforming_strings = on",
                     kLockTimeoutMs));
}

void ServerEngine::Reconnect() {
    // Emptied first because a new server session holds none of the prepared statements.
    m_prepared.clear();
    PQreset(Conn());
    if (PQstatus(Conn()) != CONNECTION_OK)
        throw DatabaseException(CString(fmt::format("Cannot reach the PostgreSQL server at {}:{} again: {}",
                                                    Address().host, Address().port,
                                                    PrimaryMessage(nullptr, Conn()))));
    // The settings belong to a session, so the new session needs them again.
    Configure();
}

void ServerEngine::ThrowFailure(PGresult* result, std::string_view sqlForErrors) {
    PGconn* conn = Conn();
    // The message and SQLSTATE are read before PQclear frees the result they live in.
    std::string message = PrimaryMessage(result, conn);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // The five-character SQLSTATE as a number (base 36): engine codes are ints.
    const int code = state ? static_cast<int>(std::strtol(state, nullptr, 36)) : 0;
    PQclear(result);
    // The handler runs before the throw. The next Run, Exec or RunText sees CONNECTION_BAD and
    // calls Reconnect.
    if (PQstatus(conn) == CONNECTION_BAD) {
        // The server dropped whatever the transaction had written; the next call connects again.
        m_prepared.clear();
        if (m_onLost) m_onLost();
        throw DatabaseException(CString(fmt::format("The connection to the PostgreSQL server ({}) was lost: {}",
                                                    Address().Describe().view(), message)),
                                CString(sqlForErrors), code);
    }
    throw DatabaseException(CString(message), CString(sqlForErrors), code);
}

ServerResult ServerEngine::Run(const std::string& sql, const std::vector<ServerParameter>& parameters,
                               std::string_view sqlForErrors) {
    // Reconnects lazily, only when a call is made.
    if (PQstatus(Conn()) == CONNECTION_BAD) Reconnect();
    // Example key: "SELECT $1" with one parameter of type 0 becomes that text, the 0x1F separator
    // byte, then "0,". The same text with other types is prepared again.
    std::string key = sql;
    key += '\x1F';
    for (const ServerParameter& p : parameters) key += std::to_string(p.type) + ",";
    auto it = m_prepared.find(key);
    if (it == m_prepared.end()) {
        // At 1000 cached statements, everything is dropped at once through ClearPrepared, which
        // also empties the relation cache.
        if (m_prepared.size() >= 1000) ClearPrepared();
        // The counter never goes back, so a name stays unique for the life of the engine, even
        // when DEALLOCATE was skipped.
        std::string name = fmt::format("ktweb_{}", m_nextStatement++);
        std::vector<Oid> types;
        types.reserve(parameters.size());
        for (const ServerParameter& p : parameters) types.push_back(p.type);
        PGresult* prepared = PQprepare(Conn(), name.c_str(), sql.c_str(), static_cast<int>(types.size()),
                                       types.empty() ? nullptr : types.data());
        // On failure the key is not stored, so the next call prepares again under a new name.
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK) ThrowFailure(prepared, sqlForErrors);
        PQclear(prepared);
        it = m_prepared.emplace(std::move(key), std::move(name)).first;
    }
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(parameters.size());
    lengths.reserve(parameters.size());
    for (const ServerParameter& p : parameters) {
        // A null pointer is sent as SQL NULL. The texts stay owned by parameters for the length of
        // the call.
        values.push_back(p.isNull ? nullptr : p.text.c_str());
        lengths.push_back(static_cast<int>(p.text.size()));
    }
    // Null formats and the final 0 ask for text parameters and text results, which ValueOfText
    // then parses.
    PGresult* result = PQexecPrepared(Conn(), it->second.c_str(), static_cast<int>(values.size()),
                                      values.empty() ? nullptr : values.data(), lengths.data(), nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowFailure(result, sqlForErrors);
    return ServerResult(result);
}

void ServerEngine::Exec(const std::string& sql) {
    if (PQstatus(Conn()) == CONNECTION_BAD) Reconnect();
    PGresult* result = PQexec(Conn(), sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    // Errors quote the SQL text itself, since no shorter form is given.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowFailure(result, sql);
    PQclear(result);
}

// Unlike Run, nothing is cached, so each call parses the text again.
ServerResult ServerEngine::RunText(const std::string& sql, std::string_view sqlForErrors) {
    if (PQstatus(Conn()) == CONNECTION_BAD) Reconnect();
    // The extended protocol runs exactly one statement.
    PGresult* result = PQexecParams(Conn(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowFailure(result, sqlForErrors);
    return ServerResult(result);
}

bool ServerEngine::InTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(Conn());
    // A command still running counts as inside a transaction. A bad connection reports
    // PQTRANS_UNKNOWN, which gives false.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool ServerEngine::TransactionFailed() const { return PQtransactionStatus(Conn()) == PQTRANS_INERROR; }

void ServerEngine::ClearPrepared() {
    // The relation cache is emptied even when nothing was prepared.
    m_relations.clear(); // a table may have been made again under its oid's name
    if (m_prepared.empty()) return;
    m_prepared.clear();
    // The server would refuse DEALLOCATE in a failed transaction. Its result and any error are
    // ignored.
    if (PQstatus(Conn()) != CONNECTION_OK || TransactionFailed()) return; // the names are never used again
    PQclear(PQexec(Conn(), "DEALLOCATE ALL"));
}

std::shared_ptr<TableInfo> ServerEngine::LoadTable(std::string_view name) {
    const std::string text(name);
    // Letter case is ignored, but the ORDER BY puts an exact match first. Example: "page", with
    // both "Page" and "page" present, picks "page". relkind r, v and p are tables, views and
    // partitioned tables.
    ServerResult found = Run("SELECT c.oid, c.relkind, c.relname FROM pg_catalog.pg_class c "
                             "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'v', 'p') "
                             "AND lower(c.relname) = lower($1) ORDER BY c.relname = $1 DESC LIMIT 1",
                             {ServerParameter{text}}, "SELECT ... FROM pg_class");
    if (found.Rows() == 0) return nullptr;
    auto info = std::make_shared<TableInfo>();
    // The oid stays text and goes back as $1::oid.
    const std::string oid = PQgetvalue(found.Get(), 0, 0);
    info->isView = PQgetvalue(found.Get(), 0, 1)[0] == 'v';
    info->name = PQgetvalue(found.Get(), 0, 2);

    // Returns one row per live column, in attnum order, so each row's index in info->columns is
    // also its position in this result.
    ServerResult columns = Run(
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '', "
        "pg_get_serial_sequence(quote_ident(c.relname), a.attname), "
        "EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
        "AND a.attnum = ANY (i.indkey)) FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {ServerParameter{oid}}, "SELECT ... FROM pg_attribute");
    int primaryKeys = 0, integerKey = -1, identity = -1;
    for (int r = 0; r < columns.Rows(); ++r) {
        TableColumn column;
        column.name = PQgetvalue(columns.Get(), r, 0);
        column.declaredType = PQgetvalue(columns.Get(), r, 1);
        column.kind = KindOfServerType(column.declaredType);
        const int index = static_cast<int>(info->columns.size());
        // If several columns are identity columns, the last one is kept.
        if (PQgetvalue(columns.Get(), r, 2)[0] == 't') {
            identity = index;
            // A number written explicitly (a copied row) must not be handed out again
            // later, as a file's auto-number follows the largest one.
            const std::string sequence = PQgetvalue(columns.Get(), r, 3); // quoted by the server
            std::string literal;
            // Single quotes are doubled, so the quoted sequence name can stand inside a string
            // literal that is cast to regclass.
            for (const char c : sequence) literal += c == '\'' ? std::string("''") : std::string(1, c);
            // Because of the HAVING clause, a row is returned, and setval runs, only when the
            // column's max is above the sequence's last_value. An empty table's NULL max returns
            // no row.
            info->followIdentitySql = fmt::format(
                "SELECT setval('{0}'::regclass, max({2})) FROM {3} HAVING max({2}) > (SELECT last_value FROM {1})",
                literal, sequence, QuoteName(column.name), QuoteName(info->name));
        }
        if (PQgetvalue(columns.Get(), r, 4)[0] == 't') {
            ++primaryKeys;
            if (column.kind == ColumnKind::Integer) integerKey = index;
        }
        info->byName.emplace(column.name, index);
        info->columns.push_back(std::move(column));
    }
    // The identity column comes first. Otherwise a one-column primary key is used, but only when
    // that column is an Integer. A single key of another kind leaves integerKey at -1.
    if (!info->isView) info->rowIdAlias = identity >= 0 ? identity : (primaryKeys == 1 ? integerKey : -1);

    if (!info->isView) {
        // Text widths: the CHECK (char_length(column) <= n) of each limited column.
        ServerResult checks = Run("SELECT a.attname, pg_get_constraintdef(k.oid) FROM pg_catalog.pg_constraint k "
                                  "JOIN pg_catalog.pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1] "
                                  "WHERE k.conrelid = $1::oid AND k.contype = 'c' AND cardinality(k.conkey) = 1",
                                  {ServerParameter{oid}}, "SELECT ... FROM pg_constraint");
        for (int r = 0; r < checks.Rows(); ++r) {
            const std::string definition = PQgetvalue(checks.Get(), r, 1);
            // Example: "CHECK ((char_length((\"Title\")::text) <= 200))". atoi reads " 200))" as
            // 200. A definition without both char_length and "<=" is skipped.
            const std::size_t le = definition.rfind("<=");
            if (definition.find("char_length") == std::string::npos || le == std::string::npos) continue;
            const int index = info->Find(PQgetvalue(checks.Get(), r, 0));
            if (index >= 0)
                info->columns[static_cast<std::size_t>(index)].textSize = std::atoi(definition.c_str() + le + 2);
        }
    } else {
        // The table a view column comes from: the one table of the view that has a column of
        // that name and does not show it under a qualified name ("PageItem.ID").
        ServerResult usage = Run("SELECT table_name::text, column_name::text FROM information_schema.view_column_usage "
                                 "WHERE view_schema = current_schema() AND view_name = $1",
                                 {ServerParameter{info->name}}, "SELECT ... FROM view_column_usage");
        // columnTables gets one entry per column, in column order. The entry is empty when no
        // table qualifies, or when several do.
        for (const TableColumn& column : info->columns) {
            std::string table;
            int candidates = 0;
            for (int r = 0; r < usage.Rows(); ++r) {
                const std::string usedTable = PQgetvalue(usage.Get(), r, 0);
                if (!NameEqual()(PQgetvalue(usage.Get(), r, 1), column.name)) continue;
                if (info->Find(usedTable + "." + column.name) >= 0) continue;
                table = usedTable;
                ++candidates;
            }
            info->columnTables.push_back(candidates == 1 ? table : std::string());
        }
    }
    return info;
}

// Cached per oid. References stay valid as more entries are added to the unordered_map, but not
// past ClearPrepared, which clears it.
const ServerEngine::Relation& ServerEngine::RelationOf(unsigned oid) {
    if (auto it = m_relations.find(oid); it != m_relations.end()) return it->second;
    Relation relation;
    // The LEFT JOIN keeps one row even for a relation without columns, so its name is still found.
    // An unknown oid returns no rows and caches an empty name.
    ServerResult rows = Run("SELECT c.relname, a.attnum, a.attname FROM pg_catalog.pg_class c "
                            "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                            "WHERE c.oid = $1::oid ORDER BY a.attnum",
                            {ServerParameter{std::to_string(oid)}}, "SELECT ... FROM pg_class");
    for (int r = 0; r < rows.Rows(); ++r) {
        relation.name = PQgetvalue(rows.Get(), r, 0);
        if (PQgetisnull(rows.Get(), r, 1)) continue;
        const auto number = static_cast<std::size_t>(std::atoi(PQgetvalue(rows.Get(), r, 1)));
        // The vector grows to the highest attnum, and gaps stay empty. Example: attnums 1, 2 and 4
        // give size 4, with slot 2 empty.
        if (relation.columns.size() < number) relation.columns.resize(number);
        relation.columns[number - 1] = PQgetvalue(rows.Get(), r, 2);
    }
    return m_relations.emplace(oid, std::move(relation)).first->second;
}

// InvalidOid gives "" without a query.
std::string ServerEngine::TableName(unsigned oid) { return oid == InvalidOid ? std::string() : RelationOf(oid).name; }

std::shared_ptr<ResultShape> ServerEngine::ShapeOf(const ServerResult& result, int firstColumn) {
    auto shape = std::make_shared<ResultShape>();
    for (int i = firstColumn; i < result.Columns(); ++i) {
        ResultColumn column;
        column.name = PQfname(result.Get(), i);
        const Oid table = PQftable(result.Get(), i);
        const int number = PQftablecol(result.Get(), i);
        // A computed column has InvalidOid as its table and 0 as its column number, and only a
        // column with both set counts as from a table.
        column.kind = KindOfResultType(PQftype(result.Get(), i), table != InvalidOid && number > 0);
        if (table != InvalidOid && number > 0) {
            const Relation& relation = RelationOf(table);
            column.table = relation.name;
            // origin is the table's own column name, which differs from column.name under an
            // alias.
            if (static_cast<std::size_t>(number) <= relation.columns.size())
                column.origin = relation.columns[static_cast<std::size_t>(number) - 1];
        }
        shape->columns.push_back(std::move(column));
    }
    shape->Index();
    return shape;
}

// Appends to rows. Result column i + firstColumn fills shape column i, so firstColumn must be the
// one given to ShapeOf. With withRowId, result column 0 holds the ctid text.
void ServerEngine::ReadRows(const ServerResult& result, const ResultShape& shape, int firstColumn, bool withRowId,
                            std::vector<UpdateRow>& rows) {
    PGresult* r = result.Get();
    const int count = result.Rows();
    const std::size_t columns = shape.columns.size();
    rows.reserve(rows.size() + static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        UpdateRow& out = rows.emplace_back();
        if (withRowId) out.rowid = PackRowId(PQgetvalue(r, row, 0));
        out.values.reserve(columns);
        for (std::size_t i = 0; i < columns; ++i) {
            const int col = static_cast<int>(i) + firstColumn;
            out.values.push_back(ReadServerValue(r, row, col, shape.columns[i].kind));
        }
        // Only sets opened with row ids get one 0 flag per column.
        if (withRowId) out.dirty.assign(columns, 0);
    }
}

// type stays 0, so the server types each parameter. A bool is sent as 1 or 0, like the smallint
// yes/no columns. A double or date is sent as fmt's shortest round-trip decimal, the date as its
// double. Any other type goes through GetString.
ServerParameter ServerEngine::Parameter(const _variant_t& value) {
    ServerParameter p;
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: p.isNull = true; break;
    case VT_BOOL: p.text.assign(1, value.GetBool() ? '1' : '0'); break;
    case VT_I4: p.text = std::to_string(value.GetInt()); break;
    case VT_I8: p.text = std::to_string(value.GetInt64()); break;
    case VT_R8: p.text = fmt::format("{}", value.GetDouble()); break;
    case VT_DATE: p.text = fmt::format("{}", value.GetDate()); break;
    default: p.text = value.GetString().str();
    }
    return p;
}

} // namespace Kavo::Data::Detail
