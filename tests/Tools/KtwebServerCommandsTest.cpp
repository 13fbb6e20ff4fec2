/*
 * Checks ktweb migrate and how the tool treats a web.server connection file. A bad migration is
 * refused with code 2 for a usage error or 1 otherwise, and it leaves web.mdb in place with no
 * web.server written. A connection file that cannot be followed is named in the error, and a
 * folder holding both files is refused. One test moves a project to a scratch PostgreSQL database
 * and back. The password given in a connection string is looked for in each checked output and
 * must never appear.
 */
#include "KtwebRun.h"

#include "Kavo/Data/ServerTestSupport.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

class KtwebServerCommands : public KtwebSiteTest {};

TEST_F(KtwebServerCommands, MigrateRefusesBadInput) {
    struct Case {
        std::string arguments;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"migrate " + site, 2, "usage: ktweb migrate DIR CONNECTION"},
        {"migrate '" + root("none") + "' 'Provider=PostgreSQL;Database=d;User=u;'", 1, "holds no web project"},
        {"migrate " + site + " '" + root("copy.mdb") + "'", 1, "is a file already"},
        {"migrate " + site + " 'Provider=PostgreSQL;Host=/nowhere;Database=d;User=u;Password=Secret42;'", 1,
         "Cannot reach the PostgreSQL server"},
    };
    for (const Case& c : cases) {
        const Result r = Ktweb(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.arguments << "\n" << r.out;
        // The password must stay out of the output even when the server cannot be reached.
        EXPECT_EQ(r.out.find("Secret42"), std::string::npos) << r.out;
    }
    // A failed migration leaves the folder as it was.
    EXPECT_TRUE(std::filesystem::exists(root("MySite/web.mdb")));
    EXPECT_FALSE(std::filesystem::exists(root("MySite/web.server")));
    const Result info = Ktweb("info " + site);
    // info still names the SQLite file, so the project opens as before.
    EXPECT_NE(info.out.find("database:            SQLite file " + root("MySite/web.mdb")), std::string::npos)
        << info.out;
}

// A folder whose connection file cannot be followed says which file sent it where.
TEST_F(KtwebServerCommands, AConnectionFileThatFailsIsNamed) {
    const std::string text = "Provider=PostgreSQL;Host=/nowhere;Database=site;User=anna;Password=Secret42;\n";
    // Mode 0600 below matches the mode that migrate gives its own web.server, as the last test
    // checks.
    root.Write("Remote/web.server", text);
    ::chmod(root("Remote/web.server").c_str(), 0600);
    const Result remote = Ktweb("info '" + root("Remote") + "'");
    EXPECT_EQ(remote.code, 1);
    EXPECT_NE(remote.out.find("Cannot reach the PostgreSQL server"), std::string::npos) << remote.out;
    EXPECT_NE(remote.out.find(root("Remote/web.server")), std::string::npos) << remote.out;

    root.Write("MySite/web.server", text);
    ::chmod(root("MySite/web.server").c_str(), 0600);
    const Result both = Ktweb("tree " + site);
    EXPECT_EQ(both.code, 1);
    // With web.mdb and web.server in the same folder the tool refuses to choose and says the
    // folder holds both.
    EXPECT_NE(both.out.find("holds both"), std::string::npos) << both.out;
    for (const Result* r : {&remote, &both}) EXPECT_EQ(r->out.find("Secret42"), std::string::npos) << r->out;
}

TEST_F(KtwebServerCommands, MigratesToTheServerAndBack) {
    KTWEB_REQUIRE_TEST_SERVER();
    DataTest::ScratchServerDatabase server;
    ASSERT_EQ(Ktweb("add-folder " + site + " 'Main Site'").code, 0);
    ASSERT_EQ(Ktweb("add-page " + site + " Main_Site 'Über uns'").code, 0);
    // The title with an apostrophe goes in double quotes so the shell passes it as one word.
    ASSERT_EQ(Ktweb("add-page " + site + " Main_Site \"Tom's Café\"").code, 0);

    const Result there = Ktweb("migrate " + site + " " + ShellWord(server.Text().str()));
    ASSERT_EQ(there.code, 0) << there.out;
    // The report gives a row count per table; the 3 pages are the folder and the two pages under
    // it.
    EXPECT_NE(there.out.find("  Page             3"), std::string::npos) << there.out;
    EXPECT_EQ(there.out.find(server.Address().password), std::string::npos) << there.out;
    struct stat status {};
    ASSERT_EQ(::stat(root("MySite/web.server").c_str(), &status), 0);
    // Only the permission bits are compared: the connection file is readable and writable by its
    // owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600);
    EXPECT_FALSE(std::filesystem::exists(root("MySite/web.mdb")));
    // The SQLite file is not deleted but kept under the ".migrated" suffix.
    EXPECT_TRUE(std::filesystem::exists(root("MySite/web.mdb.migrated")));

    // The folder now works on the server: reads, a change, and info naming the engine.
    const Result info = Ktweb("info " + site);
    EXPECT_NE(info.out.find("database:            PostgreSQL server " + server.Address().Describe().str()),
              std::string::npos)
        << info.out;
    EXPECT_EQ(info.out.find(server.Address().password), std::string::npos) << info.out;
    EXPECT_NE(Ktweb("tree " + site).out.find("  Über uns [Main_Site$Ueber_uns]"), std::string::npos);
    // A page added while the database is on the server must come back with the return migration.
    ASSERT_EQ(Ktweb("add-page " + site + " Main_Site 'Added on the server'").code, 0);

    // Back into the folder's own file: the project opens it again, with every page.
    const Result back = Ktweb("migrate " + site + " " + ShellWord(root("MySite/web.mdb")));
    ASSERT_EQ(back.code, 0) << back.out;
    // The return to the file removes the connection file again.
    EXPECT_FALSE(std::filesystem::exists(root("MySite/web.server")));
    const Result tree = Ktweb("tree " + site);
    EXPECT_NE(tree.out.find("  Über uns [Main_Site$Ueber_uns]"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("Tom's Café"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("Added on the server"), std::string::npos) << tree.out;
}

} // namespace
