// The page item manager on a real project database: which class a view row becomes,
// listings and lookups, the cache, positions, item object ids, activity, style queries
// and the area of an item's page template.
#include "Web/PageItemManager/ItemFixture.h"

#include "Kavo/Data/ConcurrencyException.h"
#include "Kavo/Data/DataTransactionGuard.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateFixture.h"
#include "Template/TemplateProject.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebDatabase.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebPageAreaInfo.h"
#include "Web/WebPageItem.h"

#include <algorithm>
#include <vector>

using namespace ItemTest;
using Common::Webbing::WebArticle;
using Common::Webbing::WebArticleStyle;
using Common::Webbing::WebDatabase;
using Common::Webbing::WebPageItem;
using Common::Webbing::WebPageItemManager;
using Common::Webbing::WebProject;
namespace Sql = Kavo::Data::Sql;

namespace {

// Collects each element's ID in list order, so that a listing's order can be compared as a vector.
// It works for any list of pointers to items with an ID field.
template <typename List> std::vector<long> Ids(const List& list) {
    std::vector<long> ids;
    for (const auto& item : list) ids.push_back(item->ID);
    return ids;
}

// Empty subclass that gives these tests their own suite name. The tests use ItemFixture's project,
// database and helpers (AddPage, AddItem, LoadPage, Items, Db) as they stand.
class PageItemManager : public ItemFixture {};

// ---- Which class a row becomes ----

TEST_F(PageItemManager, RowsBecomeArticlesOrDatabasesAndARowOfNeitherKindStopsTheListing) {
    const long page = AddPage("p");
    // No kind is given, so the fixture adds this item as an article; the dynamic_cast checks below
    // rely on that.
    const long article = AddItem({.page = page, .position = 1, .name = "Text"});
    const long database = AddItem({.page = page, .position = 2, .name = "Table", .kind = Kind::Database});

    WebPageItemManager::ItemList items;
    // Positions 1 and 2 decide the order here, so the expected vector is article then database,
    // whatever the kinds.
    Items().GetPageItems(LoadPage(page).get(), items);
    ASSERT_EQ(Ids(items), (std::vector<long>{article, database}));
    EXPECT_NE(nullptr, dynamic_cast<WebArticle*>(items.front().get()));
    EXPECT_NE(nullptr, dynamic_cast<WebDatabase*>(items.back().get()));

    // A PageItem row without an Article or Database row: both content sides are NULL.
    AddItem({.page = page, .position = 3, .name = "Orphan", .kind = Kind::Neither});
    // The list from the first call is passed again. The test fails if the call returns normally,
    // so the listing must throw instead of skipping the row of neither kind.
    try {
        Items().GetPageItems(LoadPage(page).get(), items);
        FAIL() << "a row of neither kind must stop the listing";
    } catch (const Kavo::ApplicationException& e) {
        // The message id identifies this failure. The message text must also contain the row's
        // dump, which is checked here through the name "Orphan".
        EXPECT_EQ(KtCommonWebTemplate::Resources::IDS_PAGEITEM_UNKNOWN_TYPE, e.GetMessageId());
        // The message carries the row's dump.
        EXPECT_NE(std::string::npos, e.GetMessage().view().find("Orphan")) << e.GetMessage().view();
    }
}

TEST_F(PageItemManager, KindListingsTakeOnlyTheirKind) {
    const long page = AddPage("p");
    const long a1 = AddItem({.page = page, .position = 2, .name = "B"});
    const long d1 = AddItem({.page = page, .position = 1, .kind = Kind::Database});
    // a2 shares position 2 with a1 but is named "A", so it sorts before "B" even though it was
    // added later. It is also the only article with an object id.
    const long a2 = AddItem({.page = page, .position = 2, .name = "A", .objectID = "A_01"});

    WebPageItemManager::ArticleList articles;
    Items().GetPageArticles(LoadPage(page).get(), articles);
    EXPECT_EQ(Ids(articles), (std::vector<long>{a2, a1})); // position, then name
    WebPageItemManager::DatabaseList databases;
    Items().GetPageDatabases(LoadPage(page).get(), databases);
    EXPECT_EQ(Ids(databases), (std::vector<long>{d1}));

    std::list<Common::Webbing::MiniContainer2> names;
    // d1 was added without a name, so the expected "Item" is the name AddItem gives by default.
    Items().GetAllDatabaseNamesAndObjectIDs(names);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("Item", names.front().Name);
    // The same list is passed again. A size of 1 afterwards shows that the call replaces the
    // list's contents rather than appending to the database entry.
    Items().GetAllArticleNamesAndObjectIDs(names); // articles without an object id are left out
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ("A_01", names.front().ObjectID);
}

// ---- Lookups ----

TEST_F(PageItemManager, LookupsGiveEmptyObjectsOfTheKindAskedFor) {
    const long page = AddPage("p");
    const long article = AddItem({.page = page, .objectID = "text_01"});
    const long database = AddItem({.page = page, .objectID = "table_01", .kind = Kind::Database});

    EXPECT_EQ(article, Items().GetPageItemByObjectID("text_01")->ID);
    EXPECT_EQ(database, Items().GetPageItemByID(database)->ID);
    EXPECT_EQ(article, Items().GetArticleByID(article)->ID);
    EXPECT_EQ(database, Items().GetDatabaseByID(database)->ID);

    // A missing id gives back an empty object, not a null pointer, and that object reports itself
    // as an article. Callers test IsEmpty instead of checking for null.
    const auto missing = Items().GetPageItemByID(999);
    ASSERT_NE(nullptr, missing.get());
    EXPECT_TRUE(missing->IsEmpty());
    EXPECT_TRUE(missing->IsArticle());
    EXPECT_TRUE(Items().GetPageItemByObjectID("nope")->IsEmpty());
    // A row of the other kind is not loaded as the kind asked for.
    EXPECT_TRUE(Items().GetArticleByID(database)->IsEmpty());
    // The reverse case: an article id asked for as a database yields an empty database object.
    EXPECT_TRUE(Items().GetDatabaseByID(article)->IsEmpty());
}

TEST_F(PageItemManager, ItemsByIDsComeInPositionOrderAndNoIDsGiveNothing) {
    const long page = AddPage("p");
    const long third = AddItem({.page = page, .position = 30});
    const long first = AddItem({.page = page, .position = 10, .kind = Kind::Database});
    const long second = AddItem({.page = page, .position = 20});
    const long other = AddItem({.page = page, .position = 5}); // not asked for at first

    // The ids are requested out of order (30, 10, 20). The result follows Position, so the request
    // order does not matter.
    std::list<long> ids{third, first, second};
    WebPageItemManager::ItemList items;
    Items().GetPageItemsByIDs(ids, items);
    EXPECT_EQ(Ids(items), (std::vector<long>{first, second, third}));

    std::list<long> none;
    // An empty id list leaves the output empty even though it held three items, so the call
    // replaces the list.
    Items().GetPageItemsByIDs(none, items);
    EXPECT_TRUE(items.empty());

    // A long list (a selection in the host) must not exceed what one statement can take.
    std::list<long> many;
    // Counting down from 5000 to 1 covers every id the test has created, so all four items come
    // back, with "other" first because of its position 5. Ids with no row are simply not found.
    for (long id = 5000; id > 0; --id) many.push_back(id);
    Items().GetPageItemsByIDs(many, items);
    EXPECT_EQ(Ids(items), (std::vector<long>{other, first, second, third}));
}

TEST_F(PageItemManager, BackpackLookupsKeepToTheirKind) {
    const long page = AddPage("p");
    const long article = AddItem({.page = page});
    const long database = AddItem({.page = page, .kind = Kind::Database});
    // The apostrophe in the value makes the lookup below find a stored value that contains a quote
    // character.
    web.StoreBackpackInfoValue(article, WebProject::BackpackInfoTypePageItem, "feed", _variant_t(CString("o'clock")));
    web.StoreBackpackInfoValue(database, WebProject::BackpackInfoTypePageItem, "feed", _variant_t(CString("rows")));
    // The same id as a page's pair must not be found as an item's.
    web.StoreBackpackInfoValue(page, WebProject::BackpackInfoTypePage, "feed", _variant_t(CString("page")));

    EXPECT_EQ(article, Items().GetArticleByBackpackInfoKeyValue("feed", "o'clock")->ID);
    EXPECT_EQ(database, Items().GetDatabaseByBackpackInfoKeyValue("feed", "rows")->ID);
    // "rows" belongs to the database item, so the article lookup finds nothing even though key and
    // value match a stored pair.
    EXPECT_TRUE(Items().GetArticleByBackpackInfoKeyValue("feed", "rows")->IsEmpty());
    EXPECT_TRUE(Items().GetArticleByBackpackInfoKeyValue("feed", "page")->IsEmpty());
    // Only the article is listed for "feed". The database's pair and the page's pair under the
    // same name are excluded by kind and by reference type.
    EXPECT_EQ(Ids(Items().GetArticlesWithBackpackInfoKey("feed")), (std::vector<long>{article}));
    EXPECT_EQ(Ids(Items().GetDatabasesWithBackpackInfoKey("feed")), (std::vector<long>{database}));
}

// Listings read the pairs of all their items at once; each item must still get exactly its
// own, whether the ids lie close together (one range query) or far apart (one by one).
TEST_F(PageItemManager, ListingsGiveEveryItemItsOwnBackpackPairs) {
    const long page = AddPage("p");
    const long other = AddPage("q");
    const long first = AddItem({.page = page, .position = 1});
    const long between = AddItem({.page = other}); // inside the id range, not listed
    const long second = AddItem({.page = page, .position = 2, .kind = Kind::Database});
    const long third = AddItem({.page = page, .position = 3});
    // Stores one backpack pair under the given reference type. The type lets the same id be stored
    // as a page's pair or as an item's pair.
    const auto store = [&](long id, const char* name, const char* value, auto type) {
        web.StoreBackpackInfoValue(id, type, name, _variant_t(CString(value)));
    };
    store(first, "a", "1", WebProject::BackpackInfoTypePageItem);
    store(first, "b", "2", WebProject::BackpackInfoTypePageItem);
    store(between, "a", "x", WebProject::BackpackInfoTypePageItem);
    store(second, "a", "3", WebProject::BackpackInfoTypePageItem);
    store(third, "a", "page", WebProject::BackpackInfoTypePage); // a page's pair with the item's id

    // Renders an item's pairs as "name=value;" in the map's iteration order, so an item without
    // pairs gives an empty string.
    const auto pairs = [](const WebPageItem& item) {
        std::string text;
        for (const auto& [name, value] : item.BackpackInfos)
            text += name.str() + "=" + Kavo::Convert::ToString(value).str() + ";";
        return text;
    };
    // Compares each listed item's pairs with those of the same item loaded alone by id, then
    // compares the whole sequence with the expected one.
    const auto check = [&](const WebPageItemManager::ItemList& items, const std::vector<std::string>& expected) {
        std::vector<std::string> got;
        for (const auto& item : items) {
            got.push_back(pairs(*item));
            // The same pairs as the item loaded alone.
            EXPECT_EQ(got.back(), pairs(*Items().GetPageItemByID(item->ID)));
        }
        EXPECT_EQ(got, expected);
    };

    WebPageItemManager::ItemList items;
    Items().GetPageItems(LoadPage(page).get(), items);
    // "first" has two pairs and "second" has one. "third" has none, because the pair under its id
    // was stored as a page's pair.
    check(items, {"a=1;b=2;", "a=3;", ""});
    // Cleared first because GetItemsBySql appends to the list it is given, as the activity test
    // further down shows.
    items.clear();
    Items().GetItemsBySql(Sql::Format("SELECT * FROM PageItemView WHERE [PageID]=%d ORDER BY [Position]", page), items,
                          false);
    check(items, {"a=1;b=2;", "a=3;", ""});
    WebPageItemManager::ArticleList articles;
    // Only the two articles, first and third, are listed. Its front is "first" with both pairs.
    Items().GetPageArticles(LoadPage(page).get(), articles);
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(pairs(*articles.front()), "a=1;b=2;");

    // Ids far apart: the pairs of the many items in between are not read for the list.
    for (int i = 0; i < 100; ++i) AddItem({.page = other});
    const long far = AddItem({.page = page, .position = 4});
    store(far, "c", "4", WebProject::BackpackInfoTypePageItem);
    // The list still holds three items from before. The four expected entries show that
    // GetPageItems replaces the list rather than appending.
    Items().GetPageItems(LoadPage(page).get(), items);
    check(items, {"a=1;b=2;", "a=3;", "", "c=4;"});
}

TEST_F(PageItemManager, CacheSharesItemsUntilCleared) {
    const long page = AddPage("p");
    const long item = AddItem({.page = page, .name = "Before", .objectID = "x_01"});
    // The cache is switched on the project. The assertion below checks that the item manager
    // follows the switch.
    web.SetCacheActive(true);
    ASSERT_TRUE(Items().IsCacheActive()) << "the project switches the item manager's cache";

    const auto first = Items().GetPageItemByID(item);
    const auto byObjectID = Items().GetPageItemByObjectID("x_01");
    // The row is changed directly in the database. While the cache is on, the objects handed out
    // before keep "Before".
    Db().Execute(Sql::Format("UPDATE PageItem SET Name='After' WHERE ID=%d", item));
    EXPECT_EQ(first.get(), Items().GetPageItemByID(item).get());
    // An article lookup returns the very object cached by the item lookup, because both go through
    // one map.
    EXPECT_EQ(first.get(), Items().GetArticleByID(item).get()) << "articles share the item map";
    EXPECT_EQ(byObjectID.get(), Items().GetPageItemByObjectID("x_01").get());
    EXPECT_EQ("Before", byObjectID->Name);
    // A miss is kept too.
    EXPECT_TRUE(Items().GetPageItemByID(item + 1)->IsEmpty());
    // The new item takes id item + 1, whose miss was cached just above. The next lookup therefore
    // still reports it as empty.
    const long added = AddItem({.page = page});
    ASSERT_EQ(item + 1, added);
    EXPECT_TRUE(Items().GetPageItemByID(added)->IsEmpty());

    // Clearing drops both the stale item and the cached miss, so the renamed row and the new item
    // are read afresh.
    web.ClearCache();
    EXPECT_EQ("After", Items().GetPageItemByID(item)->Name);
    EXPECT_FALSE(Items().GetPageItemByID(added)->IsEmpty());
    web.SetCacheActive(false);
    // With the cache off, each lookup builds a new object, so two lookups of the same id give
    // different pointers.
    EXPECT_NE(Items().GetPageItemByID(item).get(), Items().GetPageItemByID(item).get());
}

// ---- Positions ----

TEST_F(PageItemManager, PositionsPerAreaAndForItemsWithoutArea) {
    const long page = AddPage("p");
    const long other = AddPage("q");
    AddItem({.page = page, .area = CString("main"), .position = 1});
    AddItem({.page = page, .area = CString("main"), .position = 9});
    AddItem({.page = page, .area = CString("side"), .position = -4});
    // An item with a NULL area and one with an empty area both count as having no area. The lowest
    // position for "" is therefore 3, from positions 3 and 5.
    AddItem({.page = page, .area = std::nullopt, .position = 3});
    AddItem({.page = page, .area = CString(""), .position = 5});
    // This item is on another page, so its position 100 never appears in the results below.
    AddItem({.page = other, .area = CString("main"), .position = 100});
    const auto p = LoadPage(page);

    // One row per area asked for, with the highest and lowest position the page must report for
    // it.
    struct Case { const char* area; int highest; int lowest; };
    const Case cases[] = {
        {"main", 9, 1},
        {"side", -4, -4},
        {"", 9, 3}, // highest over all areas, lowest only over items without an area
        {"none", 0, 0},
    };
    // Each case checks both queries on the same loaded page. The area is printed with any failure.
    for (const Case& c : cases) {
        EXPECT_EQ(c.highest, Items().GetHighestPageItemPosition(p.get(), c.area)) << c.area;
        EXPECT_EQ(c.lowest, Items().GetLowestPageItemPosition(p.get(), c.area)) << c.area;
    }
    // A page with no items reports 0 for both queries rather than failing.
    const auto empty = LoadPage(AddPage("empty"));
    EXPECT_EQ(0, Items().GetHighestPageItemPosition(empty.get(), ""));
    EXPECT_EQ(0, Items().GetLowestPageItemPosition(empty.get(), ""));
}

// ---- Object ids ----

TEST_F(PageItemManager, GeneratedObjectIDsAlwaysCarryASuffix) {
    const long page = AddPage("p");
    // The id -1 excludes no item from the in-use check.
    EXPECT_EQ("News_01", Items().GeneratePageItemObjectID("News", -1)) << "a free name still gets _01";

    const long own = AddItem({.page = page, .objectID = "News_01"});
    EXPECT_EQ("News_02", Items().GeneratePageItemObjectID("News", -1));
    // Passing the item's own id excludes it from the check, so an item keeps "News_01" when its id
    // is generated again.
    EXPECT_EQ("News_01", Items().GeneratePageItemObjectID("News", own)) << "the item's own id is free for it";
    EXPECT_TRUE(Items().IsPageItemObjectIDInUse("news_01", -1)) << "object ids compare without case";
    EXPECT_FALSE(Items().IsPageItemObjectIDInUse("News_01", own));

    // Together with own's "News_01", this takes every suffix from _01 to _10.
    for (int n = 2; n <= 10; ++n) {
        CString taken;
        taken.Format("News_%02d", n);
        AddItem({.page = page, .objectID = taken});
    }
    // With _01 to _10 taken, the generated id no longer contains the base name. The test only
    // checks that and that the id is unused.
    const CString guid = Items().GeneratePageItemObjectID("News", -1);
    EXPECT_EQ(std::string::npos, guid.view().find("News")) << guid.view();
    EXPECT_FALSE(Items().IsPageItemObjectIDInUse(guid, -1));
}

// ---- Activity ----

TEST_F(PageItemManager, ActivityFollowsFlagDatesAndWorkflow) {
    // The item is built in memory and never stored. IsItemActive works from the object's fields
    // alone.
    WebArticle item(&web);
    item.Active = true;
    item.WorkflowState = Common::Webbing::WebPage::WorkflowStateInitial;
    // With workflow disabled, an item in the initial workflow state still counts as active.
    web.Settings.put_WorkflowEnabled(false);
    EXPECT_TRUE(Items().IsItemActive(&item));
    web.Settings.put_WorkflowEnabled(true);
    EXPECT_FALSE(Items().IsItemActive(&item)) << "with workflow only released items count";
    item.WorkflowState = Common::Webbing::WebPage::WorkflowStateReleased;
    EXPECT_TRUE(Items().IsItemActive(&item));
    // An end date in the past makes the item inactive even though the flag and the workflow state
    // allow it.
    item.ActiveEnd = COleDateTime(2000, 1, 1, 0, 0, 0);
    EXPECT_FALSE(Items().IsItemActive(&item));
    item.ActiveEnd = COleDateTime::GetCurrentTime(); // the last day counts whole
    EXPECT_TRUE(Items().IsItemActive(&item));
    item.Active = false;
    EXPECT_FALSE(Items().IsItemActive(&item));
    // A null item is reported as inactive rather than failing.
    EXPECT_FALSE(Items().IsItemActive(nullptr));
}

TEST_F(PageItemManager, ItemsBySqlAppendAndFilterInactiveOnes) {
    const long page = AddPage("p");
    const long active = AddItem({.page = page, .position = 1});
    AddItem({.page = page, .position = 2, .activeEnd = COleDateTime(2000, 1, 1, 0, 0, 0)});
    // Workflow is disabled below, so this item in state 0 still counts as active and is kept. Only
    // the expired item is filtered out.
    const long initial = AddItem({.page = page, .position = 3, .workflowState = 0});
    web.Settings.put_WorkflowEnabled(false);

    WebPageItemManager::ItemList items;
    // The list is pre-filled with the active item. It appears twice in the result, which shows
    // that GetItemsBySql appends.
    items.push_back(Items().GetPageItemByID(active));
    // Passing true removes inactive rows, here the one whose end date lies in 2000.
    Items().GetItemsBySql("SELECT * FROM PageItemView ORDER BY [Position]", items, true);
    EXPECT_EQ(Ids(items), (std::vector<long>{active, active, initial}));
}

// ---- Styles ----

TEST_F(PageItemManager, StyleQueries) {
    // The results below show how the style kinds map to Type: KindDefault lists the Type 0 styles
    // (Teaser, Text), and KindAlternative lists the Type 1 style (News).
    Db().Execute("INSERT INTO ArticleStyle (Name, Type, IsUserSelectable, OrderPosition) VALUES "
                 "('Text', 0, TRUE, 2), ('News', 1, FALSE, 1), ('Teaser', 0, TRUE, 1)");
    Db().Execute("INSERT INTO DatabaseStyle (Name, IsUserSelectable) VALUES ('Prices', TRUE), ('Dates', FALSE)");
    const long page = AddPage("p");
    AddItem({.page = page, .style = "Text"});
    AddItem({.page = page, .kind = Kind::Database, .style = "Prices"});

    EXPECT_TRUE(Items().IsArticleStyleUsed("Text"));
    EXPECT_FALSE(Items().IsArticleStyleUsed("News"));
    EXPECT_TRUE(Items().IsDatabaseStyleUsed("Prices"));
    // The only database item uses "Prices", so "Text", which only an article uses, is not reported
    // as a used database style.
    EXPECT_FALSE(Items().IsDatabaseStyleUsed("Text"));
    EXPECT_TRUE(Items().IsArticleStyleUserSelectable("Teaser"));
    EXPECT_FALSE(Items().IsArticleStyleUserSelectable("News"));
    EXPECT_FALSE(Items().IsDatabaseStyleUserSelectable("Dates"));

    std::vector<CString> names;
    // The same vector is refilled by each call. The exact expected contents show that every call
    // replaces the vector.
    Items().GetAllArticleStyleNames(names, WebArticleStyle::KindAll);
    EXPECT_EQ(names, (std::vector<CString>{"News", "Teaser", "Text"}));
    Items().GetAllArticleStyleNames(names, WebArticleStyle::KindDefault);
    EXPECT_EQ(names, (std::vector<CString>{"Teaser", "Text"}));
    std::list<WebPageItemManager::ArticleStylePtr> styles;
    Items().GetAllArticleStyles(styles, WebArticleStyle::KindAlternative);
    ASSERT_EQ(1u, styles.size());
    EXPECT_EQ("News", styles.front()->Name);
    Items().GetAllDatabaseStyleNames(names);
    EXPECT_EQ(names, (std::vector<CString>{"Dates", "Prices"}));

    // The name is matched without regard to case ("teaser" finds "Teaser"). The returned style
    // keeps its stored spelling.
    EXPECT_EQ("Teaser", Items().GetArticleStyleByName("teaser")->Name);
    // An unknown style name gives an empty object, not a null pointer, as with item lookups.
    EXPECT_TRUE(Items().GetArticleStyleByName("none")->IsEmpty());
    EXPECT_EQ("Prices", Items().GetDatabaseStyleByName("Prices")->Name);
    EXPECT_TRUE(Items().GetDatabaseStyleByName("none")->IsEmpty());
}

// ---- Area of an item ----

TEST_F(PageItemManager, AreaInfoIsFoundInAnyLetterCase) {
    TemplateTest::TemplateFolders designs;
    // The template file is written into the fixture's template folder before the template project
    // loads it.
    designs.WriteTemplateFile("twoarea.html", TemplateTest::TwoAreaPage());
    Common::Template::TemplateProject design(nullptr, &templates);
    design.Load(designs.folder.c_str());
    // The page is created with the "twoarea" template, whose areas the lookups below resolve.
    const long page = AddPage("p", "twoarea");

    WebArticle item(&web);
    item.PageID = page;
    // The area is stored in upper case, but the returned info carries the area name as the
    // template spells it.
    item.Area = "SIDE";
    const auto side = Items().GetPageItemAreaInfo(&item, &design);
    ASSERT_NE(nullptr, side.get());
    EXPECT_EQ("side", side->AreaName);
    EXPECT_EQ(side->ValidArticleStyles, (std::vector<CString>{"News", "Teaser"}));

    item.Area = "footer";
    // Unlike item lookups, an area missing from the template gives a null pointer, not an empty
    // object.
    EXPECT_EQ(nullptr, Items().GetPageItemAreaInfo(&item, &design).get());
    // Without a template project there is nothing to look in, so the result is null.
    EXPECT_EQ(nullptr, Items().GetPageItemAreaInfo(&item, nullptr).get());

    // Cached per page and area: the same object while the cache is on.
    web.SetCacheActive(true);
    item.Area = "Main";
    const auto main = Items().GetPageItemAreaInfo(&item, &design);
    ASSERT_NE(nullptr, main.get());
    // A different letter case returns the cached object, so the cache key ignores case.
    item.Area = "main";
    EXPECT_EQ(main.get(), Items().GetPageItemAreaInfo(&item, &design).get());
    design.Close();
}

// ---- Items of many pages at once ----

TEST_F(PageItemManager, ItemsOfManyPagesComeAsEachPageListsThemInFewStatements) {
    // More pages than one statement takes, so the listing goes in parts; some pages have no
    // items, one has items of both kinds out of position order with a backpack pair.
    std::vector<boost::shared_ptr<Common::Webbing::WebPage>> pages;
    {
        // The 230 pages and their items are inserted inside one transaction, which is committed
        // before any listing runs.
        auto transaction = Db().BeginTransaction();
        for (int i = 0; i < 230; ++i) {
            pages.push_back(LoadPage(AddPage(CString(("p" + std::to_string(i)).c_str()))));
            // Every third page gets one item, so about two thirds of the pages have no items at
            // all.
            if (i % 3 == 0) AddItem({.page = pages.back()->ID, .position = 1, .name = "Only"});
        }
        transaction.Commit();
    }
    const long page = pages[202]->ID; // in the second statement, without an item of its own yet
    const long b = AddItem({.page = page, .position = 2, .name = "B"});
    // The database item has position 1 and sorts first. Items a and b share position 2 and follow
    // in name order.
    const long table = AddItem({.page = page, .position = 1, .name = "Z", .kind = Kind::Database});
    const long a = AddItem({.page = page, .position = 2, .name = "A"});
    web.StoreBackpackInfoValue(a, WebProject::BackpackInfoTypePageItem, "feed", _variant_t(CString("news")));

    std::vector<Common::Webbing::WebPage*> asked;
    for (const auto& each : pages) asked.push_back(each.get());
    using Texts = WebPageItemManager::ListedTexts;
    // Each text mode must produce the same ids per page as GetPageItems. The trace shows which
    // mode failed.
    for (const Texts texts : {Texts::All, Texts::WithoutIndex, Texts::ForRendering}) {
        SCOPED_TRACE(static_cast<int>(texts));
        // The map is seeded with a bogus key -1 to show that the call empties the map before
        // filling it.
        std::map<long, WebPageItemManager::ItemList> items{{-1, {}}};
        Items().GetPageItemsOfPages(asked, items, texts);
        EXPECT_EQ(items.count(-1), 0u) << "emptied first";
        for (const auto& each : pages) {
            WebPageItemManager::ItemList one;
            Items().GetPageItems(each.get(), one);
            const auto found = items.find(each->ID);
            // A page without items gets no map entry at all, rather than an empty list.
            ASSERT_EQ(found != items.end(), !one.empty()) << each->ObjectID.view();
            if (one.empty()) continue;
            EXPECT_EQ(Ids(found->second), Ids(one)) << each->ObjectID.view();
            for (const auto& item : found->second) EXPECT_EQ(item->PageID, each->ID);
        }
        // The expected order is database, then a, then b. The front id is checked separately on
        // the next line.
        ASSERT_EQ(Ids(items[page]), (std::vector<long>{items[page].front()->ID, a, b}));
        EXPECT_EQ(items[page].front()->ID, table);
        EXPECT_NE(nullptr, dynamic_cast<WebDatabase*>(items[page].front().get()));
        // The second entry is "a". Its single backpack pair must be loaded in every text mode.
        const auto& pairs = (*std::next(items[page].begin()))->BackpackInfos;
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(Kavo::Convert::ToString(pairs.begin()->second), "news");
    }
    std::map<long, WebPageItemManager::ItemList> items{{-1, {}}};
    // An empty page list, using the default text mode, leaves the map empty.
    Items().GetPageItemsOfPages({}, items);
    EXPECT_TRUE(items.empty());
}

TEST_F(PageItemManager, ItemsListedWithoutIndexLoadTheRestAndStoringKeepsTheStoredIndex) {
    const auto page = LoadPage(AddPage("p"));
    const long article = AddItem({.page = page->ID, .position = 2, .name = "Text", .metaInfo = "meta"});
    const long table = AddItem({.page = page->ID, .position = 1, .name = "Table", .kind = Kind::Database});
    // Index and Excerpt are written straight into the rows, so the listing's reading of them can
    // be checked.
    Db().Execute(Sql::Format("UPDATE Article SET [Index]='article words', Excerpt='short' WHERE ID=%d", article));
    Db().Execute(Sql::Format("UPDATE [Database] SET [Index]='table words' WHERE ID=%d", table));

    std::map<long, WebPageItemManager::ItemList> listed;
    Items().GetPageItemsOfPages({page.get()}, listed, WebPageItemManager::ListedTexts::WithoutIndex);
    WebPageItemManager::ItemList full;
    Items().GetPageItems(page.get(), full);
    ASSERT_EQ(Ids(listed[page->ID]), Ids(full));
    ASSERT_EQ(Ids(full), (std::vector<long>{table, article}));
    auto* const text = dynamic_cast<WebArticle*>(listed[page->ID].back().get());
    auto* const rows = dynamic_cast<WebDatabase*>(listed[page->ID].front().get());
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, rows);
    const auto* const fullText = dynamic_cast<WebArticle*>(full.back().get());
    EXPECT_EQ(fullText->Index, "article words");
    // The listing without index leaves Index empty on both kinds, while the full load has "article
    // words".
    EXPECT_TRUE(text->Index.IsEmpty());
    EXPECT_TRUE(rows->Index.IsEmpty());
    // Apart from the index, the listed article and the fully loaded one agree field by field.
    for (const WebArticle* item : {static_cast<const WebArticle*>(text), fullText}) {
        EXPECT_EQ(item->Name, "Text");
        EXPECT_EQ(item->MetaInfo, "meta");
        EXPECT_EQ(item->Excerpt, "short");
        EXPECT_EQ(item->ArticleStyleName, "Text");
        // "standard" and the style "Text" are the values the fixture gives items by default.
        EXPECT_EQ(item->ItemTemplateName, "standard");
        EXPECT_EQ(item->PageID, page->ID);
    }
    EXPECT_EQ(rows->DatabaseStyleName, "Text");

    // Storing computes the index from the values, so an item listed without it stores
    // what a fully loaded one would.
    text->Name = "Renamed";
    // The listed item's Index is empty here, yet storing it must not write an empty index.
    text->Store();
    rows->Store();
    const auto stored = Items().GetArticleByID(article);
    EXPECT_EQ(stored->Name, "Renamed");
    // A copy of the fully loaded article computes its index from its values. That index must equal
    // what was stored from the listed item.
    WebArticle computed = *dynamic_cast<WebArticle*>(full.back().get());
    computed.UpdateCalculatedFields();
    EXPECT_EQ(stored->Index, computed.Index);
    WebDatabase computedRows = *dynamic_cast<WebDatabase*>(full.front().get());
    computedRows.UpdateCalculatedFields();
    EXPECT_EQ(Items().GetDatabaseByID(table)->Index, computedRows.Index);
}

TEST_F(PageItemManager, ItemsListedForRenderingReadWhatTheyLeftOutBeforeStoringOrCopying) {
    const auto page = LoadPage(AddPage("p"));
    const long article = AddItem({.page = page->ID, .position = 2, .name = "Text", .metaInfo = "meta"});
    const long table = AddItem({.page = page->ID, .position = 1, .name = "Table", .kind = Kind::Database});
    // Fields that the rendering listing leaves out are given non-default values and stored, so
    // their loss would show.
    for (const long id : {article, table}) {
        auto item = Items().GetPageItemByID(id);
        item->Creator = "ann";
        item->CurrentEditor = "bob";
        item->DontCache = item->AlwaysBuild = item->AutoImport = true;
        item->DateCreated = COleDateTime(40000.5);
        item->ImportValues["source"] = "feed";
        item->Store();
    }
    // Checks that every one of those left-out fields holds the stored value.
    const auto keptAll = [](const WebPageItem& item) {
        EXPECT_EQ(item.Creator, "ann");
        EXPECT_EQ(item.CurrentEditor, "bob");
        EXPECT_TRUE(item.DontCache && item.AlwaysBuild && item.AutoImport);
        EXPECT_DOUBLE_EQ(item.DateCreated.GetOleDate(), 40000.5);
        EXPECT_EQ(item.ImportValues, (WebPageItem::ValueMap{{"source", "feed"}}));
    };

    std::map<long, WebPageItemManager::ItemList> listed;
    Items().GetPageItemsOfPages({page.get()}, listed, WebPageItemManager::ListedTexts::ForRendering);
    WebPageItemManager::ItemList full;
    Items().GetPageItems(page.get(), full);
    ASSERT_EQ(Ids(listed[page->ID]), Ids(full));
    ASSERT_EQ(Ids(full), (std::vector<long>{table, article}));
    // Walks both lists side by side. They have the same ids in the same order, as asserted just
    // above.
    for (auto it = listed[page->ID].begin(), other = full.begin(); other != full.end(); ++it, ++other) {
        const WebPageItem& item = **it;
        EXPECT_TRUE(item.IsLoadedForRendering());
        EXPECT_FALSE((*other)->IsLoadedForRendering());
        EXPECT_EQ(item.PageID, page->ID);
        EXPECT_EQ(item.Area, (*other)->Area);
        EXPECT_EQ(item.Name, (*other)->Name);
        EXPECT_EQ(item.ObjectID, (*other)->ObjectID);
        EXPECT_EQ(item.Position, (*other)->Position);
        EXPECT_EQ(item.WorkflowState, (*other)->WorkflowState);
        EXPECT_DOUBLE_EQ(item.DateChanged.GetOleDate(), (*other)->DateChanged.GetOleDate());
        EXPECT_EQ(Items().IsItemActive(&item), Items().IsItemActive(other->get()));
        // Creator is not read by the rendering listing, so it differs from the stored "ann".
        EXPECT_NE(item.Creator, "ann") << "left out";
        keptAll(**other);
    }
    auto* const text = dynamic_cast<WebArticle*>(listed[page->ID].back().get());
    auto* const rows = dynamic_cast<WebDatabase*>(listed[page->ID].front().get());
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, rows);
    const auto* const fullText = dynamic_cast<WebArticle*>(full.back().get());
    EXPECT_EQ(text->ArticleStyleName, fullText->ArticleStyleName);
    EXPECT_EQ(text->ItemTemplateName, fullText->ItemTemplateName);
    EXPECT_EQ(text->Values, fullText->Values);
    // MetaInfo is also left out of the rendering listing, even though the row holds "meta".
    EXPECT_TRUE(text->MetaInfo.IsEmpty());
    EXPECT_EQ(rows->DatabaseStyleName, "Text");

    // A copy takes the source's fields as stored.
    WebArticle copy(page.get());
    // The source was loaded for rendering, but the copy still receives its stored MetaInfo, flags
    // and import values.
    copy.CopyAndStoreDeepFrom(text, page.get());
    const auto copied = Items().GetArticleByID(copy.ID);
    EXPECT_EQ(copied->MetaInfo, "meta");
    EXPECT_TRUE(copied->DontCache && copied->AlwaysBuild && copied->AutoImport);
    EXPECT_EQ(copied->ImportValues, (WebPageItem::ValueMap{{"source", "feed"}}));

    // Storing keeps them.
    text->Name = "Renamed";
    // Storing an item loaded for rendering keeps the stored values of the fields it never read,
    // and afterwards the item is no longer marked as loaded for rendering.
    text->Store();
    rows->Store();
    EXPECT_FALSE(text->IsLoadedForRendering());
    const auto stored = Items().GetArticleByID(article);
    EXPECT_EQ(stored->Name, "Renamed");
    EXPECT_EQ(stored->MetaInfo, "meta");
    keptAll(*stored);
    keptAll(*Items().GetDatabaseByID(table));

    // A left-out field changed after CompleteLoad is stored as changed.
    Items().GetPageItemsOfPages({page.get()}, listed, WebPageItemManager::ListedTexts::ForRendering);
    WebPageItem& table2 = *listed[page->ID].front();
    // CompleteLoad reads the left-out fields, so Creator becomes "ann" and a change to it is
    // written by Store.
    table2.CompleteLoad();
    EXPECT_FALSE(table2.IsLoadedForRendering());
    EXPECT_EQ(table2.Creator, "ann");
    table2.Creator = "cid";
    table2.Store();
    EXPECT_EQ(Items().GetDatabaseByID(table)->Creator, "cid");

    // The row version is read: a store after another writer's is refused.
    Items().GetPageItemsOfPages({page.get()}, listed, WebPageItemManager::ListedTexts::ForRendering);
    // The listing above read the article's row version. This store by another object changes that
    // version first.
    stored->Store();
    const auto late = std::find_if(listed[page->ID].begin(), listed[page->ID].end(),
                                   [&](const auto& item) { return item->ID == article; });
    ASSERT_NE(late, listed[page->ID].end());
    (*late)->Name = "Late";
    // The listed object still holds the old version, so its store is refused and the name stays
    // "Renamed".
    EXPECT_THROW((*late)->Store(), Kavo::Data::ConcurrencyException);
    EXPECT_EQ(Items().GetArticleByID(article)->Name, "Renamed");
}

} // namespace
