#include "Tools/KtwebRun.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A menu of siblings whose output files lie in different folders. A build renders an
// entry once for all pages of one folder; these links must still be the ones each page
// needs: up and down folders, a target URL, a page past its period, and a folder named
// like a sibling's file, where the link depends on the linking page's file name. A page
// past its period leads to the (here missing) bad-URL page: the output folder.
class KtwebBuildNavigation : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        const std::string commands[] = {
            "add-folder " + site + " Main",
            "add-page " + site + " Main Zero",
            "add-page " + site + " Main One",
            "add-page " + site + " Main Two",
            "add-page " + site + " Main Four",
            "add-page " + site + " Main Five",
            "add-page " + site + " Main Six",
            "add-item-template " + design + " nav Navigation --text '<a href=\"<kt:page-url/>\"><kt:page-name/></a>'",
            "add-item-template " + design + " nav-on Navigation --text '<b><kt:page-name/></b>'",
        };
        for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
        const std::string updates[] = {
            "UPDATE Page SET FileName = LOWER(Name) WHERE Type = 0",
            "UPDATE Page SET Folder = 'one.html' WHERE Name = 'Two'",
            "UPDATE Page SET Folder = 'deep' WHERE Name = 'Four'",
            "UPDATE Page SET TargetUrl = 'http://example.org/' WHERE Name = 'Five'",
            "UPDATE Page SET ActiveEnd = 1.0 WHERE Name = 'Six'",
        };
        for (const std::string& sql : updates) {
            const Result set = Ktweb("sql " + site + " " + ShellWord(sql) + " --write");
            ASSERT_EQ(set.code, 0) << sql << "\n" << set.out;
        }
        std::ofstream(root("Blue/templates/default.html"))
            << "<kt:grid type=\"menu\">Siblings<kt:param name=\"item-template\" value=\"nav\"/>"
               "<kt:param name=\"item-template-active\" value=\"nav-on\"/></kt:grid>";
    }
    std::string Page(const std::string& file) { return Slurp(root("MySite/" + file)); }
};

TEST_F(KtwebBuildNavigation, EachPageLinksItsSiblingsFromItsOwnFolder) {
    // Two cannot be written where the file one.html is; the other pages are.
    Ktweb("build " + site + " --all");
    // Zero asks first and shares its entries with One, which lies in the same folder but
    // is the file that Two's folder is named after.
    EXPECT_EQ(Page("zero.html"), "<b>Zero</b><a href=\"one.html\">One</a><a href=\"one.html/two.html\">Two</a>"
                                 "<a href=\"deep/four.html\">Four</a><a href=\"http://example.org/\">Five</a>"
                                 "<a href=\"\">Six</a>");
    EXPECT_EQ(Page("one.html"), "<a href=\"zero.html\">Zero</a><b>One</b><a href=\"two.html\">Two</a>"
                                "<a href=\"deep/four.html\">Four</a><a href=\"http://example.org/\">Five</a>"
                                "<a href=\"\">Six</a>");
    EXPECT_EQ(Page("deep/four.html"), "<a href=\"../zero.html\">Zero</a><a href=\"../one.html\">One</a>"
                                      "<a href=\"../one.html/two.html\">Two</a><b>Four</b>"
                                      "<a href=\"http://example.org/\">Five</a><a href=\"../\">Six</a>");
}

} // namespace
