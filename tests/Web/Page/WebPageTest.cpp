// Pages on a real project: object ids, storing and loading, validation, the tree,
// folder joining, deep copy and deep delete.
#include "Web/Page/PageFixture.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Core/ValidationException.h"
#include "Resources/ResourceIds.h"

#include <string>
#include <vector>

using namespace WebTest;
namespace Ids = KtCommonWebTemplate::Resources;

namespace {

std::vector<std::string> Names(const std::list<PagePtr>& pages) {
    std::vector<std::string> names;
    for (const auto& page : pages) names.push_back(page->Name.str());
    return names;
}

using WebPageObjectIDTest = PageTest;

TEST_F(WebPageObjectIDTest, PagesCarryTheirFolderPrefixAndStayUnique) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr first = MakePage(shop.get(), "Contact us");
    PagePtr second = MakePage(shop.get(), "Contact us");

    const CString plain = "shop$" + StringHelper::MakeValidObjectID("Contact us");
    EXPECT_EQ(first->ObjectID, plain);
    EXPECT_EQ(second->ObjectID, plain + "_01");
    EXPECT_EQ(first->ProjectFolderID, shop->ID);
    EXPECT_EQ(Fetch(second->ID)->ObjectID, second->ObjectID);
}

TEST_F(WebPageObjectIDTest, TextUpToTheLastDollarIsReplacedByTheOwnFolder) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr child = MakePage(shop.get(), "Deep");
    PagePtr grandChild(new WebPage(child.get()));
    grandChild->ObjectID = "  other$old$leaf  ";
    grandChild->Store();
    EXPECT_EQ(grandChild->ObjectID, "shop$leaf");
    EXPECT_EQ(grandChild->ProjectFolderID, shop->ID);
}

TEST_F(WebPageObjectIDTest, ProjectFolderKeepsItsIdAndHasNoParentRow) {
    FolderPtr shop = MakeFolder("shop");
    EXPECT_EQ(shop->ObjectID, "shop");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Page WHERE ParentPageID IS NULL AND Type=1 AND ObjectID='shop'"), 1);
}

TEST_F(WebPageObjectIDTest, OverlongOrUnusableIdsBecomeGuids) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr longOne(new WebPage(shop.get()));
    longOne->ObjectID = CString(std::string(400, 'x').c_str());
    longOne->Store();
    PagePtr symbols = MakePage(shop.get(), "   "); // no valid id can be made of it

    for (const PagePtr& page : {longOne, symbols}) {
        SCOPED_TRACE(page->ObjectID.str());
        ASSERT_EQ(page->ObjectID.Left(5), "shop$");
        EXPECT_TRUE(StringHelper::IsValidObjectID(page->ObjectID.Mid(5)));
        EXPECT_EQ(page->ObjectID.GetLength(), 5 + 36);
        EXPECT_EQ(Fetch(page->ID)->ObjectID, page->ObjectID);
    }

    // A long folder id leaves no room for a whole GUID: the page still gets an id that fits.
    const CString longPrefix = "products_and_services_2024";
    FolderPtr products = MakeFolder(longPrefix);
    PagePtr first = MakePage(products.get(), "A page name that is far too long for the key column");
    PagePtr second = MakePage(products.get(), "A page name that is far too long for the key column");
    for (const PagePtr& page : {first, second}) {
        SCOPED_TRACE(page->ObjectID.str());
        EXPECT_EQ(page->ObjectID.Left(longPrefix.GetLength() + 1), longPrefix + "$");
        EXPECT_EQ(page->ObjectID.GetLength(), 50);
        EXPECT_TRUE(StringHelper::IsValidObjectID(page->ObjectID.Mid(longPrefix.GetLength() + 1)));
    }
    EXPECT_NE(first->ObjectID, second->ObjectID);
}

using WebPageStoreTest = PageTest;

TEST_F(WebPageStoreTest, EveryFieldSurvivesStoreAndLoad) {
    web.Settings.put_UserName("editor");
    FolderPtr shop = MakeFolder("shop");
    WebPage page(shop.get());
    page.Name = "Name";
    page.Title = "Title with 'quotes'";
    page.Description = "Description";
    page.FileName = "file";
    page.FileType = ".html";
    page.Folder = "sub";
    page.TargetUrl = "http://example.org";
    page.TargetTarget = "_blank";
    page.Template = "main.htm";
    page.Image = "a.gif";
    page.ImageOpen = "b.gif";
    page.ImageActive = "c.gif";
    page.ImageHover = "d.gif";
    page.Active = false;
    page.Visible = false;
    page.AlwaysBuild = true;
    page.BuildState = 0;
    page.WorkflowState = 5;
    page.Position = 7;
    page.ActiveBegin = COleDateTime(2024, 1, 1, 0, 0, 0);
    page.ActiveEnd.SetStatus(COleDateTime::invalid);
    page.CurrentEditor = "someone";
    page.Store();

    PagePtr loaded = Fetch(page.ID);
    EXPECT_EQ(loaded->Dump(0), page.Dump(0));
    EXPECT_TRUE(loaded->ActiveEnd.IsNull()) << "an invalid bound is stored as no limit";
    EXPECT_EQ(loaded->LastEditor, "editor");
    EXPECT_TRUE(loaded->CurrentEditor.IsEmpty());
    EXPECT_EQ(loaded->ParentPageID, shop->ID);
    EXPECT_EQ(loaded->CalcExcerpt(), "Name Title with 'quotes' Description http://example.org main.htm a.gif b.gif c.gif d.gif ");
}

TEST_F(WebPageStoreTest, StoringAStoredPageUpdatesItsRowAndReloadRefreshesCopies) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr page = MakePage(shop.get(), "Before");
    PagePtr copy = Fetch(page->ID);
    page->Name = "After";
    page->Store();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Page WHERE Type=0"), 1);
    EXPECT_EQ(copy->Name, "Before");
    copy->Reload();
    EXPECT_EQ(copy->Name, "After");
}

TEST_F(WebPageStoreTest, StorePositionWritesOnlyThePosition) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr page = MakePage(shop.get(), "Kept", 1);
    page->Position = 9;
    page->Name = "Not stored";
    page->StorePosition();
    PagePtr loaded = Fetch(page->ID);
    EXPECT_EQ(loaded->Position, 9);
    EXPECT_EQ(loaded->Name, "Kept");
}

TEST_F(WebPageStoreTest, ValidationChecksOnlyGroupOne) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr taken = MakePage(shop.get(), "Taken");
    const COleDateTime day(2024, 5, 1, 0, 0, 0);
    const COleDateTime later(2024, 5, 2, 0, 0, 0);

    struct Case {
        const char* what;
        COleDateTime begin, end;
        CString objectID;
        unsigned int message; // 0: valid
    } cases[] = {
        {"begin after end", later, day, "", Ids::IDS_PAGE_VALIDITY_ORDER},
        {"begin equals end", day, day, "", 0},
        {"open ended", day, COleDateTime::Null(), "", 0},
        {"id of another page", day, later, taken->ObjectID, Ids::IDS_PAGE_OBJECTID_IN_USE},
        {"invalid id", day, later, "a b", Ids::IDS_PAGE_OBJECTID_INVALID},
        {"invalid own part", day, later, "shop$a b", Ids::IDS_PAGE_OBJECTID_INVALID},
        {"any folder prefix", day, later, "other$free", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebPage page(shop.get());
        page.ActiveBegin = c.begin;
        page.ActiveEnd = c.end;
        page.ObjectID = c.objectID;
        EXPECT_NO_THROW(page.Validate(2));
        if (c.message == 0) {
            EXPECT_NO_THROW(page.Validate());
            continue;
        }
        try {
            page.Validate();
            ADD_FAILURE() << "accepted";
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.GetMessageId(), c.message);
            EXPECT_EQ(CString(e.what()), Common::LoadMessageText(c.message));
        }
        EXPECT_FALSE(page.IsValid());
    }
    EXPECT_NO_THROW(taken->Validate()) << "a page's own id is not taken";
}

using WebPageTreeTest = PageTest;

TEST_F(WebPageTreeTest, ParentsAndProjectFolder) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr top = MakePage(shop.get(), "Top");
    PagePtr middle = MakePage(top.get(), "Middle");
    PagePtr leaf = MakePage(middle.get(), "Leaf");

    PagePtr standIn = top->GetParentPage();
    EXPECT_TRUE(standIn->IsEmpty());
    EXPECT_TRUE(standIn->IsProjectFolder());
    EXPECT_EQ(top->GetParentPageOrProjectFolder()->ID, shop->ID);
    EXPECT_TRUE(top->IsParentPageAProjectFolder());

    EXPECT_EQ(leaf->GetParentPage()->ID, middle->ID);
    EXPECT_EQ(leaf->GetParentPageOrProjectFolder()->ID, middle->ID);
    EXPECT_FALSE(leaf->IsParentPageAProjectFolder());
    EXPECT_EQ(leaf->GetProjectFolder()->ID, shop->ID);
    EXPECT_EQ(leaf->GetProjectFolder()->ObjectID, "shop");
    EXPECT_TRUE(leaf->IsPage());
}

TEST_F(WebPageTreeTest, ParentCycleIsReportedByTheProjectFolder) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr a = MakePage(shop.get(), "A");
    PagePtr b = MakePage(a.get(), "B");
    Connection().Execute(Kavo::Data::Sql::Format("UPDATE Page SET ParentPageID=%d WHERE ID=%d", b->ID, a->ID));
    b->Reload();
    EXPECT_THROW(b->GetProjectFolder(), Kavo::ApplicationException);
}

TEST_F(WebPageTreeTest, LegacyRowsWithoutFolderCountAsProjectFolders) {
    WebPage page(&web);
    EXPECT_FALSE(page.IsProjectFolder()) << "empty page";
    page.ID = 5;
    page.ParentPageID = 3;
    page.ProjectFolderID = 3;
    EXPECT_TRUE(page.IsPage());
    for (auto [parent, folderID] : {std::pair{0L, 3L}, {3L, 0L}, {3L, 5L}}) {
        page.ParentPageID = parent;
        page.ProjectFolderID = folderID;
        EXPECT_TRUE(page.IsProjectFolder()) << parent << "/" << folderID;
    }
}

TEST_F(WebPageTreeTest, ChildrenFiltersOrderAndCounts) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr parent = MakePage(shop.get(), "Parent");
    MakePage(parent.get(), "Third", 3);
    MakePage(parent.get(), "Hidden", 1, true, false);
    PagePtr inactive = MakePage(parent.get(), "Inactive", 2, false);
    MakePage(inactive.get(), "BelowInactive");

    std::list<PagePtr> children;
    parent->GetChildPages(children, false, false);
    EXPECT_EQ(Names(children), (std::vector<std::string>{"Hidden", "Inactive", "Third"}));
    parent->GetChildPages(children, true, false);
    EXPECT_EQ(Names(children), (std::vector<std::string>{"Hidden", "Third"}));
    parent->GetChildPages(children, true, true);
    EXPECT_EQ(Names(children), (std::vector<std::string>{"Third"}));

    // Each combination of flags is counted on its own, then kept by the object.
    EXPECT_EQ(parent->GetChildCount(true, true), 1);
    EXPECT_EQ(parent->GetChildCount(false, false), 3);
    EXPECT_EQ(parent->GetChildCount(true, false), 2);
    EXPECT_EQ(parent->GetChildCount(false, true), 2);
    EXPECT_EQ(Fetch(parent->ID)->GetChildCount(false, false), 3);
    EXPECT_TRUE(parent->HasChildren(true, true));

    // A descendant counts on its own flags even below a page that does not pass.
    EXPECT_EQ(parent->GetChildCountDeep(false, false), 4);
    EXPECT_EQ(parent->GetChildCountDeep(true, false), 3);
    EXPECT_EQ(WebPage(&web).GetChildCountDeep(false, false), 0);
}

// With every row read at once, the tree answers as the table does, without a statement
// per parent; a row added afterwards stays unseen until the cache is cleared.
TEST_F(WebPageTreeTest, AllPagesCachedAnswerAsTheTable) {
    FolderPtr shop = MakeFolder("shop");
    MakeFolder("blog", "Blog");
    PagePtr parent = MakePage(shop.get(), "Parent", 2);
    MakePage(shop.get(), "First", 1);
    MakePage(shop.get(), "Off", 3, false);
    MakePage(parent.get(), "Third", 3);
    MakePage(parent.get(), "Hidden", 1, true, false);
    PagePtr inactive = MakePage(parent.get(), "Inactive", 2, false);
    PagePtr leaf = MakePage(inactive.get(), "Leaf");

    auto& pages = *web.PageManager;
    const auto answers = [&] {
        std::vector<std::vector<std::string>> all;
        std::list<PagePtr> list;
        for (const bool active : {false, true})
            for (const bool visible : {false, true}) {
                parent->GetChildPages(list, active, visible);
                all.push_back(Names(list));
                pages.GetGlobalPages(list, shop.get(), active, visible);
                all.push_back(Names(list));
            }
        leaf->GetChildPages(list, false, false);
        all.push_back(Names(list));
        all.push_back({pages.GetPageByID(leaf->ID)->GetProjectFolder()->Name.str(),
                       pages.GetPageByID(shop->ID)->Name.str(), pages.GetProjectFolderByID(shop->ID)->Name.str(),
                       std::to_string(pages.GetPageByID(999)->ID), leaf->GetParentPage()->Name.str()});
        return all;
    };
    const auto fromTable = answers();
    ASSERT_EQ(fromTable[6], (std::vector<std::string>{"Third"}));

    web.SetCacheActive(true);
    pages.CacheAllPages();
    EXPECT_EQ(answers(), fromTable);
    // Cached children are the objects that lookups by id hand out.
    std::list<PagePtr> children;
    parent->GetChildPages(children, true, true);
    EXPECT_EQ(children.front().get(), pages.GetPageByID(children.front()->ID).get());

    MakePage(parent.get(), "Later", 4);
    parent->GetChildPages(children, false, false);
    EXPECT_EQ(Names(children), (std::vector<std::string>{"Hidden", "Inactive", "Third"}));
    web.ClearCache();
    parent->GetChildPages(children, false, false);
    EXPECT_EQ(Names(children), (std::vector<std::string>{"Hidden", "Inactive", "Third", "Later"}));
    web.SetCacheActive(false);
}

TEST(WebPageFolders, Joining) {
    struct Case {
        const char* root;
        const char* folder;
        const char* joined;
    } cases[] = {
        {"/", "news", "/news"},  {"", "/news", "/news"}, {"/a/", "b", "/a/b"}, {"/a", "b", "/a/b"},
        {"/a", "", "/a"},        {"", "", ""},           {"", "x", "/x"},      {"//", "", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebPage::JoinFolders(c.root, c.folder), c.joined) << c.root << " + " << c.folder;
}

TEST_F(WebPageTreeTest, ChildrenInheritFoldersAndRecalculateAfterAMove) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr news = MakePage(shop.get(), "News");
    news->RootFolder = "/";
    news->Folder = "news";
    news->Store();
    WebPage child(news.get());
    EXPECT_EQ(child.RootFolder, "/news");
    EXPECT_EQ(child.ParentPageID, news->ID);

    PagePtr item = MakePage(news.get(), "Item");
    PagePtr deep = MakePage(item.get(), "Deep");
    item->Folder = "items";
    item->Store();
    news->Folder = "archive";
    news->Store();
    item->RecalculateFolders(true);
    EXPECT_EQ(Fetch(item->ID)->RootFolder, "/archive");
    EXPECT_EQ(Fetch(deep->ID)->RootFolder, "/archive/items");
}

using WebPageDeepTest = PageTest;

TEST_F(WebPageDeepTest, DeleteRemovesTheWholeSubtreeOnly) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr keep = MakePage(shop.get(), "Keep");
    PagePtr gone = MakePage(shop.get(), "Gone");
    PagePtr child = MakePage(gone.get(), "Child");
    MakePage(child.get(), "GrandChild");
    web.StoreBackpackInfoValue(gone->ID, WebProject::BackpackInfoTypePage, "key", _variant_t(CString("value")));

    gone->Delete();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Page WHERE Type=0"), 1);
    EXPECT_FALSE(Fetch(keep->ID)->IsEmpty());
    EXPECT_EQ(gone->Name, "Gone") << "the object keeps its fields";
    EXPECT_FALSE(gone->IsEmpty());
    EXPECT_FALSE(web.ReadBackpackInfoValue(gone->ID, WebProject::BackpackInfoTypePage, "key").IsNull());

    WebPage empty(&web);
    EXPECT_NO_THROW(empty.Delete());
}

TEST_F(WebPageDeepTest, CopyBuildsANewSubtreeBelowTheTarget) {
    FolderPtr shop = MakeFolder("shop");
    FolderPtr blog = MakeFolder("blog");
    PagePtr source = MakePage(shop.get(), "Source");
    source->Folder = "src";
    source->Title = "Title";
    source->Store();
    MakePage(source.get(), "Second", 2);
    PagePtr first = MakePage(source.get(), "First", 1);
    MakePage(first.get(), "Leaf");
    const long before = CountRows("SELECT COUNT(*) FROM Page");

    WebPage copy(&web);
    copy.CopyAndStoreDeepFrom(source.get(), blog.get());

    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Page"), before + 4);
    EXPECT_NE(copy.ID, source->ID);
    EXPECT_EQ(copy.ParentPageID, blog->ID);
    EXPECT_EQ(copy.ProjectFolderID, blog->ID);
    EXPECT_EQ(copy.Title, "Title");
    EXPECT_EQ(copy.ObjectID.Left(5), "blog$");

    std::list<PagePtr> children;
    copy.GetChildPages(children, false, false);
    ASSERT_EQ(Names(children), (std::vector<std::string>{"First", "Second"}));
    for (const auto& c : children) {
        EXPECT_EQ(c->ProjectFolderID, blog->ID);
        EXPECT_EQ(c->ObjectID.Left(5), "blog$") << c->ObjectID.str();
    }
    std::list<PagePtr> leaves;
    children.front()->GetChildPages(leaves, false, false);
    ASSERT_EQ(Names(leaves), std::vector<std::string>{"Leaf"});
    EXPECT_EQ(leaves.front()->ProjectFolderID, blog->ID);

    // The source tree is untouched.
    std::list<PagePtr> sourceChildren;
    source->GetChildPages(sourceChildren, false, false);
    EXPECT_EQ(Names(sourceChildren), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(Fetch(first->ID)->ParentPageID, source->ID);
}

TEST_F(WebPageDeepTest, CopyIntoItsOwnSubtreeTerminates) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr source = MakePage(shop.get(), "Source");
    PagePtr child = MakePage(source.get(), "Child");
    WebPage copy(&web);
    copy.CopyAndStoreDeepFrom(source.get(), child.get());
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Page WHERE Type=0"), 4);
    EXPECT_EQ(copy.ParentPageID, child->ID);
}

} // namespace
