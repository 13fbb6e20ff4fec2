// The items of a page as the page reaches them: listing by area with the active
// filter, and the items going with the page when it is deleted or copied.
#include "Web/PageItemManager/ItemFixture.h"

#include "Kavo/Data/SqlQuote.h"
#include "Web/WebArticle.h"
#include "Web/WebDatabase.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageManager.h"
#include "Web/WebProjectFolder.h"

#include <vector>

using namespace ItemTest;
using Common::Webbing::WebArticle;
using Common::Webbing::WebDatabase;
using Common::Webbing::WebPage;
using Common::Webbing::WebPageItem;
using Common::Webbing::WebProject;
namespace Sql = Kavo::Data::Sql;

namespace {

using ItemList = std::list<boost::shared_ptr<WebPageItem>>;

// Collects each item's Name in list order, for comparing listings as vectors.
std::vector<CString> Names(const ItemList& list) {
    std::vector<CString> names;
    for (const auto& item : list) names.push_back(item->Name);
    return names;
}

// Runs a query and returns the first column of its first row as a long, or 0 when the query
// returns no rows.
long CountRows(Kavo::Data::DataConnection& db, const CString& sql) {
    auto rows = db.Execute(sql);
    return rows.Eof() ? 0 : Kavo::Convert::ToLong(rows[0]);
}

class PageItems : public ItemFixture {};

TEST_F(PageItems, ListedByAreaInPositionOrderOnlyActiveOnesWhenAsked) {
    const long id = AddPage("p");
    AddItem({.page = id, .position = 2, .name = "second"});
    AddItem({.page = id, .position = 1, .name = "first", .kind = Kind::Database});
    // These three items are inactive in three ways: the flag is off, the end date is past, or the
    // item is unreleased. They are listed only when the active filter is off.
    AddItem({.page = id, .position = 3, .name = "switched off", .active = false});
    AddItem({.page = id, .position = 4, .name = "expired", .activeEnd = COleDateTime(2000, 1, 1, 0, 0, 0)});
    AddItem({.page = id, .position = 5, .name = "not released", .workflowState = 0});
    AddItem({.page = id, .area = CString("side"), .position = 0, .name = "aside"});
    const auto page = LoadPage(id);

    ItemList items;
    // Items added without an area are in "main", and "MAIN" finds them. true keeps only the two
    // active ones.
    page->GetItems("MAIN", items, true); // areas compare without case
    EXPECT_EQ(Names(items), (std::vector<CString>{"first", "second"}));
    // The list is not cleared, so the five main items are appended after the two already there,
    // giving 7.
    page->GetItems("main", items, false); // appends
    EXPECT_EQ(7u, items.size());
    items.clear();
    // The overload without an area lists all of the page's items. "aside" comes first with
    // position 0.
    page->GetItems(items, false);
    EXPECT_EQ(Names(items), (std::vector<CString>{"aside", "first", "second", "switched off", "expired", "not released"}));
    items.clear();
    // An area name containing a quote matches nothing and leaves the list empty.
    page->GetItems("o'clock", items, false);
    EXPECT_TRUE(items.empty());
    WebPage(&web).GetItems(items, false);
    EXPECT_TRUE(items.empty()) << "an unstored page has no items";
}

TEST_F(PageItems, DeletingAPageDeletesTheItemsOfItsWholeSubtree) {
    const long parent = AddPage("parent");
    // The child page is a row under the parent, so deleting the parent reaches the child's items
    // too.
    const long child = AddPageRow(parent, 0, "site$child", "");
    const long kept = AddPage("kept");
    const long a = AddItem({.page = parent});
    AddItem({.page = child, .kind = Kind::Database});
    AddItem({.page = kept});
    web.StoreBackpackInfoValue(a, WebProject::BackpackInfoTypePageItem, "k", _variant_t(CString("v")));

    LoadPage(parent)->Delete();
    // Only the kept page's article remains, so one PageItem row, one Article row and no Database
    // rows are left.
    EXPECT_EQ(1, CountRows(Db(), "SELECT COUNT(*) FROM PageItem"));
    EXPECT_EQ(1, CountRows(Db(), "SELECT COUNT(*) FROM Article"));
    EXPECT_EQ(0, CountRows(Db(), "SELECT COUNT(*) FROM [Database]"));
    // The backpack pair stored for item a is deleted along with it.
    EXPECT_EQ(0, CountRows(Db(), Sql::Format("SELECT COUNT(*) FROM BackpackInfo WHERE RefID=%d AND RefType=2", a)));
    EXPECT_EQ(1, CountRows(Db(), Sql::Format("SELECT COUNT(*) FROM PageItem WHERE PageID=%d", kept)));
}

TEST_F(PageItems, CopyingAPageCopiesItsItemsWithFreshObjectIDs) {
    const long source = AddPage("source");
    const long a = AddItem({.page = source, .position = 1, .name = "Text", .objectID = "Text_01"});
    AddItem({.page = source, .position = 2, .name = "Table", .objectID = "Table_01", .kind = Kind::Database});
    web.StoreBackpackInfoValue(a, WebProject::BackpackInfoTypePageItem, "k", _variant_t(CString("v")));

    WebPage copy(&web);
    // The copy goes into the fixture's project folder.
    copy.CopyAndStoreDeepFrom(LoadPage(source).get(), web.PageManager->GetProjectFolderByID(folderID).get());
    ASSERT_FALSE(copy.IsEmpty());

    ItemList items;
    copy.GetItems(items, false);
    ASSERT_EQ(2u, items.size());
    const auto& text = items.front();
    EXPECT_NE(a, text->ID);
    EXPECT_EQ(copy.ID, text->PageID);
    // The source still holds "Text_01", so the copied item is given the next free suffix,
    // "Text_02".
    EXPECT_EQ("Text_02", text->ObjectID);
    EXPECT_TRUE(text->IsArticle());
    // The item's backpack pair is copied to the new item id.
    EXPECT_EQ("v", Kavo::Convert::ToString(web.ReadBackpackInfoValue(text->ID, WebProject::BackpackInfoTypePageItem, "k")));
    EXPECT_EQ("Table_02", items.back()->ObjectID);
    EXPECT_TRUE(items.back()->IsDatabase());

    // The source page's items keep their own ids and object ids.
    ItemList original;
    LoadPage(source)->GetItems(original, false);
    ASSERT_EQ(2u, original.size());
    EXPECT_EQ("Text_01", original.front()->ObjectID);
}

} // namespace
