// ktweb changes / mark-published on a real project whose output goes to its own folder.
#include "KtwebRun.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

namespace {

// Sets both access and modification time to the given second, with zero nanoseconds; a failing
// call stops only this helper, not the calling test.
void SetTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class KtwebPublishTest : public KtwebSiteTest {
protected:
    // A generated file, written an hour ago.
    void Output(const std::string& relative, const std::string& content) {
        // Backdating every output file leaves room for later SetTime calls to move a file's time
        // forward.
        SetTime(root.Write("MySite/" + relative, content), std::time(nullptr) - 3600);
    }
};

TEST_F(KtwebPublishTest, ChangesListsWhatMarkPublishedRecords) {
    Output("index.html", "<p>home</p>");
    Output("news/Item.html", "<p>item</p>");
    Output("old.html", "<p>old</p>");
    Result r = Ktweb("changes " + site);
    EXPECT_EQ(r.code, 0) << r.out;
    // The listing shows News/Item.html as news/item.html, in lower case, and holds no entry for
    // the project's own database file.
    EXPECT_EQ(r.out, "new        index.html\nnew        news/item.html\nnew        old.html\n"
                     "3 new, 0 changed, 0 deleted\n")
        << "the project's database is no output";

    // Records the current state under the key "ftp"; afterwards changes with that key is empty,
    // while the default key still sees all 3 files as new.
    r = Ktweb("mark-published " + site + " --key ftp");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("recorded: 3 new, 0 changed, 0 deleted\n"), std::string::npos) << r.out;
    EXPECT_EQ(Ktweb("changes " + site + " --key ftp").out, "0 new, 0 changed, 0 deleted\n");
    EXPECT_NE(Ktweb("changes " + site).out.find("3 new"), std::string::npos) << "another key has its own records";

    // Only the time moves here and the content stays, and index.html is absent from the next
    // listing, so a newer time alone does not make a file changed.
    SetTime(root("MySite/index.html"), std::time(nullptr) - 60); // touched, same content
    Output("news/Item.html", "<p>ITEM</p>");
    SetTime(root("MySite/news/Item.html"), std::time(nullptr) - 60);
    // Removing old.html after it was recorded makes it show as deleted.
    std::filesystem::remove(root("MySite/old.html"));
    Output("about.html", "<p>about</p>");
    r = Ktweb("changes " + site + " --key ftp");
    EXPECT_EQ(r.out, "new        about.html\nchanged    news/item.html\ndeleted    old.html\n"
                     "1 new, 1 changed, 1 deleted\n");
    EXPECT_EQ(Ktweb("mark-published " + site + " --key ftp").code, 0);
    EXPECT_EQ(Ktweb("changes " + site + " --key ftp").out, "0 new, 0 changed, 0 deleted\n");
}

TEST_F(KtwebPublishTest, AChangedFileAndOneThatCannotBeRead) {
    Output("page.html", "before");
    ASSERT_EQ(Ktweb("mark-published " + site).code, 0);
    Output("page.html", "AFTER!");
    // The new content has the same length and the time lies 3 seconds from the recorded one, yet
    // the file must still be reported as changed.
    SetTime(root("MySite/page.html"), std::time(nullptr) - 3597); // within 5 seconds of the record
    // A named pipe cannot be read as a file: it is listed as unreadable, makes both commands exit
    // with 1, and stays unrecorded after mark-published.
    ASSERT_EQ(::mkfifo(root("MySite/pipe.html").c_str(), 0644), 0);

    Result r = Ktweb("changes " + site);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "changed    page.html\nunreadable pipe.html\n0 new, 1 changed, 0 deleted, 1 unreadable (not recorded)\n");
    r = Ktweb("mark-published " + site);
    EXPECT_EQ(r.code, 1) << "recorded, but not all";
    EXPECT_EQ(Ktweb("changes " + site).out, "unreadable pipe.html\n0 new, 0 changed, 0 deleted, 1 unreadable (not recorded)\n");
}

TEST_F(KtwebPublishTest, BadArguments) {
    // "--key" without a value and the unknown "--keys" are usage errors with code 2, while a
    // folder that does not exist gives code 1.
    EXPECT_EQ(Ktweb("changes " + site + " --key").code, 2);
    EXPECT_EQ(Ktweb("mark-published " + site + " --keys x").code, 2);
    const Result r = Ktweb("changes " + ShellWord(root("nowhere")));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("ktweb changes: "), std::string::npos) << r.out;
}

} // namespace
