// How Jet statements read on a PostgreSQL server.
#include "ServerTestSupport.h"

#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/JetSqlTranslator.h"
#include "Kavo/Data/ServerConnection.h"

#include <string>

using namespace Kavo::Data;

namespace {

// PageItemView shows PageItem's ID as "PageItem.ID".
class Lookup final : public SqlSchemaLookup {
public:
    bool IsView(std::string_view name) const override { return name == "PageItemView"; }
    std::string ViewColumn(std::string_view view, std::string_view qualifier, std::string_view column) const override {
        if (view == "PageItemView" && qualifier == "PageItem" && column == "ID") return "PageItem.ID";
        return {};
    }
};

std::string ForServer(std::string_view jet, bool forUpdate = false) {
    JetSqlTranslator::Parameterized p;
    JetSqlTranslator::Parameterize(jet, p);
    return JetSqlTranslator::Translate(p.shape, p.kind, Lookup(), forUpdate, JetSqlTranslator::Dialect::PostgreSQL);
}

TEST(ServerDialectTest, GivesThePostgreSqlText) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT TOP 1 * FROM [Page] WHERE Active=TRUE ORDER BY [Position]",
         "SELECT * FROM \"Page\" WHERE \"Active\"=1 ORDER BY \"Position\" LIMIT 1"},
        {"SELECT * FROM Publishing WHERE Date=#01/02/2024 03:04:05# AND Path='a''b' ORDER BY 2",
         "SELECT * FROM \"Publishing\" WHERE \"Date\"=$1 AND \"Path\"=$2 ORDER BY 2"},
        // The server itself refuses a compared subquery of several rows.
        {"SELECT * FROM [Page] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='k')",
         "SELECT * FROM \"Page\" WHERE \"ID\"=(SELECT \"RefID\" FROM \"BackpackInfo\" WHERE \"Name\"=$1)"},
        {"SELECT * FROM PageItemView WHERE [PageItem].[ID]=5", "SELECT * FROM \"PageItemView\" WHERE \"PageItem.ID\"=$1"},
        // No escape character unless one is given, letter case ignored.
        {"SELECT * FROM Page WHERE Name LIKE 'a%' AND Title NOT LIKE 'b!_%' ESCAPE '!'",
         "SELECT * FROM \"Page\" WHERE \"Name\" ILIKE $1 ESCAPE '' AND \"Title\" NOT ILIKE $2 ESCAPE $3"},
        {"DELETE * FROM [FileChange]", "DELETE FROM \"FileChange\""},
        // A column beside an aggregate is one of the counted rows' values, as in a file.
        {"SELECT COUNT(*),[Name] FROM TagTemplate WHERE [Name]='BOX'",
         "SELECT COUNT(*), MIN(\"Name\") AS \"Name\" FROM \"TagTemplate\" WHERE \"Name\"=$1"},
        {"SELECT COUNT(*), Name FROM Page GROUP BY Name", "SELECT COUNT(*), \"Name\" FROM \"Page\" GROUP BY \"Name\""},
        {"INSERT INTO Page (Name) VALUES ('a')", "INSERT INTO \"Page\" (\"Name\") VALUES ($1)"},
        {"SELECT ID MOD 2 FROM Page", "SELECT \"ID\" % $1 FROM \"Page\""},
        // A subquery read as a table gets the name the server asks for, unless it has one.
        {"SELECT COUNT(*) FROM (SELECT Name FROM Page GROUP BY Name)",
         "SELECT COUNT(*) FROM (SELECT \"Name\" FROM \"Page\" GROUP BY \"Name\") AS \"ktweb_table1\""},
        {"SELECT n.Name FROM (SELECT Name FROM Page) n JOIN (SELECT Name FROM Page) AS m ON m.Name=n.Name",
         "SELECT \"n\".\"Name\" FROM (SELECT \"Name\" FROM \"Page\") \"n\" JOIN (SELECT \"Name\" FROM \"Page\") AS \"m\" "
         "ON \"m\".\"Name\"=\"n\".\"Name\""},
    };
    for (const auto& [jet, server] : cases) EXPECT_EQ(ForServer(jet), server) << jet;
    EXPECT_EQ(ForServer("SELECT Name FROM Page WHERE ID=1", true),
              "SELECT ctid AS \"ktweb_rowid\", \"Name\" FROM \"Page\" WHERE \"ID\"=$1");
    EXPECT_THROW(ForServer("SELECT * FROM Page WHERE LIKE 'a'"), DatabaseException);
}

TEST(ServerDialectTest, TranslationsMeanOnTheServerWhatTheyMeanInAFile) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase database;
    ServerSession session(database.Address());
    ServerSchema::CreateDatabase(session, Schema::DatabaseKind::Web);
    session.ExecuteCommand("INSERT INTO \"Settings\" (\"Name\", \"Value\") VALUES ('Müller', 'mü%'), "
                           "('C:\\temp', 'c:\\t%')");
    auto run = [&](const char* jet) { return session.QueryValue(CString(ForServer(jet))); };
    // A backslash is an ordinary character; letter case and accents are ignored.
    EXPECT_EQ(run("SELECT COUNT(*) FROM [Settings] WHERE [Name] LIKE [Value]"), "2");
    EXPECT_EQ(run("SELECT TOP 1 [Name] FROM [Settings] ORDER BY [Name] DESC"), "Müller");
    EXPECT_EQ(run("SELECT COUNT(*) FROM [Settings] WHERE [Name]=(SELECT TOP 1 [Name] FROM [Settings] ORDER BY [Name])"),
              "1");
    try {
        run("SELECT COUNT(*) FROM [Settings] WHERE [Name]=(SELECT [Name] FROM [Settings])");
        ADD_FAILURE() << "a subquery of two rows was compared";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetEngineMessage().view().find("more than one row"), std::string_view::npos) << e.what();
    }
}

} // namespace
