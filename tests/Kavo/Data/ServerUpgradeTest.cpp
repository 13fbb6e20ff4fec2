// A project database on a server made by an older version of the library is brought up to
// date when it opens, as a file is: once, in one transaction, or not at all.
#include "DataTestSupport.h"
#include "ServerTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/ServerConnection.h"
#include "Kavo/Data/ServerMigration.h"

#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace Kavo::Data;

namespace {

using DataTest::OpenOutcome;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ServerUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (DataTest::TestServerText().empty()) GTEST_SKIP() << "No PostgreSQL server configured: set KTWEB_TEST_PG";
        database = std::make_unique<DataTest::ServerProjectDatabase>(Schema::DatabaseKind::Web);
        session = std::make_unique<ServerSession>(database->Address());
    }

    // Makes the database one of schema version 2 to 5 as an older library left it: without
    // the columns and the index later steps add (views go with the columns) and one index lost.
    void MakeOlder(int version) {
        session->ExecuteCommand(R"(INSERT INTO "Page" ("Name", "RowVersion") VALUES ('Home', 7);
            INSERT INTO "PageItem" ("PageID", "Name") VALUES (1, 'Intro');
            INSERT INTO "FileChange" ("FilePath", "FileDate", "FileSize") VALUES ('index.html', 46000.5, 12))");
        std::string sql = "DROP INDEX \"Page_FileName\"; DROP INDEX \"Page_BuildState\"; DROP INDEX "
                          "\"Page_AlwaysBuild\"; DROP INDEX \"PageItem_AlwaysBuild\";";
        if (version < 5) sql += "DROP INDEX \"PageItem_Order\";";
        if (version < 4) sql += "ALTER TABLE \"FileChange\" DROP COLUMN \"FileSize\", DROP COLUMN \"ContentHash\";";
        if (version < 3)
            for (const char* table : {"Page", "PageItem", "Asset", "ArticleStyle", "DatabaseStyle"})
                sql += std::string("ALTER TABLE \"") + table + "\" DROP COLUMN \"RowVersion\" CASCADE;";
        sql += "UPDATE ktweb_schema SET version = " + std::to_string(version);
        session->ExecuteCommand(CString(sql));
    }

    std::string Value(const std::string& sql) { return session->QueryValue(CString(sql)).str(); }
    std::string Columns(const char* table) {
        return Value(std::string("SELECT string_agg(attname, ',' ORDER BY attname) FROM pg_attribute WHERE attrelid = "
                                 "'\"") +
                     table +
                     "\"'::regclass AND attnum > 0 AND NOT attisdropped "
                     "AND attname IN ('RowVersion', 'FileSize', 'ContentHash')");
    }

    std::unique_ptr<DataTest::ServerProjectDatabase> database;
    std::unique_ptr<ServerSession> session;
};

TEST_F(ServerUpgradeTest, OlderDatabasesAreUpgradedWhenOpenedAndKeepTheirRows) {
    for (const int version : {2, 3, 4, 5}) {
        SCOPED_TRACE(version);
        SetUp();
        MakeOlder(version);
        EXPECT_FALSE(ServerSchema::CheckDatabase(*session).empty());

        ASSERT_EQ(OpenOutcome(database->Text("Project Kind=Web;")), "opened");
        EXPECT_EQ(Value("SELECT version FROM ktweb_schema"), std::to_string(Schema::CurrentVersion));
        EXPECT_EQ(Columns("Page"), "RowVersion");
        EXPECT_EQ(Columns("Asset"), "RowVersion");
        EXPECT_EQ(Columns("FileChange"), "ContentHash,FileSize");
        EXPECT_EQ(ServerSchema::CheckDatabase(*session), std::vector<CString>{});
        // Rows kept, the new columns NULL where the step made them; the views list them again.
        EXPECT_EQ(Value("SELECT \"Name\" || '/' || coalesce(\"RowVersion\"::text, 'null') FROM \"Page\""),
                  version < 3 ? "Home/null" : "Home/7");
        EXPECT_EQ(Value("SELECT \"FilePath\" || '/' || \"FileDate\" || '/' || coalesce(\"FileSize\"::text, 'null') "
                        "FROM \"FileChange\""),
                  version < 4 ? "index.html/46000.5/null" : "index.html/46000.5/12");
        EXPECT_EQ(Value("SELECT \"Name\" || '/' || coalesce(\"RowVersion\"::text, 'null') FROM \"PageItemView\""),
                  "Intro/null");
        EXPECT_EQ(Value("SELECT count(\"RowVersion\") FROM \"AssetFormView\""), "0");
        // A second open finds nothing to do.
        EXPECT_EQ(OpenOutcome(database->Text()), "opened");
    }
}

TEST_F(ServerUpgradeTest, AnOlderDatabaseCopiedToAFileIsUpgradedFirst) {
    MakeOlder(3);
    DataTest::TempFolder folder;
    const CString file = folder.File("web.mdb");
    ServerMigration::CopyServerToFile(database->Text(), Schema::DatabaseKind::Web, file);
    EXPECT_EQ(Value("SELECT version FROM ktweb_schema"), std::to_string(Schema::CurrentVersion));
    DataConnection copy;
    DataTest::Open(copy, file);
    DataRecordset rows = copy.Execute("SELECT FileSize, FilePath FROM FileChange");
    EXPECT_TRUE(rows[0].GetValue().IsEmptyOrNull());
    EXPECT_EQ(Kavo::Convert::ToString(rows[1].GetValue()), "index.html");
}

TEST_F(ServerUpgradeTest, TwoConnectionsOpeningAtOnceBothOpenTheUpgradedDatabase) {
    MakeOlder(2);
    // Held here so that both opens wait at the lock and then run together.
    ServerSession holder(database->Address());
    holder.ExecuteCommand("BEGIN; SELECT pg_advisory_xact_lock(1802794853)"); // the write lock, "ktwe"
    std::vector<std::string> results(2);
    std::latch started(2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            started.count_down();
            results[i] = OpenOutcome(database->Text());
        });
    started.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.ExecuteCommand("COMMIT");
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(results, (std::vector<std::string>{"opened", "opened"}));
    EXPECT_EQ(Value("SELECT version FROM ktweb_schema"), std::to_string(Schema::CurrentVersion));
    EXPECT_EQ(ServerSchema::CheckDatabase(*session), std::vector<CString>{});
}

TEST_F(ServerUpgradeTest, AFailingStepLeavesTheDatabaseAsItWas) {
    MakeOlder(2);
    // Stands where the view must be made again.
    session->ExecuteCommand("CREATE TABLE \"PageItemView\" (x integer)");
    const std::string error = OpenOutcome(database->Text());
    EXPECT_TRUE(Contains(error, "Upgrading the database '" + database->Address().database +
                                    "' on the PostgreSQL server (" + database->Address().Describe().str() +
                                    ") from schema version 2 to " + std::to_string(Schema::CurrentVersion) +
                                    " failed, nothing was changed: "))
        << error;
    EXPECT_TRUE(Contains(error, "PageItemView")) << error;
    EXPECT_FALSE(Contains(error, database->Address().password)) << error;
    EXPECT_EQ(Value("SELECT version FROM ktweb_schema"), "2");
    EXPECT_EQ(Columns("Page"), "");
    EXPECT_EQ(Columns("FileChange"), "");
    EXPECT_EQ(Value("SELECT count(*) FROM \"Page\""), "1");
}

TEST_F(ServerUpgradeTest, ANewerDatabaseOrAUserWhoMayNotAlterTheTablesIsRefused) {
    session->ExecuteCommand(CString("UPDATE ktweb_schema SET version = " + std::to_string(Schema::CurrentVersion + 1)));
    const std::string newer = OpenOutcome(database->Text());
    EXPECT_TRUE(Contains(newer, "has schema version " + std::to_string(Schema::CurrentVersion + 1) +
                                    ", made by a newer version"))
        << newer;

    // A user who may read and write rows, but not change the tables.
    MakeOlder(3);
    const std::string role = database->Address().database + "_editor";
    const std::string password = "Editor-Secret-1";
    session->ExecuteCommand(CString("CREATE ROLE " + role + " LOGIN PASSWORD '" + password +
                                    "'; GRANT SELECT, "
                                    "INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " +
                                    role));
    struct DropRole {
        ServerSession& session;
        std::string role;
        ~DropRole() {
            try {
                session.ExecuteCommand(CString("DROP OWNED BY " + role + "; DROP ROLE " + role));
            } catch (...) {
            }
        }
    } dropRole{*session, role};
    ServerAddress editor = database->Address();
    editor.user = role;
    const std::string text = "Provider=PostgreSQL;Host=" + editor.host + ";Port=" + std::to_string(editor.port) +
                             ";Database=" + editor.database + ";User=" + role + ";Password=" + password + ";";
    const std::string refused = OpenOutcome(CString(text));
    EXPECT_TRUE(Contains(refused, "The user '" + role + "' may not change the tables, so cannot upgrade the database"))
        << refused;
    EXPECT_TRUE(Contains(refused, "from schema version 3 to " + std::to_string(Schema::CurrentVersion))) << refused;
    EXPECT_FALSE(Contains(refused, password)) << refused;
    EXPECT_EQ(Value("SELECT version FROM ktweb_schema"), "3");
}

} // namespace
