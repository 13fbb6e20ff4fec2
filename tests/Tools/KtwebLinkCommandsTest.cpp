#include "Tools/KtwebRun.h"

#include <string>

namespace {

// A site with the pages "Home" and "Products" and a linked design, so that articles
// find their item template.
class KtwebLinkCommands : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        ASSERT_EQ(Ktweb("add-folder " + site + " Site").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Site Home").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Site Products").code, 0);
    }
};

TEST_F(KtwebLinkCommands, ListsAssetsByTypeAndCategory) {
    ASSERT_EQ(Ktweb("add-text-asset " + site + " Greeting 'Hello' Snippets").code, 0);
    ASSERT_EQ(Ktweb("add-text-asset " + site + " Footer '(c) us' Snippets").code, 0);
    // Quotes in a name are stored and found like any other character.
    const Result quoted = Ktweb("add-text-asset " + site + " \"Tom's 'best'\" 'Hi'");
    ASSERT_EQ(quoted.code, 0) << quoted.out;

    const Result assets = Ktweb("assets " + site);
    EXPECT_EQ(assets.code, 0);
    // Footer comes before Greeting within the category although it was added later. The asset
    // without a category follows, shown as (none).
    EXPECT_NE(assets.out.find("text assets (3)\n"
                              "  category Snippets\n"
                              "    Footer [Footer] category=Snippets\n"
                              "    Greeting [Greeting] category=Snippets\n"
                              "  Tom's 'best' [Tom_s_best] category=(none)\n"),
              std::string::npos)
        << assets.out;
    EXPECT_NE(assets.out.find("image assets (0)\n"), std::string::npos) << assets.out;
    // The asset without a category does not count, so three assets make one category.
    EXPECT_NE(assets.out.find("3 asset(s) in 1 category\n"), std::string::npos) << assets.out;
}

TEST_F(KtwebLinkCommands, ChecksEveryLinkInTheItemsValues) {
    ASSERT_EQ(Ktweb("add-text-asset " + site + " Greeting 'Hello'").code, 0);
    ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Home' main Welcome --style News").code, 0);
    ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Products' main Prices --database").code, 0);
    // The text holds six references, the first inside an href and the rest bare. "gone" has no
    // target, and "Page" with a capital letter is not a known kind.
    const std::string text = "'See <a href=\"oid://page/Site$Products\">our products</a> and oid://text/Greeting. "
                             "Old: oid://page/gone, oid://Page/Home oid://article/Prices_01 oid://projectfolder/Site'";
    const Result set = Ktweb("set-item-value " + site + " Welcome_01 Text " + text);
    ASSERT_EQ(set.code, 0) << set.out;

    const Result links = Ktweb("links " + site);
    // Broken links are reported with exit code 0.
    EXPECT_EQ(links.code, 0) << links.out; // broken links are reported, not a failure
    const std::string where = "  in article 'Welcome' [Welcome_01] on page 'Home', field Text\n";
    // Links are reported in the order they appear in the text. The project folder link shows no
    // target name. Both items on the site are counted, though only Welcome holds links.
    EXPECT_EQ(links.out, "ok      oid://page/Site$Products -> Page 'Products'" + where +
                             "ok      oid://text/Greeting -> Text 'Greeting'" + where +
                             "BROKEN  oid://page/gone (target not found)" + where +
                             "BROKEN  oid://Page/Home (unknown kind)" + where +
                             "ok      oid://article/Prices_01 -> Database 'Prices' (Page 'Products')" + where +
                             "ok      oid://projectfolder/Site" + where + "6 link(s) in 2 page item(s), 2 broken\n");
}

TEST_F(KtwebLinkCommands, ReportsBadInput) {
    ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Products' main Prices --database").code, 0);
    struct Case { std::string arguments; int code; const char* text; };
    // Prices_01 is a database, so set-item-value refuses it as no article, just like an id that
    // does not exist.
    const Case cases[] = {
        {"links '" + root("none") + "'", 1, "is no valid webproject"},
        {"assets '" + root("none") + "'", 1, "is no valid webproject"},
        {"links", 2, "usage: ktweb links DIR"},
        {"assets " + site + " extra", 2, "usage: ktweb assets DIR"},
        {"add-text-asset " + site + " OnlyAName", 2, "usage: ktweb add-text-asset"},
        {"set-item-value " + site + " nope Text x", 1, "no article with the object id 'nope'"},
        {"set-item-value " + site + " Prices_01 Text x", 1, "no article with the object id 'Prices_01'"},
    };
    for (const Case& c : cases) {
        const Result result = Ktweb(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.text), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

} // namespace
