/*
 * Checks how a folder is recognised as a web. IsValidWebPath and MakeValidWebDatabasePath must
 * agree on which database file stands for a folder, either web.mdb or a web.server connection
 * file, found in the folder itself or in its Web subfolder. GetOpenableWebsPathList walks a tree,
 * including linked folders, and reports each web folder once.
 */
#include "Common/WebEntityBase.h"
#include "Kavo/IO/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using Common::Webbing::WebManagerBase;

TEST(WebPaths, IsValidWebPathFindsTheDatabase) {
    TempFolder root;
    root.Write("direct/web.mdb", "");
    root.Write("sub/Web/web.mdb", "");
    root.Write("both/web.mdb", "");
    root.Write("both/Web/web.mdb", "");
    root.Write("upper/WEB.MDB", "");
    // A connection file stands for a database kept on a server.
    root.Write("server/web.server", "");
    root.Write("subserver/Web/Web.Server", "");
    root.MakeDir("empty");
    const std::string file = root.Write("file.txt", "x");

    struct Case { std::string path; bool valid; std::string database; };
    // A database directly in the folder wins over one in its Web subfolder, as in the both case.
    // File names match in any case. An empty folder, a plain file, a missing folder and an empty
    // path are all rejected, with an empty database path.
    const Case cases[] = {
        {root("direct"), true, root("direct/web.mdb")},
        {root("direct") + "/", true, root("direct/web.mdb")},
        {root("sub"), true, root("sub/Web/web.mdb")},
        {root("both"), true, root("both/web.mdb")},
        {root("upper"), true, root("upper/WEB.MDB")},
        {root("server"), true, root("server/web.server")},
        {root("subserver"), true, root("subserver/Web/Web.Server")},
        {root("empty"), false, ""},
        {file, false, ""},
        {root("missing"), false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // The out value is seeded so the check can show it is written only when the path is valid.
        CString database("unchanged");
        EXPECT_EQ(WebManagerBase::IsValidWebPath(c.path.c_str(), &database), c.valid) << c.path;
        EXPECT_EQ(database, c.valid ? c.database.c_str() : "unchanged") << c.path;
        EXPECT_EQ(WebManagerBase::MakeValidWebDatabasePath(c.path.c_str()), c.database.c_str()) << c.path;
    }
    // The database file itself stands for its folder.
    EXPECT_EQ(WebManagerBase::MakeValidWebDatabasePath(root("sub/Web/web.mdb").c_str()), root("sub/Web/web.mdb").c_str());
    // A null out pointer is accepted when only the yes/no answer is wanted.
    EXPECT_TRUE(WebManagerBase::IsValidWebPath(root("direct").c_str(), nullptr));
}

TEST(WebPaths, OpenableWebsAreListedOnce) {
    TempFolder root;
    root.Write("A/Web/web.mdb", "");        // listed as A/Web, not A
    root.Write("B/web.mdb", "");            // listed as B
    root.Write("x/y/z/web.mdb", "");        // three levels down: not found
    TempFolder elsewhere;
    elsewhere.Write("Linked/web.mdb", "");
    // The link points outside root, so finding link/Linked shows the scan follows directory links
    // and reports the path through the link.
    std::filesystem::create_directory_symlink(elsewhere.Path(), root.Path() / "link");

    std::vector<CString> list;
    // The results come in no promised order, hence the sort before comparing.
    WebManagerBase::GetOpenableWebsPathList(list, root().c_str());
    std::sort(list.begin(), list.end());
    const std::vector<CString> expected{root("A/Web").c_str(), root("B").c_str(), root("link/Linked").c_str()};
    EXPECT_EQ(list, expected);

    // A second scan into the same list adds nothing.
    WebManagerBase::GetOpenableWebsPathList(list, root().c_str());
    EXPECT_EQ(list.size(), expected.size());
}
