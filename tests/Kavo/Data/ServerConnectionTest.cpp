// Connection texts that name a PostgreSQL server, and what opening one says when it fails.
#include "DataTestSupport.h"
#include "ServerTestSupport.h"

#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerConnection.h"

#include <fmt/format.h>

using namespace Kavo::Data;

namespace {

constexpr const char* kSecret = "Hunter2Secret";

std::string OpenError(const CString& text) {
    DataConnection connection;
    try {
        connection.Open(text, DataConnection::EmptyString, DataConnection::EmptyString);
    } catch (const DatabaseException& e) {
        EXPECT_FALSE(connection.IsOpen());
        return e.what();
    }
    return "opened";
}

TEST(ServerConnectionTest, BothFormsNameTheSameThings) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* database;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"Provider=PostgreSQL;Host=db.example.org;Port=5433;Database=site;User=anna;Password=\"a;b\"\"c\";",
         "db.example.org", 5433, "site", "anna", "a;b\"c"},
        {" provider = postgresql ; Server=10.0.0.2;Initial Catalog=site;User ID=anna;Pwd=x", "10.0.0.2", 5432, "site",
         "anna", "x"},
        {"postgresql://anna:p%40ss%3Bw@db.example.org:5433/site", "db.example.org", 5433, "site", "anna", "p@ss;w"},
        {"postgres://anna@/site?host=/tmp/pg%20sock&port=6000", "/tmp/pg sock", 6000, "site", "anna", ""},
        {"postgresql://anna:x@[::1]:5434/site", "::1", 5434, "site", "anna", "x"},
        {"postgresql://db.example.org/site?user=anna&password=y", "db.example.org", 5432, "site", "anna", "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(IsServerConnectionString(c.text));
        const ServerAddress a = ParseServerConnectionString(c.text);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.database, c.database);
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.password, c.password);
        EXPECT_EQ(a.Describe().view().find(c.password[0] ? c.password : "\x01"), std::string_view::npos);
    }
    EXPECT_EQ(ParseServerConnectionString("Provider=PostgreSQL;Database=d;User=u;Project Kind=Template;").kind,
              Schema::DatabaseKind::Template);
    for (const char* file : {"Data Source=web.mdb;", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=web.mdb;",
                             "/tmp/web.mdb", "Data Source=\"Provider=PostgreSQL\";"})
        EXPECT_FALSE(IsServerConnectionString(file)) << file;
}

TEST(ServerConnectionTest, BadTextsSayWhatIsWrongWithoutThePassword) {
    const std::pair<std::string, const char*> cases[] = {
        {"Provider=PostgreSQL;Host=h;User=u;Password={};", "names no database"},
        {"Provider=PostgreSQL;Host=h;Database=d;Password={};", "names no user"},
        {"Provider=PostgreSQL;Host=h;Port=54x;Database=d;User=u;Password={};", "Port '54x'"},
        {"Provider=PostgreSQL;Host=h;Port=70000;Database=d;User=u;Password={};", "Port '70000'"},
        {"Provider=PostgreSQL;Colour=red;Database=d;User=u;Password={};", "unknown key 'Colour'"},
        {"Provider=PostgreSQL;Database=d;User=u;Password=\"{};", "lacks its closing quote"},
        {"postgresql://u:{}%G@h/d", "bad %-escape in the password"},
        {"postgresql://u:{}@h/d?sslmode=disable", "unknown URI parameter 'sslmode'"},
    };
    for (const auto& [pattern, expected] : cases) {
        const std::string text = fmt::format(fmt::runtime(pattern), kSecret);
        SCOPED_TRACE(text);
        const std::string error = OpenError(CString(text));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_EQ(error.find(kSecret), std::string::npos) << error;
    }
    // The file engine's own complaints about a text do not show a password either.
    for (const char* text : {"Data Source=\"web.mdb;Password=Hunter2Secret;", "Password=Hunter2Secret;"}) {
        const std::string error = OpenError(text);
        EXPECT_EQ(error.find(kSecret), std::string::npos) << error;
    }
}

TEST(ServerConnectionTest, RedactionMasksEveryPassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"Provider=PostgreSQL;Password=abc;Host=h;", "Provider=PostgreSQL;Password=***;Host=h;"},
        {"Pwd = \"a;b\"\"c\"; User=u", "Pwd =***; User=u"},
        {"Host=h;PASSWORD=abc", "Host=h;PASSWORD=***"},
        {"Data Source=\"x;Password=abc;", "Data Source=\"x;Password=***;"},
        {"postgresql://anna:abc@h:5432/d?password=def&port=1", "postgresql://anna:***@h:5432/d?password=***&port=1"},
        {"postgresql://anna@h/d", "postgresql://anna@h/d"},
        {"Data Source=/tmp/web.mdb;", "Data Source=/tmp/web.mdb;"},
    };
    for (const auto& [text, redacted] : cases) EXPECT_EQ(RedactConnectionString(text), redacted) << text;
}

TEST(ServerConnectionTest, OlderServersAreRefusedByVersion) {
    ServerAddress address;
    address.database = "site";
    address.user = "anna";
    address.password = kSecret;
    const std::pair<int, const char*> old[] = {{140011, "version 14.11;"}, {90624, "version 9.6.24;"}};
    for (const auto& [number, expected] : old) {
        try {
            ServerSession::CheckServerVersion(number, address);
            ADD_FAILURE() << number << " accepted";
        } catch (const DatabaseException& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(expected), std::string::npos) << message;
            EXPECT_NE(message.find("version 15 or newer"), std::string::npos) << message;
            EXPECT_EQ(message.find(kSecret), std::string::npos) << message;
        }
    }
    EXPECT_NO_THROW(ServerSession::CheckServerVersion(150000, address));
    EXPECT_NO_THROW(ServerSession::CheckServerVersion(160002, address));
}

TEST(ServerConnectionTest, ConnectionFailuresAreOneClearLine) {
    KTWEB_REQUIRE_TEST_SERVER();
    const ServerAddress server = ParseServerConnectionString(CString(DataTest::TestServerText()));
    auto text = [&](const std::string& host, int port, const std::string& database, const std::string& password) {
        return CString(fmt::format("Provider=PostgreSQL;Host={};Port={};Database={};User={};Password={};", host, port,
                                   database, server.user, password));
    };
    const std::pair<CString, const char*> cases[] = {
        {text(server.host, server.port, server.database, kSecret), "refused the password of user"},
        {text("127.0.0.1", 1, server.database, kSecret), "Cannot reach the PostgreSQL server at 127.0.0.1:1"},
        {text(server.host, server.port, "ktweb_no_such_database", server.password), "does not exist"},
        {text(server.host, server.port, server.database, server.password), "not a project database"},
    };
    for (const auto& [connection, expected] : cases) {
        SCOPED_TRACE(expected);
        const std::string error = OpenError(connection);
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.find(kSecret), std::string::npos) << error;
        EXPECT_EQ(error.find(server.password), std::string::npos) << error;
    }
}

TEST(ServerConnectionTest, OnlyOurProjectDatabaseOfTheKindAskedPasses) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase database;
    ServerSession session(database.Address());
    EXPECT_GE(session.ServerVersion(), ServerSession::MinimumServerVersion);
    EXPECT_NE(OpenError(database.Text()).find("has no ktweb_schema table"), std::string::npos);

    session.ExecuteCommand("CREATE TABLE ktweb_schema (application_id integer, version integer);"
                           "INSERT INTO ktweb_schema VALUES (42, 1)");
    EXPECT_NE(OpenError(database.Text()).find("another application (application id 0x0000002A)"), std::string::npos);

    session.ExecuteCommand(CString(fmt::format("UPDATE ktweb_schema SET application_id = {}, version = {}",
                                               Schema::WebApplicationId, Schema::CurrentVersion + 1)));
    EXPECT_NE(OpenError(database.Text()).find("made by a newer version"), std::string::npos);

    session.ExecuteCommand(CString(fmt::format("UPDATE ktweb_schema SET version = {}", Schema::CurrentVersion - 1)));
    // An older one is upgraded; here, with no tables of its own, that fails and says so.
    const std::string older = OpenError(database.Text());
    EXPECT_NE(older.find(fmt::format("from schema version {} to {} failed", Schema::CurrentVersion - 1,
                                     Schema::CurrentVersion)),
              std::string::npos)
        << older;

    session.ExecuteCommand(CString(fmt::format("UPDATE ktweb_schema SET version = {}", Schema::CurrentVersion)));
    const std::string wrongKind = OpenError(database.Text("Project Kind=Template;"));
    EXPECT_NE(wrongKind.find("is a web project database, not a template project database"), std::string::npos)
        << wrongKind;
    // Found and accepted.
    DataConnection connection;
    connection.Open(database.Text("Project Kind=Web;"), DataConnection::EmptyString, DataConnection::EmptyString);
    EXPECT_TRUE(connection.IsOnServer());
    EXPECT_EQ(connection.GetDatabaseFile(), "");

    EXPECT_THROW(session.ExecuteCommand("SELECT * FROM no_such_table"), DatabaseException);
}

TEST(ServerConnectionTest, ALostConnectionFailsOnceThenReconnects) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase database;
    ServerSession session(database.Address());
    ServerSession other(database.Address());
    session.ExecuteCommand("CREATE TABLE t (v integer)");
    const CString pid = session.QueryValue("SELECT pg_backend_pid()");
    session.ExecuteCommand("BEGIN; INSERT INTO t VALUES (1)");
    EXPECT_EQ(other.QueryValue(CString("SELECT pg_terminate_backend(" + pid.str() + ")")), "t");
    try {
        session.ExecuteCommand("INSERT INTO t VALUES (2)");
        ADD_FAILURE() << "the lost connection went unnoticed";
    } catch (const DatabaseException& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("was lost"), std::string::npos) << message;
        EXPECT_EQ(message.find(database.Address().password), std::string::npos) << message;
    }
    EXPECT_EQ(session.QueryValue("SELECT count(*) FROM t"), "0") << "the unfinished transaction left nothing";
    EXPECT_NE(session.QueryValue("SELECT pg_backend_pid()"), pid);
}

} // namespace
