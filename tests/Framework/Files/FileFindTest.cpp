/*
 * Checks CFileFind and CFile::GetStatus on a throwaway folder of plain files, a dot file, a
 * subfolder, file and folder links and a dangling link. FindFile starts a search and says whether
 * anything matches. Each FindNextFile then makes the next match current and returns whether
 * another remains, so the last match is read after a false return. FindAll drives that loop and
 * fails on any name reported twice. The tests check matching, reported kinds and lengths,
 * separators, timestamps and status lookups.
 */
#include "Framework/FileFind.h"
#include "Framework/FileStatus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// What one search reports for a name: the directory flag, the length and the link flag.
struct Entry {
    bool directory;
    std::uint64_t length;
    bool link;
};

// A folder of known files, links and subfolders, removed afterwards.
class FileFindTest : public testing::Test {
protected:
    void SetUp() override {
        // A random suffix keeps repeated or parallel runs from sharing a folder.
        m_dir = fs::temp_directory_path() / ("ktweb-files-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "sub");
        Write("a.txt", "hello");
        Write("B.TXT", "");
        Write("noext", "123");
        Write("page.html", "<html/>");
        Write("page.htm", "<p/>");
        Write(".hidden", "h");
        Write("sub/inner.txt", "inside");
        // link.txt points at a.txt, sublink at sub, and dangling.txt at a name that never exists.
        fs::create_symlink(m_dir / "a.txt", m_dir / "link.txt");
        fs::create_directory_symlink(m_dir / "sub", m_dir / "sublink");
        fs::create_symlink(m_dir / "missing", m_dir / "dangling.txt");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(m_dir, ec);
    }

    void Write(const std::string& name, const std::string& content) { std::ofstream(m_dir / name) << content; }
    std::string Path(const std::string& name = "") const { return (m_dir / name).string(); }

    // Runs the search the way callers do and collects every entry it reports.
    std::map<std::string, Entry> FindAll(const std::string& pattern) {
        std::map<std::string, Entry> found;
        CFileFind finder;
        bool more = finder.FindFile(pattern.c_str());
        // FindNextFile is called before each read, because FindFile only starts the search. The
        // entry read after a false return is the last one.
        while (more) {
            more = finder.FindNextFile();
            EXPECT_TRUE(found.emplace(finder.GetFileName().str(), Entry{finder.IsDirectory(), finder.GetLength(), finder.IsSymbolicLink()}).second)
                << "reported twice: " << finder.GetFileName().str();
        }
        return found;
    }
    // Keeps only the names, so pattern cases can compare sets.
    static std::set<std::string> Names(const std::map<std::string, Entry>& found) {
        std::set<std::string> names;
        for (const auto& [name, entry] : found) names.insert(name);
        return names;
    }

    fs::path m_dir;
};

} // namespace

TEST_F(FileFindTest, PatternsSelectEntries) {
    // *.* and * both match every entry, including names without a dot and the . and .. entries.
    // Wildcard patterns ignore case, so *.TXT finds a.txt. *.html does not match page.htm, noext.*
    // matches a name with no dot, and ? stands for exactly one character.
    const struct {
        const char* pattern;
        std::set<std::string> expected;
    } cases[] = {
        {"*.*",
         {".", "..", "a.txt", "B.TXT", "noext", "page.html", "page.htm", ".hidden", "sub", "link.txt", "sublink",
          "dangling.txt"}},
        {"*",
         {".", "..", "a.txt", "B.TXT", "noext", "page.html", "page.htm", ".hidden", "sub", "link.txt", "sublink",
          "dangling.txt"}},
        {"*.txt", {"a.txt", "B.TXT", "link.txt", "dangling.txt"}},
        {"*.TXT", {"a.txt", "B.TXT", "link.txt", "dangling.txt"}},
        {"*.html", {"page.html"}},
        {"page.*", {"page.html", "page.htm"}},
        {"noext.*", {"noext"}},
        {"?.txt", {"a.txt", "B.TXT"}},
        {"*ub*", {"sub", "sublink"}},
        {"*.xyz", {}},
        // A plain name is found only as the file system spells it.
        {"a.txt", {"a.txt"}},
        {"A.TXT", {}},
        {"sub", {"sub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Names(FindAll(Path(c.pattern))), c.expected);
    }
}

TEST_F(FileFindTest, ReportsKindsAndLengths) {
    // link.txt reports its target's length, 5 like a.txt. A dangling link and every directory
    // report 0, and sublink is both a directory and a link.
    const auto found = FindAll(Path("*.*"));
    const struct {
        const char* name;
        bool directory;
        std::uint64_t length;
        bool link;
    } cases[] = {
        {".", true, 0, false},     {"..", true, 0, false},        {"sub", true, 0, false},
        {"sublink", true, 0, true}, {"a.txt", false, 5, false},   {"B.TXT", false, 0, false},
        {"link.txt", false, 5, true}, {"dangling.txt", false, 0, true}, {"noext", false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(found.count(c.name));
        EXPECT_EQ(found.at(c.name).directory, c.directory);
        EXPECT_EQ(found.at(c.name).length, c.length);
        EXPECT_EQ(found.at(c.name).link, c.link);
    }
}

TEST_F(FileFindTest, FollowsTheFindNextProtocol) {
    CFileFind finder;
    EXPECT_EQ(finder.GetFileName(), ""); // nothing current before the first step
    EXPECT_FALSE(finder.IsDirectory());

    ASSERT_TRUE(finder.FindFile(Path("*.html").c_str()));
    EXPECT_FALSE(finder.FindNextFile()); // the only entry is also the last
    EXPECT_EQ(finder.GetFileName(), "page.html");
    EXPECT_EQ(finder.GetFileTitle(), "page");
    EXPECT_EQ(finder.GetFilePath(), Path("page.html"));
    // GetRoot gives the searched folder without a trailing separator.
    EXPECT_EQ(finder.GetRoot(), m_dir.string());
    EXPECT_FALSE(finder.IsDots());

    ASSERT_TRUE(finder.FindFile(Path("sub/*.*").c_str()));
    int entries = 0, dots = 0;
    for (bool more = true; more;) {
        more = finder.FindNextFile();
        ++entries;
        if (finder.IsDots()) {
            ++dots;
            EXPECT_TRUE(finder.IsDirectory());
        }
    }
    // sub holds inner.txt plus the two dot entries, and both dot entries count as directories.
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(dots, 2);
    EXPECT_FALSE(finder.FindNextFile()); // past the end stays false

    finder.Close();
    // Close clears the current entry.
    EXPECT_EQ(finder.GetFileName(), "");
}

TEST_F(FileFindTest, AcceptsBackslashesAndTrailingSeparators) {
    // A backslash is taken as a separator, and the reported path uses forward slashes.
    std::string pattern = Path("sub") + "\\*.txt";
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(pattern.c_str()));
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFilePath(), Path("sub/inner.txt"));
    EXPECT_EQ(finder.GetLength(), 6u);

    // A doubled separator is accepted too.
    EXPECT_TRUE(finder.FindFile((Path("sub") + "//*.txt").c_str()));
    finder.FindNextFile();
    EXPECT_EQ(finder.GetFilePath(), Path("sub/inner.txt"));
}

TEST_F(FileFindTest, FindsNothingWhereNothingIs) {
    CFileFind finder;
    EXPECT_FALSE(finder.FindFile(Path("missing/*.*").c_str()));
    EXPECT_FALSE(finder.FindFile(Path("a.txt/*.*").c_str())); // a file is no folder
    EXPECT_FALSE(finder.FindFile(Path("sub/").c_str()));      // no name to look for
    EXPECT_FALSE(finder.FindFile(Path("nothing.here").c_str()));
    // After a failed FindFile, FindNextFile has nothing to report.
    EXPECT_FALSE(finder.FindNextFile());

    fs::create_directory(m_dir / "empty");
    // An empty folder matches no file pattern, yet *.* still yields the two dot entries.
    EXPECT_FALSE(finder.FindFile(Path("empty/*.txt").c_str()));
    EXPECT_EQ(Names(FindAll(Path("empty/*.*"))), (std::set<std::string>{".", ".."}));
}

TEST_F(FileFindTest, LastWriteTime) {
    // A stamp far in the past makes sure the value read is the one set here, not the time the file
    // was written.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(m_dir / "a.txt", stamp);
    // The expected value goes from the file clock to system time, then to time_t, the unit the
    // finder reports.
    const std::time_t expected =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(stamp));

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(Path("a.txt").c_str()));
    finder.FindNextFile();
    std::time_t time = 0;
    ASSERT_TRUE(finder.GetLastWriteTime(time));
    EXPECT_EQ(time, expected);
    COleDateTime date;
    ASSERT_TRUE(finder.GetLastWriteTime(date));
    // The COleDateTime overload must equal a value built from the same time_t.
    EXPECT_EQ(date, COleDateTime(expected));

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Path("a.txt").c_str(), status));
    // CFile::GetStatus reports the same modification time.
    EXPECT_EQ(status.m_mtime, expected);
}

TEST_F(FileFindTest, FileStatus) {
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Path("a.txt").c_str(), status));
    EXPECT_EQ(status.m_size, 5u);
    // m_szFullName holds the full path of the file.
    EXPECT_EQ(status.m_szFullName, Path("a.txt"));
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_NE(status.m_ctime, 0);

    // A backslash inside the path is accepted, and the full name comes back with forward slashes.
    ASSERT_TRUE(CFile::GetStatus((Path("sub") + "\\inner.txt").c_str(), status));
    EXPECT_EQ(status.m_size, 6u);
    EXPECT_EQ(status.m_szFullName, Path("sub/inner.txt"));

    ASSERT_TRUE(CFile::GetStatus(Path("sub/").c_str(), status));
    EXPECT_NE(status.m_attribute & CFile::directory, 0);
    // The trailing separator is dropped from the reported name.
    EXPECT_EQ(status.m_szFullName, Path("sub"));

    ASSERT_TRUE(CFile::GetStatus(Path("link.txt").c_str(), status)); // the link's target
    EXPECT_EQ(status.m_size, 5u);
    ASSERT_TRUE(CFile::GetStatus(Path(".hidden").c_str(), status));
    // A name starting with a dot carries the hidden attribute.
    EXPECT_NE(status.m_attribute & CFile::hidden, 0);

    // A failed query leaves the status as it was.
    const CFileStatus before = status;
    // Each of these fails: a missing file, a link whose target is missing, and a path through a
    // file.
    for (const char* missing : {"missing.txt", "dangling.txt", "a.txt/x"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(CFile::GetStatus(Path(missing).c_str(), status));
        EXPECT_EQ(status.m_szFullName, before.m_szFullName);
        EXPECT_EQ(status.m_size, before.m_size);
    }
    // Empty and null paths both fail.
    EXPECT_FALSE(CFile::GetStatus("", status));
    EXPECT_FALSE(CFile::GetStatus(nullptr, status));
}

TEST_F(FileFindTest, RelativePathsResolveAgainstTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    // The current folder is changed only around the two calls and restored before any ASSERT. A
    // failing ASSERT returns early and would otherwise leave the process in the temporary folder
    // for later tests.
    fs::current_path(m_dir);
    CFileStatus status;
    // sub/../a.txt is resolved against the current folder and normalized, so the full name is the
    // plain path of a.txt.
    const bool found = CFile::GetStatus("sub/../a.txt", status);
    CFileFind finder;
    // The match must be the only one, hence FindNextFile returning false.
    const bool listed = finder.FindFile("sub\\*.txt") && !finder.FindNextFile();
    fs::current_path(previous);

    ASSERT_TRUE(found);
    EXPECT_EQ(status.m_szFullName, Path("a.txt"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(finder.GetFilePath(), Path("sub/inner.txt"));
}
