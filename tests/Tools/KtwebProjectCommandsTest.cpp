#include "Kavo/IO/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
    int code;
    std::string out;
};

// Runs ktweb with the arguments (already quoted for the shell), capturing stdout.
Result Ktweb(const std::string& arguments) {
    const std::string command = std::string("'") + KTWEB_TOOL_PATH + "' " + arguments + " 2>&1";
    Result result{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.out += buffer;
    const int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

TEST(KtwebProjectCommands, BuildsAndShowsAPageTree) {
    TempFolder root;
    const std::string site = "'" + root("MySite") + "'";
    ASSERT_EQ(Ktweb("new-web " + site).code, 0);
    ASSERT_EQ(Ktweb("add-folder " + site + " 'Main Site'").code, 0);
    ASSERT_EQ(Ktweb("add-page " + site + " Main_Site 'Über uns'").code, 0);

    const Result tree = Ktweb("tree " + site);
    EXPECT_EQ(tree.code, 0);
    EXPECT_NE(tree.out.find("Main Site [Main_Site]"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("  Über uns [Main_Site$Ueber_uns] build=1"), std::string::npos) << tree.out;

    const Result build = Ktweb("build-list " + site);
    EXPECT_EQ(build.code, 0);
    EXPECT_NE(build.out.find("2 page(s) to build"), std::string::npos) << build.out;

    const Result info = Ktweb("info " + site + " --json");
    EXPECT_EQ(info.code, 0);
    EXPECT_NE(info.out.find("\"title\": \"MySite\""), std::string::npos) << info.out;
}

TEST(KtwebProjectCommands, ReportsBadInput) {
    TempFolder root;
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
    ASSERT_EQ(Ktweb("new-web '" + root("Site") + "'").code, 0);
    const Result missingParent = Ktweb("add-page '" + root("Site") + "' nothing Page");
    EXPECT_EQ(missingParent.code, 1);
    EXPECT_NE(missingParent.out.find("no page or project folder"), std::string::npos) << missingParent.out;
}
