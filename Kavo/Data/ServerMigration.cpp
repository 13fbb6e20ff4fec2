/*
 * Copies a project database between a SQLite file and a PostgreSQL server, in both directions, and
 * reads and writes the one-line server connection file. CopyFileToServer requires an empty server
 * schema. In one server transaction it creates the schema, streams each table through COPY, checks
 * three row counts and moves each identity sequence past the highest number. On any error it rolls
 * back. CopyServerToFile reads a repeatable-read snapshot row by row into a new file under a
 * temporary name, checks the same counts and links the file into place. The connection file
 * functions check that a password-holding file is owner-only, and write through a temporary file
 * that is renamed into place.
 */
#include "Kavo/Data/ServerMigration.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataInternals.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerConnection.h"
#include "Kavo/IO/Filename.h"

#include <fmt/format.h>
#include <postgresql/libpq-fe.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace Kavo::Data {
namespace {

namespace fs = std::filesystem;

// How long a SQLite handle waits for another connection's lock.
constexpr int kBusyTimeoutMs = 5000;
// COPY data gathers in a buffer that is sent once it reaches 256 KiB; the rest is sent at the end.
constexpr std::size_t kCopyChunk = 256 * 1024;

// PostgreSQL type ids of the columns the schema uses (pg_type.oid, fixed for built-ins).
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701;

std::string Q(std::string_view name) { return Detail::QuoteName(name); }

std::string L(std::string_view text) { return Detail::QuoteText(text); }

// The first line of a libpq message without its "ERROR:" prefix.
std::string PgMessage(const char* message) {
    // Only a prefix at the very start is cut. Later lines are joined with spaces, unlike
    // PrimaryMessage. Example: "ERROR:  x\nDETAIL:  y\n" becomes "x DETAIL:  y".
    std::string text = message ? message : "";
    if (text.rfind("ERROR:", 0) == 0) text.erase(0, 6);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// Owns one result and frees it once, including during an exception.
struct PgResult {
    PGresult* result;
    explicit PgResult(PGresult* r) : result(r) {}
    ~PgResult() { PQclear(result); }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
};

// Runs sql on the server; raises with what.
std::unique_ptr<PgResult> Pg(PGconn* conn, const std::string& sql, const std::string& what) {
    // The unique_ptr frees the result as the exception leaves. PQexec also runs texts with several
    // statements.
    auto result = std::make_unique<PgResult>(PQexec(conn, sql.c_str()));
    const ExecStatusType status = PQresultStatus(result->result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // Uses the connection's message when the result is null or its message is empty.
        const char* message = result->result ? PQresultErrorMessage(result->result) : nullptr;
        throw DatabaseException(
            CString(fmt::format("{}: {}", what, PgMessage(message && *message ? message : PQerrorMessage(conn)))));
    }
    return result;
}

long long PgCount(PGconn* conn, const std::string& table, const std::string& what) {
    const auto result = Pg(conn, "SELECT count(*) FROM " + Q(table), what);
    // count(*) always returns one row.
    return std::strtoll(PQgetvalue(result->result, 0, 0), nullptr, 10);
}

// A prepared SQLite statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql, const std::string& file) {
        // On error, SQLite leaves m_stmt null, and the throw means the destructor never runs.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw DatabaseException(
                CString(fmt::format("Cannot read the database '{}': {}", file, sqlite3_errmsg(db))));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* operator*() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

void SqliteExec(sqlite3* db, const std::string& sql, const std::string& file) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(db);
        // The message is copied before sqlite3_free releases the text that sqlite3_exec allocated.
        sqlite3_free(error);
        throw DatabaseException(CString(fmt::format("Cannot write the database '{}': {}", file, message)));
    }
}

long long SqliteCount(sqlite3* db, const std::string& table, const std::string& file) {
    Statement count(db, "SELECT count(*) FROM " + Q(table), file);
    if (sqlite3_step(*count) != SQLITE_ROW)
        throw DatabaseException(CString(fmt::format("Cannot count the rows of '{}' in '{}': {}", table, file,
                                                    sqlite3_errmsg(db))));
    return sqlite3_column_int64(*count, 0);
}

std::vector<std::string> SqliteColumns(sqlite3* db, const std::string& table, const std::string& file) {
    // Rows come in declared column order. An unknown table gives an empty list.
    Statement info(db, "SELECT name FROM pragma_table_info(" + L(table) + ")", file);
    std::vector<std::string> names;
    while (sqlite3_step(*info) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(*info, 0)));
    return names;
}

// The counter SQLite keeps for an AUTOINCREMENT table: the highest number handed out.
std::optional<long long> SqliteSequence(sqlite3* db, const std::string& table, const std::string& file) {
    // Has a row only for an AUTOINCREMENT table that has handed out a number; otherwise the result
    // is nullopt.
    Statement seq(db, "SELECT seq FROM sqlite_sequence WHERE name = " + L(table), file);
    if (sqlite3_step(*seq) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(*seq, 0);
}

bool ValidUtf8(std::string_view text) {
    // ASCII text needs no decoding.
    if (Detail::IsAscii(text)) return true;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n;
        std::uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, code = c & 0x07;
        } else {
            return false;
        }
        // Bytes i through i + n must exist. A sequence cut off at the end is rejected.
        if (i + n >= text.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Rejects overlong forms, surrogates and anything past U+10FFFF. Example: C3 A9 decodes to
        // 0xE9 and passes; C0 80 decodes to 0, below 0x80, and fails.
        if ((n == 1 && code < 0x80) || (n == 2 && code < 0x800) || (n == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A value in COPY's text format: backslash, tab and line breaks escaped.
void AppendCopyText(std::string& out, std::string_view text) {
    // Example: a, TAB, b becomes the four characters a\tb. The caller has already turned away NUL
    // and invalid UTF-8.
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

struct Source {
    std::string file;
    sqlite3* db = nullptr;
    // Closes the handle on every way out, including a throw.
    ~Source() {
        if (db) sqlite3_close_v2(db);
    }
};

// One table's rows from the file into the server's table, through COPY.
long long CopyTableToServer(sqlite3* db, const std::string& file, PGconn* conn, const std::string& where,
                            const std::string& table, const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + Q(column);
    // rowid is result column 0 and serves only the error messages, so data columns start at 1.
    Statement rows(db, "SELECT rowid, " + list + " FROM " + Q(table), file);
    const std::string failed = fmt::format("Cannot copy the table '{}' to the PostgreSQL server ({})", table, where);
    {
        // The start result is freed at the end of the block. The connection is then in COPY IN
        // state until PQputCopyEnd.
        const PgResult start(PQexec(conn, ("COPY " + Q(table) + " (" + list + ") FROM STDIN").c_str()));
        if (PQresultStatus(start.result) != PGRES_COPY_IN)
            throw DatabaseException(CString(fmt::format("{}: {}", failed, PgMessage(PQerrorMessage(conn)))));
    }

    long long count = 0;
    std::string buffer;
    std::string problem;
    auto send = [&]() {
        // Fails unless PQputCopyData returns 1. An empty buffer counts as sent.
        if (!buffer.empty() && PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) != 1) return false;
        buffer.clear();
        return true;
    };
    bool sent = true;
    int rc = SQLITE_DONE;
    // Stops at the first bad value, a failed send, or the end of the rows (or a SQLite error). rc
    // keeps the last step's code.
    while (problem.empty() && sent && (rc = sqlite3_step(*rows)) == SQLITE_ROW) {
        const long long rowid = sqlite3_column_int64(*rows, 0);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const int col = i + 1;
            // Values are separated by tabs. \N marks NULL, and integers are written as decimal
            // text.
            if (i) buffer += '\t';
            switch (sqlite3_column_type(*rows, col)) {
            case SQLITE_NULL: buffer += "\\N"; break;
            case SQLITE_INTEGER: buffer += std::to_string(sqlite3_column_int64(*rows, col)); break;
            // The shortest text that reads back as the same double.
            case SQLITE_FLOAT: buffer += fmt::format("{}", sqlite3_column_double(*rows, col)); break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*rows, col));
                const std::string_view value(text, static_cast<std::size_t>(sqlite3_column_bytes(*rows, col)));
                if (value.find('\0') != std::string_view::npos)
                    problem = "holds a NUL character, which a server text cannot";
                else if (!ValidUtf8(value))
                    problem = "is not valid UTF-8 (ktweb check lists such texts)";
                else
                    AppendCopyText(buffer, value);
                break;
            }
            // Blobs, which a COPY text field does not carry.
            default: problem = "holds binary data where text or a number belongs"; break;
            }
            if (!problem.empty()) {
                // Example: "the value of column 'Title' in row 12 holds a NUL character, which a
                // server text cannot".
                problem = fmt::format("the value of column '{}' in row {} {}", columns[i], rowid, problem);
                break;
            }
        }
        buffer += '\n';
        ++count;
        if (buffer.size() >= kCopyChunk) sent = send();
    }
    // A step that ended without SQLITE_DONE, and was not stopped by a bad value or a send, is a
    // read error.
    if (problem.empty() && sent && rc != SQLITE_DONE)
        problem = fmt::format("reading '{}' failed: {}", file, sqlite3_errmsg(db));
    if (problem.empty() && sent) sent = send();
    if (!sent) problem = PgMessage(PQerrorMessage(conn));
    // An error text aborts the COPY, and the server discards every row sent. nullptr ends it
    // normally.
    PQputCopyEnd(conn, problem.empty() ? nullptr : problem.c_str());
    std::string serverError;
    long long copied = -1;
    // The results are drained until null so the connection can take the next command. copied stays
    // -1 unless a COPY result succeeded; its "COPY n" tag gives n.
    while (PGresult* result = PQgetResult(conn)) {
        if (PQresultStatus(result) == PGRES_COMMAND_OK) copied = std::strtoll(PQcmdTuples(result), nullptr, 10);
        else if (serverError.empty()) serverError = PgMessage(PQresultErrorMessage(result));
        PQclear(result);
    }
    // A problem on this side takes precedence over the server's error, which takes precedence over
    // a count mismatch.
    if (!problem.empty()) throw DatabaseException(CString(fmt::format("{}: {}", failed, problem)));
    if (!serverError.empty()) throw DatabaseException(CString(fmt::format("{}: {}", failed, serverError)));
    if (copied != count)
        throw DatabaseException(
            CString(fmt::format("{}: {} rows were read but the server took {}", failed, count, copied)));
    return count;
}

// The auto-number columns of a server table.
std::vector<std::string> IdentityColumns(PGconn* conn, const std::string& table, const std::string& what) {
    // L(Q(table)) turns the quoted identifier into a string literal, so the ::regclass cast keeps
    // the name's case. Example: Page becomes '"Page"'::regclass.
    const auto result = Pg(conn,
                           "SELECT attname FROM pg_attribute WHERE attrelid = " + L(Q(table)) +
                               "::regclass AND attidentity <> '' AND NOT attisdropped",
                           what);
    std::vector<std::string> columns;
    for (int i = 0; i < PQntuples(result->result); ++i) columns.emplace_back(PQgetvalue(result->result, i, 0));
    return columns;
}

std::string SequenceOf(const std::string& table, const std::string& column) {
    // pg_get_serial_sequence parses the table text as SQL names, which is why the quoted
    // identifier goes in. It takes the column name literally, so the column name is only made a
    // literal.
    return "pg_get_serial_sequence(" + L(Q(table)) + ", " + L(column) + ")";
}

void CheckCount(const std::string& table, long long source, long long copied, long long target,
                const std::string& what) {
    // All three must match. Example: 10 in the source, 10 copied and 9 held throws.
    if (source != copied || source != target)
        throw DatabaseException(CString(fmt::format("{}: the table '{}' has {} rows in the source, {} were copied and "
                                                    "the copy holds {}",
                                                    what, table, source, copied, target)));
}

void RemoveFileSet(const std::string& file) {
    std::error_code ec;
    // Also removes SQLite's side files next to the database. Errors are ignored.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix, ec);
}

} // namespace

ServerMigration::Result ServerMigration::CopyFileToServer(const CString& databaseFile, Schema::DatabaseKind kind,
                                                          const CString& serverConnection) {
    const std::string file = databaseFile.str();
    // Open checks the file's kind and brings an older one up to the schema copied into.
    {
        // The check connection closes at the end of the block, before OpenHandle opens its own
        // handle.
        DataConnection check;
        check.Open(GenerateJetConnectionString(databaseFile, kind), DataConnection::EmptyString,
                   DataConnection::EmptyString);
    }
    Source source{file};
    source.db = Detail::OpenHandle(file, false, true, kBusyTimeoutMs);
    // No COMMIT follows, since nothing is written. The read transaction ends when Source closes
    // the handle.
    SqliteExec(source.db, "BEGIN", file); // one snapshot of the file

    ServerAddress address = ParseServerConnectionString(serverConnection);
    ServerSession session(address);
    const std::string where = session.Address().Describe().str();
    PGconn* conn = session.NativeHandle();
    const std::string failed = fmt::format("Cannot copy '{}' to the PostgreSQL server ({})", file, where);
    {
        // The relkinds include sequences, materialized views and foreign tables, so any of these
        // makes the target count as not empty.
        const auto existing = Pg(conn,
                                 "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'S', 'p', 'f')",
                                 failed);
        const long long relations = std::strtoll(PQgetvalue(existing->result, 0, 0), nullptr, 10);
        if (relations > 0)
            throw DatabaseException(CString(
                fmt::format("The database '{}' on the PostgreSQL server ({}) is not empty ({} tables, views or "
                            "sequences); a project database is copied only into an empty one",
                            address.database, where, relations)));
    }

    Result report;
    // BEGIN comes before the CREATE statements, so a ROLLBACK removes both the tables and their
    // rows.
    Pg(conn, "BEGIN", failed);
    try {
        for (const CString& statement : ServerSchema::GetCreateStatements(kind))
            Pg(conn, statement.str(), failed);
        for (const CString& name : Schema::GetTableNames(kind)) {
            const std::string table = name.str();
            std::vector<std::string> columns;
            {
                // LIMIT 0 gives the server's column names without reading any rows.
                const auto shape = Pg(conn, "SELECT * FROM " + Q(table) + " LIMIT 0", failed);
                for (int i = 0; i < PQnfields(shape->result); ++i) columns.emplace_back(PQfname(shape->result, i));
            }
            std::vector<std::string> present;
            // Columns the file has but the server lacks are reported and skipped. Server columns
            // missing from the file take their defaults, since COPY lists only the columns
            // present.
            for (const std::string& column : SqliteColumns(source.db, table, file)) {
                bool known = false;
                for (const std::string& c : columns) known = known || c == column;
                if (known) present.push_back(column);
                else report.columnsLeftBehind.emplace_back(table + "." + column);
            }
            // Counted inside the file's snapshot, so it agrees with the rows COPY reads.
            const long long inFile = SqliteCount(source.db, table, file);
            const long long copied = CopyTableToServer(source.db, file, conn, where, table, present);
            CheckCount(table, inFile, copied, PgCount(conn, table, failed), failed);
            // Past the highest number ever handed out, not only the highest left.
            for (const std::string& column : IdentityColumns(conn, table, failed)) {
                // Example: sqlite_sequence holds 120 and the column's max is 97, so setval(…, 120,
                // true) makes the next number 121. With no sequence row and an empty table, next
                // stays 0 and setval(…, 1, false) makes the first number 1.
                long long next = SqliteSequence(source.db, table, file).value_or(0);
                const auto highest = Pg(conn, "SELECT max(" + Q(column) + ") FROM " + Q(table), failed);
                if (!PQgetisnull(highest->result, 0, 0))
                    next = std::max(next, std::strtoll(PQgetvalue(highest->result, 0, 0), nullptr, 10));
                Pg(conn,
                   next > 0 ? fmt::format("SELECT setval({}, {}, true)", SequenceOf(table, column), next)
                            : fmt::format("SELECT setval({}, 1, false)", SequenceOf(table, column)),
                   failed);
            }
            report.tables.push_back({name, copied});
        }
        Pg(conn, "COMMIT", failed);
    } catch (...) {
        // Nothing of it stays: the tables were made in the same transaction.
        PQclear(PQexec(conn, "ROLLBACK"));
        throw;
    }
    return report;
}

ServerMigration::Result ServerMigration::CopyServerToFile(const CString& serverConnection, Schema::DatabaseKind kind,
                                                          const CString& databaseFile) {
    const std::string file = databaseFile.str();
    std::error_code ec;
    // An error from exists is swallowed into ec and treated as absent.
    if (fs::exists(file, ec))
        throw DatabaseException(CString(fmt::format("The database file '{}' exists already", file)));

    const ServerAddress address = ParseServerConnectionString(serverConnection);
    ServerSession session(address);
    session.CheckProjectDatabase(kind);
    // An older one is brought up to date first, as opening it would: the copy has the
    // current schema's columns.
    ServerSchema::Upgrade(session);
    const std::string where = session.Address().Describe().str();
    PGconn* conn = session.NativeHandle();
    const std::string failed = fmt::format("Cannot copy the project database on the PostgreSQL server ({}) to '{}'",
                                           where, file);

    // Written beside its final name, in the same folder, so that the rename is atomic.
    std::random_device random;
    // The suffix is 8 hex digits from random_device, for example web.mdb.partial-0012abcd.
    const std::string partial = fmt::format("{}.partial-{:08x}", file, random());
    Result report;
    Source target{partial};
    try {
        // Creates the file with the current schema; the handle opens only afterwards.
        Schema::CreateDatabase(CString(partial), kind);
        target.db = Detail::OpenHandle(partial, false, false, kBusyTimeoutMs);
        // IMMEDIATE takes the write lock at once, and every insert lands in this one transaction.
        SqliteExec(target.db, "BEGIN IMMEDIATE", partial);
        // Repeatable read lets every table's SELECT and its count see one snapshot, so the server
        // count matches the rows sent.
        Pg(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", failed);
        for (const CString& name : Schema::GetTableNames(kind)) {
            const std::string table = name.str();
            // The column list comes from the new file, and the same list orders both the SELECT
            // and the INSERT, so field i binds to parameter i + 1.
            const std::vector<std::string> columns = SqliteColumns(target.db, table, partial);
            std::string list, marks;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                list += (i ? ", " : "") + Q(columns[i]);
                marks += i ? ", ?" : "?";
            }
            Statement insert(target.db, "INSERT INTO " + Q(table) + " (" + list + ") VALUES (" + marks + ")", partial);
            // Single-row mode is set right after PQsendQuery, so rows arrive one result at a time
            // rather than as a whole table in memory.
            if (!PQsendQuery(conn, ("SELECT " + list + " FROM " + Q(table)).c_str()) || !PQsetSingleRowMode(conn))
                throw DatabaseException(CString(fmt::format("{}: {}", failed, PgMessage(PQerrorMessage(conn)))));
            long long copied = 0;
            std::string problem;
            // Keeps reading to the null result even after a problem, since the connection takes no
            // new command before then.
            while (PGresult* row = PQgetResult(conn)) {
                const ExecStatusType status = PQresultStatus(row);
                if (status == PGRES_SINGLE_TUPLE && problem.empty()) {
                    // Resets the statement before each row. Every column is bound again, so no
                    // value carries over from the previous row.
                    sqlite3_reset(*insert);
                    for (int i = 0; i < PQnfields(row); ++i) {
                        if (PQgetisnull(row, 0, i)) {
                            sqlite3_bind_null(*insert, i + 1);
                            continue;
                        }
                        const char* value = PQgetvalue(row, 0, i);
                        switch (PQftype(row, i)) {
                        case kInt2:
                        case kInt4:
                        // Integer server types bind as int64 and float types as double. Everything
                        // else binds as its text.
                        case kInt8: sqlite3_bind_int64(*insert, i + 1, std::strtoll(value, nullptr, 10)); break;
                        case kFloat4:
                        case kFloat8: sqlite3_bind_double(*insert, i + 1, std::strtod(value, nullptr)); break;
                        default:
                            // SQLITE_STATIC holds because the row is cleared only after the step
                            // has used the value.
                            sqlite3_bind_text(*insert, i + 1, value, PQgetlength(row, 0, i), SQLITE_STATIC);
                        }
                    }
                    // The first failed insert is recorded, and later rows are read but not
                    // inserted.
                    if (sqlite3_step(*insert) != SQLITE_DONE)
                        problem = fmt::format("row {} of the table '{}': {}", copied + 1, table,
                                              sqlite3_errmsg(target.db));
                    else
                        ++copied;
                } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && problem.empty()) {
                    // Keeps the first server error, when no insert has failed before it.
                    problem = PgMessage(PQresultErrorMessage(row));
                }
                PQclear(row);
            }
            if (!problem.empty()) throw DatabaseException(CString(fmt::format("{}: {}", failed, problem)));
            // The server count comes first, then the rows inserted, then the file's count.
            CheckCount(table, PgCount(conn, table, failed), copied, SqliteCount(target.db, table, partial), failed);
            for (const std::string& column : IdentityColumns(conn, table, failed)) {
                const auto last = Pg(conn, fmt::format("SELECT pg_sequence_last_value({}::regclass)",
                                                       SequenceOf(table, column)),
                                     failed);
                // NULL when the sequence has never handed out a number; nothing is written then.
                if (PQgetisnull(last->result, 0, 0)) continue;
                const long long handedOut = std::strtoll(PQgetvalue(last->result, 0, 0), nullptr, 10);
                // Inserts the row if it is missing, then only raises seq. Example: seq already 50
                // and the server at 40 leaves 50.
                SqliteExec(target.db,
                           fmt::format("INSERT INTO sqlite_sequence (name, seq) SELECT {0}, {1} WHERE NOT EXISTS "
                                       "(SELECT 1 FROM sqlite_sequence WHERE name = {0}); "
                                       "UPDATE sqlite_sequence SET seq = max(seq, {1}) WHERE name = {0}",
                                       L(table), handedOut),
                           partial);
            }
            report.tables.push_back({name, copied});
        }
        // The read-only server transaction ends first. The file commits and closes before it is
        // linked, so the whole file is on disk under its new name.
        Pg(conn, "COMMIT", failed);
        SqliteExec(target.db, "COMMIT", partial);
        sqlite3_close_v2(target.db);
        target.db = nullptr;
        // Never over a file that appeared meanwhile: a hard link fails where rename would
        // replace; a file system without links gets the check and the rename.
        if (::link(partial.c_str(), file.c_str()) == 0) {
            fs::remove(partial, ec);
        } else if ((errno != EPERM && errno != ENOTSUP) || fs::exists(file, ec) ||
                   std::rename(partial.c_str(), file.c_str()) != 0) {
            // Raised for any other link error, a file that exists by now, or a failed rename.
            throw DatabaseException(CString(fmt::format("{}: cannot put the file in place: {}", failed,
                                                        std::strerror(errno))));
        }
    } catch (...) {
        // Rolls back on the server, closes the file and removes it with its side files. The final
        // name is never touched.
        PQclear(PQexec(conn, "ROLLBACK"));
        if (target.db) sqlite3_close_v2(target.db);
        target.db = nullptr;
        RemoveFileSet(partial);
        throw;
    }
    return report;
}

CString ReadServerConnectionFile(const CString& file) {
    const std::string path = file.str();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DatabaseException(CString(fmt::format("Cannot read the server connection file '{}'", path)));
    std::string line, text;
    int found = 0;
    // Trailing CR, spaces and tabs are trimmed. Blank lines and lines starting with '#' are
    // skipped. The first remaining line is kept, and the rest are only counted.
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (++found == 1) text = line.substr(start);
    }
    // Example: a comment line and one connection text give found 1. Two texts give 2, and the file
    // is refused.
    if (found != 1)
        throw DatabaseException(CString(fmt::format(
            "The server connection file '{}' must hold one connection text (Provider=PostgreSQL;... or "
            "postgresql://...) and holds {}",
            path, found)));
    if (!IsServerConnectionString(CString(text)))
        throw DatabaseException(CString(fmt::format(
            "The server connection file '{}' holds no server connection text (Provider=PostgreSQL;... or "
            "postgresql://...)",
            path)));
    ServerAddress address;
    try {
        // A parse error is raised again with the file's path in front.
        address = ParseServerConnectionString(CString(text));
    } catch (const DatabaseException& e) {
        throw DatabaseException(CString(fmt::format("The server connection file '{}': {}", path, e.GetMessage().view())));
    }
    struct stat status {};
    // Any group or other permission bit fails the check. Example: 0644 & 077 is 044, so the file
    // is refused; 0600 gives 0. A failed stat skips the check.
    if (!address.password.empty() && ::stat(path.c_str(), &status) == 0 && (status.st_mode & 077) != 0)
        throw DatabaseException(CString(fmt::format(
            "The server connection file '{}' holds a password and can be read by other users; allow only its "
            "owner (chmod 600)",
            path)));
    // A text without a kind passes; only a named kind other than Web is refused.
    if (address.kind && *address.kind != Schema::DatabaseKind::Web)
        throw DatabaseException(CString(
            fmt::format("The server connection file '{}' names a template project database, not a web project's",
                        path)));
    // The text again with the project kind added, in the key=value form.
    auto quoted = [](const std::string& value) {
        // Example: ab"c becomes "ab""c".
        std::string out = "\"";
        for (const char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    // The rebuilt text always names Project Kind=Web, whatever the file held.
    return CString(fmt::format("Provider=PostgreSQL;Host={};Port={};Database={};User={};Password={};"
                               "Connect Timeout={};Project Kind=Web;",
                               quoted(address.host), address.port, quoted(address.database), quoted(address.user),
                               quoted(address.password), address.connectTimeoutSeconds));
}

void WriteServerConnectionFile(const CString& file, const CString& serverConnection) {
    const std::string path = file.str();
    std::string text(serverConnection.view());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!IsServerConnectionString(serverConnection) || text.find_first_of("\r\n") != std::string::npos)
        throw DatabaseException(CString(
            fmt::format("Cannot write the server connection file '{}': the text is no one-line server connection text",
                        path)));
    // Only checks the text. The result is discarded.
    ParseServerConnectionString(serverConnection); // raises, without the password, when malformed
    std::random_device random;
    const std::string partial = fmt::format("{}.partial-{:08x}", path, random());
    auto fail = [&](const char* what) {
        // errno is read before fs::remove can change it.
        const std::string reason = std::strerror(errno);
        std::error_code ec;
        fs::remove(partial, ec);
        throw DatabaseException(
            CString(fmt::format("Cannot write the server connection file '{}': {} ({})", path, what, reason)));
    };
    const std::string content = text + "\n";
    // "wx" creates the file exclusively and fails when the temporary name already exists.
    FILE* out = std::fopen(partial.c_str(), "wx");
    if (!out) fail("cannot create it");
    // Owner-only before the password goes in.
    if (::fchmod(::fileno(out), 0600) != 0) {
        std::fclose(out);
        fail("cannot restrict its permissions");
    }
    // fflush and fsync put the content on disk before the rename makes it visible.
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size() &&
                         std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    if (std::fclose(out) != 0 || !written) fail("cannot write it");
    // rename replaces an existing file under the final name in one step, since both names are in
    // the same folder.
    if (std::rename(partial.c_str(), path.c_str()) != 0) fail("cannot put it in place");
}

bool IsServerConnectionFile(const CString& file) {
    // Only the last path component is compared.
    const std::string name = fs::path(file.str()).filename().string();
    if (name.size() != std::strlen(ServerConnectionFileName)) return false;
    // Each character of the name, lowered, must equal the constant's character at that place.
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != ServerConnectionFileName[i]) return false;
    return true;
}

CString WebDatabaseConnectionString(const CString& databaseOrConnectionFile) {
    // Anything other than a connection file is treated as a database file path.
    if (!IsServerConnectionFile(databaseOrConnectionFile))
        return GenerateJetConnectionString(databaseOrConnectionFile, Schema::DatabaseKind::Web);
    const Kavo::IO::Filename folder =
        Kavo::IO::Filename(databaseOrConnectionFile).GetDriveAndDir(Kavo::IO::Filename::WithoutBackslash);
    // Looks for web.mdb beside the connection file, in any letter case.
    const Kavo::IO::Filename file = Kavo::IO::Filename::FindChildNoCase(folder, "web.mdb");
    if (!file.IsEmpty() && file.FileExists())
        throw DatabaseException(CString(fmt::format(
            "The folder '{}' holds both the database file '{}' and the server connection file '{}'; keep only one",
            folder.GetPath().view(), file.GetPath().view(), databaseOrConnectionFile.view())));
    return ReadServerConnectionFile(databaseOrConnectionFile);
}

} // namespace Kavo::Data
