/*
 * Runs the ktweb tool against the fresh project that KtwebSiteTest creates and checks exit codes
 * and parts of the combined output. One test builds a folder and a page and reads them back
 * through tree, build-list and info. Another expects code 1 for a bad project or parent and code 2
 * for a usage error. A third checks how a template title with characters unfit for a path becomes
 * its output folder name.
 */
#include "Tools/KtwebRun.h"

#include <string>

namespace {

using KtwebProjectCommands = KtwebSiteTest;

} // namespace

TEST_F(KtwebProjectCommands, BuildsAndShowsAPageTree) {
    ASSERT_EQ(Ktweb("add-folder " + site + " 'Main Site'").code, 0);
    ASSERT_EQ(Ktweb("add-page " + site + " Main_Site 'Über uns'").code, 0);

    const Result tree = Ktweb("tree " + site);
    EXPECT_EQ(tree.code, 0);
    EXPECT_NE(tree.out.find("Main Site [Main_Site]"), std::string::npos) << tree.out;
    // The object id joins parent and child with "$", spells the umlaut as "Ue" and turns the space
    // into "_", so 'Über uns' under Main_Site reads Main_Site$Ueber_uns.
    EXPECT_NE(tree.out.find("  Über uns [Main_Site$Ueber_uns] build=1"), std::string::npos) << tree.out;

    const Result build = Ktweb("build-list " + site);
    EXPECT_EQ(build.code, 0);
    // The count of 2 takes in both the folder and the page added above.
    EXPECT_NE(build.out.find("2 page(s) to build"), std::string::npos) << build.out;

    const Result info = Ktweb("info " + site + " --json");
    EXPECT_EQ(info.code, 0);
    EXPECT_NE(info.out.find("\"title\": \"MySite\""), std::string::npos) << info.out;
}

TEST_F(KtwebProjectCommands, ReportsBadInput) {
    struct Case { std::string arguments; int code; const char* text; };
    const Case cases[] = {
        {"info '" + root("none") + "'", 1, "is no valid webproject"},
        {"info", 2, "usage: ktweb info"},
        {"info '" + root() + "' --xml", 2, "usage: ktweb info"},
        {"tree '" + root("none") + "'", 1, "is no valid webproject"},
    };
    for (const Case& c : cases) {
        const Result r = Ktweb(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.arguments << "\n" << r.out;
    }
    const Result missingParent = Ktweb("add-page " + site + " nothing Page");
    EXPECT_EQ(missingParent.code, 1);
    EXPECT_NE(missingParent.out.find("no page or project folder"), std::string::npos) << missingParent.out;
}

TEST_F(KtwebProjectCommands, TemplateTitleBecomesOneSafeOutputFolder) {
    const std::string design = root("Designs/Bl:ue *");
    ASSERT_EQ(Ktweb("new-template '" + design + "'").code, 0);
    const Result linked = Ktweb("link-template " + site + " '" + design + "'");
    ASSERT_EQ(linked.code, 0) << linked.out;
    const std::size_t line = linked.out.find("output folder");
    ASSERT_NE(line, std::string::npos) << linked.out;
    // Cuts out the single output line that holds "output folder", up to its newline.
    const std::string output = linked.out.substr(line, linked.out.find('\n', line) - line);
    // The last 8 characters hold the folder name: ":" and "*" of "Bl:ue *" each become "_" while
    // the space stays, giving "Bl_ue _".
    EXPECT_EQ(output.substr(output.size() - 8), "/Bl_ue _") << output;
}
