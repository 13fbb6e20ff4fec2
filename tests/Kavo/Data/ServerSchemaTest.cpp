// The project database schema made on a PostgreSQL server: kinds, text comparison, sizes,
// auto-numbers.
#include "ServerTestSupport.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/ServerConnection.h"

#include <string>

using namespace Kavo::Data;

namespace {

TEST(ServerSchemaTest, StatementsCoverEveryTableOnce) {
    for (const auto kind : {Schema::DatabaseKind::Web, Schema::DatabaseKind::Template}) {
        const std::vector<CString> statements = ServerSchema::GetCreateStatements(kind);
        for (const CString& table : Schema::GetTableNames(kind)) {
            int found = 0;
            for (const CString& sql : statements)
                if (sql.view().starts_with("CREATE TABLE \"" + table.str() + "\" (")) ++found;
            EXPECT_EQ(found, 1) << table.view();
        }
    }
}

TEST(ServerSchemaTest, CreatedDatabaseIsOursOfItsKind) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase database;
    ServerSession session(database.Address());
    ServerSchema::CreateDatabase(session, Schema::DatabaseKind::Template);
    EXPECT_NO_THROW(session.CheckProjectDatabase(Schema::DatabaseKind::Template));
    EXPECT_NE(DataTest::OpenOutcome(database.Text("Project Kind=Web;")).find("is a template project database, not a web"),
              std::string::npos);

    // A second creation fails whole, naming the server, and leaves the first as it was.
    try {
        ServerSchema::CreateDatabase(session, Schema::DatabaseKind::Web);
        ADD_FAILURE() << "created twice";
    } catch (const DatabaseException& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Cannot create the project database on the PostgreSQL server"), std::string::npos)
            << message;
        EXPECT_EQ(message.find(database.Address().password), std::string::npos) << message;
    }
    EXPECT_EQ(session.QueryValue("SELECT count(*) FROM ktweb_schema"), "1");
    EXPECT_EQ(session.QueryValue("SELECT count(*) FROM pg_class WHERE relname = 'Page'"), "0");
    EXPECT_NO_THROW(session.CheckProjectDatabase(Schema::DatabaseKind::Template));
}

TEST(ServerSchemaTest, TextComparesAsInAFile) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase database;
    ServerSession session(database.Address());
    ServerSchema::CreateDatabase(session, Schema::DatabaseKind::Web);

    // Letter case ignored, accented letters included, in =, LIKE and unique indexes.
    session.ExecuteCommand("INSERT INTO \"Settings\" (\"Name\", \"Value\") VALUES ('Müller', 'Straße')");
    const std::pair<const char*, const char*> ignoringCase[] = {
        {"SELECT count(*) FROM \"Settings\" WHERE \"Name\" = 'MÜLLER'", "1"},
        {"SELECT count(*) FROM \"Settings\" WHERE \"Name\" LIKE 'mü%'", "1"},
        {"SELECT count(*) FROM \"Settings\" WHERE \"Name\" LIKE 'm_ller'", "1"},
        {"SELECT count(*) FROM \"Settings\" WHERE \"Name\" = 'Muller'", "0"},
    };
    for (const auto& [sql, count] : ignoringCase) EXPECT_EQ(session.QueryValue(sql), count) << sql;
    EXPECT_THROW(session.ExecuteCommand("INSERT INTO \"Settings\" (\"Name\") VALUES ('MÜLLER')"), DatabaseException);

    // A column declared case-sensitive stays so; declared widths are enforced.
    session.ExecuteCommand("INSERT INTO \"AssetCategory\" (\"Name\", \"Type\") VALUES ('Bilder', 1)");
    EXPECT_EQ(session.QueryValue("SELECT count(*) FROM \"AssetCategory\" WHERE \"Name\" = 'BILDER'"), "0");
    try {
        session.ExecuteCommand(CString("INSERT INTO \"Settings\" (\"Name\") VALUES ('" + std::string(256, 'x') + "')"));
        ADD_FAILURE() << "a 256-character name was stored";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetEngineMessage().view().find("Settings_Name_size_255"), std::string_view::npos) << e.what();
    }
    EXPECT_NO_THROW(session.ExecuteCommand(
        CString("INSERT INTO \"Settings\" (\"Name\") VALUES ('" + std::string(127, 'x') + "ä')"))); // 128 characters
}

TEST(ServerSchemaTest, AutoNumbersAreNeverReused) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase database;
    ServerSession session(database.Address());
    ServerSchema::CreateDatabase(session, Schema::DatabaseKind::Web);
    auto add = [&](const char* name) {
        return session.QueryValue(CString(std::string("INSERT INTO \"AssetCategory\" (\"Name\") VALUES ('") + name +
                                          "') RETURNING \"ID\""));
    };
    EXPECT_EQ(add("a"), "1");
    EXPECT_EQ(add("b"), "2");
    session.ExecuteCommand("DELETE FROM \"AssetCategory\" WHERE \"ID\" = 2");
    EXPECT_EQ(add("c"), "3");
    // A copied row keeps its number.
    session.ExecuteCommand("INSERT INTO \"AssetCategory\" (\"ID\", \"Name\") VALUES (10, 'copied')");
    EXPECT_EQ(session.QueryValue("SELECT \"Name\" FROM \"AssetCategory\" WHERE \"ID\" = 10"), "copied");
}

} // namespace
