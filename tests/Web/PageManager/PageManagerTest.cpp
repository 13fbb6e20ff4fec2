// The page manager on a real project database: lookups and the cache, the tree level by
// level, counts, build lists, object ids, output paths and relative URLs, folder
// propagation; and the activity check of WebHelper.
#include "Web/PageManager/PageManagerFixture.h"

#include "Kavo/Core/StringHelper.h"
#include "Kavo/Exception.h"
#include "Resources/ResourceIds.h"
#include "Web/WebHelper.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>
#include <vector>

using namespace PageManagerTest;
using Common::Webbing::WebHelper;
using Common::Webbing::WebPage;
using Common::Webbing::WebProjectFolder;
using Common::Webbing::WebProject;

namespace {

// Copies the IDs into a vector so that EXPECT_EQ can compare them, in order, with a braced list
// and print both sides when they differ.
std::vector<long> Ids(const std::list<long>& list) { return {list.begin(), list.end()}; }
// Works for any container of page pointers (PageList, FolderList, PageVector) and keeps their
// order, so each comparison checks both which pages come back and their sequence.
template <typename L> std::vector<CString> ObjectIDs(const L& list) {
    std::vector<CString> ids;
    for (const auto& page : list) ids.push_back(page->ObjectID);
    return ids;
}

// An empty subclass only gives the TEST_F suite its name; each test below gets a freshly created
// project, because gtest builds a new fixture for every test.
class PageManager : public PageManagerFixture {};

// ---- Lookups and cache ----

TEST_F(PageManager, LookupsLoadTheRightClassAndGiveEmptyObjectsWhenNothingMatches) {
    // AddFolder writes a Type 1 row with root folder "/"; the page under it is an ordinary Type 0
    // row whose parent and project folder are both that row.
    const long folder = AddFolder("site");
    const long page = AddPage(folder, folder, "site$o'hara");

    // The same lookup by ID returns a WebProjectFolder for the folder row and a plain page for the
    // other row, so the loaded class follows the row's Type.
    auto asPage = Manager().GetPageByID(folder);
    EXPECT_NE(nullptr, dynamic_cast<WebProjectFolder*>(asPage.get())) << "a folder row loads as a project folder";
    EXPECT_EQ(nullptr, dynamic_cast<WebProjectFolder*>(Manager().GetPageByID(page).get()));

    // A quote in a value is data, not the end of the literal.
    EXPECT_EQ(page, Manager().GetPageByObjectID("site$o'hara")->ID);
    // AddPage and AddFolder store the object ID as the name as well, so the name lookup below
    // returns the object ID unchanged.
    EXPECT_EQ(folder, Manager().GetProjectFolderByObjectID("site")->ID);
    EXPECT_EQ("site$o'hara", Manager().GetPageNameByID(page));

    // A miss gives a non-null object that reports IsEmpty, so callers can dereference the result
    // without a null check; only the name lookup returns a bare empty string.
    EXPECT_TRUE(Manager().GetPageByID(999)->IsEmpty());
    EXPECT_TRUE(Manager().GetProjectFolderByID(999)->IsEmpty());
    EXPECT_TRUE(Manager().GetPageByObjectID("nope")->IsEmpty());
    EXPECT_TRUE(Manager().GetProjectFolderByObjectID("nope")->IsEmpty());
    EXPECT_TRUE(Manager().GetPageByBackpackInfoKeyValue("k", "v")->IsEmpty());
    EXPECT_EQ("", Manager().GetPageNameByID(999));
    // With both filter flags off, the only folder is the first one.
    EXPECT_EQ(folder, Manager().GetFirstProjectFolder(false, false)->ID);
    // Once every row is deleted, GetFirstProjectFolder returns null rather than an empty object,
    // unlike the lookups above.
    Db().Execute("DELETE FROM Page");
    EXPECT_EQ(nullptr, Manager().GetFirstProjectFolder(false, false).get());
}

TEST_F(PageManager, BackpackLookups) {
    const long folder = AddFolder("site");
    const long a = AddPage(folder, folder, "site$a");
    const long b = AddPage(folder, folder, "site$b");
    // The values go through WebProject's backpack store as page entries; the quote in "x'1" has to
    // survive both the store and the lookup by value.
    web.StoreBackpackInfoValue(a, WebProject::BackpackInfoTypePage, "key", _variant_t(CString("x'1")));
    web.StoreBackpackInfoValue(b, WebProject::BackpackInfoTypePage, "key", _variant_t(CString("2")));

    EXPECT_EQ(a, Manager().GetPageByBackpackInfoKeyValue("key", "x'1")->ID);
    Common::Webbing::WebPageManager::PageList list;
    // Both pages carry "key", whatever its value.
    Manager().GetPagesWithBackpackInfoKey(list, "key");
    EXPECT_EQ(2u, list.size());
    // The same list is passed again: the second call leaves it empty, so it replaces the earlier
    // two entries rather than appending to them.
    Manager().GetPagesWithBackpackInfoKey(list, "other");
    EXPECT_TRUE(list.empty());
}

TEST_F(PageManager, CacheSharesObjectsAndKeepsMissesUntilCleared) {
    const long folder = AddFolder("site");
    const long page = AddPage(folder, folder, "site$a");
    // The cache is switched on through the project, and the manager reports it as active.
    web.SetCacheActive(true);
    ASSERT_TRUE(Manager().IsCacheActive());

    // The row is changed behind the manager's back; with the cache on, the second lookup returns
    // the very same object, still holding the old name.
    auto first = Manager().GetPageByID(page);
    Db().Execute(Kavo::Data::Sql::Format("UPDATE Page SET Name='changed' WHERE ID=%d", page));
    auto second = Manager().GetPageByID(page);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ("site$a", second->Name);

    // IDs are handed out one after another here (checked just below), so page + 1 is the ID the
    // next row will get; asking for it now records a miss.
    EXPECT_TRUE(Manager().GetPageByID(page + 1)->IsEmpty());
    EXPECT_TRUE(Manager().GetPageByObjectID("site$late")->IsEmpty());
    const long late = AddPage(folder, folder, "site$late");
    EXPECT_EQ(page + 1, late);
    // The row now exists, but both the ID miss and the object ID miss stay cached.
    EXPECT_TRUE(Manager().GetPageByID(late)->IsEmpty()) << "a miss is remembered too";
    EXPECT_TRUE(Manager().GetPageByObjectID("site$late")->IsEmpty());

    // ClearCache drops hits and misses alike, so the changed name and the late row both become
    // visible.
    Manager().ClearCache();
    EXPECT_EQ("changed", Manager().GetPageByID(page)->Name);
    EXPECT_EQ(late, Manager().GetPageByID(late)->ID);

    web.SetCacheActive(false);
    // With the cache off, every lookup builds a new object, so two calls never share a pointer.
    EXPECT_NE(Manager().GetPageByID(page).get(), Manager().GetPageByID(page).get());
}

// ---- Tree ----

TEST_F(PageManager, FoldersAndGlobalPagesInPositionOrderWithFilters) {
    // "second" is inserted first but has the higher position, so the list order comes from
    // Position, not from insertion order.
    const long second = AddFolder("second", 2);
    const long first = AddFolder("first", 1);
    AddPage(first, first, "first$c", 3);
    AddPage(first, first, "first$a", 1);
    // Among the four pages, this one is only invisible and the next one only inactive, so each
    // filter flag has exactly one page to drop.
    Add({.parent = first, .projectFolder = first, .objectID = "first$hidden", .position = 2, .visible = false});
    Add({.parent = first, .projectFolder = first, .objectID = "first$off", .position = 0, .active = false});

    Common::Webbing::WebPageManager::FolderList folders;
    Manager().GetProjectFolders(folders, true, true);
    EXPECT_EQ((std::vector<CString>{"first", "second"}), ObjectIDs(folders));
    EXPECT_EQ(first, Manager().GetFirstProjectFolder(true, true)->ID);

    auto folder = Manager().GetProjectFolderByID(first);
    Common::Webbing::WebPageManager::PageList pages;
    Manager().GetGlobalPages(pages, folder.get(), false, false);
    // Unfiltered, the pages come back by Position: off (0), a (1), hidden (2), c (3).
    EXPECT_EQ((std::vector<CString>{"first$off", "first$a", "first$hidden", "first$c"}), ObjectIDs(pages));
    Manager().GetGlobalPages(pages, folder.get(), true, true);
    // With both flags set, the inactive and the invisible page are dropped.
    EXPECT_EQ((std::vector<CString>{"first$a", "first$c"}), ObjectIDs(pages));
    EXPECT_EQ("first$a", Manager().GetFirstGlobalPage(folder.get(), true, true)->ObjectID);
    EXPECT_EQ("first$off", Manager().GetFirstGlobalPage(folder.get(), false, false)->ObjectID);
    // A folder without pages gives an empty object rather than null.
    EXPECT_TRUE(Manager().GetFirstGlobalPage(Manager().GetProjectFolderByID(second).get(), false, false)->IsEmpty());

    // Positions count from 1 over the active, visible pages; 0 and 1 both give the first.
    const std::vector<std::pair<long, CString>> byPosition{{0, "first$a"}, {1, "first$a"}, {2, "first$c"}, {3, ""}, {99, ""}};
    // Over the filtered list [a, c], positions 0 and 1 give a, 2 gives c, and 3 or 99 run past the
    // end and give an empty object whose ObjectID is "".
    for (const auto& [position, expected] : byPosition)
        EXPECT_EQ(expected, Manager().GetGlobalPageByPosition(folder.get(), position)->ObjectID) << position;
}

// The tree is folder → top, other → (under top) mid, mid2 → (under mid) leaf, with positions
// setting the sibling order.
TEST_F(PageManager, PathToRootAndLevels) {
    const long folder = AddFolder("site");
    const long top = AddPage(folder, folder, "site$top", 1);
    const long otherTop = AddPage(folder, folder, "site$other", 2);
    const long mid = AddPage(top, folder, "site$mid", 1);
    const long midSibling = AddPage(top, folder, "site$mid2", 2);
    const long leaf = AddPage(mid, folder, "site$leaf");
    (void)otherTop;
    (void)midSibling;
    auto projectFolder = Manager().GetProjectFolderByID(folder);

    Common::Webbing::WebPageManager::PageVector path;
    // With no folder passed, the walk starts at the leaf itself and climbs through its parents,
    // stopping before the project folder: three entries.
    Manager().GetPathToRootPages(path, nullptr, leaf);
    EXPECT_EQ((std::vector<CString>{"site$leaf", "site$mid", "site$top"}), ObjectIDs(path));
    // This variant climbs past the folder as well; the folder row has no parent, so the lookup of
    // that parent adds an empty object and the path has five entries.
    Manager().GetPathToRootPagesIgnoreProjectFolders(path, leaf);
    ASSERT_EQ(5u, path.size());
    EXPECT_EQ("site", path[3]->ObjectID);
    EXPECT_TRUE(path[4]->IsEmpty()) << "the walk ends with the folder's empty parent";
    // An unknown start ID gives a path holding one empty object; the vector held five entries
    // before, so the call replaces its contents.
    Manager().GetPathToRootPages(path, nullptr, 999);
    ASSERT_EQ(1u, path.size());
    EXPECT_TRUE(path[0]->IsEmpty());

    Common::Webbing::WebPageManager::PageList level;
    // Level 1 is the folder's direct children, in position order: top (1), then other (2).
    Manager().GetPagesForLevel(level, projectFolder.get(), leaf, 1);
    EXPECT_EQ((std::vector<CString>{"site$top", "site$other"}), ObjectIDs(level));
    // Level 2 is the children of top, the leaf's ancestor on level 1.
    Manager().GetPagesForLevel(level, projectFolder.get(), leaf, 2);
    EXPECT_EQ((std::vector<CString>{"site$mid", "site$mid2"}), ObjectIDs(level));
    // Level 3 is the leaf's own level: its only sibling is itself.
    Manager().GetPagesForLevel(level, projectFolder.get(), leaf, 3);
    EXPECT_EQ((std::vector<CString>{"site$leaf"}), ObjectIDs(level));
    // Level 5 lies below anything on the leaf's path, so the list comes back empty.
    Manager().GetPagesForLevel(level, projectFolder.get(), leaf, 5);
    EXPECT_TRUE(level.empty());
}

// ---- Kind, counts, positions ----

TEST_F(PageManager, KindCountsAndPositions) {
    // Positions may be negative; the two folders at 4 and -2 serve as the top level's highest and
    // lowest below.
    const long folder = AddFolder("site", 4);
    const long other = AddFolder("other", -2);
    const long a = AddPage(folder, folder, "site$a", 5);
    AddPage(folder, folder, "site$b", -3);
    // Only site$c and other$d are written with BuildState 1; the other pages keep the default of
    // 2.
    Add({.parent = folder, .projectFolder = folder, .objectID = "site$c", .active = false, .buildState = 1});
    Add({.parent = other, .projectFolder = other, .objectID = "other$d", .buildState = 1});

    // Only a Type 1 row counts as a project folder; ID 0 matches no row.
    EXPECT_TRUE(Manager().IsAProjectFolderID(folder));
    EXPECT_FALSE(Manager().IsAProjectFolderID(a));
    EXPECT_FALSE(Manager().IsAProjectFolderID(0));
    EXPECT_TRUE(Manager().IsAPageID(a));
    EXPECT_FALSE(Manager().IsAPageID(folder));

    // Folder rows are not counted, which leaves four pages. The first flag drops the inactive
    // site$c (3). The second keeps only the BuildState 1 rows, c and d (2). Both together leave d
    // alone (1).
    EXPECT_EQ(4, Manager().GetTotalNumberOfPages(false, false));
    EXPECT_EQ(3, Manager().GetTotalNumberOfPages(true, false));
    EXPECT_EQ(2, Manager().GetTotalNumberOfPages(false, true));
    EXPECT_EQ(1, Manager().GetTotalNumberOfPages(true, true));
    auto projectFolder = Manager().GetProjectFolderByID(folder);
    // The same counts limited to the folder's pages a, b and c: 3 in all, 2 active, 1 with
    // BuildState 1, and 0 passing both.
    EXPECT_EQ(3, Manager().GetTotalNumberOfPages(projectFolder.get(), false, false));
    EXPECT_EQ(2, Manager().GetTotalNumberOfPages(projectFolder.get(), true, false));
    EXPECT_EQ(1, Manager().GetTotalNumberOfPages(projectFolder.get(), false, true));
    EXPECT_EQ(0, Manager().GetTotalNumberOfPages(projectFolder.get(), true, true));

    // Among a (5), b (-3) and c (0), the highest child position is 5 and the lowest is -3.
    EXPECT_EQ(5, Manager().GetHighestChildPagePosition(projectFolder.get()));
    EXPECT_EQ(-3, Manager().GetLowestChildPagePosition(projectFolder.get()));
    // A WebPage with no row acts as the top level: its children are the two folders, whose
    // positions are 4 and -2.
    WebPage topLevel(&web);
    EXPECT_EQ(4, Manager().GetHighestChildPagePosition(&topLevel));
    EXPECT_EQ(-2, Manager().GetLowestChildPagePosition(&topLevel));
    auto leaf = Manager().GetPageByID(a);
    // A page without children reports 0 for both the highest and the lowest position.
    EXPECT_EQ(0, Manager().GetHighestChildPagePosition(leaf.get())) << "no children";
    EXPECT_EQ(0, Manager().GetLowestChildPagePosition(leaf.get()));
}

TEST_F(PageManager, SamePathFindsEmptyAndNullFoldersAlike) {
    const long folder = AddFolder("site");
    // Root folder NULL (as folder propagation writes it) against an empty one.
    const long stored = Add({.parent = folder, .projectFolder = folder, .objectID = "site$a", .fileName = CString("index")});
    // This page stores empty strings where site$a has NULL root and folder; the two are expected
    // to count as the same path.
    const long other = Add({.parent = folder,
                            .projectFolder = folder,
                            .objectID = "site$b",
                            .rootFolder = CString(""),
                            .folder = CString(""),
                            .fileName = CString("index")});
    // Same file name but root "/x", so its path differs from the two above.
    const long elsewhere = Add({.parent = folder,
                                .projectFolder = folder,
                                .objectID = "site$c",
                                .rootFolder = CString("/x"),
                                .fileName = CString("index")});
    // Each of the two "index" pages finds the other, so NULL and empty compare alike in both
    // directions.
    EXPECT_TRUE(Manager().HasOtherPagesWithSamePath(Manager().GetPageByID(stored).get()));
    EXPECT_TRUE(Manager().HasOtherPagesWithSamePath(Manager().GetPageByID(other).get()));
    EXPECT_FALSE(Manager().HasOtherPagesWithSamePath(Manager().GetPageByID(elsewhere).get()));

    // A page without a file name matches one whose file name is NULL.
    const long unnamed = Add({.parent = folder, .projectFolder = folder, .objectID = "site$d", .rootFolder = CString("/y")});
    // This page's empty FileName is the counterpart of site$d's NULL one; it exists only to be
    // found.
    const long unnamed2 = Add({.parent = folder,
                               .projectFolder = folder,
                               .objectID = "site$e",
                               .rootFolder = CString("/y"),
                               .fileName = CString("")});
    (void)unnamed2;
    EXPECT_TRUE(Manager().HasOtherPagesWithSamePath(Manager().GetPageByID(unnamed).get()));
}

TEST_F(PageManager, DontCacheItems) {
    const long folder = AddFolder("site");
    const long page = AddPage(folder, folder, "site$a");
    AddItem(page, false);
    // AddItem does not write DontCache, so the column is set directly on the single item.
    Db().Execute("UPDATE PageItem SET DontCache=TRUE");
    auto loaded = Manager().GetPageByID(page);
    // The item is in area "main" at WorkflowState 2, so it is found there with either value of the
    // third argument; another area, an empty area name or a null page all give false.
    EXPECT_TRUE(Manager().HasPageDontCacheItems(loaded.get(), "main", true));
    EXPECT_FALSE(Manager().HasPageDontCacheItems(loaded.get(), "side", false));
    EXPECT_FALSE(Manager().HasPageDontCacheItems(loaded.get(), "", false));
    EXPECT_FALSE(Manager().HasPageDontCacheItems(nullptr, "main", false));
    Db().Execute("UPDATE PageItem SET WorkflowState=0");
    // At WorkflowState 0 the item no longer counts when the third argument is true, but it still
    // counts when it is false.
    EXPECT_FALSE(Manager().HasPageDontCacheItems(loaded.get(), "main", true));
    EXPECT_TRUE(Manager().HasPageDontCacheItems(loaded.get(), "main", false));
}

// ---- Build lists ----

TEST_F(PageManager, NothingIsBuiltWhenNoPageIsMarked) {
    const long folder = AddFolder("site");
    // An always-build page and a page with an always-build item, both at BuildState 2, so no row
    // is marked with state 1.
    Add({.parent = folder, .projectFolder = folder, .objectID = "site$always", .alwaysBuild = true});
    const long item = AddPage(folder, folder, "site$item");
    AddItem(item, true);
    std::list<long> ids;
    // With no page marked, neither the always-build page nor the page with an always-build item is
    // listed.
    Manager().GetAllPageIDs(ids, true, true);
    EXPECT_TRUE(ids.empty());
    Common::Webbing::WebPageManager::PageList pages;
    Manager().GetAllActivePages(pages, true);
    EXPECT_TRUE(pages.empty());
    // Without filters, all three rows are listed, the folder row included, and GetPageCount counts
    // the same three.
    Manager().GetAllPageIDs(ids, false, false);
    EXPECT_EQ(3u, ids.size());
    EXPECT_EQ(3, Manager().GetPageCount());
}

TEST_F(PageManager, BuildListPutsSearchPagesLastAndKeepsMarkedOnes) {
    const long folder = AddFolder("site");
    // The site search page is marked (BuildState 1) and carries an article with the search meta
    // information; it is not always-build.
    const long search = Add({.parent = folder, .projectFolder = folder, .objectID = "site$search", .buildState = 1});
    AddItem(search, false, WebProject::SitesearchMetaInfo());
    const long marked = Add({.parent = folder, .projectFolder = folder, .objectID = "site$marked", .buildState = 1});
    const long always = Add({.parent = folder, .projectFolder = folder, .objectID = "site$always", .alwaysBuild = true});
    const long item = AddPage(folder, folder, "site$item");
    AddItem(item, true);
    // site$done is neither marked nor always-build and has no items, so it stays out of the
    // filtered list; site$off is marked but inactive.
    AddPage(folder, folder, "site$done");
    Add({.parent = folder, .projectFolder = folder, .objectID = "site$off", .active = false, .buildState = 1});

    std::list<long> ids;
    // Once a page is marked, the filtered list holds the marked page, the always-build page and
    // the page with an always-build item, in row order, with the search page moved to the end.
    Manager().GetAllPageIDs(ids, true, true);
    // The search page is marked for building without being always-build: still listed, last.
    EXPECT_EQ((std::vector<long>{marked, always, item, search}), Ids(ids));

    // Unfiltered, there are seven rows (the folder and six pages), and the search page still comes
    // last.
    Manager().GetAllPageIDs(ids, false, false);
    ASSERT_EQ(7u, ids.size());
    EXPECT_EQ(search, ids.back());
    EXPECT_EQ(7, Manager().GetPageCount());

    Common::Webbing::WebPageManager::PageList pages;
    // This list includes the inactive site$off and leaves out site$done and the folder row, so it
    // is not filtered on Active; the search page is again last.
    Manager().GetAllActivePages(pages, true);
    EXPECT_EQ((std::vector<CString>{"site$marked", "site$always", "site$item", "site$off", "site$search"}),
              ObjectIDs(pages));

    // Limited to one project folder, the search page keeps its row position first instead of being
    // moved to the end.
    Manager().GetAllProjectFolderPageIDs(ids, folder, true, true);
    EXPECT_EQ((std::vector<long>{search, marked, always, item}), Ids(ids));
    // Six IDs: the folder's pages, without the folder row itself.
    Manager().GetAllProjectFolderPageIDs(ids, folder, false, false);
    EXPECT_EQ(6u, ids.size());
}

TEST_F(PageManager, EveryPageListedFromTheCacheAsFromTheTable) {
    const long folder = AddFolder("site");
    const long b = AddPage(folder, folder, "site$b", 2);
    const long search = AddPage(folder, folder, "site$search");
    AddItem(search, false, WebProject::SitesearchMetaInfo());
    // site$b1 hangs under site$b, so the list below is not limited to the folder's direct
    // children.
    AddPage(b, folder, "site$b1");
    Add({.parent = folder, .projectFolder = folder, .objectID = "site$off", .active = false});
    AddPage(folder, folder, "site$a", 1);

    Common::Webbing::WebPageManager::PageList fromTable, fromCache;
    // Read from the table, the list follows ID order rather than Position (site$a, position 1,
    // comes after site$b, position 2) and includes the folder row and the inactive page.
    Manager().GetAllActivePages(fromTable, false);
    web.SetCacheActive(true);
    Manager().CacheAllPages();
    // After CacheAllPages the same call is answered from the cache, and its order must match the
    // table read exactly.
    Manager().GetAllActivePages(fromCache, false);
    // Row order, the search page last, the folder's row as a plain page.
    EXPECT_EQ((std::vector<CString>{"site", "site$b", "site$b1", "site$off", "site$a", "site$search"}),
              ObjectIDs(fromTable));
    EXPECT_EQ(ObjectIDs(fromTable), ObjectIDs(fromCache));
    ASSERT_FALSE(fromCache.empty());
    // In this list the folder's row is a plain WebPage, not a WebProjectFolder.
    EXPECT_EQ(nullptr, dynamic_cast<WebProjectFolder*>(fromCache.front().get()));
    EXPECT_EQ(folder, fromCache.front()->ID);
    // Pages are the cached objects.
    EXPECT_EQ(Manager().GetPageByID(b).get(), std::next(fromCache.begin())->get());
}

TEST_F(PageManager, CachedRowsReadEveryFieldAsTheirOwnLoad) {
    const long folder = AddFolder("site");
    // The general element's BadUrlAddress in Settings is read back below as the folder's bad-URL
    // address.
    const CString values = "<root><general BadUrlAddress=\"missing.html\" BadUrlTarget=\"_top\"/></root>";
    // Every column filled on one page; NULLs on the other.
    const long full = AddPage(folder, folder, "site$full", 3);
    // site$bare gets full + 1 as its ID; its optional columns stay NULL.
    AddPage(folder, folder, "site$bare", 4);
    // ActiveBegin and ActiveEnd are copied from DateCreated so that the date columns hold values
    // too.
    Db().Execute(Kavo::Data::Sql::Format(
        "UPDATE [Page] SET Creator='ann', LastEditor='bob', CurrentEditor='cy', Title='T\xc3\xa4', "
        "Description='d', TargetTarget='_top', Template='tpl', Image='i', ImageOpen='io', ImageActive='ia', "
        "ImageHover='ih', ActiveBegin=DateCreated, ActiveEnd=DateCreated, Settings='%s' WHERE ID=%d",
        values, full));
    Db().Execute(Kavo::Data::Sql::Format("UPDATE [Page] SET Settings='%s' WHERE ID=%d", values, folder));

    // Each of the three rows is loaded on its own before the cache is on, giving the reference
    // objects to compare against.
    std::vector<boost::shared_ptr<WebPage>> byName;
    for (const long id : {folder, full, full + 1}) byName.push_back(Manager().GetPageByID(static_cast<int>(id)));
    web.SetCacheActive(true);
    // The bulk load must produce the same class, the same dump of every field and the same row
    // version as loading each row on its own, so the folder still comes back as a folder here.
    Manager().CacheAllPages();
    for (const auto& expected : byName) {
        const auto cached = Manager().GetPageByID(expected->ID);
        SCOPED_TRACE(expected->ObjectID.GetString());
        EXPECT_EQ(typeid(*expected), typeid(*cached));
        EXPECT_EQ(expected->Dump(0), cached->Dump(0));
        EXPECT_EQ(expected->GetRowVersion(), cached->GetRowVersion());
    }
    // The folder's BadUrlAddress is taken from the general element in its Settings.
    EXPECT_EQ(CString("missing.html"), Manager().GetProjectFolderByID(static_cast<int>(folder))->BadUrlAddress);
}

TEST_F(PageManager, RowsAreReadByPositionOnlyInTheTablesColumnOrder) {
    AddPage(AddFolder("site"), 1, "site$a");
    // Every column of Page except RowVersion, in the table's own order.
    const char* const allButVersion =
        "ID, ParentPageID, ProjectFolderID, Type, BuildState, WorkflowState, Position, ObjectID, DateCreated, "
        "DateChanged, Creator, LastEditor, CurrentEditor, Active, ActiveBegin, ActiveEnd, Visible, Name, Title, "
        "Description, FileName, FileType, Folder, RootFolder, TargetUrl, TargetTarget, Template, Image, ImageOpen, "
        "ImageActive, ImageHover, AlwaysBuild, Settings";
    // "*" and the exact list count as table order. An extra trailing "RowVersion, ID", a short
    // list, or a swap of the first two columns do not. "ID, ParentPageID" is 16 characters, so
    // Mid(16) keeps ", ProjectFolderID, ..." after the swapped pair.
    const struct {
        CString columns;
        bool inOrder;
    } cases[] = {
        {"*", true},
        {allButVersion, true},
        {CString(allButVersion) + ", RowVersion, ID", false},
        {"ID, Name", false},
        {CString("ParentPageID, ID") + CString(allButVersion).Mid(16), false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.columns.GetString());
        // Descending IDs put the page's row first, ahead of the folder's.
        Kavo::Data::DataRecordset rows = Db().Execute("SELECT " + each.columns + " FROM [Page] ORDER BY ID DESC");
        ASSERT_FALSE(rows.Eof());
        // Reading by position happens only when HasTableColumnOrder accepts the column layout;
        // rows that fail the check are not loaded.
        EXPECT_EQ(each.inOrder, WebPage::HasTableColumnOrder(rows));
        if (!each.inOrder) continue;
        WebPage byPosition(&web), byName(&web);
        // The same row is loaded by position and by name, and every field and the row version must
        // agree.
        byPosition.LoadInTableOrder(rows);
        byName.Load(rows);
        EXPECT_EQ(byName.Dump(0), byPosition.Dump(0));
        EXPECT_EQ(byName.GetRowVersion(), byPosition.GetRowVersion());
    }
    // Without the column the row's version is unknown.
    Kavo::Data::DataRecordset rows = Db().Execute(CString("SELECT ") + allButVersion + " FROM [Page]");
    // The column list here has no RowVersion, so the positional load cannot read one.
    WebPage page(&web);
    page.LoadInTableOrder(rows);
    EXPECT_EQ(WebPage::NoRowVersion, page.GetRowVersion());
}

TEST_F(PageManager, ChildPageIDsDepthFirstWithTheFlags) {
    const long folder = AddFolder("site");
    const long root = Add({.parent = folder, .projectFolder = folder, .objectID = "site$root", .buildState = 1});
    const long a = Add({.parent = root, .projectFolder = folder, .objectID = "site$a", .active = false, .buildState = 1});
    const long a1 = Add({.parent = a, .projectFolder = folder, .objectID = "site$a1", .buildState = 1});
    const long b = Add({.parent = root, .projectFolder = folder, .objectID = "site$b", .alwaysBuild = true});
    const long b1 = Add({.parent = b, .projectFolder = folder, .objectID = "site$b1", .buildState = 1});

    struct Case {
        long page;
        bool active, build;
        std::vector<long> expected;
    };
    // Tree: root → a (inactive, marked) → a1 (marked), and root → b (only always-build) → b1
    // (marked). With neither flag, only descendants are listed, depth first. With a flag set, the
    // start page is listed when it passes. A page that fails a filter is skipped, but its children
    // are still visited, as a1 under a shows.
    const std::vector<Case> cases{
        {root, false, false, {a, a1, b, b1}},
        {root, true, false, {root, a1, b, b1}},
        {root, false, true, {root, a, a1, b1}},
        {root, true, true, {root, a1, b1}},
        {b, false, true, {b1}}, // b itself is only always-build
    };
    std::list<long> ids;
    for (const auto& c : cases) {
        Manager().GetAllChildPageIDs(ids, c.page, c.active, c.build);
        EXPECT_EQ(c.expected, Ids(ids)) << c.page << " " << c.active << c.build;
    }
}

// ---- Object ids ----

TEST_F(PageManager, ObjectIDsGetSuffixesThenAGuid) {
    const long folder = AddFolder("site");
    // The base ID is derived from the display name; with no clash, generation returns it
    // unchanged.
    const CString base = StringHelper::MakeValidObjectID("My Page");
    ASSERT_FALSE(base.IsEmpty());
    EXPECT_EQ(base, Manager().GeneratePageObjectID("My Page", 0));

    const long own = AddPage(folder, folder, base);
    EXPECT_EQ(base, Manager().GeneratePageObjectID("My Page", own)) << "the page's own id is no clash";
    // Once the base is taken by another page, "_01" is appended; passing the page's own ID
    // excludes its own row from the clash check.
    EXPECT_EQ(base + "_01", Manager().GeneratePageObjectID("My Page", 0));
    EXPECT_EQ(base, Manager().MakePageObjectIDUnique(base, own));
    EXPECT_EQ(base + "_01", Manager().MakePageObjectIDUnique(base, 0));

    for (int i = 1; i <= 10; ++i) {
        CString id;
        // "%02d" gives two digits, e.g. i = 3 → base_03 and i = 10 → base_10, so the suffixes _01
        // through _10 all become taken.
        id.Format("%s_%02d", base, i);
        AddPage(folder, folder, id);
    }
    // With _01 through _10 taken, and also for an empty name, the result no longer starts with the
    // base and is at least 32 characters long, the length of a GUID string.
    for (const CString& generated : {Manager().GeneratePageObjectID("My Page", 0), Manager().MakePageObjectIDUnique(base, 0),
                                     Manager().GeneratePageObjectID("", 0), Manager().MakePageObjectIDUnique("", 0)}) {
        EXPECT_FALSE(generated.Left(base.GetLength()) == base) << generated;
        EXPECT_GE(generated.GetLength(), 32) << "a GUID string: " << generated;
    }
}

// ---- Paths and URLs ----

TEST_F(PageManager, FileNameAndExtension) {
    WebPage page(&web);
    page.FileType = ".html";
    CString name, ext;
    // Without a file name the id, with at least eight digits.
    for (const auto& [id, expected] : std::vector<std::pair<long, const char*>>{
             {42, "00000042"}, {0, "00000000"}, {12345678, "12345678"}, {123456789, "123456789"}, {-5, "-0000005"}}) {
        // A nameless page uses its ID padded to eight characters: 42 → "00000042". 123456789 keeps
        // all nine digits, and -5 → "-0000005", where the sign takes one of the eight places.
        page.ID = id;
        Manager().GetPageFileNameAndExt(&page, nullptr, name, ext);
        EXPECT_EQ(expected, name) << id;
    }
    // The extension is FileType unchanged, leading dot included.
    EXPECT_EQ(".html", ext);
    page.FileName = "about";
    Manager().GetPageFileNameAndExt(&page, nullptr, name, ext);
    EXPECT_EQ("about", name);
    // A null page throws ApplicationException here and in the two path and URL calls that follow.
    EXPECT_THROW(Manager().GetPageFileNameAndExt(nullptr, nullptr, name, ext), Kavo::ApplicationException);
    EXPECT_THROW(Manager().GetVirtualPagePath(nullptr, nullptr), Kavo::ApplicationException);
    EXPECT_THROW(Manager().GetRelativeVirtualPageUrlFromTo(&page, nullptr, nullptr, nullptr), Kavo::ApplicationException);
}

TEST_F(PageManager, VirtualFoldersAndPaths) {
    WebProjectFolder folder(&web);
    folder.Folder = "/out/";
    struct FolderCase {
        const char* root;
        const char* folder;
        const char* expected;
    };
    // A folder starting with "/" is placed under the project folder's own Folder ("/out/" + "/abs"
    // → "/out/abs", without a doubled slash). An empty folder gives the root, and an empty root or
    // "/" before "b" gives "/b".
    for (const auto& c : std::vector<FolderCase>{{"/a", "/abs", "/out/abs"},
                                                 {"/a", "", "/a"},
                                                 {"/", "b", "/b"},
                                                 {"/a", "b", "/a/b"},
                                                 {"", "b", "/b"}})
        EXPECT_EQ(c.expected, Manager().GetVirtualPageFolder(&folder, c.root, c.folder)) << c.root << "|" << c.folder;

    struct PathCase {
        const char* root;
        const char* folder;
        const char* fileName;
        const char* expected;
    };
    // The last rows try to leave the output folder: ".." and "." segments, backslashes
    // and drive names are dropped, so every path stays below it.
    for (const auto& c : std::vector<PathCase>{{"", "", "index", "/index.html"},
                                               {"/", "", "index", "/index.html"},
                                               {"/", "news", "a", "/news/a.html"},
                                               {"/a", "b/", "c", "/a/b/c.html"},
                                               {"/a", "/abs", "c", "/abs/c.html"},
                                               {"/a/", "", "c", "/a/c.html"},
                                               {"a", "", "c", "/a/c.html"},
                                               {"/", "", "", "/00000007.html"},
                                               {"/a", "../../etc", "passwd", "/a/etc/passwd.html"},
                                               {"/", "..\\..\\win", "x", "/win/x.html"},
                                               {"/a", "b", "../../../x", "/a/b/x.html"},
                                               {"/", "c:/temp", "x", "/temp/x.html"},
                                               {"/", "./b//c", "x", "/b/c/x.html"}}) {
        WebPage page(&web);
        // The ID matters only in the case with an empty file name, which becomes "/00000007.html".
        page.ID = 7;
        page.RootFolder = c.root;
        page.Folder = c.folder;
        page.FileName = c.fileName;
        page.FileType = ".html";
        // With no project folder passed, an absolute folder "/abs" stands on its own:
        // "/abs/c.html". A root without a leading slash gets one, and a trailing slash is not
        // doubled.
        EXPECT_EQ(c.expected, Manager().GetVirtualPagePath(&page, nullptr)) << c.root << "|" << c.folder << "|" << c.fileName;
    }
}

TEST_F(PageManager, VirtualPathCacheKeepsPagesApart) {
    web.SetCacheActive(true);
    WebPage a(&web), b(&web);
    a.ID = 1;
    a.FileName = "a";
    b.ID = 1 + 65536; // same low 16 bits
    b.FileName = "b";
    // The two IDs, 1 and 65537, share their low 16 bits, yet each page gets its own cached path.
    EXPECT_EQ("/a", Manager().GetVirtualPagePath(&a, nullptr));
    EXPECT_EQ("/b", Manager().GetVirtualPagePath(&b, nullptr));
    // The cached path is looked up by page, not rebuilt from its fields, so the rename shows only
    // after ClearCache.
    a.FileName = "renamed";
    EXPECT_EQ("/a", Manager().GetVirtualPagePath(&a, nullptr)) << "cached until cleared";
    Manager().ClearCache();
    EXPECT_EQ("/renamed", Manager().GetVirtualPagePath(&a, nullptr));
}

TEST_F(PageManager, RelativePaths) {
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    // Directories are compared case-sensitively ("/A" and "/a" differ), and an empty target gives
    // "../".
    for (const auto& c : std::vector<Case>{{"/a/x.html", "/a/y.html", "y.html"},
                                           {"/a/b/x.html", "/a/y.html", "../y.html"},
                                           {"/a/x.html", "/a/b/y.html", "b/y.html"},
                                           {"/a/x.html", "/a/x.html", "x.html"},
                                           {"/x.html", "/c/d/y.html", "c/d/y.html"},
                                           {"/a/b/c/x.html", "/d/y.html", "../../../d/y.html"},
                                           {"/A/x.html", "/a/y.html", "../a/y.html"},
                                           {"/a/x.html", "", "../"},
                                           // Doubled separators part segments as one does.
                                           {"//a/x.html", "/a/y.html", "y.html"},
                                           {"/a//b/x.html", "/a/b/y.html", "y.html"},
                                           {"/a/b//x.html", "/a/c/y.html", "../../c/y.html"},
                                           {"/a/x.html", "/a/x.html/z.html", "z.html"}})
        EXPECT_EQ(c.expected, Manager().GetRelativePathFromTo(c.from, c.to)) << c.from << " -> " << c.to;

    CString deep;
    // deep holds 30 "/d" segments, 60 characters, so Left(28 * 2) keeps the first 28 of them.
    for (int i = 0; i < 30; ++i) deep += "/d";
    // Two different files 28 directories deep are still within the limit.
    EXPECT_EQ("y.html", Manager().GetRelativePathFromTo(deep.Left(28 * 2) + "/x.html", deep.Left(28 * 2) + "/y.html"));
    // A path to itself counts its segments against the same limit as any other.
    EXPECT_EQ("x.html", Manager().GetRelativePathFromTo(deep.Left(27 * 2) + "/x.html", deep.Left(27 * 2) + "/x.html"));
    EXPECT_THROW(Manager().GetRelativePathFromTo(deep.Left(28 * 2) + "/x.html", deep.Left(28 * 2) + "/x.html"),
                 Kavo::ApplicationException);
    // At 30 directories the call throws, and the exception carries the too-deep message ID.
    try {
        Manager().GetRelativePathFromTo(deep + "/x.html", deep + "/y.html");
        FAIL() << "no exception";
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_EQ(KtCommonWebTemplate::Resources::IDS_RELATIVE_PATH_TOO_DEEP, e.GetMessageId());
    }
}

TEST_F(PageManager, RelativeUrlsFallBackToTheBadUrlPage) {
    const long folderID = AddFolder("site");
    const long from = Add({.parent = folderID,
                           .projectFolder = folderID,
                           .objectID = "site$from",
                           .rootFolder = CString("/"),
                           .folder = CString("news"),
                           .fileName = CString("from"),
                           .fileType = CString(".html")});
    // An inactive page at "/off.html"; links to it are expected to fall back to the bad-URL page.
    const long off = Add({.parent = folderID,
                          .projectFolder = folderID,
                          .objectID = "site$off",
                          .rootFolder = CString("/"),
                          .fileName = CString("off"),
                          .fileType = CString(".html"),
                          .active = false});
    // A page with a TargetUrl and no file; links to it use that URL instead of a path.
    const long link = Add({.parent = folderID,
                           .projectFolder = folderID,
                           .objectID = "site$link",
                           .targetUrl = CString("www.example.com")});
    // The page that the bad-URL address will name, at "/err/404.html".
    Add({.parent = folderID,
         .projectFolder = folderID,
         .objectID = "site$missing",
         .rootFolder = CString("/"),
         .folder = CString("err"),
         .fileName = CString("404"),
         .fileType = CString(".html")});
    auto source = Manager().GetPageByID(from);
    auto inactive = Manager().GetPageByID(off);

    // No bad-URL page: the path is built from an empty target.
    EXPECT_EQ("../", Manager().GetRelativeVirtualPageUrlFromTo(source.get(), inactive.get(), nullptr, nullptr));
    // A link to a TargetUrl page yields the well-formed external URL, not a relative path.
    EXPECT_EQ(StringHelper::GetWellFormedUrl("www.example.com"),
              Manager().GetRelativeVirtualPageUrlFromTo(source.get(), Manager().GetPageByID(link).get(), nullptr, nullptr));

    auto folder = Manager().GetProjectFolderByID(folderID);
    // The bad-URL address names a page by object ID; Store writes it to the database, where the
    // following lookups read it.
    folder->BadUrlAddress = "oid://page/site$missing";
    folder->Store();
    // From "/news/from.html" the inactive target resolves to the bad-URL page one level up:
    // "../err/404.html".
    EXPECT_EQ("../err/404.html", Manager().GetRelativeVirtualPageUrlFromTo(source.get(), inactive.get(), nullptr, nullptr));
    // GetBadUrlAddress returns the same page as a root-based virtual path.
    EXPECT_EQ("/err/404.html", Manager().GetBadUrlAddress(source.get(), nullptr));

    // With the row made active, a fresh load links straight to the page: "../off.html".
    Db().Execute(Kavo::Data::Sql::Format("UPDATE Page SET Active=TRUE WHERE ID=%d", off));
    EXPECT_EQ("../off.html", Manager().GetRelativeVirtualPageUrlFromTo(source.get(), Manager().GetPageByID(off).get(),
                                                                       nullptr, nullptr));

    // A global "url_postfix" attribute adds its placeholder; a page attribute does not.
    Db().Execute(Kavo::Data::Sql::Format("INSERT INTO [Attribute] ([PageID], [Name], [Value]) VALUES (%d, 'url_postfix', 'x')", from));
    // An attribute attached to a page (with PageID set) leaves the URL unchanged.
    EXPECT_EQ("../off.html", Manager().GetRelativeVirtualPageUrlFromTo(source.get(), Manager().GetPageByID(off).get(),
                                                                       nullptr, nullptr));
    Db().Execute("INSERT INTO [Attribute] ([Name], [Value]) VALUES ('url_postfix', '?lang=en')");
    // The global attribute adds a placeholder naming it, not its value "?lang=en".
    EXPECT_EQ("../off.html#attribute(url_postfix)",
              Manager().GetRelativeVirtualPageUrlFromTo(source.get(), Manager().GetPageByID(off).get(), nullptr, nullptr));
}

TEST_F(PageManager, PageByUrl) {
    const long folder = AddFolder("site");
    const long news = Add({.parent = folder,
                           .projectFolder = folder,
                           .objectID = "site$news",
                           .rootFolder = CString("/"),
                           .folder = CString("News"),
                           .fileName = CString("Index"),
                           .fileType = CString(".html")});
    // Matching ignores case on folder, file name and extension; a wrong folder or extension gives
    // null, not an empty object.
    EXPECT_EQ(news, Manager().GetPageByUrl("news/index.html")->ID);
    EXPECT_EQ(news, Manager().GetPageByUrl("NEWS/INDEX.HTML")->ID);
    EXPECT_EQ(nullptr, Manager().GetPageByUrl("other/index.html").get());
    EXPECT_EQ(nullptr, Manager().GetPageByUrl("news/index.php").get());
}

TEST_F(PageManager, PageByUrlTakesWildcardsLiterally) {
    const long folder = AddFolder("site");
    const long abc = Add({.parent = folder, .projectFolder = folder, .objectID = "site$abc", .rootFolder = CString("/"),
                          .fileName = CString("abc"), .fileType = CString(".html")});
    const long underscore = Add({.parent = folder, .projectFolder = folder, .objectID = "site$u",
                                 .rootFolder = CString("/"), .folder = CString("u"), .fileName = CString("a_c"),
                                 .fileType = CString(".html")});
    // "abc.html" begins each URL, but the file names asked for are "a_c", "%" and "a!c".
    for (const char* url : {"abc.html/a_c.html", "abc.html/%.html", "abc.html/a!c.html"})
        EXPECT_EQ(nullptr, Manager().GetPageByUrl(url).get()) << url;
    // Each URL above starts with "abc.html", so a prefix or wildcard match would have found
    // site$abc; only the exact URL finds it.
    EXPECT_EQ(abc, Manager().GetPageByUrl("abc.html")->ID);
    EXPECT_EQ(underscore, Manager().GetPageByUrl("u/a_c.html")->ID);
}

TEST_F(PageManager, PropagatePageFoldersRewritesTheSubtree) {
    // A folder row whose own Folder "/out/" is absolute; the pages below inherit their roots from
    // it.
    const long folderID = Add({.type = 1, .objectID = "site", .rootFolder = CString("/"), .folder = CString("/out/")});
    const long top = Add({.parent = folderID, .projectFolder = folderID, .objectID = "site$top", .rootFolder = CString("/"),
                          .folder = CString("a")});
    const long mid = Add({.parent = top, .projectFolder = folderID, .objectID = "site$mid", .rootFolder = CString("/stale"),
                          .folder = CString("/abs")});
    const long leaf = Add({.parent = mid, .projectFolder = folderID, .objectID = "site$leaf", .rootFolder = CString("x")});
    const long plain = Add({.type = 1, .objectID = "plain"});
    // A second folder with no root or folder, used to show that an empty result is written as
    // NULL.
    const long bare = Add({.parent = plain, .projectFolder = plain, .objectID = "plain$bare", .rootFolder = CString("/old")});

    // Starting at top rewrites its descendants. mid becomes "/" plus "a" = "/a". leaf follows
    // mid's absolute "/abs" below the project folder's "/out/", so mid's former "/stale" root
    // plays no part.
    Manager().PropagatePageFolders(top);
    EXPECT_EQ("/a", Manager().GetPageByID(mid)->RootFolder);
    EXPECT_EQ("/out/abs", Manager().GetPageByID(leaf)->RootFolder) << "an absolute folder counts from the folder's";

    // Starting at the folder rewrites top as well. top's new root is then carried down to mid with
    // a separator added, which yields the doubled slash.
    Manager().PropagatePageFolders(folderID);
    EXPECT_EQ("/out/out/", Manager().GetPageByID(top)->RootFolder) << "the folder's own absolute folder, joined again";
    EXPECT_EQ("/out/out//a", Manager().GetPageByID(mid)->RootFolder);

    Manager().PropagatePageFolders(plain);
    EXPECT_EQ("", Manager().GetPageByID(bare)->RootFolder);
    // The row is read directly, because the loaded page shows NULL and "" alike.
    auto nullRoot = Db().Execute(Kavo::Data::Sql::Format("SELECT RootFolder FROM Page WHERE ID=%d", bare));
    EXPECT_TRUE(nullRoot["RootFolder"].IsNull()) << "an empty folder is stored as NULL";
}

// ---- Activity ----

TEST(WebHelperTest, IsActiveComparesCalendarDaysInclusively) {
    // today and lateToday fall on the same calendar day at opposite ends, so the cases can show
    // that the time of day is ignored.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const COleDateTime today(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    const COleDateTime lateToday(now.GetYear(), now.GetMonth(), now.GetDay(), 23, 59, 59);
    const COleDateTime yesterday = today - COleDateTimeSpan(1.0);
    const COleDateTime tomorrow = today + COleDateTimeSpan(1.0);
    // Both a null date and one with invalid status are used as bounds.
    const COleDateTime none = COleDateTime::Null();
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    struct Case {
        bool active;
        COleDateTime begin, end;
        bool expected;
    };
    // A false Active flag always wins. A null or invalid bound is no limit. The end day itself
    // still counts (end today → active). A begin later on the same day still counts too.
    // Tomorrow's begin or yesterday's end makes the page inactive.
    const std::vector<Case> cases{
        {true, none, none, true},         {false, none, none, false},      {true, today, today, true},
        {true, lateToday, today, true},   {true, yesterday, tomorrow, true}, {true, tomorrow, none, false},
        {true, none, yesterday, false},   {true, none, today, true},         {true, yesterday, none, true},
        {false, yesterday, tomorrow, false}, {true, invalid, invalid, true}, {false, invalid, none, false},
        {true, invalid, yesterday, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].expected, WebHelper::IsActive(cases[i].active, cases[i].begin, cases[i].end)) << i;
}

} // namespace
