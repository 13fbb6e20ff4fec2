#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataField.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/ServerConnection.h"
#include "Kavo/Data/ServerMigration.h"
#include "Kavo/Data/ServerTestSupport.h"
#include "Kavo/IO/TempFolder.h"
#include "Support/RawSqlite.h"

#include "Common/WebEntityBase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Kavo::Data::DatabaseException;
using Kavo::Data::DataConnection;
using Kavo::Data::Schema;
using Kavo::Data::ServerMigration;
using Kavo::Data::ServerSession;

// A small web project database with what a real one holds: accented names, quotes,
// line breaks and backslashes in text, dates, yes/no values, NULLs, and a deleted page
// whose number the counter must not hand out again.
std::string MakeProjectFile(const std::string& file) {
    Schema::CreateWebDatabase(CString(file));
    DataConnection db;
    db.Open(DataConnection::GenerateJetConnectionString(CString(file), Schema::DatabaseKind::Web),
            DataConnection::EmptyString, DataConnection::EmptyString);
    db.Execute("INSERT INTO Page (ParentPageID, Type, Position, ObjectID, Name, Title, Description, DateCreated, "
               "Active, Visible) VALUES (0, 1, 1, 'Main_Site', 'Main Site', 'Tom''s \"Café\"', NULL, "
               "#12/24/2023 18:30:00#, True, False)");
    db.Execute("INSERT INTO Page (ParentPageID, Type, Position, ObjectID, Name, Title, Description, DateCreated, "
               "DateChanged, Active, Visible) VALUES (1, 2, 1, 'Main_Site$Ueber_uns', 'Über uns', 'ÄÖÜ äöü ß é', "
               "'line one\nline\ttwo \\ back', #1/1/2024#, #2/29/2024 23:59:59#, False, True)");
    db.Execute("INSERT INTO Page (ParentPageID, Type, Position, ObjectID, Name) VALUES (1, 2, 2, 'Gone', 'Gone')");
    db.Execute("DELETE FROM Page WHERE ObjectID = 'Gone'");
    db.Execute("INSERT INTO PageItem (PageID, Area, Position, Name, ObjectID, Active, DontCache) "
               "VALUES (2, 'Content', 1, 'Grüße', 'Item_1', True, False)");
    db.Execute("INSERT INTO Article (ID, ArticleStyle, FieldValues) VALUES (1, 'News', "
               "'<values><v name=\"Text\">&lt;b&gt;Crème brûlée&lt;/b&gt; 100%</v></values>')");
    db.Execute("INSERT INTO [User] (Name, Active, Administrator, Editor, Password) "
               "VALUES ('Zoë', True, False, True, NULL)");
    db.Execute("INSERT INTO Settings (Name, Value) VALUES ('Title', 'Ça va')");
    db.Execute("INSERT INTO Settings (Name, Value) VALUES ('Empty', '')");
    db.Execute("INSERT INTO Publishing (Template, Type, Path, [Date], [Delete]) VALUES ('t', 1, 'p', #3/1/2024 12:00:00#, True)");
    db.Execute("INSERT INTO BackpackInfo (RefID, RefType, Name, Value) VALUES (2, 1, 'Key', NULL)");
    return file;
}

// Every row of every table as text that tells the stored type and exact value apart
// ("i:1", "f:0x1.6p+15", "t:...", "n"), sorted per table; the AUTOINCREMENT counters too.
std::map<std::string, std::vector<std::string>> Dump(const std::string& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << file;
    std::map<std::string, std::vector<std::string>> tables;
    std::vector<CString> names = Schema::GetTableNames(Schema::DatabaseKind::Web);
    names.emplace_back("sqlite_sequence");
    for (const CString& name : names) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "SELECT * FROM \"" + name.str() + "\"";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        auto& rows = tables[name.str()];
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                char number[64];
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER: row += "i:" + std::to_string(sqlite3_column_int64(stmt, i)); break;
                case SQLITE_FLOAT:
                    std::snprintf(number, sizeof number, "f:%a", sqlite3_column_double(stmt, i));
                    row += number;
                    break;
                case SQLITE_TEXT:
                    row += "t:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
                    break;
                case SQLITE_NULL: row += "n"; break;
                default: row += "b"; break;
                }
                row += " | ";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        std::sort(rows.begin(), rows.end());
    }
    sqlite3_close_v2(db);
    return tables;
}

std::string PgCount(ServerSession& session, const std::string& sql) { return session.QueryValue(CString(sql)).str(); }

// The tables, views and sequences a database holds.
constexpr const char* kRelations = "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'S')";

class ServerMigrationTest : public ::testing::Test {
protected:
    TempFolder root;
};

TEST_F(ServerMigrationTest, CopiesAProjectToTheServerAndBackRowByRow) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase server;
    const std::string original = MakeProjectFile(root("web.mdb"));

    const auto there = ServerMigration::CopyFileToServer(CString(original), Schema::DatabaseKind::Web, server.Text());
    ASSERT_EQ(there.tables.size(), Schema::GetTableNames(Schema::DatabaseKind::Web).size());
    EXPECT_EQ(there.tables[0].table, CString("Page"));
    EXPECT_EQ(there.tables[0].rows, 2);
    EXPECT_TRUE(there.columnsLeftBehind.empty());

    ServerSession session(server.Address());
    session.CheckProjectDatabase(Schema::DatabaseKind::Web);
    // Values as stored: yes/no as numbers, dates as OLE date numbers, NULL kept, and
    // accented text that citext matches without letter case.
    EXPECT_EQ(PgCount(session, "SELECT \"Visible\" FROM \"Page\" WHERE \"Name\" = 'ÜBER UNS'"), "1");
    EXPECT_EQ(PgCount(session, "SELECT \"DateCreated\" FROM \"Page\" WHERE \"ID\" = 2"), "45292");
    EXPECT_EQ(PgCount(session, "SELECT count(*) FROM \"Page\" WHERE \"Description\" IS NULL"), "1");
    EXPECT_EQ(PgCount(session, "SELECT \"Description\" FROM \"Page\" WHERE \"ID\" = 2"), "line one\nline\ttwo \\ back");
    // The deleted page's number 3 is never handed out again.
    EXPECT_EQ(PgCount(session, "INSERT INTO \"Page\" (\"Name\") VALUES ('New') RETURNING \"ID\""), "4");
    EXPECT_EQ(PgCount(session, "SELECT count(*) FROM \"User\" WHERE \"Name\" = 'ZOË'"), "1");
    session.ExecuteCommand("DELETE FROM \"Page\" WHERE \"ID\" = 4");

    const std::string back = root("back/web.mdb");
    std::filesystem::create_directories(root("back"));
    const auto again = ServerMigration::CopyServerToFile(server.Text(), Schema::DatabaseKind::Web, CString(back));
    EXPECT_EQ(again.tables[0].rows, 2);
    auto expected = Dump(original);
    auto actual = Dump(back);
    // The counter went to 4 on the server; the file keeps the highest number handed out.
    EXPECT_EQ(expected["sqlite_sequence"][0], "t:Page | i:3 | ");
    EXPECT_EQ(actual["sqlite_sequence"][0], "t:Page | i:4 | ");
    expected["sqlite_sequence"].erase(expected["sqlite_sequence"].begin());
    actual["sqlite_sequence"].erase(actual["sqlite_sequence"].begin());
    EXPECT_EQ(actual, expected);
    // Nothing left beside the file, and the file is a sound project database.
    for (const auto& entry : std::filesystem::directory_iterator(root("back")))
        EXPECT_EQ(entry.path().string().find("partial"), std::string::npos) << entry.path();
    DataConnection reopened;
    reopened.Open(DataConnection::GenerateJetConnectionString(CString(back), Schema::DatabaseKind::Web),
                  DataConnection::EmptyString, DataConnection::EmptyString);
    EXPECT_TRUE(reopened.CheckIntegrity().empty());
    EXPECT_EQ(Kavo::Convert::ToString(reopened.Execute("SELECT Title FROM Page WHERE Name = 'über UNS'")["Title"]),
              CString("ÄÖÜ äöü ß é"));
}

TEST_F(ServerMigrationTest, RefusesATargetThatIsNotEmpty) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase server;
    const std::string file = MakeProjectFile(root("web.mdb"));
    ServerMigration::CopyFileToServer(CString(file), Schema::DatabaseKind::Web, server.Text());
    try {
        ServerMigration::CopyFileToServer(CString(file), Schema::DatabaseKind::Web, server.Text());
        FAIL() << "a second copy into the same database was accepted";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetMessage().str().find("is not empty"), std::string::npos) << e.GetMessage().str();
        EXPECT_EQ(e.GetMessage().str().find(server.Address().password), std::string::npos);
    }
    ServerSession session(server.Address());
    EXPECT_EQ(PgCount(session, "SELECT count(*) FROM \"Page\""), "2");

    // Nor is an existing file overwritten on the way back.
    std::ofstream(root("taken.mdb")) << "mine";
    EXPECT_THROW(ServerMigration::CopyServerToFile(server.Text(), Schema::DatabaseKind::Web, CString(root("taken.mdb"))),
                 DatabaseException);
    EXPECT_EQ(DataTest::FileBytes(root("taken.mdb")), "mine");
}

// A value the server cannot take, in a table copied after others, fails the copy with a
// message naming the table (and the row where the file is at fault) and leaves the server
// database as empty as it was: the same database takes every case in turn.
TEST_F(ServerMigrationTest, AFailureMidCopyLeavesTheServerDatabaseEmpty) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase server;
    struct Case {
        const char* name;
        const char* sql; // run on the file with ?1 bound to bytes
        std::string bytes;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"text in a number column", "UPDATE Publishing SET Type = ?1",
         "not a number",
         {"table 'Publishing'", "integer"}},
        {"invalid UTF-8", "UPDATE Page SET Description = ?1 WHERE ID = 2", "caf\xE9",
         {"table 'Page'", "column 'Description' in row 2", "UTF-8"}},
        {"a NUL character", "UPDATE Settings SET Value = ?1 WHERE rowid = 1", std::string("a\0b", 3),
         {"table 'Settings'", "column 'Value'", "NUL"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = MakeProjectFile(root("case" + std::to_string(++n) + ".mdb"));
        {
            DataTest::RawDatabase raw(file);
            raw.Write(c.sql, c.bytes, 0);
        }
        try {
            ServerMigration::CopyFileToServer(CString(file), Schema::DatabaseKind::Web, server.Text());
            ADD_FAILURE() << "the copy succeeded";
        } catch (const DatabaseException& e) {
            for (const std::string& part : c.message)
                EXPECT_NE(e.GetMessage().str().find(part), std::string::npos) << e.GetMessage().str();
            EXPECT_EQ(e.GetMessage().str().find(server.Address().password), std::string::npos);
        }
        ServerSession session(server.Address());
        EXPECT_EQ(PgCount(session, kRelations), "0");
    }
}

class ConnectionFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& content, mode_t mode) {
        const std::string path = root(name);
        std::ofstream(path) << content;
        ::chmod(path.c_str(), mode);
        return path;
    }
    TempFolder root;
};

TEST_F(ConnectionFileTest, IsWrittenOwnerOnlyAndReadBackForAWebProject) {
    const std::string path = root("web.server");
    Kavo::Data::WriteServerConnectionFile(CString(path),
                                          CString("postgresql://anna:s%3Bcret@db.example.org:5433/site"));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600);
    const Kavo::Data::ServerAddress address =
        Kavo::Data::ParseServerConnectionString(Kavo::Data::ReadServerConnectionFile(CString(path)));
    EXPECT_EQ(address.Describe(), CString("anna@db.example.org:5433/site"));
    EXPECT_EQ(address.password, "s;cret");
    EXPECT_EQ(address.kind, Schema::DatabaseKind::Web);

    // Comments and blank lines around the one text; no password, any permissions.
    const std::string open = Write("open.server", "# the team's server\n\nProvider=PostgreSQL;Host=/run/pg;"
                                                  "Database=site;User=anna;\r\n",
                                   0644);
    EXPECT_EQ(Kavo::Data::ParseServerConnectionString(Kavo::Data::ReadServerConnectionFile(CString(open))).host,
              "/run/pg");

    EXPECT_THROW(Kavo::Data::WriteServerConnectionFile(CString(root("x.server")), CString("Data Source=web.mdb;")),
                 DatabaseException);
}

TEST_F(ConnectionFileTest, RefusesBadFilesNamingThemWithoutThePassword) {
    const std::string text = "Provider=PostgreSQL;Host=h;Database=d;User=u;Password=Secret42;";
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {"missing", root("none.server"), "Cannot read"},
        {"empty", Write("empty.server", "# nothing\n", 0600), "holds 0"},
        {"two texts", Write("two.server", text + "\n" + text + "\n", 0600), "holds 2"},
        {"a file text", Write("file.server", "Data Source=web.mdb;\n", 0600), "no server connection text"},
        {"malformed", Write("bad.server", "Provider=PostgreSQL;Host=h;Database=d;User=u;Colour=blue;Password=Secret42",
                            0600),
         "unknown key 'Colour'"},
        {"readable by others", Write("shared.server", text, 0644), "chmod 600"},
        {"a template database", Write("template.server", text + "Project Kind=Template;", 0600), "template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Kavo::Data::ReadServerConnectionFile(CString(c.path));
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseException& e) {
            const std::string message = e.GetMessage().str();
            EXPECT_NE(message.find(c.path), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_EQ(message.find("Secret42"), std::string::npos) << message;
        }
    }
}

TEST_F(ConnectionFileTest, MakesAFolderAWebProjectOnTheServerButNotBesideADatabaseFile) {
    const std::string folder = root("Site");
    std::filesystem::create_directories(folder + "/media");
    Write("Site/web.server", "Provider=PostgreSQL;Host=/run/pg;Database=site;User=anna;\n", 0600);
    CString found;
    ASSERT_TRUE(Common::Webbing::WebManagerBase::IsValidWebPath(CString(folder), &found));
    EXPECT_EQ(found, CString(folder + "/web.server"));
    EXPECT_NE(Kavo::Data::WebDatabaseConnectionString(found).str().find("Project Kind=Web;"), std::string::npos);
    EXPECT_EQ(Kavo::Data::WebDatabaseConnectionString(CString(root("web.mdb"))).str().find("Provider"),
              std::string::npos);

    Schema::CreateWebDatabase(CString(folder + "/web.mdb"));
    try {
        Kavo::Data::WebDatabaseConnectionString(found);
        ADD_FAILURE() << "a folder with both was accepted";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetMessage().str().find("holds both"), std::string::npos) << e.GetMessage().str();
    }
}

} // namespace
