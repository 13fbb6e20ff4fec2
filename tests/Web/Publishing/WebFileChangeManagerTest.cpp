// File change tracking against real files and a real project database: content hashes
// decide, time and size only say when the content must be read again.
#include "Web/Project/WebProjectFixture.h"

#include "Common/PublishFileOperationManagerBase.h"
#include "Kavo/Convert.h"
#include "Kavo/Exception.h"
#include "Kavo/Gui/Abstractor.h"
#include "Web/WebFileChangeManager.h"
#include "Web/WebProject.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>

using Common::Webbing::WebFileChangeManager;
using Common::Webbing::WebProject;
using FileState = WebFileChangeManager::FileState;

namespace {

namespace fs = std::filesystem;

// An hour ago: files recorded long after they were written, as after a site build.
const std::time_t kWritten = std::time(nullptr) - 3600;

// Creates missing parent folders, then replaces the whole content in binary mode; the temporary
// stream closes, and so flushes, at the end of the statement.
void Write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Sets access and modification time to the same instant, with a path taken relative to the current
// directory, and fails the test if the call fails.
void SetTime(const std::string& path, std::time_t seconds, long nanoseconds = 0) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Keeps every line written to the log, so a test can compare the last message.
class Log : public Gui::LogTarget {
public:
    void Write(const CString& text) override { lines.push_back(text); }
    std::vector<CString> lines;
};

class FileChangeTest : public ::testing::Test {
protected:
    // The project is loaded in the constructor, so the manager, built over web, finds an open
    // database in every test.
    FileChangeTest() { web.Load(folder.Path().c_str()); }

    // out/NAME with content, written an hour ago.
    CString File(const char* name, const std::string& content) {
        const std::string path = folder.Path(std::string("out/") + name);
        Write(path, content);
        SetTime(path, kWritten);
        return CString(path);
    }
    // Counts FileChange rows matching an SQL condition; the default condition counts all rows.
    long Rows(const char* where = "1=1") {
        return Kavo::Convert::ToLong(
            web.Settings.get_Connection().Execute(CString(std::string("SELECT COUNT(*) FROM FileChange WHERE ") + where))[0]);
    }
    // Lists each changed file under out as its relative path, a space and its state as a number,
    // which Line builds for the expected side.
    std::vector<std::string> Changes(const char* key = "") {
        std::vector<std::string> lines;
        for (const auto& check : manager.GetChangedFiles(Kavo::IO::Filename(folder.Path("out").c_str()), key))
            lines.push_back(check.Relative.str() + " " + std::to_string(static_cast<int>(check.State)));
        return lines;
    }
    static std::string Line(const char* relative, FileState state) {
        return std::string(relative) + " " + std::to_string(static_cast<int>(state));
    }

    WebTest::ProjectFolder folder;
    WebProject web{nullptr, nullptr};
    WebFileChangeManager manager{&web};
};

TEST_F(FileChangeTest, TheContentDecidesAndTimeAndSizeSayWhenToReadIt) {
    struct Case {
        const char* name;
        const char* content;  // after recording "hello"
        int secondsLater;     // the new modification time
        bool changed;
        std::uint64_t reads;  // files read to answer
    } const cases[] = {
        {"untouched", "hello", 0, false, 0},
        {"touched 3 s later", "hello", 3, false, 1},
        {"touched 10 s later", "hello", 10, false, 1},
        {"rewritten, same size, within the tolerance", "HELLO", 3, true, 1},
        {"rewritten, same size, much later", "jello", 600, true, 1},
        {"grown, same time", "hello!", 0, true, 0},
    };
    for (const Case& c : cases) {
        // Each case rewrites and re-records page.html, so every case starts from a record of
        // "hello" written at kWritten.
        const CString path = File("page.html", "hello");
        manager.MarkFileAsChanged(path, "ftp");
        Write(path.str(), c.content);
        SetTime(path.str(), kWritten + c.secondsLater);
        // The difference of the read counter shows whether the content was read: same time and
        // size needs no read, another size decides without a read, same size with another time
        // needs one read.
        const std::uint64_t before = manager.GetContentReads();
        EXPECT_EQ(manager.HasFileChanged(path, "ftp"), c.changed) << c.name;
        EXPECT_EQ(manager.GetContentReads() - before, c.reads) << c.name;
    }
    // Marking the same path under the same key six times keeps a single record.
    EXPECT_EQ(Rows(), 1) << "one record per path and key";
}

TEST_F(FileChangeTest, ARewriteInTheInstantOfRecordingIsStillFound) {
    const std::string path = folder.Path("out/now.html");
    Write(path, "first");
    struct stat st {};
    // Takes the time of the first write, down to the nanosecond.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    manager.MarkFileAsChanged(CString(path));
    Write(path, "other"); // same size, and the same time as recorded
    // Restores the exact recorded time, so time and size match and only the content hash can find
    // the change.
    SetTime(path, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    EXPECT_TRUE(manager.HasFileChanged(CString(path)));
}

TEST_F(FileChangeTest, RecordsOfDifferentKeysStayApartAlsoWithAnEmptyKey) {
    const CString path = File("index.html", "v1");
    manager.MarkFileAsChanged(path, "ftp");
    // The record under "ftp" answers neither for the empty key nor for "other".
    EXPECT_TRUE(manager.HasFileChanged(path)) << "no record under the empty key";
    EXPECT_TRUE(manager.HasFileChanged(path, "other"));

    File("index.html", "version 2");
    // Marking without a key records under the empty key, which now holds version 2.
    manager.MarkFileAsChanged(path);
    EXPECT_FALSE(manager.HasFileChanged(path));
    EXPECT_TRUE(manager.HasFileChanged(path, "ftp")) << "the empty key left the other key's record alone";
    EXPECT_EQ(Rows(), 2);

    // An empty key of an older row may be NULL; it is the same record.
    web.Settings.get_Connection().Execute("UPDATE FileChange SET [Unique]=NULL WHERE [Unique]=''");
    // The mark must find the NULL-keyed row and update it instead of adding a third.
    manager.MarkFileAsChanged(path);
    EXPECT_EQ(Rows(), 2);
    // Clears only the records of the empty key, leaving the ftp one.
    manager.MarkAllFilesAsChanged("");
    EXPECT_EQ(Rows(), 1);
    manager.MarkAllFilesAsChanged("ftp' OR '1'='1");
    EXPECT_EQ(Rows(), 1) << "a key never becomes SQL";
    // Without a key every record is cleared, so ftp reports changed again.
    manager.MarkAllFilesAsChanged();
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(manager.HasFileChanged(path, "ftp"));
}

TEST_F(FileChangeTest, PathsAreKeptRelativeToTheProjectInLowerCase) {
    const CString path = File("Sub/It's.HTML", "x");
    manager.MarkFileAsChanged(path);
    // The stored path is relative to the project folder and in lower case; the quote is doubled in
    // the SQL literal.
    EXPECT_EQ(Rows("FilePath='out/sub/it''s.html'"), 1);
    EXPECT_FALSE(manager.HasFileChanged(path));

    const CString missing(folder.Path("out/missing.html"));
    // Marking a missing file adds no row, and the file still reports changed.
    manager.MarkFileAsChanged(missing);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(manager.HasFileChanged(missing));
}

TEST_F(FileChangeTest, MalformedHashesAndOlderRecords) {
    const CString path = File("page.html", "hello");
    manager.MarkFileAsChanged(path);
    auto& db = web.Settings.get_Connection();
    // Breaks the stored hash while time and size still match the file.
    db.Execute("UPDATE FileChange SET ContentHash='not a hash'");
    EXPECT_TRUE(manager.HasFileChanged(path)) << "time and size as recorded, but the hash cannot be trusted";
    manager.MarkFileAsChanged(path);
    EXPECT_FALSE(manager.HasFileChanged(path)) << "recording mends it";

    // Recorded before hashes were kept: the time decides, within 5 seconds.
    db.Execute("UPDATE FileChange SET ContentHash=NULL, FileSize=NULL");
    // Five seconds past the recorded time still counts as unchanged; six is past the tolerance.
    SetTime(path.str(), kWritten + 5);
    EXPECT_FALSE(manager.HasFileChanged(path));
    SetTime(path.str(), kWritten + 6);
    EXPECT_TRUE(manager.HasFileChanged(path));
}

TEST_F(FileChangeTest, FilesThatCannotBeReadAreReportedAndKeepTheirRecord) {
    Log log;
    Gui::Abstractor abstractor(&log, nullptr);
    // Installs an abstractor over the collecting log as current, keeping the previous one to
    // restore at the end.
    Gui::Abstractor* const previous = Gui::Abstractor::SetCurrent(&abstractor);

    const CString path = File("page.html", "hello");
    manager.MarkFileAsChanged(path);
    // Its content cannot be read: a folder now stands there.
    fs::remove(path.str());
    fs::create_directory(path.str());
    // A folder at the path is reported as Unreadable instead of throwing.
    EXPECT_EQ(manager.GetFileState(path, ""), FileState::Unreadable);
    // Marking an unreadable file throws and leaves its record alone, still with size 5 from
    // "hello".
    EXPECT_THROW(manager.MarkFileAsChanged(path), Kavo::ApplicationException);
    EXPECT_EQ(Rows("FileSize=5"), 1) << "the record is unchanged";

    // Its status cannot be read: a symbolic link that leads to itself.
    fs::remove(path.str());
    // The link points at its own path, so reading its status fails.
    fs::create_symlink(path.str(), path.str());
    EXPECT_EQ(manager.GetFileState(path, ""), FileState::Unreadable);
    ASSERT_FALSE(log.lines.empty());
    // Asking the state also writes the status message to the log.
    EXPECT_EQ(log.lines.back(), "The status of the file '" + path.str() + "' cannot be retrieved.");
    try {
        manager.MarkFileAsChanged(path);
        ADD_FAILURE() << "recorded";
    } catch (const Kavo::ApplicationException& e) {
        // The exception carries the same status message.
        EXPECT_NE(std::string(e.what()).find("cannot be retrieved"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Rows("FileSize=5"), 1);
    Gui::Abstractor::SetCurrent(previous);
}

TEST_F(FileChangeTest, AFolderListsNewChangedAndDeletedFilesUntilItIsRecorded) {
    File("keep.html", "same");
    File("edit.html", "before");
    File("gone.html", "bye");
    File("touch.html", "same");
    // With no records yet, every file is New, listed in path order.
    EXPECT_EQ(Changes(), (std::vector<std::string>{Line("out/edit.html", FileState::New),
                                                   Line("out/gone.html", FileState::New),
                                                   Line("out/keep.html", FileState::New),
                                                   Line("out/touch.html", FileState::New)}));
    // Recording the folder returns one entry for each of the four files.
    EXPECT_EQ(manager.MarkFolderAsPublished(Kavo::IO::Filename(folder.Path("out").c_str()), "").size(), 4u);
    EXPECT_TRUE(Changes().empty());
    // Records belong to one key, so under ftp all four files are still New.
    EXPECT_EQ(Changes("ftp").size(), 4u) << "another key has no records";

    // edit.html grows, gone.html is removed, touch.html only gets a newer time, and a page appears
    // in a subfolder.
    File("edit.html", "after, and longer");
    fs::remove(folder.Path("out/gone.html"));
    SetTime(folder.Path("out/touch.html"), kWritten + 60);
    File("new/page.html", "new");
    // A folder named like an HTML file is not listed at all.
    fs::create_directory(folder.Path("out/folder.html"));
    // A FIFO in the folder is listed as Unreadable and keeps being listed after recording.
    ASSERT_EQ(::mkfifo(folder.Path("out/pipe.html").c_str(), 0644), 0);
    // This path lies in the project folder, not in out, so its record never shows in the list.
    manager.MarkFileAsChanged(CString(folder.Path("keep.html"))); // outside the folder: not listed

    const std::uint64_t before = manager.GetContentReads();
    EXPECT_EQ(Changes(), (std::vector<std::string>{Line("out/edit.html", FileState::Changed),
                                                   Line("out/gone.html", FileState::Deleted),
                                                   Line("out/new/page.html", FileState::New),
                                                   Line("out/pipe.html", FileState::Unreadable)}));
    EXPECT_EQ(manager.GetContentReads() - before, 1u) << "only the touched file is read; the grown one differs in size";

    const auto recorded = manager.MarkFolderAsPublished(Kavo::IO::Filename(folder.Path("out").c_str()), "");
    ASSERT_EQ(recorded.size(), 4u);
    // The fourth entry is the FIFO, recorded with its Unreadable state.
    EXPECT_EQ(recorded[3].Path, folder.Path("out/pipe.html"));
    EXPECT_EQ(recorded[3].State, FileState::Unreadable);
    EXPECT_EQ(Changes(), std::vector<std::string>{Line("out/pipe.html", FileState::Unreadable)});
    // Recording the folder drops the record of the deleted file.
    EXPECT_EQ(Rows("FilePath='out/gone.html'"), 0);
    EXPECT_FALSE(manager.HasFileChanged(CString(folder.Path("out/touch.html")))) << "single answers agree";

    // A record made before hashes were kept gets one when the folder is recorded.
    web.Settings.get_Connection().Execute("UPDATE FileChange SET ContentHash=NULL WHERE FilePath='out/keep.html'");
    manager.MarkFolderAsPublished(Kavo::IO::Filename(folder.Path("out").c_str()), "");
    // Recording the folder gives keep.html a content hash again.
    EXPECT_EQ(Rows("FilePath='out/keep.html' AND ContentHash IS NOT NULL"), 1);
}

TEST_F(FileChangeTest, AnOutputFolderBesideTheProjectKeepsItsRecordsRelative) {
    // An output folder beside the project folder, reached with "..".
    const std::string outside = folder.Path("../Output");
    Write(outside + "/a.html", "a");
    Write(outside + "/B.html", "b");
    manager.MarkFileAsChanged(CString(outside + "/a.html"), "ftp");
    // The stored path keeps the leading "../" and is lower case.
    EXPECT_EQ(Rows("FilePath='../output/a.html'"), 1);
    const auto changes = manager.GetChangedFiles(Kavo::IO::Filename(outside.c_str()), "ftp");
    ASSERT_EQ(changes.size(), 1u);
    // Listed paths follow the same form: "B.html" becomes "../output/b.html".
    EXPECT_EQ(changes[0].Relative, "../output/b.html");
    EXPECT_EQ(changes[0].State, FileState::New);
    EXPECT_TRUE(manager.GetChangedFiles(Kavo::IO::Filename(folder.Path().c_str()), "ftp").empty())
        << "the project folder holds none of them, and its database is no output";
}

TEST(PublishFileOperationManagerTest, TheLastConstructedIsCurrentUntilOneIsDestroyed) {
    using Common::Publishing::PublishFileOperationManagerBase;
    // No manager exists at the start, so there is no current one.
    EXPECT_EQ(PublishFileOperationManagerBase::GetCurrent(), nullptr);
    auto first = std::make_unique<PublishFileOperationManagerBase>(nullptr);
    EXPECT_EQ(PublishFileOperationManagerBase::GetCurrent(), first.get());
    {
        PublishFileOperationManagerBase second(nullptr);
        EXPECT_EQ(PublishFileOperationManagerBase::GetCurrent(), &second);
    }
    // Destroying the second leaves no current manager, even though the first still exists.
    EXPECT_EQ(PublishFileOperationManagerBase::GetCurrent(), nullptr);
}

} // namespace
