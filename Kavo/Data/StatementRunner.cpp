/*
 * Runs a single statement on a connection and collects its columns and rows into a
 * StatementResult. Run takes one of three paths. On a server it needs Jet text and goes through
 * RunOnServer. Locally, Jet text is prepared and released through the connection state, while
 * SQLite text is prepared directly, checked for a second statement after it, and finalized by a
 * unique_ptr. Both local paths share Collect, which refuses a write that is not allowed before
 * anything is stepped, then reads up to maxRows rows. After a definition, or after any change made
 * by SQLite text, the connection is told that its schema changed.
 */
#include "Kavo/Data/StatementRunner.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataInternals.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerEngine.h"

#include <fmt/format.h>

#include <memory>

namespace Kavo::Data {
namespace {

// A NUL byte counts as text: it would hide what follows it from the engine.
bool OnlySeparatorsLeft(const char* tail, const char* end) {
    // The loop stops at end, not at a NUL byte, so an embedded NUL is not a separator and counts
    // as a leftover statement; a null tail counts as nothing left.
    for (; tail && tail < end; ++tail)
        if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') return false;
    return true;
}

// Reads every row of a prepared statement that has not been stepped yet.
void Collect(Detail::ConnectionState& state, sqlite3_stmt* stmt, const CString& sql, bool allowChanges,
             std::size_t maxRows, StatementResult& result) {
    // sqlite3_stmt_readonly is asked before the first sqlite3_step, so a write that is not allowed
    // is refused without being run.
    result.ChangesDatabase = sqlite3_stmt_readonly(stmt) == 0;
    if (result.ChangesDatabase && !allowChanges)
        throw DatabaseException("The statement changes the database, which was opened for reading only", sql, 0);
    const int count = sqlite3_column_count(stmt);
    // Each column's declared type is read once here and decides how ReadValue converts that
    // column's value in every row.
    std::vector<Detail::ColumnKind> kinds;
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        result.Columns.emplace_back(name ? name : "");
        kinds.push_back(Detail::KindOfDeclaredType(sqlite3_column_decltype(stmt, i)));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The limit is checked only after another row has been stepped, so Truncated is set only
        // when a row beyond maxRows exists: with maxRows 2 and exactly two rows, the third step
        // returns SQLITE_DONE and Truncated stays false.
        if (result.Rows.size() >= maxRows) {
            result.Truncated = true;
            break;
        }
        std::vector<_variant_t> row;
        row.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) row.push_back(Detail::ReadValue(stmt, i, kinds[static_cast<std::size_t>(i)]));
        result.Rows.push_back(std::move(row));
    }
    // After the break rc is still SQLITE_ROW, so a truncated read is not taken for an error.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) state.ThrowError(rc, sql.view());
    // sqlite3_changes gives the rows changed by the most recent INSERT, UPDATE or DELETE on this
    // connection.
    if (result.ChangesDatabase) result.RowsChanged = sqlite3_changes(state.Db());
}

// A Jet statement on a server. A query that must not change anything runs in a read-only
// transaction of its own when none is open.
StatementResult RunOnServer(Detail::ConnectionState& state, const CString& sql, bool allowChanges,
                            std::size_t maxRows) {
    JetSqlTranslator::Parameterized p;
    JetSqlTranslator::Parameterize(sql.view(), p);
    StatementResult result;
    // On a server, the translator's classification decides whether a statement writes: anything
    // other than a Query counts as a change.
    result.ChangesDatabase = p.kind != JetSqlTranslator::StatementKind::Query;
    if (result.ChangesDatabase && !allowChanges)
        throw DatabaseException("The statement changes the database, which was opened for reading only", sql, 0);
    // An open outer transaction is left as it is; only when none is open does a read-only query
    // get a transaction of its own, which is rolled back once the query has run.
    const bool readOnly = !allowChanges && state.TransactionDepth() == 0;
    if (readOnly) state.Exec("BEGIN READ ONLY");
    Detail::CachedStatement* entry = nullptr;
    JetSqlTranslator::StatementKind kind;
    Detail::ServerResult rows;
    try {
        rows = state.RunOnServer(sql.view(), false, &kind, entry);
        if (readOnly) state.Exec("ROLLBACK");
    } catch (...) {
        // On failure the rollback is sent only while the server still reports an open transaction.
        if (readOnly && state.Server()->InTransaction()) state.Exec("ROLLBACK");
        throw;
    }
    // state.RunOnServer sets entry; its shape supplies the column names and tells ReadRows how to
    // read the values.
    for (const Detail::ResultColumn& column : entry->shape->columns) result.Columns.emplace_back(column.name);
    std::vector<Detail::UpdateRow> read;
    state.Server()->ReadRows(rows, *entry->shape, 0, false, read);
    // Every row is read first and then cut to maxRows, so Truncated is true only when more rows
    // came back.
    result.Truncated = read.size() > maxRows;
    if (result.Truncated) read.resize(maxRows);
    for (Detail::UpdateRow& row : read) result.Rows.push_back(std::move(row.values));
    if (result.ChangesDatabase) result.RowsChanged = rows.Changed();
    if (kind == JetSqlTranslator::StatementKind::Definition) state.SchemaChanged();
    return result;
}

} // namespace

StatementResult StatementRunner::Run(DataConnection& connection, const CString& sql, SqlDialect dialect,
                                     bool allowChanges, std::size_t maxRows) {
    Detail::ConnectionState& state = connection.State();
    if (state.Server()) {
        if (dialect != SqlDialect::Jet)
            throw DatabaseException("SQLite's own SQL cannot run on a PostgreSQL server; give the statement in Jet SQL",
                                    sql, 0);
        return RunOnServer(state, sql, allowChanges, maxRows);
    }
    StatementResult result;
    if (dialect == SqlDialect::Jet) {
        JetSqlTranslator::StatementKind kind;
        // The call must be released on both the success and the failure path, hence the release in
        // the catch and after it.
        Detail::PreparedCall call = state.Prepare(sql.view(), false, &kind);
        try {
            Collect(state, call.stmt, sql, allowChanges, maxRows, result);
        } catch (...) {
            state.Release(call);
            throw;
        }
        state.Release(call);
        if (kind == JetSqlTranslator::StatementKind::Definition) state.SchemaChanged();
        return result;
    }

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // sqlite3_prepare_v2 compiles only the first statement and points tail just past it.
    const int rc = sqlite3_prepare_v2(state.Db(), sql.GetString(), sql.GetLength(), &raw, &tail);
    // The handle is finalized on every exit, including the throws from ThrowError, the checks
    // below and Collect.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) state.ThrowError(rc, sql.view());
    // Text of only white space or comments compiles with SQLITE_OK to a null handle.
    if (!stmt) throw DatabaseException("The statement is empty", sql, 0);
    const char* end = sql.GetString() + sql.GetLength();
    if (!OnlySeparatorsLeft(tail, end))
        throw DatabaseException(CString(fmt::format("Only one statement can be run at a time; '{}' is left over",
                                                    std::string_view(tail, static_cast<std::size_t>(end - tail)).substr(0, 60))),
                                sql, 0);
    Collect(state, stmt.get(), sql, allowChanges, maxRows, result);
    // SQLite text is not classified, so any change is treated as one that may have altered the
    // schema.
    if (result.ChangesDatabase) state.SchemaChanged(); // a definition may have changed the tables
    return result;
}

} // namespace Kavo::Data
