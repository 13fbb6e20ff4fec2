#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/DataTransactionGuard.h"
#include "Kavo/Data/Schema.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Kavo::Data {

namespace Detail { class ConnectionState; }

// The connection text for a database file: "Data Source=<file>;". Open also reads
// "Busy Timeout=<milliseconds>;" (default 5000), "Read Only=true;" and
// "Project Kind=Web;" or "Project Kind=Template;" (the project database expected).
KTWEB_API CString GenerateJetConnectionString(const CString& databaseFile);
// The same for a project database of that kind: Open refuses any other file.
KTWEB_API CString GenerateJetConnectionString(const CString& databaseFile, Schema::DatabaseKind kind);

// One project database (a SQLite file: web.mdb or Template.mdb). Open checks the file
// before anything is written to it: it must be a SQLite database (a database of the
// original Jet engine, or anything else, is refused with a DatabaseException saying
// what the file is), and with a "Project Kind" a non-empty project database of that
// kind (by its application id, or an unmarked file whose tables are a project
// database's). It then brings an older project database up to the current schema, in
// one transaction. Opening and reading write nothing. A file that cannot be written,
// or that lies in a folder that cannot be written, opens read-only: reads work and a
// change fails with a DatabaseException saying the file is read-only. Statements are Jet SQL as the object
// model writes it (see JetSqlTranslator); each distinct statement shape is translated
// and prepared once and reused, its constants bound as parameters. A text that differs
// from a recently run one only in its constants is matched to it without being read
// token by token.
// A connection waits up to the busy timeout for another process that holds the
// database before it fails. Committed transactions survive a crash (WAL journal,
// full sync).
// Single-threaded: a connection and its record sets belong to one thread at a time;
// one connection per project database.
class KTWEB_API DataConnection {
public:
    // The empty user name and password that Open is called with.
    static const CString EmptyString;
    static CString GenerateJetConnectionString(const CString& databaseFile) {
        return Kavo::Data::GenerateJetConnectionString(databaseFile);
    }
    static CString GenerateJetConnectionString(const CString& databaseFile, Schema::DatabaseKind kind) {
        return Kavo::Data::GenerateJetConnectionString(databaseFile, kind);
    }

    DataConnection();
    ~DataConnection();
    DataConnection(const DataConnection&) = delete;
    DataConnection& operator=(const DataConnection&) = delete;

    // Opens the database named by the connection text (closing an open one first).
    // user and password are not used: the file carries no accounts, and a server text
    // names its own. A server text (see ServerConnection.h) opens the project database on
    // the server, which must exist (ServerSchema::CreateDatabase makes one); statements,
    // record sets and transactions then work there as on a file. On a server a
    // transaction takes the database's write lock when it begins (as a file's does), a
    // statement that fails inside a transaction ends it (Commit then raises and rolls
    // back), and a lost connection raises DatabaseException, ends the open transactions
    // and is made again on the next call.
    void Open(const CString& connectionString, const CString& user, const CString& password);
    // Drops the connection; record sets and transactions still held keep it alive
    // until they end.
    void Close();
    bool IsOpen() const { return m_state != nullptr; }
    // True when the open database cannot be changed through this connection.
    bool IsReadOnly() const;
    // True when the open database is on a PostgreSQL server rather than in a file.
    bool IsOnServer() const;

    // SQLite's integrity check, run with our collation registered: one line per
    // problem, empty when the file is sound. On a server, which checks its own storage,
    // the schema's shape instead (see ServerSchema::CheckDatabase).
    std::vector<CString> CheckIntegrity();

    // Runs a statement; a query's result is positioned on its first row. For INSERT,
    // UPDATE and DELETE the result is empty and GetRecordsAffected tells the count.
    DataRecordset Execute(const CString& sql);
    // Begins a transaction (nested in an open one as a savepoint).
    DataTransactionGuard BeginTransaction();
    int GetTransactionDepth() const;
    // Rows changed by the last INSERT, UPDATE or DELETE run through Execute.
    long GetRecordsAffected() const;

    // The database file; empty on a server.
    CString GetDatabaseFile() const;
    // The SQLite text a Jet statement runs as (constants as ?1, ?2 ...; on a server its
    // PostgreSQL text, constants as $1, $2 ...), for diagnostics.
    CString TranslateSql(const CString& jetSql) const;
    // Finalizes the cached statements that are not in use.
    void ClearStatementCache();

    // How much the connection keeps cached; each count is bounded, whatever runs.
    struct CacheSizes {
        std::size_t statements = 0;         // prepared statement shapes (at most 400)
        std::size_t updateStatements = 0;   // shapes of record sets opened for update (at most 100)
        std::size_t writeStatements = 0;    // prepared INSERT and UPDATE texts of stores (at most 200)
        std::size_t writeTexts = 0;         // INSERT and UPDATE texts kept per written column set (64 per table)
        std::size_t tables = 0;             // table and view layouts
        std::size_t missingTables = 0;      // names known to name no table (at most 64)
    };
    CacheSizes GetCacheSizes() const;

private:
    friend class DataRecordset;
    friend class StatementRunner;
    Detail::ConnectionState& State() const;

    std::shared_ptr<Detail::ConnectionState> m_state;
};

} // namespace Kavo::Data
