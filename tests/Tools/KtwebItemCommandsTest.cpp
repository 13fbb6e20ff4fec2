/*
 * Tests the items and add-item commands on a site that SetUp gives the folder Site holding the
 * page Products, on top of the base site fixture. One test adds database items to two areas and
 * checks the listing grouped by area. The other checks exit code and message text for bad
 * arguments.
 */
#include "Tools/KtwebRun.h"

#include <string>

namespace {

class KtwebItemCommands : public KtwebSiteTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteTest::SetUp());
        ASSERT_EQ(Ktweb("add-folder " + site + " Site").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Site Products").code, 0);
    }
};

TEST_F(KtwebItemCommands, AddsItemsAndListsThemByArea) {
    // --draft shows up as "inactive" in the listing.
    ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Products' side Dates --database --draft").code, 0);
    ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Products' main Prices --database --style Prices").code, 0);
    // The same name added twice gets the numbered object ids Prices_01 and Prices_02, and
    // positions count from 1 within each area.
    ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Products' main Prices --database").code, 0);

    const Result items = Ktweb("items " + site + " 'Site$Products'");
    EXPECT_EQ(items.code, 0);
    // The area main is listed before side, although side got its item first.
    EXPECT_EQ(items.out, "Products [Site$Products]\n"
                         "  area main\n"
                         "    Prices [Prices_01] database position=1 active\n"
                         "    Prices [Prices_02] database position=2 active\n"
                         "  area side\n"
                         "    Dates [Dates_01] database position=1 inactive\n"
                         "3 item(s)\n");
    // The page by its id as well.
    EXPECT_EQ(Ktweb("items " + site + " 2").out, items.out);
}

TEST_F(KtwebItemCommands, ReportsBadInput) {
    struct Case { std::string arguments; int code; const char* text; };
    // Exit code 2 is for malformed arguments and 1 for well-formed ones that name nothing usable.
    const Case cases[] = {
        {"items " + site + " nope", 1, "no page with the id or object id 'nope'"},
        {"items " + site, 2, "usage: ktweb items"},
        {"add-item " + site + " 'Site$Products' main", 2, "usage: ktweb add-item"},
        {"add-item " + site + " 'Site$Products' main X --colour", 2, "usage: ktweb add-item"},
        {"add-item " + site + " Site main X --database", 1, "no page"}, // a project folder holds no items
        // An article needs an item template, and no template project is linked.
        {"add-item " + site + " 'Site$Products' main Text", 1, "Text"},
    };
    for (const Case& c : cases) {
        const Result result = Ktweb(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.text), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

} // namespace
