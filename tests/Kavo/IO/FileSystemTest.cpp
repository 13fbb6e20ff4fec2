// Filename against a real disk: existence, creating and deleting, the temporary folder
// and case-insensitive lookup of the system's fixed names.
#include "Kavo/IO/Filename.h"
#include "Kavo/IO/IOFailure.h"
#include "Kavo/IO/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using Kavo::IO::Filename;
using Kavo::IO::IOException;
namespace fs = std::filesystem;

namespace {

// Each path is checked with both queries: links count as what they point to, a dangling link and a
// path below a file count as nothing, and the empty path gives false rather than an exception.
TEST(FilenameDiskTest, ExistenceQueriesNeverThrow) {
    TempFolder tmp;
    const std::string file = tmp.Write("dir/file.txt", "x");
    fs::create_symlink(file, tmp("link-to-file"));
    fs::create_symlink(tmp("nowhere"), tmp("dangling"));
    fs::create_symlink(tmp("dir"), tmp("link-to-dir"));

    struct Case { std::string path; bool file; bool directory; };
    // A backslash in a path is read as a separator, and a trailing separator still names the
    // folder.
    const Case cases[] = {
        {file, true, false},
        {tmp("dir"), false, true},
        {tmp("dir") + "/", false, true},
        {tmp("dir\\file.txt"), true, false},
        {tmp("link-to-file"), true, false},
        {tmp("link-to-dir"), false, true},
        {tmp("dangling"), false, false},
        {tmp("missing"), false, false},
        {file + "/below-a-file", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Filename(c.path.c_str()).FileExists(), c.file);
        EXPECT_EQ(Filename(c.path.c_str()).DirectoryExists(), c.directory);
    }
}

TEST(FilenameDiskTest, CreateDirectory) {
    TempFolder tmp;
    // Backslashes are normalised, and recursive creation makes every missing level.
    const Filename nested(tmp("a\\b\\c").c_str());
    nested.CreateDirectory(true);
    EXPECT_TRUE(nested.DirectoryExists());
    EXPECT_NO_THROW(nested.CreateDirectory(false)); // already there
    EXPECT_NO_THROW(Filename(tmp("a/b/c/").c_str()).CreateDirectory(true));

    const std::string missingParent = tmp("x/y");
    // Without recursion a missing parent fails with a message that names the path and the system
    // reason, and nothing is left half-made.
    std::string message = IOFailure([&] { Filename(missingParent.c_str()).CreateDirectory(false); });
    EXPECT_NE(message.find(missingParent), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(tmp("x")));

    const std::string file = tmp.Write("file", "x");
    // A file in the way fails in both modes: as a parent, the message names the full path; as the
    // target itself, the reason is that it exists.
    for (bool recursive : {true, false}) {
        message = IOFailure([&] { Filename((file + "/sub").c_str()).CreateDirectory(recursive); });
        EXPECT_NE(message.find(file + "/sub"), std::string::npos) << message;
        message = IOFailure([&] { Filename(file.c_str()).CreateDirectory(recursive); });
        EXPECT_NE(message.find("File exists"), std::string::npos) << message;
    }
    // An empty Filename cannot be created and throws.
    EXPECT_THROW(Filename().CreateDirectory(true), IOException);
}

TEST(FilenameDiskTest, DeleteFile) {
    TempFolder tmp;
    const std::string file = tmp.Write("file.txt", "x");
    const std::string target = tmp.Write("target.txt", "keep");
    fs::create_symlink(target, tmp("link"));

    // DeleteFile reports whether something was removed, giving false for a missing path or an
    // empty name, while a folder raises an exception and is kept.
    EXPECT_TRUE(Filename(file.c_str()).DeleteFile());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(Filename(file.c_str()).DeleteFile()); // nothing left to delete
    EXPECT_FALSE(Filename().DeleteFile());

    // Deleting a link removes only the link; the file it points to keeps its content.
    EXPECT_TRUE(Filename(tmp("link").c_str()).DeleteFile());
    EXPECT_EQ(TempFolder::Read(target), "keep");

    tmp.MakeDir("dir");
    const std::string message = IOFailure([&] { Filename(tmp("dir").c_str()).DeleteFile(); });
    EXPECT_NE(message.find(tmp("dir")), std::string::npos) << message;
    EXPECT_TRUE(fs::is_directory(tmp("dir")));
}

TEST(FilenameDiskTest, DeleteDirectory) {
    TempFolder tmp;
    tmp.Write("full/sub/file.txt", "x");
    const Filename full(tmp("full").c_str());

    // Non-recursive deletion of a non-empty folder throws with the path and reason and removes
    // nothing.
    const std::string message = IOFailure([&] { full.DeleteDirectory(false); });
    EXPECT_NE(message.find(tmp("full")), std::string::npos) << message;
    EXPECT_NE(message.find("not empty"), std::string::npos) << message;
    EXPECT_TRUE(fs::exists(tmp("full/sub/file.txt")));

    // Recursive deletion accepts a trailing separator and returns true; a second attempt on the
    // removed folder returns false.
    EXPECT_TRUE(Filename((tmp("full") + "/").c_str()).DeleteDirectory(true));
    EXPECT_FALSE(fs::exists(tmp("full")));
    EXPECT_FALSE(full.DeleteDirectory(true));

    tmp.MakeDir("empty");
    EXPECT_TRUE(Filename(tmp("empty").c_str()).DeleteDirectory(false));

    // A link to a folder goes as a link; the folder it shows keeps its files.
    tmp.Write("real/keep.txt", "x");
    fs::create_directory_symlink(tmp("real"), tmp("alias"));
    EXPECT_TRUE(Filename(tmp("alias").c_str()).DeleteDirectory(true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp("alias"))));
    EXPECT_TRUE(fs::exists(tmp("real/keep.txt")));

    const std::string file = tmp.Write("file.txt", "x");
    // Deleting a plain file, the root, or a path ending in ".." throws; the last check shows that
    // the ".." path took none of the folder's contents.
    EXPECT_THROW(Filename(file.c_str()).DeleteDirectory(true), IOException);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_THROW(Filename("/").DeleteDirectory(true), IOException);
    EXPECT_THROW(Filename((tmp("real") + "/..").c_str()).DeleteDirectory(true), IOException);
    EXPECT_TRUE(fs::exists(tmp("real/keep.txt")));
}

// Sets TMPDIR for one scope; on destruction it restores the earlier value, or unsets the variable
// if there was none.
class TmpDirVariable {
public:
    explicit TmpDirVariable(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR")) m_old = old, m_had = true;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TmpDirVariable() {
        if (m_had) ::setenv("TMPDIR", m_old.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST(FilenameDiskTest, TempDirFollowsTmpdir) {
    TempFolder tmp;
    {
        TmpDirVariable variable(tmp() + "/");
        // A trailing separator in TMPDIR is dropped from the result.
        EXPECT_EQ(Filename::GetTempDir(), tmp().c_str());
    }
    const std::string file = tmp.Write("not-a-folder", "x");
    // A TMPDIR that names a file rather than a folder makes GetTempDir throw.
    TmpDirVariable variable(file);
    EXPECT_THROW(Filename::GetTempDir(), IOException);
}

// FindChildNoCase resolves a relative name of one or more segments, with either separator, below a
// folder while ignoring letter case. It returns the path as stored on disk, or an empty result
// when any part is missing or the name is empty.
TEST(FilenameDiskTest, FindChildNoCase) {
    TempFolder tmp;
    tmp.Write("Site/WEB/Web.MDB", "");
    tmp.Write("Site/web.tressel", "");
    tmp.Write("Both/web.mdb", "");
    tmp.Write("Both/Web.mdb", "");
    // Both and Two each hold two names that differ only in case, which fixes which one is chosen.
    tmp.Write("Two/WEB.mdb", "");
    tmp.Write("Two/Web.mdb", "");
    tmp.Write("Tpl/Templates/default.html", "");
    tmp.Write("Tpl/\xC3\x9C" "bersicht/x", ""); // "Übersicht"
    const Filename root(tmp().c_str());

    struct Case { const char* folder; const char* name; std::string found; };
    const Case cases[] = {
        {"Site", "web.tressel", tmp("Site/web.tressel")},
        {"Site", "Web.Tressel", tmp("Site/web.tressel")},
        {"Site", "web/web.mdb", tmp("Site/WEB/Web.MDB")},
        {"Site", "web\\web.mdb", tmp("Site/WEB/Web.MDB")},
        {"Both", "Web.mdb", tmp("Both/Web.mdb")},   // the exact name wins
        {"Two", "web.mdb", tmp("Two/WEB.mdb")},     // else the first in byte order
        {"Tpl", "TEMPLATES", tmp("Tpl/Templates")},
        {"Tpl", "\xC3\xBC" "bersicht", tmp("Tpl/\xC3\x9C" "bersicht")}, // "übersicht"
        {"Site", "template.mdb", ""},
        {"Site", "web/missing", ""},
        {"Missing", "web.mdb", ""},
        {"Site", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.folder << " " << c.name);
        EXPECT_EQ(Filename::FindChildNoCase(root.Combine(c.folder), c.name), c.found.c_str());
    }
}

} // namespace
