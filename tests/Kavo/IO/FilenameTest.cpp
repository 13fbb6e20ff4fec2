// Path texts: normalising, parts, trailing separators, ".." resolution, relative and
// absolute paths. No disk access except the current folder.
#include "Kavo/IO/Filename.h"

#include <gtest/gtest.h>

#include <filesystem>

using Kavo::IO::Filename;

namespace {

// One row per path, holding the expected result of each part getter in the order the test checks
// them.
struct PartsCase {
    const char* path;
    const char* driveAndDir;
    const char* driveAndDirNoSlash;
    const char* driveAndDirAndName;
    const char* nameAndExt;
    const char* name;
    const char* ext;
    const char* parent;
};

// Parts split at the last separator and the last dot: a leading dot belongs to the name, a lone
// trailing dot is the extension, and the root is its own parent.
TEST(FilenameTest, PartsOfFilesFoldersAndOddNames) {
    const PartsCase cases[] = {
        {"/a/b/c.txt", "/a/b/", "/a/b", "/a/b/c", "c.txt", "c", ".txt", "/a/b"},
        // A trailing separator makes the path a folder without a name.
        {"/a/b/", "/a/b/", "/a/b", "/a/b/", "", "", "", "/a"},
        {"c.txt", "", "", "c", "c.txt", "c", ".txt", ""},
        {"/c.txt", "/", "/", "/c", "c.txt", "c", ".txt", "/"},
        {"/", "/", "/", "/", "", "", "", "/"},
        {"", "", "", "", "", "", "", ""},
        {"a/.htaccess", "a/", "a", "a/.htaccess", ".htaccess", ".htaccess", "", "a"},
        {"a/b.tar.gz", "a/", "a", "a/b.tar", "b.tar.gz", "b.tar", ".gz", "a"},
        {"x/file.", "x/", "x", "x/file", "file.", "file", ".", "x"},
        {"x/..", "x/", "x", "x/..", "..", "..", "", "x"},
        {"/t/My.Design", "/t/", "/t", "/t/My", "My.Design", "My", ".Design", "/t"},
        // Stored Windows paths: backslashes are separators, letter case is kept.
        {"C:\\web\\Index.HTML", "C:/web/", "C:/web", "C:/web/Index", "Index.HTML", "Index", ".HTML", "C:/web"},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.path);
        const Filename f(c.path);
        EXPECT_EQ(f.GetDriveAndDir(), c.driveAndDir);
        // Without an argument, GetDriveAndDir keeps the trailing separator, the same as
        // WithBackslash.
        EXPECT_EQ(f.GetDriveAndDir(Filename::WithBackslash), c.driveAndDir);
        EXPECT_EQ(f.GetDriveAndDir(Filename::WithoutBackslash), c.driveAndDirNoSlash);
        EXPECT_EQ(f.GetDriveAndDirAndName(), c.driveAndDirAndName);
        EXPECT_EQ(f.GetNameAndExt(), c.nameAndExt);
        EXPECT_EQ(f.GetName(), c.name);
        EXPECT_EQ(f.GetExt(), c.ext);
        EXPECT_EQ(f.GetParentPath(), c.parent);
    }
}

// The constructor turns backslashes into slashes and folds runs of separators, so a doubled
// leading separator collapses to one.
TEST(FilenameTest, BackslashesAndRepeatedSeparatorsAreNormalisedOnInput) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\b\\c", "a/b/c"},
        {"\\\\server\\share\\", "/server/share/"},
        {"a//b///c", "a/b/c"},
        {"/p\\web/\\media", "/p/web/media"},
        {"./a/../b", "./a/../b"}, // dots wait for GetUnwindPath
    };
    for (const auto& [input, held] : cases) {
        SCOPED_TRACE(input);
        // The char pointer and CString constructors normalise the same way.
        EXPECT_STREQ(Filename(input).GetString(), held);
        EXPECT_EQ(Filename(CString(input)).GetPath(), held);
    }
    // A leading backslash is absolute once normalised; a null pointer yields an empty, relative
    // Filename.
    EXPECT_TRUE(Filename("\\abs").IsAbsolute());
    EXPECT_FALSE(Filename("C:\\abs").IsAbsolute()); // no drives on this platform
    EXPECT_FALSE(Filename(static_cast<const char*>(nullptr)).IsAbsolute());
    EXPECT_TRUE(Filename(static_cast<const char*>(nullptr)).IsEmpty());
}

// SetBackslash adds or removes one trailing separator and SetBackslashFront one leading separator,
// each only when needed.
TEST(FilenameTest, SetBackslashAddsOrRemovesOneSeparator) {
    struct Case { const char* path; bool on; const char* back; const char* front; };
    const Case cases[] = {
        {"/a", true, "/a/", "/a"},
        {"/a/", true, "/a/", "/a/"},
        {"/a/", false, "/a", "a/"},
        {"a", false, "a", "a"},
        {"a", true, "a/", "/a"},
        {"a\\", false, "a", "a/"},
        // The root keeps its separator; an empty path never becomes the root.
        {"/", false, "/", ""},
        {"", true, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " " << c.on);
        Filename back(c.path);
        back.SetBackslash(c.on);
        EXPECT_EQ(back, c.back);
        Filename front(c.path);
        front.SetBackslashFront(c.on);
        EXPECT_EQ(front, c.front);
    }
    Filename chained("/x");
    // Each setter returns the Filename, so calls chain: "/x" gains and loses a trailing separator,
    // then loses its leading one.
    EXPECT_EQ(chained.SetBackslash(true).SetBackslash(false).SetBackslashFront(false), "x");
    EXPECT_TRUE(Filename("/a/").HasBackslash());
    EXPECT_FALSE(Filename("/a").HasBackslash());
}

// GetUnwindPath drops "." segments and cancels each ".." against the segment before it without
// touching the disk; a relative path that cancels out entirely becomes ".".
TEST(FilenameTest, UnwindResolvesDotsOnTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b/", "/a/b/"},
        {"/p/web\\..\\Temp", "/p/Temp"},
        {"/../a", "/a"},              // nothing above the root
        {"/a/../..", "/"},
        {"../a/../../b", "../../b"},  // leading ".." of a relative path stay
        {"a/b/..", "a"},
        {"a/..", "."},
        {"./", "."},
        {"a//./b", "a/b"},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& [input, unwound] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Filename(input).GetUnwindPath(), unwound);
    }
}

// GetRelativePath compares the unwound paths segment by segment and climbs with ".." for each base
// segment left over. Each row also checks that GetAbsolutePath on the same base leads back to the
// unwound original.
TEST(FilenameTest, RelativePathsAndTheirWayBack) {
    struct Case { const char* path; const char* base; const char* relative; };
    const Case cases[] = {
        {"/p/web/x.html", "/p/web", "x.html"},
        {"/p/web/x.html", "/p/web/", "x.html"},
        {"/p/out", "/p/web", "../out"},           // a sibling folder
        {"/p/web", "/p/web", "."},
        {"/p", "/p/web/sub", "../.."},
        {"/q/a/b", "/p/web", "../../q/a/b"},
        {"/p/web/Media/", "/p/web", "Media/"},    // a trailing separator stays
        {"/P/web/x", "/p/web", "../../P/web/x"},  // case-sensitive, as the disk is
        {"/p/webs/x", "/p/web", "../webs/x"},     // segments, not text prefixes
        {"\\p\\web\\media\\files", "\\p\\web\\", "media/files"},
        {"/p/web/../out", "/p/./web", "../out"},
        {"/", "/p", ".."},
        {"a/b", "a", "b"},
        {"../x", "a", "../../x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " from " << c.base);
        const Filename relative = Filename(c.path).GetRelativePath(c.base);
        EXPECT_EQ(relative, c.relative);
        EXPECT_EQ(relative.GetAbsolutePath(c.base), Filename(c.path).GetUnwindPath());
    }
    // An empty path has no relative form.
    EXPECT_TRUE(Filename().GetRelativePath("/p").IsEmpty());
}

// When one side is relative and the other absolute, the relative side is read from the current
// folder, so "sub/x.html" seen from the current folder stays "sub/x.html".
TEST(FilenameTest, RelativePathsMixedWithAbsoluteOnesCountFromTheCurrentFolder) {
    const std::filesystem::path current = std::filesystem::current_path();
    const Filename here(current.string().c_str());
    EXPECT_EQ(Filename("sub/x.html").GetRelativePath(here), "sub/x.html");
    EXPECT_EQ(here.Combine("sub").GetRelativePath("."), "sub");
    // "a" seen from "../b" has to name the current folder.
    if (current.has_parent_path() && current != current.root_path()) {
        const CString expected = "../" + CString(current.filename().string()) + "/a";
        EXPECT_EQ(Filename("a").GetRelativePath("../b"), expected);
    }
}

// GetAbsolutePath unwinds the path against the base: an absolute path ignores the base, and an
// empty path returns the base as given, trailing separator included.
TEST(FilenameTest, AbsolutePathsAgainstABase) {
    struct Case { const char* path; const char* base; const char* absolute; };
    const Case cases[] = {
        {"out", "/p/web", "/p/web/out"},
        {"..\\out", "/p/web/", "/p/out"},
        {"/abs/./x", "/p", "/abs/x"},
        {"", "/p/web/", "/p/web/"},
        {".", "/p", "/p"},
        {"../Temp", "C:\\p", "C:/Temp"}, // a relative base gives a relative result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " on " << c.base);
        EXPECT_EQ(Filename(c.path).GetAbsolutePath(c.base), c.absolute);
    }
}

// Combine treats a leading separator on the part as relative and puts exactly one separator
// between the two, so an empty part or a "/" part leaves the path as it was.
TEST(FilenameTest, CombineJoinsWithExactlyOneSeparator) {
    struct Case { const char* path; const char* part; const char* joined; };
    const Case cases[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/files", "\\sub\\x.pdf", "/files/sub/x.pdf"}, // a stored relative folder
        {"/a", "", "/a"},
        {"/a", "/", "/a"},
        {"", "b/c", "b/c"},
        {"/", "x", "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " + " << c.part);
        EXPECT_EQ(Filename(c.path).Combine(c.part), c.joined);
    }
}

// The slash converters work on the stored text or on any given string, and they do not fold
// doubled separators, as "a/b//c" shows.
TEST(FilenameTest, TextConversionsComparisonAndFormatting) {
    const Filename f("\\site\\web\\index.html");
    EXPECT_EQ(f.ForwardslashToBackslash(), "\\site\\web\\index.html");
    EXPECT_EQ(f.BackslashToForwardslash(), "/site/web/index.html");
    EXPECT_EQ(Filename::ForwardslashToBackslash("a/b//c"), "a\\b\\\\c");
    EXPECT_EQ(Filename::BackslashToForwardslash("a\\b"), "a/b");

    // Filename converts implicitly to CString and to const char*, and both give the normalised
    // text.
    const CString asText = f;
    const char* asPointer = f;
    EXPECT_EQ(asText, "/site/web/index.html");
    EXPECT_STREQ(asPointer, "/site/web/index.html");
    EXPECT_EQ(f.GetLength(), 20);

    EXPECT_TRUE(f == "/site/web/index.html");
    // Comparison normalises the other side first, so backslashes match, but letter case still
    // counts.
    EXPECT_TRUE(f == "\\site\\web\\index.html");
    EXPECT_TRUE("/site/web/index.html" == f);
    EXPECT_TRUE(f == CString("/site/web/index.html"));
    EXPECT_TRUE(f != "/site/web/Index.html");
    EXPECT_TRUE(Filename("/a") < Filename("/b"));

    // Appending text normalises like the constructor does.
    EXPECT_EQ(Filename("/p/") + "\\media", "/p/media");
    // A trailing separator in appended text is kept.
    EXPECT_EQ(Filename("/p") + CString("\\media\\"), "/p/media/");
    // The path without its extension takes a new one by appending.
    EXPECT_EQ(f.GetDriveAndDirAndName() + ".gif", "/site/web/index.gif");
    Filename grown("/p");
    grown += "/web";
    grown += CString("\\web.mdb");
    EXPECT_EQ(grown, "/p/web/web.mdb");

    CString text;
    // A Filename passes straight to %s, both in Format and in IOException's formatting
    // constructor, and prints its normalised text.
    text.Format("[%s]", f);
    EXPECT_EQ(text, "[/site/web/index.html]");
    EXPECT_STREQ(Kavo::IO::IOException("Cannot open '%s'.", f).what(), "Cannot open '/site/web/index.html'.");
}

} // namespace
