/*
 * Tests the user and attribute commands on a project with a folder, a page under it and a page
 * under that. AddUser pipes the password into add-user on standard input. The users listing leaves
 * passwords out, and the stored value is checked to hold no plain text. The attribute test sets
 * global and page attributes and reads back where each effective value comes from.
 */
#include "Tools/KtwebRun.h"

#include <string>

namespace {

class KtwebUserCommands : public KtwebSiteTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteTest::SetUp());
        ASSERT_EQ(Ktweb("add-folder " + site + " Site").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Site Products").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " 'Site$Products' Shoes").code, 0);
    }
    // add-user with text on standard input.
    Result AddUser(const std::string& input, const std::string& arguments) {
        // printf takes the input as its format, adding no newline of its own, so each case decides
        // exactly which line ending the tool sees.
        return Shell("printf " + ShellWord(input) + " | " + ShellWord(KTWEB_TOOL_PATH) + " add-user " + site + " " +
                     arguments);
    }
};

TEST_F(KtwebUserCommands, AddsUsersWithPasswordsFromStandardInputAndListsThemWithoutPasswords) {
    ASSERT_EQ(AddUser("pa55 word\n", "ann --role administrator --role editor").out,
              "added user ann (administrator,editor)\n");
    // A password ending in "\r\n" is accepted as well.
    ASSERT_EQ(AddUser("x\r\n", "bob --role webmaster --inactive").code, 0);
    const Result users = Ktweb("users " + site);
    EXPECT_EQ(users.code, 0);
    EXPECT_EQ(users.out, "Name | State    | Roles\n"
                         "-----+----------+---------------------\n"
                         "ann  | active   | administrator,editor\n"
                         "bob  | inactive | webmaster\n"
                         "2 user(s)\n");
    // The Password column, read back through sql, must hold the encoded form and not the plain
    // text.
    const Result stored = Ktweb("sql " + site + " \"SELECT Password FROM [User] WHERE Name='ann'\"");
    EXPECT_NE(stored.out.find("ktenc2:"), std::string::npos) << stored.out;
    EXPECT_EQ(stored.out.find("pa55"), std::string::npos) << stored.out;
}

TEST_F(KtwebUserCommands, RefusesBadUsersAndStoresNothing) {
    struct Case { std::string input, arguments; int code; const char* text; };
    // Empty input and a lone newline both count as no password; an unknown role, "--role" without
    // a value and an extra word are usage errors with code 2.
    const Case cases[] = {
        {"pw\n", "ann", 1, "mindestens in einer Rolle"},
        {"pw\n", "'' --role editor", 1, "Benutzername"},
        {"", "ann --role editor", 1, "no password on standard input"},
        {"\n", "ann --role editor", 1, "no password on standard input"},
        {"pw\n", "ann --role owner", 2, "usage: ktweb add-user"},
        {"pw\n", "ann --role", 2, "usage: ktweb add-user"},
        {"pw\n", "ann pw --role editor", 2, "usage: ktweb add-user"},
    };
    for (const Case& c : cases) {
        const Result result = AddUser(c.input, c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.text), std::string::npos) << c.arguments << "\n" << result.out;
    }
    // None of the refused cases stored a user.
    EXPECT_EQ(Ktweb("users " + site).out, "0 user(s)\n");
    ASSERT_EQ(AddUser("pw\n", "ann --role editor").code, 0);
    // User names compare without letter case, so ANN collides with ann.
    const Result again = AddUser("other\n", "ANN --role administrator");
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.out.find("exists already"), std::string::npos) << again.out;
}

TEST_F(KtwebUserCommands, AttributesShowWhereEachComesFrom) {
    ASSERT_EQ(Ktweb("set-attribute " + site + " footer 'Global foot'").out, "added global attribute footer\n");
    ASSERT_EQ(Ktweb("set-attribute " + site + " url_postfix '?lang=en'").code, 0);
    ASSERT_EQ(Ktweb("set-attribute " + site + " --page 'Site$Products' footer 'Products foot'").out,
              "added attribute footer of page Site$Products\n");
    // Page 3 is Site$Shoes, the last page added in SetUp, as the reply below shows.
    ASSERT_EQ(Ktweb("set-attribute " + site + " --page 3 colour red").code, 0);
    // Setting the same name on the same page changes the value; its newline is shown as a space in
    // the attribute table.
    ASSERT_EQ(Ktweb("set-attribute " + site + " --page 3 colour 'dark\nred'").out,
              "changed attribute colour of page Site$Shoes\n");

    const Result shoes = Ktweb("attributes " + site + " 'Site$Shoes'");
    EXPECT_EQ(shoes.code, 0);
    // For Shoes, footer comes from its ancestor page and hides the global one, while url_postfix
    // falls back to the global value.
    EXPECT_EQ(shoes.out, "Name        | Value         | From\n"
                         "------------+---------------+----------------------------------\n"
                         "colour      | dark red      | page\n"
                         "footer      | Products foot | ancestor Products [Site$Products]\n"
                         "url_postfix | ?lang=en      | global\n"
                         "3 attribute(s)\n");
    // Without a page only the global attributes are listed.
    EXPECT_EQ(Ktweb("attributes " + site).out, "Name        | Value       | From\n"
                                               "------------+-------------+-------\n"
                                               "footer      | Global foot | global\n"
                                               "url_postfix | ?lang=en    | global\n"
                                               "2 attribute(s)\n");

    struct Case { std::string arguments; int code; const char* text; };
    const Case cases[] = {
        {"attributes " + site + " nope", 1, "no page with the id or object id 'nope'"},
        {"set-attribute " + site + " --page nope a b", 1, "no page with the id or object id 'nope'"},
        {"set-attribute " + site + " '' value", 1, "The attribute must have a name."},
        {"set-attribute " + site + " onlyname", 2, "usage: ktweb set-attribute"},
        {"set-attribute " + site + " --page 2 a", 2, "usage: ktweb set-attribute"},
    };
    for (const Case& c : cases) {
        const Result result = Ktweb(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments << "\n" << result.out;
        EXPECT_NE(result.out.find(c.text), std::string::npos) << c.arguments << "\n" << result.out;
    }
}

} // namespace
