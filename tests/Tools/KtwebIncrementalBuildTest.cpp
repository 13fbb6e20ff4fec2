// Incremental builds when what a page shows of other pages or of assets changes, by ktweb
// or by any other program writing the project's database.
#include "Kavo/Data/ServerTestSupport.h"
#include "Support/RawSqlite.h"
#include "Tools/KtwebRun.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The tree Main: Home (with the child Child) and About, whose article links to the text
// asset Note. Every page shows its siblings' menu and its path.
class KtwebIncrementalBuild : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        const std::string commands[] = {
            "add-style " + site + " News Body:text-multiline-relative",
            "add-folder " + site + " Main",
            "add-page " + site + " Main Home",
            "add-page " + site + " Main About",
            "add-page " + site + " 'Main$Home' Child",
            "add-text-asset " + site + " Note 'first note'",
            "add-item " + site + " 'Main$About' Content Text --style News",
            "set-item-value " + site + " Text_01 Body '<a href=\"oid://text/Note\">note</a>'",
        };
        for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
        {
            DataTest::RawDatabase templates(root("Blue/Template.mdb"));
            templates.Exec("UPDATE ItemTemplate SET Text = '<kt:field name=\"Body\"/>'");
        }
        std::ofstream(root("Blue/templates/default.html"))
            << "<nav><kt:grid type=\"menu\">Nav</kt:grid></nav>\n"
               "<p><kt:grid type=\"path\">Crumbs</kt:grid></p>\n"
               "<kt:grid type=\"area\">Content</kt:grid>\n";
    }

    // Changes the database as another program would: no page is marked for building.
    void Sql(const std::string& sql) {
        const Result done = Ktweb("sql " + site + " " + ShellWord(sql) + " --write");
        ASSERT_EQ(done.code, 0) << sql << "\n" << done.out;
    }
    std::string FileOf(const std::string& name) {
        const std::string tree = Ktweb("tree " + site).out;
        const std::size_t line = tree.find(name + " [");
        const std::size_t arrow = tree.find("-> /", line);
        return tree.substr(arrow + 4, tree.find('\n', arrow) - arrow - 4);
    }
    std::string Page(const std::string& name) { return Slurp(root("MySite/" + FileOf(name))); }
    // Every written page file with its write time.
    std::map<std::string, fs::file_time_type> Times() {
        std::map<std::string, fs::file_time_type> times;
        for (const auto& entry : fs::recursive_directory_iterator(root("MySite")))
            if (entry.path().extension() == ".html" || entry.path().extension() == ".txt")
                times[fs::relative(entry.path(), root("MySite")).string()] = entry.last_write_time();
        return times;
    }
};

TEST_F(KtwebIncrementalBuild, NothingChangedBuildsNothingAndAnArticleOnlyItsPage) {
    // --all keeps the stamp too: the build after it has nothing to do.
    ASSERT_EQ(Ktweb("build " + site + " --all --quiet").code, 0);
    const auto before = Times();
    const Result again = Ktweb("build " + site);
    EXPECT_TRUE(Has(again.out, "0 page(s) built (0 written), 4 skipped")) << again.out;
    EXPECT_EQ(Times(), before);

    // An edited article marks its page and changes no other page's navigation.
    ASSERT_EQ(Ktweb("set-item-value " + site + " Text_01 Body changed").code, 0);
    const Result edited = Ktweb("build " + site);
    EXPECT_TRUE(Has(edited.out, "1 page(s) built (1 written), 3 skipped")) << edited.out;
    EXPECT_TRUE(Has(Page("About"), "changed")) << Page("About");
}

// Marking a project folder built used to store it as a plain page, dropping its own settings.
TEST_F(KtwebIncrementalBuild, MarkingAFolderBuiltKeepsItsOwnSettings) {
    ASSERT_NO_FATAL_FAILURE(Sql("UPDATE Page SET Settings = '<root><general BadUrlAddress=\"missing.html\" "
                                "BadUrlTarget=\"_top\"/></root>' WHERE ObjectID = 'Main'"));
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 0);
    const Result folder = Ktweb("sql " + site + " \"SELECT BuildState, Settings FROM Page WHERE ObjectID = 'Main'\"");
    EXPECT_TRUE(Has(folder.out, "0          | ")) << folder.out;
    EXPECT_TRUE(Has(folder.out, "BadUrlAddress=\"missing.html\" BadUrlTarget=\"_top\"")) << folder.out;
}

TEST_F(KtwebIncrementalBuild, AnAddedPageReachesItsSiblingsMenusAndOnlyChangedFilesAreWritten) {
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 0);
    const std::string child = FileOf("Child");
    const auto before = Times();

    ASSERT_EQ(Ktweb("add-page " + site + " Main Contact").code, 0);
    const Result built = Ktweb("build " + site);
    EXPECT_EQ(built.code, 0) << built.out;
    // Contact marked; the folder and the three others rendered for the changed tree, of
    // which Home and About show Contact in their menus.
    EXPECT_TRUE(Has(built.out, "5 page(s) built (3 written, 4 for changed pages or assets), 0 skipped")) << built.out;
    const std::string contact = FileOf("Contact");
    for (const char* sibling : {"Home", "About"})
        EXPECT_TRUE(Has(Page(sibling), "<a href=\"" + contact + "\">Contact</a>")) << sibling << ": " << Page(sibling);
    // Child's menu shows only itself: its file is left as it was.
    EXPECT_EQ(Times().at(child), before.at(child));
    EXPECT_FALSE(Has(Page("Child"), "Contact"));

    const Result again = Ktweb("build " + site);
    EXPECT_TRUE(Has(again.out, "0 page(s) built (0 written), 5 skipped")) << again.out;
}

// Each change made by another program, one after the other, shows on the next
// incremental build in the menu of About or the path of Child.
TEST_F(KtwebIncrementalBuild, TreeChangesByAnyProgramReachTheMenusAndPaths) {
    ASSERT_EQ(Ktweb("add-page " + site + " Main Contact").code, 0);
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 0);
    struct Case {
        std::string sql;
        std::string page;
        std::string shows; // in the page's file after the build
        std::string lacks; // not any more
    };
    const Case cases[] = {
        {"UPDATE Page SET Name = 'Start' WHERE ObjectID = 'Main$Home'", "Child", ">Start</a>", ">Home</a>"},
        {"UPDATE Page SET Position = 0 WHERE ObjectID = 'Main$Contact'", "About", ">Contact</a><a href=\"", ""},
        {"UPDATE Page SET FileName = 'kontakt' WHERE ObjectID = 'Main$Contact'", "About", "kontakt.html\">Contact",
         ""},
        {"UPDATE Page SET Active = FALSE WHERE ObjectID = 'Main$Contact'", "About", "<nav>", ">Contact</a>"},
        {"UPDATE Page SET ParentPageID = (SELECT ID FROM Page WHERE ObjectID = 'Main$Home') "
         "WHERE ObjectID = 'Main$About'",
         "Child", ">About</a>", ""},
        {"DELETE FROM Page WHERE ObjectID = 'Main$About'", "Child", "<nav>", ">About</a>"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Sql(c.sql));
        const Result built = Ktweb("build " + site);
        EXPECT_TRUE(Has(built.out, "for changed pages or assets")) << c.sql << "\n" << built.out;
        const std::string text = Page(c.page);
        EXPECT_TRUE(Has(text, c.shows)) << c.sql << "\n" << text;
        if (!c.lacks.empty()) {
            EXPECT_FALSE(Has(text, c.lacks)) << c.sql << "\n" << text;
        }
    }
}

TEST_F(KtwebIncrementalBuild, AChangedTextAssetRebuildsTheFileOfThePageThatLinksIt) {
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 0);
    const std::string note = root("MySite/texts/Note.txt");
    ASSERT_EQ(Slurp(note), "first note");

    ASSERT_NO_FATAL_FAILURE(Sql("UPDATE Asset SET Value = 'second note' WHERE Name = 'Note'"));
    const Result built = Ktweb("build " + site);
    EXPECT_TRUE(Has(built.out, "(0 written, 4 for changed pages or assets)")) << built.out;
    EXPECT_TRUE(Has(built.out, "1 file(s) copied")) << built.out;
    EXPECT_EQ(Slurp(note), "second note");
}

// A project built before stamps were kept, changed since: its first build renders every
// page, since which pages show the change cannot be told.
TEST_F(KtwebIncrementalBuild, WithoutAStoredStampEveryPageIsRendered) {
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 0);
    ASSERT_NO_FATAL_FAILURE(Sql("DELETE FROM Settings WHERE Name = 'SiteBuilder.Stamp'"));
    ASSERT_NO_FATAL_FAILURE(Sql("UPDATE Page SET Title = 'x' WHERE ObjectID = 'Main$Home'"));
    const Result first = Ktweb("build " + site);
    EXPECT_TRUE(Has(first.out, "4 page(s) built (0 written, 4 for changed pages or assets)")) << first.out;
    const Result second = Ktweb("build " + site);
    EXPECT_TRUE(Has(second.out, "0 page(s) built (0 written)")) << second.out;
}

// An edited article marks its own page; overviews elsewhere show it too.
TEST_F(KtwebIncrementalBuild, AnEditedArticleReachesTheOverviewsThatShowIt) {
    const std::string design = root("Blue");
    ASSERT_EQ(Ktweb("add-item-template " + design + " teaser Overview --text '<kt:field name=\"Body\"/>'").code, 0);
    const Result added = Ktweb("add-item " + site + " 'Main$Child' Content Text --style News");
    ASSERT_EQ(added.code, 0) << added.out;
    ASSERT_EQ(Ktweb("set-item-value " + site + " Text_02 Body first").code, 0);
    struct Case {
        std::string grid;  // the overview in every page's template
        std::string built; // the build after the child's article changed
    };
    const Case cases[] = {
        // Of children: the child and its parent Home.
        {"<kt:grid type=\"overview\">Teasers<kt:param name=\"item-template\" value=\"teaser\"/></kt:grid>",
         "2 page(s) built (2 written, 1 for changed pages or assets)"},
        // Of a level: any page may show it, so all four are rendered.
        {"<kt:grid type=\"overview\">Teasers<kt:param name=\"level\" value=\"2\"/>"
         "<kt:param name=\"item-template\" value=\"teaser\"/></kt:grid>",
         "4 page(s) built (2 written, 3 for changed pages or assets)"},
    };
    for (const Case& c : cases) {
        std::ofstream(root("Blue/templates/default.html")) << c.grid << "\n<kt:grid type=\"area\">Content</kt:grid>\n";
        ASSERT_EQ(Ktweb("set-item-value " + site + " Text_02 Body first").code, 0);
        ASSERT_EQ(Ktweb("build " + site + " --all --quiet").code, 0);
        ASSERT_TRUE(Has(Page("Home"), "first")) << Page("Home");
        ASSERT_EQ(Ktweb("set-item-value " + site + " Text_02 Body second").code, 0);
        const Result built = Ktweb("build " + site);
        EXPECT_TRUE(Has(built.out, c.built)) << c.grid << "\n" << built.out;
        EXPECT_TRUE(Has(Page("Home"), "second")) << c.grid << "\n" << Page("Home");
        EXPECT_TRUE(Has(Ktweb("build " + site).out, "0 page(s) built")) << c.grid;
    }
}

// A template edited between builds: every page is rendered, the changed ones written.
TEST_F(KtwebIncrementalBuild, AnEditedTemplateRebuildsThePagesThatUseIt) {
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 0);
    ASSERT_TRUE(Has(Ktweb("build " + site).out, "0 page(s) built"));
    std::ofstream(root("Blue/templates/default.html"), std::ios::app) << "<footer>new</footer>\n";
    const Result built = Ktweb("build " + site);
    EXPECT_TRUE(Has(built.out, "4 page(s) built (4 written, 4 for changed pages or assets)")) << built.out;
    EXPECT_TRUE(Has(Page("Child"), "<footer>new</footer>"));
    {
        // An item template, in the design's database.
        DataTest::RawDatabase templates(root("Blue/Template.mdb"));
        templates.Exec("UPDATE ItemTemplate SET Text = '<em><kt:field name=\"Body\"/></em>'");
    }
    const Result again = Ktweb("build " + site);
    EXPECT_TRUE(Has(again.out, "(1 written, 4 for changed pages or assets)")) << again.out;
    EXPECT_TRUE(Has(Page("About"), "<em><a href=")) << Page("About");
    EXPECT_TRUE(Has(Ktweb("build " + site).out, "0 page(s) built"));
}

TEST_F(KtwebIncrementalBuild, WorksOnAProjectOnAServer) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase server;
    const Result migrated = Ktweb("migrate " + site + " " + ShellWord(server.Text().str()));
    ASSERT_EQ(migrated.code, 0) << migrated.out;
    ASSERT_EQ(Ktweb("build " + site + " --quiet").code, 0);
    const Result same = Ktweb("build " + site);
    EXPECT_TRUE(Has(same.out, "0 page(s) built (0 written), 4 skipped")) << same.out;

    ASSERT_EQ(Ktweb("add-page " + site + " Main Contact").code, 0);
    const Result built = Ktweb("build " + site);
    EXPECT_TRUE(Has(built.out, "5 page(s) built (3 written, 4 for changed pages or assets)")) << built.out;
    EXPECT_TRUE(Has(Page("Home"), ">Contact</a>")) << Page("Home");
    ASSERT_NO_FATAL_FAILURE(Sql("UPDATE Asset SET Value = 'second note' WHERE Name = 'Note'"));
    EXPECT_TRUE(Has(Ktweb("build " + site).out, "for changed pages or assets"));
    EXPECT_EQ(Slurp(root("MySite/texts/Note.txt")), "second note");
}

} // namespace
