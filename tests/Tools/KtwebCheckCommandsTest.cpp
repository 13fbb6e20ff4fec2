/*
 * Tests the "check", "sql" and "items" commands on a small site: a folder named with a space
 * (addressed afterwards as Main_Site), the pages "Über uns" and Shop, a News style, and an article
 * on Shop. Damage() runs raw SQLite statements through "sql --sqlite --write" to create rows the
 * library itself would not produce, and each test then checks the messages and exit codes. The sql
 * tests also cover translation of Jet syntax, the read-only default, the one-statement rule and
 * JSON output.
 */
#include "Tools/KtwebRun.h"

#include "Support/RawSqlite.h"

#include <string>

namespace {

using DataTest::FileBytes;

class KtwebCheckCommands : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        ASSERT_EQ(Ktweb("add-folder " + site + " 'Main Site'").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Main_Site 'Über uns'").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Main_Site Shop").code, 0);
        ASSERT_EQ(Ktweb("add-style " + site + " News Title:text-singleline Text:text-multiline").code, 0);
        // The $ is escaped for the shell, as the single-quoted forms do elsewhere.
        ASSERT_EQ(Ktweb("add-item " + site + " Main_Site\\$Shop main Welcome --style News").code, 0);
    }

    // Changes the database behind the library's back, as a damaged file would be.
    void Damage(const std::string& sqliteStatement) {
        // --sqlite sends the statement untranslated, and --write lifts the read-only default.
        const Result r = Ktweb("sql " + site + " " + ShellWord(sqliteStatement) + " --sqlite --write");
        ASSERT_EQ(r.code, 0) << sqliteStatement << "\n" << r.out;
    }

    // The site's database file; its bytes are compared before and after the refused statements.
    std::string database = root("MySite") + "/web.mdb";
};

} // namespace

TEST_F(KtwebCheckCommands, AHealthyProjectHasNoProblems) {
    const Result r = Ktweb("check " + site);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("no problems found"), std::string::npos) << r.out;
}

TEST_F(KtwebCheckCommands, ReportsEachKindOfDamageOnALine) {
    // Pages 2 and 3 each become the other's parent, so the tree has a cycle.
    Damage("UPDATE Page SET ParentPageID = 3 WHERE ID = 2");
    Damage("UPDATE Page SET ParentPageID = 2 WHERE ID = 3");
    Damage("UPDATE PageItem SET PageID = 99 WHERE ID = 1");
    Damage("INSERT INTO PageItem (PageID, Name) VALUES (2, 'Lonely')");
    // Gives page 2 the object id that Shop already holds.
    Damage("UPDATE Page SET ObjectID = 'Main_Site$Shop' WHERE ID = 2");
    // Stores text whose bytes are not valid UTF-8.
    Damage("UPDATE Page SET Description = CAST(X'4361666AE9' AS TEXT) WHERE ID = 1");
    Damage("UPDATE Page SET DateChanged = 'next Tuesday' WHERE ID = 1");
    Damage("UPDATE Article SET ArticleStyle = 'Gone' WHERE ID = 1");
    Damage("UPDATE Article SET FieldValues = '<root><unclosed></root>' WHERE ID = 1");

    const Result r = Ktweb("check " + site);
    // Any problem found makes check exit 1, and each kind is reported on its own line.
    EXPECT_EQ(r.code, 1) << r.out;
    for (const char* expected : {
             "page tree: the pages ",                            // the cycle 2 -> 3 -> 2
             "are their own ancestors",
             "page item 1 'Welcome' is on the page 99, which does not exist",
             "page item 2 'Lonely' has neither an article nor a database row",
             "object id: the object id 'Main_Site$Shop' is used by 2 rows of Page",
             "value: Page.Description of row 1 is not valid UTF-8 text",
             "value: Page.DateChanged of row 1 holds the text 'next Tuesday' where a date belongs",
             "article 1 has the style 'Gone', which does not exist",
             "value: Article.FieldValues of row 1 is not a readable XML document",
             "problem(s) found",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST_F(KtwebCheckCommands, ReportsBrokenObjectLinksAndMissingProjects) {
    const Result set = Ktweb("set-item-value " + site + " Welcome_01 Text 'see oid://page/Main_Site$Nowhere'");
    ASSERT_EQ(set.code, 0) << set.out;
    const Result r = Ktweb("check " + site);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("link: oid://page/Main_Site$Nowhere (target not found)"), std::string::npos) << r.out;

    // A folder with no project in it is reported and exits 1.
    const Result none = Ktweb("check " + ShellWord(root("nothing")));
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.out.find("holds no web or template project"), std::string::npos) << none.out;
}

TEST_F(KtwebCheckCommands, SqlRunsOneStatementReadOnlyUnlessAsked) {
    // Jet text is translated (TOP, brackets); the table comes out aligned.
    const Result top = Ktweb("sql " + site + " " + ShellWord("SELECT TOP 1 [Name] FROM [Page] WHERE [Name] LIKE 'ü%'"));
    EXPECT_EQ(top.code, 0) << top.out;
    EXPECT_NE(top.out.find("Über uns"), std::string::npos) << top.out;
    EXPECT_NE(top.out.find("(1 row)"), std::string::npos) << top.out;

    const Result json = Ktweb("sql " + site + " " + ShellWord("SELECT ID, Name, Active FROM Page WHERE ID = 2") + " --json");
    EXPECT_EQ(json.code, 0) << json.out;
    // In JSON the Active column comes out as the boolean true.
    EXPECT_NE(json.out.find("[2, \"Über uns\", true]"), std::string::npos) << json.out;

    const std::string before = FileBytes(database);
    struct Case { std::string statement; const char* text; };
    // Both the --sqlite and the translated path refuse writes without --write. Two statements are
    // refused even with --write, and a bad column is reported by its name.
    const Case refused[] = {
        {ShellWord("DELETE FROM Page") + " --sqlite", "opened for reading only"},
        {ShellWord("DELETE FROM [Page]"), "opened for reading only"},
        {ShellWord("SELECT 1; DELETE FROM Page") + " --sqlite --write", "Only one statement"},
        {ShellWord("SELECT nothing FROM Page") + " --sqlite", "nothing"},
    };
    for (const Case& c : refused) {
        const Result r = Ktweb("sql " + site + " " + c.statement);
        EXPECT_EQ(r.code, 1) << c.statement << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.statement << "\n" << r.out;
    }
    // None of the refused statements changed a byte of the database.
    EXPECT_EQ(FileBytes(database), before);

    const Result write = Ktweb("sql " + site + " " + ShellWord("UPDATE [Page] SET [Title]='Shop' WHERE [ID]=3") + " --write");
    EXPECT_EQ(write.code, 0) << write.out;
    EXPECT_NE(write.out.find("1 row(s) changed"), std::string::npos) << write.out;
    EXPECT_EQ(Ktweb("sql " + site + " " + ShellWord("SELECT Title FROM Page WHERE ID=3")).out.find("Shop") == std::string::npos,
              false);
}

TEST_F(KtwebCheckCommands, CommandsReadDamagedTextWithAWarning) {
    Damage("UPDATE PageItem SET Name = CAST(X'4361666AE9' AS TEXT) WHERE ID = 1");
    const Result items = Ktweb("items " + site + " Main_Site\\$Shop");
    EXPECT_EQ(items.code, 0) << items.out;
    // The damaged name still prints with its bad byte replaced, and a warning counts the stored
    // texts that are not valid UTF-8.
    EXPECT_NE(items.out.find("Cafj\xEF\xBF\xBD [Welcome_01]"), std::string::npos) << items.out;
    EXPECT_NE(items.out.find("warning: 1 stored text(s) are not valid UTF-8"), std::string::npos) << items.out;
}
