// Links as folder scans meet them: symbolic links and text ".lnk" files.
#include "Kavo/Core/ShellLink.h"
#include "Kavo/IO/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using Kavo::IO::Filename;
namespace fs = std::filesystem;

namespace {

// Load follows symbolic links to the end. A relative target is resolved against the link's own
// folder, and the result is the canonical absolute path. loop-a and loop-b point at each other.
TEST(ShellLinkTest, SymbolicLinksResolveToTheRealTarget) {
    TempFolder tmp;
    tmp.MakeDir("sites/real");
    const std::string real = fs::canonical(tmp("sites/real")).string();
    fs::create_directory_symlink("sites/real", tmp("relative"));   // relative to the link's folder
    fs::create_symlink(tmp("relative"), tmp("chain"));             // a link to a link
    // The target has no real folder to canonicalize, so its ".." and "." are collapsed by text
    // alone: sites/../missing/./x becomes missing/x under tmp.
    fs::create_symlink("../missing/./x", tmp("sites/dangling"));
    fs::create_symlink(tmp("loop-b"), tmp("loop-a"));
    fs::create_symlink(tmp("loop-a"), tmp("loop-b"));

    ShellLink link;
    ASSERT_TRUE(link.Load(tmp("relative").c_str()));
    EXPECT_EQ(link.GetPath(), real.c_str());
    ASSERT_TRUE(link.Load(tmp("chain").c_str()));
    EXPECT_EQ(link.GetPath(), real.c_str());
    // A missing target is still reported, absolute, so the caller can test it.
    ASSERT_TRUE(link.Load(tmp("sites/dangling").c_str()));
    EXPECT_EQ(link.GetPath(), tmp("missing/x").c_str());
    EXPECT_FALSE(link.GetPath().DirectoryExists());
    // Links in a circle give nothing to follow.
    EXPECT_FALSE(link.Load(tmp("loop-a").c_str()));
    // A failed Load clears the path left by the previous successful one.
    EXPECT_TRUE(link.GetPath().IsEmpty());
}

// A text .lnk file names its target on the first line. A leading byte-order mark, surrounding
// spaces, backslashes, a trailing separator and CRLF are all accepted, and the extension may be in
// any case. Relative targets resolve against the .lnk file's folder, and a target need not exist
// ("gone/../else" gives links/else).
TEST(ShellLinkTest, TextLinkFiles) {
    TempFolder tmp;
    tmp.MakeDir("Web Sites/Shop");
    const std::string shop = fs::canonical(tmp("Web Sites/Shop")).string();

    struct Case { const char* file; std::string content; std::string path; };
    const Case cases[] = {
        {"links/abs.lnk", shop + "\n", shop},
        {"links/crlf.LNK", "\xEF\xBB\xBF  ..\\Web Sites\\Shop\\ \r\nsecond line ignored", shop},
        {"rel.lnk", "Web Sites/Shop", shop},
        {"links/missing.lnk", "gone/../else", tmp("links/else")},
    };
    // One ShellLink is reused, so each Load must replace the previous path completely.
    ShellLink link;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(link.Load(tmp.Write(c.file, c.content).c_str()));
        EXPECT_EQ(link.GetPath(), c.path.c_str());
    }
}

// Each case must fail to load: a binary file, an empty file, a blank first line (even with a path
// on the next line), the wrong extension, a folder, a missing file and an empty path.
TEST(ShellLinkTest, WhatIsNotALink) {
    TempFolder tmp;
    const std::string cases[] = {
        tmp.Write("binary.lnk", std::string("L\0\0\0\x01\x14\x02\0", 8)), // the original binary form
        tmp.Write("empty.lnk", ""),
        tmp.Write("blank.lnk", "   \r\n/somewhere"),
        tmp.Write("page.html", "/etc"),
        tmp.MakeDir("folder.lnk"),
        tmp("missing.lnk"),
        "",
    };
    ShellLink link;
    // A good link is loaded first, so the empty path after each failure shows that failures clear
    // the old result.
    ASSERT_TRUE(link.Load(tmp.Write("good.lnk", "/").c_str()));
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(link.Load(file.c_str()));
        EXPECT_TRUE(link.GetPath().IsEmpty());
    }
}

} // namespace
