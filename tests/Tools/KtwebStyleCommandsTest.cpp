/*
 * Runs add-style and styles against an empty project. One test adds article and database styles
 * with field options and compares the whole listing. The other feeds malformed field specs and
 * missing arguments, expects that nothing was stored, and then checks that a second style
 * differing only in letter case is refused.
 */
#include "Tools/KtwebRun.h"

#include <string>

namespace {

using KtwebStyleCommands = KtwebSiteTest;

TEST_F(KtwebStyleCommands, AddsStylesAndListsTheirFields) {
    // A field reads NAME:TYPE with an optional label and default, and a "*" after the name makes
    // it required; a field without a label shows its name as label, as Date does below.
    ASSERT_EQ(Ktweb("add-style " + site + " News 'Title*:text-singleline:Headline:Untitled' Date:datetime").code, 0);
    ASSERT_EQ(
        Ktweb("add-style " + site + " Prices --database --sort Price --descending 'Price:text-singleline:Cost'").code,
        0);
    ASSERT_EQ(Ktweb("add-style " + site + " Plain").code, 0);

    const Result styles = Ktweb("styles " + site);
    EXPECT_EQ(styles.code, 0);
    EXPECT_EQ(styles.out,
              "article style News (kind 0, selectable)\n"
              "    Title            text-singleline          label=\"Headline\" required=yes default=\"Untitled\"\n"
              "    Date             datetime                 label=\"Date\" required=no default=\"\"\n"
              "article style Plain (kind 0, selectable)\n"
              "    (no fields)\n"
              "database style Prices (sorted by Price descending, selectable)\n"
              "    Price            text-singleline          label=\"Cost\" required=no default=\"\"\n"
              "2 article style(s), 1 database style(s)\n");
}

// Spec and usage errors give code 2, while a field without a name gives code 1 with the library's
// own message.
TEST_F(KtwebStyleCommands, ReportsBadInput) {
    const struct {
        const char* arguments;
        int code;
        const char* message;
    } cases[] = {
        {" News X:bogus", 2, "unknown field type 'bogus'"},
        {" News Title", 2, "is not NAME:TYPE"},
        {" News :text-singleline", 1, "Das Feld muß einen Namen haben."},
        {" News --sort X", 2, "usage:"},
        {"", 2, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Ktweb("add-style " + site + c.arguments);
        EXPECT_EQ(result.code, c.code);
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    }
    EXPECT_EQ(Ktweb("styles " + site).out, "0 article style(s), 0 database style(s)\n") << "nothing was stored";

    ASSERT_EQ(Ktweb("add-style " + site + " News").code, 0);
    // Style names compare without letter case, so "news" collides with "News".
    const Result twice = Ktweb("add-style " + site + " news");
    EXPECT_EQ(twice.code, 1);
    EXPECT_NE(twice.out.find("there is an article style named 'news'"), std::string::npos);
}

} // namespace
