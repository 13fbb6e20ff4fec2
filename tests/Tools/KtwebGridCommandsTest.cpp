/*
 * Tests ktweb's grid commands by running the tool on a fresh design folder. SetUp creates the
 * design and writes two page templates: page.html with three grids, the last one unclosed, and
 * empty.html with none. The first test checks the table of grids for each template, and checks
 * that leaving out the template name lists every template. The second adds grid templates and
 * reads them back through info, and the third checks exit code and message for bad arguments. Each
 * test gets its own TempFolder, so nothing carries over between tests.
 */
#include "Tools/KtwebRun.h"

#include <fstream>
#include <string>

namespace {

class KtwebGridCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp before any template is written, and the test body does
        // not run.
        ASSERT_EQ(Ktweb("new-template " + design).code, 0);
        // The third grid is never closed, and the expected listing has only two rows, so the
        // command leaves an unclosed grid out rather than failing.
        std::ofstream(root("Blue/templates/page.html"))
            << "<html><kt:grid type=\"menu\">It's \"Main\"\n"
               "  <kt:param name=\"grid-template\" value=\"Bar\"/><kt:param name=\"item-template-active\" value=\"On\"/>\n"
               "  <kt:param name=\"cols\" value=\"5x\"/><kt:param name=\"level\" value=\"1\"/>\n"
               "</kt:grid>\n"
               "<kt:grid type=\"database\">Prices<kt:param name=\"rows\" value=\"10\"/>"
               "<kt:param name=\"sort\" value=\"Price\"/><kt:param name=\"item-template\" value=\"Row\"/></kt:grid>\n"
               "<kt:grid type=\"menu\">unclosed\n</html>\n";
        std::ofstream(root("Blue/templates/empty.html")) << "<html></html>\n";
    }

    TempFolder root;
    // The single quotes keep the path one shell word. This works only because root is declared
    // before design, since members are initialised in declaration order.
    std::string design = "'" + root("Blue") + "'";
};

TEST_F(KtwebGridCommands, ListsTheGridsOfThePageTemplates) {
    const Result page = Ktweb("grids " + design + " page");
    EXPECT_EQ(page.code, 0);
    // The cols value "5x" is listed as 5 and the absent rows as 0. The template name in
    // item-template-active shows as "active On". Parameters other than templates, rows and cols go
    // to Content, such as "level 1" and "sort Price".
    EXPECT_EQ(page.out, "page.html\n"
                        "  Name        | Type     | Grid template | Item templates | Rows | Cols | Content\n"
                        "  ------------+----------+---------------+----------------+------+------+-----------\n"
                        "  It's \"Main\" | menu     | Bar           | active On      | 0    | 5    | level 1\n"
                        "  Prices      | database |               | Row            | 10   | 0    | sort Price\n");
    const Result all = Ktweb("grids " + design);
    EXPECT_EQ(all.code, 0);
    // Without a template name empty.html comes first with its "(no grids)" line, and page.html's
    // block is the single-template output unchanged.
    EXPECT_EQ(all.out, "empty.html\n  (no grids)\n" + page.out);
}

TEST_F(KtwebGridCommands, StoresGridTemplatesAndInfoListsThem) {
    // --row and --cell each take two words, an opening and a closing text. The double quotes carry
    // the apostrophe in O'Neil through the shell.
    const Result added = Ktweb("add-grid-template " + design +
                               " \"O'Neil\" Navigation --start '<ul>' --end '</ul>' --row '<li>' '</li>' --cell '<a>' "
                               "'</a>' --separator ' | ' --empty '<p>none</p>'");
    EXPECT_EQ(added.code, 0) << added.out;
    EXPECT_EQ(added.out, "added grid template O'Neil (Navigation)\n");
    // Adding the same name and type again reports a replacement instead of a second entry, even
    // with all options left out.
    EXPECT_EQ(Ktweb("add-grid-template " + design + " \"O'Neil\" Navigation").out,
              "replaced grid template O'Neil (Navigation)\n");
    ASSERT_EQ(Ktweb("add-grid-template " + design + " Table Database --row '<tr>' '</tr>'").code, 0);

    const Result info = Ktweb("info " + design);
    EXPECT_EQ(info.code, 0);
    // The grid templates are not listed in the order they were added: Table comes before O'Neil.
    EXPECT_NE(info.out.find("grid templates:\n  Table (Database)\n  O'Neil (Navigation)\n"
                            "tag templates:       0\ntext templates:      0\n"),
              std::string::npos)
        << info.out;
}

TEST_F(KtwebGridCommands, ReportsBadInput) {
    struct Case { std::string arguments; int code; const char* text; };
    // Exit code 2 means a usage error and 1 means a failure on files. Paths outside the templates
    // folder are refused, and lowercase "navigation" is not a known type. A --row with only one
    // word is a usage error.
    const Case cases[] = {
        {"grids", 2, "usage: ktweb grids"},
        {"grids " + design + " ../Template.mdb", 1, "is no page template file"},
        {"grids " + design + " /etc/hosts", 1, "is no page template file"},
        {"add-grid-template " + design + " Bar", 2, "usage: ktweb add-grid-template"},
        {"add-grid-template " + design + " Bar navigation", 2, "unknown type 'navigation'"},
        {"add-grid-template " + design + " '' Area", 2, "must not be empty"},
        {"add-grid-template " + design + " Bar Area --row '<tr>'", 2, "usage: ktweb add-grid-template"},
        {"add-grid-template " + design + " Bar Area --colour red", 2, "usage: ktweb add-grid-template"},
        {"add-grid-template '" + root("None") + "' Bar Area", 1, "ktweb add-grid-template:"},
    };
    for (const Case& c : cases) {
        const Result result = Ktweb(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments << "\n" << result.out;
        // Only part of the output is matched, so the rest of the message may change freely.
        EXPECT_NE(result.out.find(c.text), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

} // namespace
