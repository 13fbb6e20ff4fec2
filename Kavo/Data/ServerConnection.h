#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Data/Schema.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn; // libpq's PGconn

namespace Kavo::Data {

// A project database on a PostgreSQL server, as a connection text names it:
//   Provider=PostgreSQL;Host=db.example.org;Port=5432;Database=site;User=anna;Password=...;
// (also "Server", "Initial Catalog", "User ID" and "Pwd"; "Connect Timeout=<seconds>",
// "Project Kind=Web|Template"), or a URI
//   postgresql://anna:secret@db.example.org:5432/site?host=/run/postgresql&connect_timeout=5
// with percent-encoded parts. A Host starting with "/" is the folder of the server's
// Unix socket. DataConnection::Open with such a text reaches the server, checks its
// version and project database, and runs its statements there.
struct KTWEB_API ServerAddress {
    std::string host = "localhost";
    int port = 5432;
    std::string database;
    std::string user;
    std::string password;
    int connectTimeoutSeconds = 10;
    std::optional<Schema::DatabaseKind> kind;

    // "user@host:port/database", for messages: never the password.
    CString Describe() const;
};

// True when the text names a server (a PostgreSQL provider or a postgresql:// URI)
// rather than a database file.
KTWEB_API bool IsServerConnectionString(const CString& text);
// Reads a server connection text; raises DatabaseException naming what is wrong (a
// missing database, a bad port, an unknown key), never with the password in it.
KTWEB_API ServerAddress ParseServerConnectionString(const CString& text);
// The text with every password replaced by "***", for messages and logs. Works on
// texts that cannot be parsed, too.
KTWEB_API CString RedactConnectionString(const CString& text);

namespace Detail {
struct ServerSessionState;
class ServerEngine;
} // namespace Detail

// One libpq connection to a server named by a ServerAddress. The constructor connects
// and checks the server's major version; failures raise DatabaseException with one
// line saying what is wrong (wrong password, server unreachable, no such database, old
// server), never with the password. Single-threaded, like DataConnection.
class KTWEB_API ServerSession {
public:
    // The oldest server version accepted (PQserverVersion numbering: 15.0 = 150000).
    static constexpr int MinimumServerVersion = 150000;

    explicit ServerSession(const ServerAddress& address);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    const ServerAddress& Address() const;
    // The server's version number (PQserverVersion numbering).
    int ServerVersion() const;
    // Runs statements that return no rows (several may be separated by ";"). A lost
    // connection fails the call that finds it with a DatabaseException (the server keeps
    // nothing of an unfinished transaction) and is made again on the next call.
    void ExecuteCommand(const CString& sql);
    // The first column of the first row of a query as text; "" for no row or NULL.
    CString QueryValue(const CString& sql);
    // Refuses a database that holds no project database of ours (no ktweb_schema
    // marker table), one of the other kind, or one of a newer schema version.
    void CheckProjectDatabase(std::optional<Schema::DatabaseKind> expected);

    // Raises the error for a server of that version when it is older than the minimum.
    static void CheckServerVersion(int serverVersion, const ServerAddress& address);

    // The libpq connection itself, for work the calls above do not cover (COPY, prepared
    // statements). Owned by the session; valid while it lives.
    pg_conn* NativeHandle() const;

private:
    std::unique_ptr<Detail::ServerSessionState> m_state;
    // The engine behind DataConnection runs its statements on the session's connection.
    friend class Detail::ServerEngine;
};

// The project database schema (declared once in Schema.cpp) on a PostgreSQL server.
// Stateless.
class KTWEB_API ServerSchema {
public:
    // The one-row table (application_id, version) that marks a project database of ours
    // on a server, as PRAGMA application_id and user_version mark a file.
    static constexpr const char* MarkerTable = "ktweb_schema";

    // The statements that create an empty database of that kind, in order: the citext
    // extension, the tables (identity columns for auto-numbers, citext for text that
    // ignores letter case, yes/no as 1/0 and dates as OLE date numbers, as in a file),
    // indexes, views and the marker.
    static std::vector<CString> GetCreateStatements(Schema::DatabaseKind kind);
    // Runs them in one transaction in the session's (empty) database; raises
    // DatabaseException naming the server when one fails, leaving nothing behind.
    static void CreateDatabase(ServerSession& session, Schema::DatabaseKind kind);
    // Brings the session's project database to Schema::CurrentVersion when its marker
    // says an older one (DataConnection::Open does this): the steps a server needs, in one
    // transaction under the write lock writing transactions take, so that two clients
    // opening it at once upgrade it once. A failure leaves it as it was and raises
    // DatabaseException naming the server and the versions; so does a user who may not
    // change the tables. Does nothing at the current version.
    static void Upgrade(ServerSession& session);
    // What does not fit the declared schema in the session's project database: the marker's
    // version, and every declared table, column, index and view that is missing (or an
    // index that should be unique and is not), one line each; empty when all is there.
    static std::vector<CString> CheckDatabase(ServerSession& session);
};

} // namespace Kavo::Data
