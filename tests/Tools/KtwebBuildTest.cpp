/*
 * Tests the "ktweb build" command from start to finish. SetUp builds a site with two trees, a
 * styled article, a site attribute and a list grid template, and writes a page template whose
 * fourth line holds a malformed grid; each test then runs the tool and compares the HTML it
 * writes. Output() gathers every written .html file by its path below the output folder, and
 * FileOf() reads a page's output path from the "tree" listing, so the expectations never hard-code
 * file names. The tests cover rebuilds that write only what changed, strict and quiet modes,
 * copied images and files, database grids, keeping paths inside the output folder, a second linked
 * design, field display text and row layout.
 */
#include "Support/RawSqlite.h"
#include "Support/TestPictures.h"
#include "Tools/KtwebRun.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads in binary so the comparisons are byte for byte; a file that cannot be opened reads as an
// empty string.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two trees: Main (Home with the child News, Café "Q", Lost without a page template) and
// Second (Contact). Home shows the article Welcome, whose body links to News and to a page
// that does not exist; the site attribute fills the title.
class KtwebBuild : public KtwebSiteWithDesignTest {
protected:
    // The order matters: the style exists before the article that uses it, folders before their
    // pages, and Home before the News page placed below it. The Title value holds a script tag to
    // test escaping, and Body links to one page that exists and one that does not.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        const std::string commands[] = {
            "add-style " + site + " News Title:text-singleline Body:text-multiline-relative Photo:image-select",
            "add-folder " + site + " Main",
            "add-folder " + site + " Second",
            "add-page " + site + " Main Home",
            "add-page " + site + " Main 'Café \"Q\"'",
            "add-page " + site + " Main Lost",
            "add-page " + site + " 'Main$Home' News",
            "add-page " + site + " Second Contact",
            "add-item " + site + " 'Main$Home' Content Welcome --style News",
            "set-item-value " + site + " Welcome_01 Title '<script>alert(1)</script>'",
            "set-item-value " + site +
                " Welcome_01 Body '<p>See <a href=\"oid://page/Main$News\">news</a>, "
                "<a href=\"oid://page/Gone\">gone</a></p>'",
            "set-attribute " + site + " site 'Ann & Bob'",
            "add-grid-template " + design + " List Area --start '<ul>' --end '</ul>' --row '<li>' '</li>' "
                                            "--empty '<p>nothing</p>'",
        };
        // ASSERT inside the loop ends SetUp at the first failing command and names that command.
        for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
        // The name of a template that does not exist, so Lost fails in every build unless a test
        // resets it.
        ASSERT_NO_FATAL_FAILURE(SetTemplateOfLost("missing"));
        {
            // The block limits the raw database to this one update, before the tool runs again.
            DataTest::RawDatabase templates(root("Blue/Template.mdb"));
            // There is no WHERE, so every item template gets this text: a label with an escaped
            // field, then Body unescaped.
            templates.Exec("UPDATE ItemTemplate SET Text = '<h2><kt:label name=\"Title\"/>: <kt:field name=\"Title\"/>"
                           "</h2><kt:field name=\"Body\"/>'");
        }
        std::ofstream(root("Blue/templates/default.html"))
            << "<html><head><title><kt:page-name/> - #attribute(site)</title></head><body>\n"
               "<nav><kt:grid type=\"menu\">Nav</kt:grid></nav>\n"
               "<kt:grid type=\"area\">Content<kt:param name=\"grid-template\" value=\"List\"/></kt:grid>\n"
               "<kt:grid type=\"area\">Broken\n"
               "</body></html>\n";
    }

    // Sets Page.Template of Lost through the tool's own sql command; SetUp passes "missing" and
    // the strict test passes an empty name.
    void SetTemplateOfLost(const std::string& name) {
        const Result set = Ktweb("sql " + site + " \"UPDATE Page SET Template = '" + name +
                                 "' WHERE Name = 'Lost'\" --write");
        ASSERT_EQ(set.code, 0) << set.out;
    }

    // The written pages by their path below the output folder.
    std::map<std::string, std::string> Output() {
        // Only .html files count, keyed by their path relative to MySite; the folders' pages are
        // written as .html too, which is why the first test counts six.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root("MySite")))
            if (entry.path().extension() == ".html")
                files[fs::relative(entry.path(), root("MySite")).string()] = Slurp(entry.path());
        return files;
    }
    // The output file of a page as "ktweb tree" shows it.
    std::string FileOf(const std::string& name) {
        // A line of the listing is found by "Name [", and the output path is whatever follows the
        // first "-> /" after it, up to the end of that line.
        const std::string tree = Ktweb("tree " + site).out;
        const std::size_t line = tree.find(name + " [");
        const std::size_t arrow = tree.find("-> /", line);
        // The offset 4 skips the arrow "-> /" itself; for example "Home [Main$Home] ->
        // /x/home.html" yields "x/home.html".
        return tree.substr(arrow + 4, tree.find('\n', arrow) - arrow - 4);
    }
};

// Without --all, the first build writes all six pages (four pages and two folders) and exits 1
// because Lost fails.
TEST_F(KtwebBuild, BuildsEveryPageFileByFile) {
    const Result built = Ktweb("build " + site);
    EXPECT_EQ(built.code, 1) << built.out; // Lost has no page template
    EXPECT_NE(built.out.find("page 'Lost' [Main$Lost]"), std::string::npos) << built.out;
    EXPECT_NE(built.out.find("default.html:4: a <kt:grid> that is not well-formed"), std::string::npos) << built.out;
    // The second search starts past the first hit, so npos shows the malformed grid is reported
    // once, even though every page uses the template.
    EXPECT_EQ(built.out.find("default.html:4", built.out.find("default.html:4") + 1), std::string::npos)
        << "told once: " << built.out;
    EXPECT_NE(built.out.find("BROKEN  oid://page/Gone (target not found)  on page 'Home', article 'Welcome' "
                             "[Welcome_01], field Body"),
              std::string::npos)
        << built.out;
    EXPECT_NE(built.out.find("6 page(s) built (6 written), 0 skipped, 1 failed"), std::string::npos) << built.out;

    // The output paths are looked up rather than written out, so the expectations hold whatever
    // file names the tool chooses.
    const std::string home = FileOf("Home"), news = FileOf("News"), cafe = FileOf("Café \"Q\""),
                      contact = FileOf("Contact");
    auto files = Output();
    ASSERT_TRUE(files.count(home) && files.count(news) && files.count(cafe) && files.count(contact)) << home;
    EXPECT_EQ(files.size(), 6u); // the two folders and four pages, not Lost
    // Lost has no output file to lead to, so the menus leave it out.
    EXPECT_NE(built.out.find("navigation entry 'Lost' left out"), std::string::npos) << built.out;
    // In the expected Home page, the attribute's "&" stays as stored, while page names and the
    // Title field are escaped. The News link is rewritten to News' output path, the missing target
    // becomes "#", and the menu lists only Home's own level without Lost.
    EXPECT_EQ(files[home],
              "<html><head><title>Home - Ann & Bob</title></head><body>\n"
              "<nav><a href=\"" + home + "\">Home</a><a href=\"" + cafe + "\">Café &quot;Q&quot;</a>"
              "</nav>\n"
              "<ul><li><h2>Title: &lt;script&gt;alert(1)&lt;/script&gt;</h2>"
              "<p>See <a href=\"" + news + "\">news</a>, <a href=\"#\">gone</a></p></li></ul>\n"
              "Broken\n</body></html>\n");
    // Café has no items in Content, so the List grid writes its --empty text.
    EXPECT_EQ(files[cafe],
              "<html><head><title>Café &quot;Q&quot; - Ann & Bob</title></head><body>\n"
              "<nav><a href=\"" + home + "\">Home</a><a href=\"" + cafe + "\">Café &quot;Q&quot;</a>"
              "</nav>\n"
              "<p>nothing</p>\n"
              "Broken\n</body></html>\n");
    // Contact and News are each alone at their level, so each menu holds a single link to its own
    // page.
    EXPECT_NE(files[contact].find("<nav><a href=\"" + contact + "\">Contact</a></nav>"), std::string::npos)
        << files[contact];
    EXPECT_NE(files[news].find("<nav><a href=\"" + news + "\">News</a></nav>"), std::string::npos) << files[news];

    // Built pages are up to date; only the one that failed is still to build.
    const Result list = Ktweb("sql " + site + " 'SELECT Name FROM Page WHERE BuildState = 1'");
    // BuildState 1 marks a page still to build; "Lost\n(1 row)" proves Lost is the only one.
    EXPECT_NE(list.out.find("Lost\n(1 row)"), std::string::npos) << list.out;
}

// The --all build regenerates every page but writes no file whose content is unchanged, so Home
// keeps its modification time.
TEST_F(KtwebBuild, ASecondBuildWritesNothingAndRecordsTheOutput) {
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 1);
    const auto before = fs::last_write_time(root("MySite/" + FileOf("Home")));
    const Result again = Ktweb("build " + site + " --all");
    EXPECT_NE(again.out.find("6 page(s) built (0 written)"), std::string::npos) << again.out;
    EXPECT_EQ(fs::last_write_time(root("MySite/" + FileOf("Home"))), before);

    // The written files are in the publish store, one row per path, and in the change
    // records, so nothing counts as changed since.
    const Result store = Ktweb("sql " + site + " \"SELECT Path, Template, Type, Object FROM Publishing WHERE Object = "
                                               "'Main\\$Home'\"");
    // The padding in "1    " comes from the sql command's aligned columns.
    EXPECT_NE(store.out.find(FileOf("Home") + " | default.html | 1    | Main$Home"), std::string::npos) << store.out;
    // Six rows, one for each written file.
    EXPECT_NE(Ktweb("sql " + site + " 'SELECT count(*) AS n FROM Publishing'").out.find("6\n"), std::string::npos);
    const Result changes = Ktweb("changes " + site);
    EXPECT_EQ(changes.code, 0) << changes.out;
    // Home's file is absent from the change report once it has been recorded as published.
    EXPECT_EQ(changes.out.find(FileOf("Home")), std::string::npos) << changes.out;

    // A changed article changes the page that shows it, and only that one is built again.
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Title Hello").code, 0);
    // Without --all, only Home, which shows the changed article, and Lost, which failed before,
    // are attempted; the other five are skipped.
    const Result changed = Ktweb("build " + site);
    EXPECT_NE(changed.out.find("1 page(s) built (1 written), 5 skipped, 1 failed"), std::string::npos)
        << "Home, and Lost, which failed before: " << changed.out;
    // A following --all build again writes nothing, because the output now matches.
    EXPECT_NE(Ktweb("build " + site + " --all").out.find("6 page(s) built (0 written)"), std::string::npos);
    EXPECT_NE(Slurp(root("MySite/" + FileOf("Home"))).find("Title: Hello"), std::string::npos);
}

TEST_F(KtwebBuild, StrictModeFailsOnBrokenLinksAndQuietPrintsNoSummary) {
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Body '<a href=\"oid://page/Main$News\">ok</a>'").code,
              0);
    // With an empty template name Lost no longer fails, so the build below can exit 0.
    ASSERT_NO_FATAL_FAILURE(SetTemplateOfLost(""));
    const Result fine = Ktweb("build " + site + " --strict --quiet");
    EXPECT_EQ(fine.code, 0) << fine.out;
    // --quiet suppresses the summary line.
    EXPECT_EQ(fine.out.find("page(s) built"), std::string::npos) << fine.out;

    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Body '<a href=\"oid://page/Gone\">x</a>'").code, 0);
    // A broken link alone does not change the exit code; --strict turns it into exit 1.
    EXPECT_EQ(Ktweb("build " + site + " --all").code, 0);
    const Result strict = Ktweb("build " + site + " --all --strict");
    EXPECT_EQ(strict.code, 1) << strict.out;
    EXPECT_NE(strict.out.find("BROKEN  oid://page/Gone"), std::string::npos) << strict.out;

    // Usage errors exit 2: no folder given, only an option given, and an unknown option.
    for (const std::string& bad : {std::string("build"), std::string("build --all"), "build " + site + " --fast"}) {
        const Result usage = Ktweb(bad);
        EXPECT_EQ(usage.code, 2) << bad;
        EXPECT_NE(usage.out.find("usage: ktweb build DIR"), std::string::npos) << usage.out;
    }
}

TEST_F(KtwebBuild, CopiesTheImagesAndFilesThatPagesLinkTo) {
    // Writes a 40 by 30 test PNG and returns its path.
    const std::string photo = TestPictures::Write(root("in/photo.png"), 40, 30);
    ASSERT_EQ(Ktweb("add-image " + site + " " + ShellWord(photo)).code, 0);
    // The file is stored under "docs/My Year", and that path comes back in the copy's location.
    ASSERT_EQ(Ktweb("add-file " + site + " " + ShellWord(root.Write("in/report.pdf", "pdf bytes")) + " 'docs/My Year'")
                  .code,
              0);
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Body '<img src=\"oid://image/photo\">"
                    "<a href=\"oid://file/report\">report</a><img src=\"oid://image/gone\">'")
                  .code,
              0);
    const Result built = Ktweb("build " + site + " --all");
    // Two copies (the photo and the report) and one broken link, the missing image.
    EXPECT_NE(built.out.find("2 file(s) copied, 1 broken link(s)"), std::string::npos) << built.out;
    EXPECT_EQ(Slurp(root("MySite/images/photo.png")), Slurp(photo));
    EXPECT_EQ(Slurp(root("MySite/files/docs/My Year/report.pdf")), "pdf bytes");
    // Links are rewritten to the copies; the space in the folder name is percent-encoded as %20,
    // and the missing image becomes "#".
    EXPECT_NE(Slurp(root("MySite/" + FileOf("Home")))
                  .find("<img src=\"images/photo.png\"><a href=\"files/docs/My%20Year/report.pdf\">report</a>"
                        "<img src=\"#\">"),
              std::string::npos)
        << Slurp(root("MySite/" + FileOf("Home")));

    const Result again = Ktweb("build " + site + " --all");
    // Once the copies exist, a repeated build copies no file again.
    EXPECT_NE(again.out.find("(0 written), 0 skipped, 1 failed, 0 file(s) copied"), std::string::npos) << again.out;

    // An image field gives the copy's address, not the image's readable name.
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Photo oid://image/photo").code, 0);
    {
        DataTest::RawDatabase templates(root("Blue/Template.mdb"));
        templates.Exec("UPDATE ItemTemplate SET Text = '<img src=\"<kt:field name=\"Photo\"/>\">'");
    }
    // Without --all the build still exits 1 because of Lost; Home is rebuilt because its article
    // changed.
    ASSERT_EQ(Ktweb("build " + site).code, 1);
    EXPECT_NE(Slurp(root("MySite/" + FileOf("Home"))).find("<li><img src=\"images/photo.png\"></li>"),
              std::string::npos)
        << Slurp(root("MySite/" + FileOf("Home")));
}

// A database article renders its rows through the grid template of its style; the values test
// escaping of both markup and quotes.
TEST_F(KtwebBuild, RendersADatabaseRowByRowThroughTheGridTemplateOfItsStyle) {
    const std::string commands[] = {
        "add-style " + site + " Prices --database Item:text-singleline Price:text-singleline",
        "add-item " + site + " 'Main$Home' Content PriceList --database --style Prices",
        "add-row " + site + " PriceList_01 'Item=Tea & \"cake\"' Price=3",
        "add-row " + site + " PriceList_01 'Item=<b>Coffee</b>' Price=2",
        "add-grid-template " + design + " Prices Database --start '<table>' --end '</table>' --row '<tr>' '</tr>' "
                                 "--cell '<td>' '</td>'",
    };
    for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
    ASSERT_EQ(Ktweb("build " + site + " --all").code, 1);
    // Without a row template each field is a cell; a row template writes the whole row.
    const std::string table = "<table><tr><td>&lt;b&gt;Coffee&lt;/b&gt;</td><td>2</td></tr>"
                              "<tr><td>Tea &amp; &quot;cake&quot;</td><td>3</td></tr></table>";
    // The table sits in Home's List grid as the second entry, after the Welcome article's closing
    // paragraph.
    EXPECT_NE(Slurp(root("MySite/" + FileOf("Home"))).find("</p></li><li>" + table + "</li></ul>"), std::string::npos)
        << Slurp(root("MySite/" + FileOf("Home")));

    // Adds an item template for the Prices style, which then writes each row in place of one cell
    // per field.
    ASSERT_EQ(Ktweb("add-item-template " + design + " standard Database Prices").code, 0);
    {
        DataTest::RawDatabase templates(root("Blue/Template.mdb"));
        // max(rowid) selects the template just added, so Welcome's item template keeps its text.
        templates.Exec("UPDATE ItemTemplate SET Text = '<td><kt:label name=\"Price\"/> <kt:field name=\"Price\"/>"
                       "</td>' WHERE rowid = (SELECT max(rowid) FROM ItemTemplate)");
    }
    ASSERT_EQ(Ktweb("build " + site + " --all").code, 1);
    EXPECT_NE(Slurp(root("MySite/" + FileOf("Home")))
                  .find("<table><tr><td>Price 2</td></tr><tr><td>Price 3</td></tr></table>"),
              std::string::npos)
        << Slurp(root("MySite/" + FileOf("Home")));
}

// The page's folder and file name climb out with "..", and its root folder is an absolute path;
// the build must still succeed and write inside MySite.
TEST_F(KtwebBuild, NoOutputPathLeavesTheOutputFolder) {
    const Result set = Ktweb("sql " + site +
                             " \"UPDATE Page SET Folder = '../../escaped', FileName = '../../../evil', RootFolder = '/tmp' "
                             "WHERE Name = 'News'\" --write");
    ASSERT_EQ(set.code, 0) << set.out;
    const Result built = Ktweb("build " + site + " --all");
    EXPECT_NE(built.out.find("6 page(s) built"), std::string::npos) << built.out;
    for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
        const std::string path = entry.path().string();
        // rfind(prefix, 0) == 0 tests for a prefix. The design folder Blue is excluded because its
        // templates are also .html files.
        if (entry.path().extension() == ".html" && path.rfind(root("Blue/"), 0) != 0) {
            EXPECT_EQ(path.rfind(root("MySite/"), 0), 0u) << path;
        }
    }
    // Neither the relative nor the absolute target may have been created.
    EXPECT_FALSE(fs::exists(root("escaped")));
    EXPECT_FALSE(fs::exists("/tmp/evil.html"));
}

// Each linked design renders every page again: six pages times two designs gives 12, with output
// for Red under MySite/Red.
TEST_F(KtwebBuild, OtherLinkedDesignsBuildIntoTheirSubfolders) {
    const std::string red = ShellWord(root("Red"));
    ASSERT_EQ(Ktweb("new-template " + red).code, 0);
    std::ofstream(root("Red/templates/default.html")) << "<p class=\"red\"><kt:page-name/></p>"
                                                          "<kt:grid type=\"menu\">Nav</kt:grid>\n";
    ASSERT_EQ(Ktweb("link-template " + site + " " + red).code, 0);
    const Result built = Ktweb("build " + site + " --all");
    EXPECT_NE(built.out.find("12 page(s) built"), std::string::npos) << built.out;
    // Lost's failure is reported once for each design, with the design folder named.
    EXPECT_NE(built.out.find("page 'Lost' [Main$Lost] in design " + root("Red")), std::string::npos) << built.out;
    const std::string home = FileOf("Home");
    // Red's menu links use the same relative paths as the primary design, because both trees share
    // one layout.
    EXPECT_EQ(Slurp(root("MySite/Red/" + home)),
              "<p class=\"red\">Home</p><a href=\"" + home + "\">Home</a><a href=\"" + FileOf("Café \"Q\"") +
                  "\">Café &quot;Q&quot;</a>\n");
    EXPECT_NE(Slurp(root("MySite/" + home)).find("<title>Home"), std::string::npos) << "the primary one as before";
}

// The style lacks Extra and the values lack Blank, which covers both cases the comment names.
TEST_F(KtwebBuild, ShowsEachFieldByItsDisplayText) {
    // Text fields show their values as stored and other kinds their display text; a value
    // without a field shows as it stands, a field without a value as nothing. Two articles
    // of one style, so that the second meets what the first found.
    const std::string commands[] = {
        "add-style " + site + " Facts Note:text-multiline Day:datetime Blank:text-singleline",
        "add-item-template " + design + " Standard Article Facts",
        "add-item " + site + " 'Main$Home' Facts One --style Facts",
        "add-item " + site + " 'Main$Home' Facts Two --style Facts",
        "set-item-value " + site + " One_01 Note 'a & <b>'",
        "set-item-value " + site + " One_01 Day 'not a date'",
        "set-item-value " + site + " One_01 Extra '<i>x</i>'",
        "set-item-value " + site + " Two_01 Note second",
        "set-item-value " + site + " Two_01 Extra plain",
    };
    for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
    {
        DataTest::RawDatabase templates(root("Blue/Template.mdb"));
        templates.Exec("UPDATE ItemTemplate SET Text = '[<kt:field name=\"Note\"/>|<kt:field name=\"Day\"/>|"
                       "<kt:field name=\"Extra\"/>|<kt:field name=\"Blank\"/>]'");
    }
    std::ofstream(root("Blue/templates/default.html")) << "<kt:grid type=\"area\">Facts</kt:grid>";
    const Result built = Ktweb("build " + site + " --all");
    EXPECT_EQ(built.code, 1) << built.out; // Lost has no page template
    // Extra has a value but no field in the style, and it still renders without a "no field named"
    // message.
    EXPECT_EQ(built.out.find("no field named"), std::string::npos) << built.out;
    // For One, Note is escaped, the unparsable date shows as "Invalid DateTime", Extra is escaped
    // and Blank is empty. For Two, the unset date is empty.
    EXPECT_EQ(Slurp(root("MySite/" + FileOf("Home"))),
              "[a &amp; &lt;b&gt;|Invalid DateTime|&lt;i&gt;x&lt;/i&gt;|][second||plain|]");
}

// Three items (Welcome, B, C) with cols=2 make two rows. "|" separates cells within a row, and the
// row separator comes between rows.
TEST_F(KtwebBuild, LaysItemsOutInRowsOfBothKindsWithSeparators) {
    for (const char* name : {"B", "C"})
        ASSERT_EQ(Ktweb("add-item " + site + " 'Main$Home' Content " + name + " --style News").code, 0);
    ASSERT_EQ(Ktweb("add-grid-template " + design + " Table Area --start '<table>' --end '</table>' --row '<tr>' "
                    "'</tr>' --cell '<td>' '</td>' --separator '|'")
                  .code,
              0);
    {
        DataTest::RawDatabase templates(root("Blue/Template.mdb"));
        templates.Exec("UPDATE ItemTemplate SET Text = '<kt:item-name/>'");
        // max(rowid) picks the Table template just added. Its second row opens with Row2Start, so
        // C's row carries class "odd".
        templates.Exec("UPDATE GridTemplate SET Row2Start = '<tr class=\"odd\">', RowSeparator = '\n' "
                       "WHERE rowid = (SELECT max(rowid) FROM GridTemplate)");
    }
    std::ofstream(root("Blue/templates/default.html"))
        << "<kt:grid type=\"area\">Content<kt:param name=\"grid-template\" value=\"Table\"/>"
           "<kt:param name=\"cols\" value=\"2\"/></kt:grid>";
    ASSERT_EQ(Ktweb("build " + site + " --all").code, 1);
    EXPECT_EQ(Slurp(root("MySite/" + FileOf("Home"))),
              "<table><tr><td>Welcome</td>|<td>B</td></tr>\n<tr class=\"odd\"><td>C</td></tr></table>");
}

} // namespace
