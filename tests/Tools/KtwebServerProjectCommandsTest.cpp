// The ktweb commands on a web project whose database is on a server (web.server).
#include "KtwebRun.h"

#include "Kavo/Data/ServerTestSupport.h"

#include <fstream>
#include <memory>
#include <string>

namespace {

// Builds a small project on the design fixture, with a folder, two pages, an article style and one
// article item, then migrates it to a scratch PostgreSQL database and opens a session of its own
// on that database.
class KtwebServerProject : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        // Skipping before the base SetUp means no project or template is made when no server is
        // configured.
        if (DataTest::TestServerText().empty()) GTEST_SKIP() << "No PostgreSQL server configured: set KTWEB_TEST_PG";
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        // Overwrites the design's default page template with one paragraph that holds the
        // page-name tag.
        std::ofstream(root("Blue/templates/default.html")) << "<p><kt:page-name/></p>\n";
        ASSERT_EQ(Ktweb("add-folder " + site + " 'Main Site'").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Main_Site 'Über uns'").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Main_Site Shop").code, 0);
        ASSERT_EQ(Ktweb("add-style " + site + " News Title:text-singleline Text:text-multiline").code, 0);
        // The "$" is escaped with a backslash because this argument is not quoted for the shell.
        ASSERT_EQ(Ktweb("add-item " + site + " Main_Site\\$Shop main Welcome --style News").code, 0);
        // The project is filled while still a local file, and only then is the whole of it moved
        // to the scratch database.
        server = std::make_unique<DataTest::ScratchServerDatabase>();
        const Result migrated = Ktweb("migrate " + site + " " + ShellWord(server->Text().str()));
        ASSERT_EQ(migrated.code, 0) << migrated.out;
        // The session opens after the migration, so Damage works on the tables migrate has
        // created.
        session = std::make_unique<Kavo::Data::ServerSession>(server->Address());
    }

    // Changes the database behind the library's back, in the server's own SQL.
    void Damage(const std::string& sql) { session->ExecuteCommand(CString(sql)); }

    // Held through pointers so that nothing is created when SetUp skips the test.
    std::unique_ptr<DataTest::ScratchServerDatabase> server;
    std::unique_ptr<Kavo::Data::ServerSession> session;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(KtwebServerProject, CheckLooksAtTheServerAndFindsTheDamageItCanHave) {
    const Result healthy = Ktweb("check " + site);
    EXPECT_EQ(healthy.code, 0) << healthy.out;
    EXPECT_TRUE(Has(healthy.out, "checked: PostgreSQL server " + server->Address().Describe().str())) << healthy.out;
    EXPECT_TRUE(Has(healthy.out, "no problems found")) << healthy.out;

    // Each statement breaks one rule that check must report: a two-page parent cycle, an item on a
    // missing page, an item with neither article nor row, object ids that differ only in letter
    // case, an unknown article style with unclosed XML, an attribute of a missing page, and a
    // dropped column, index and view.
    Damage(R"(UPDATE "Page" SET "ParentPageID" = 3 WHERE "ID" = 2;
        UPDATE "Page" SET "ParentPageID" = 2 WHERE "ID" = 3;
        UPDATE "PageItem" SET "PageID" = 99 WHERE "ID" = 1;
        INSERT INTO "PageItem" ("PageID", "Name") VALUES (2, 'Lonely');
        UPDATE "Page" SET "ObjectID" = 'MAIN_SITE$SHOP' WHERE "ID" = 2;
        UPDATE "Article" SET "ArticleStyle" = 'Gone', "FieldValues" = '<root><unclosed></root>' WHERE "ID" = 1;
        INSERT INTO "Attribute" ("PageID", "Name") VALUES (42, 'color');
        ALTER TABLE "FileChange" DROP COLUMN "ContentHash";
        DROP INDEX "Page_FileName";
        DROP VIEW "AssetFormView")");
    const Result r = Ktweb("check " + site);
    EXPECT_EQ(r.code, 1) << r.out;
    // Every fragment must appear; for the cycle only the start of the line is matched, leaving the
    // page order open.
    for (const char* expected : {
             "database: the column 'FileChange.ContentHash' is missing",
             "database: the index 'Page_FileName' on 'Page' is missing",
             "database: the view 'AssetFormView' is missing",
             "page tree: the pages ", // the cycle 2 -> 3 -> 2
             "page item: page item 1 'Welcome' is on the page 99, which does not exist",
             "page item: page item 2 'Lonely' has neither an article nor a database row",
             "is used by 2 rows of Page (ids 2, 3)", // letter case ignored, as the server compares
             "article: article 1 has the style 'Gone', which does not exist",
             "attribute: attribute 1 'color' belongs to the page 42, which does not exist",
             "value: Article.FieldValues of row 1 is not a readable XML document",
             "problem(s) found",
         })
        EXPECT_TRUE(Has(r.out, expected)) << expected << "\n" << r.out;
    EXPECT_FALSE(Has(r.out, server->Address().password)) << r.out;
}

// Every command that works on a web project works on one on a server, or says why not.
TEST_F(KtwebServerProject, EveryCommandWorksOnTheServerOrRefusesClearly) {
    // Write returns the path of the file it wrote, which is then quoted for the shell.
    const std::string file = ShellWord(root.Write("in/report.txt", "report"));
    struct Case {
        std::string arguments;
        int code;
        const char* text;
    };
    // The cases run in order and build on each other: Welcome_01 is set and then read back, the
    // Book style exists before the Books item, and the sql case gives Jet SQL (TOP 1) while the
    // same with --sqlite is refused with code 1.
    const Case cases[] = {
        {"info " + site, 0, "database:            PostgreSQL server"},
        {"tree " + site, 0, "  Shop [Main_Site$Shop]"},
        {"add-page " + site + " Main_Site News", 0, "added page News"},
        {"items " + site + " Main_Site\\$Shop", 0, "Welcome [Welcome_01] article"},
        {"set-item-value " + site + " Welcome_01 Title Hallo", 0, "set Title of Welcome"},
        {"item " + site + " Welcome_01", 0, "Title: Hallo"},
        {"add-style " + site + " Book --database Name:text-singleline", 0, "added database style Book"},
        {"add-item " + site + " Main_Site\\$Shop main Books --database --style Book", 0, "added database Books"},
        {"add-row " + site + " Books_01 Name=Anna", 0, "added row"},
        {"add-text-asset " + site + " Greeting Hello Texts", 0, "added text asset Greeting"},
        {"add-file " + site + " " + file, 0, "added file asset report"},
        {"add-form " + site + " Contact textbox:Name", 0, "added form Contact"},
        {"add-folder-asset " + site + " Docs " + ShellWord(root("in")), 0, "added folder asset Docs"},
        {"assets " + site, 0, "text assets (1)"},
        {"links " + site, 0, "0 broken"},
        {"styles " + site, 0, "1 article style(s), 1 database style(s)"},
        {"add-user " + site + " anna --role editor < " + ShellWord(root.Write("in/password", "Geheim-1\n")), 0,
         "added user anna"},
        {"users " + site, 0, "1 user(s)"},
        {"set-attribute " + site + " color red", 0, "added global attribute color"},
        {"attributes " + site + " Main_Site\\$Shop", 0, "color | red   | global"},
        {"build-list " + site, 0, "Shop"},
        {"build " + site + " --all", 0, "4 page(s) built"},
        {"changes " + site, 0, "new"},
        {"mark-published " + site, 0, "recorded:"},
        {"sql " + site + " 'SELECT TOP 1 Name FROM Page ORDER BY ID'", 0, "Main Site"},
        {"sql " + site + " 'SELECT name FROM sqlite_schema' --sqlite", 1,
         "SQLite's own SQL cannot run on a PostgreSQL server; give the statement in Jet SQL"},
        {"check " + site, 0, "no problems found"},
    };
    // The database set aside by the migration, and the connection file, are never published.
    const Result changes = Ktweb("changes " + site);
    // Checked once, before the cases run, on the freshly migrated project.
    EXPECT_FALSE(Has(changes.out, "web.mdb.migrated")) << changes.out;
    EXPECT_FALSE(Has(changes.out, "web.server")) << changes.out;
    for (const Case& c : cases) {
        const Result r = Ktweb(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, c.text)) << c.arguments << "\n" << r.out;
        // Each command, whether it succeeds or refuses, must keep the server password out of its
        // output.
        EXPECT_FALSE(Has(r.out, server->Address().password)) << c.arguments << "\n" << r.out;
    }
}

} // namespace
