/*
 * Reads page items from the PageItemView view and turns each row into a WebArticle or a
 * WebDatabase, choosing the class by which content key or style column the row holds; a row of
 * neither kind raises an ApplicationException carrying the row's dump. Listings load items without
 * their backpack pairs, then FillBackpacks reads the pairs for the whole list, by one range query
 * or item by item. Single lookups by ID, object id, backpack pair, article style and area go
 * through an optional cache, which works only while IsInternalCachingAllowed held at construction
 * and SetCacheActive(true) was called; ClearCache empties it. The rest answers position, activity
 * and style questions with single statements and fills defaults from styles.
 */
#include "Web/WebPageItemManager.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebDatabase.h"
#include "Web/WebDatabaseItem.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebHelper.h"
#include "Web/WebPage.h"
#include "Web/WebPageAreaInfo.h"
#include "Web/WebPageItem.h"
#include "Web/WebProject.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace Common::Webbing {

using Kavo::Convert;
using Kavo::Data::DataConnection;
using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

namespace {

// When the project's workflow is enabled, IsItemActive accepts only items whose WorkflowState
// equals this value.
constexpr int kWorkflowStateReleased = 2;
// RefType written into the BackpackInfo queries below to select the pairs of page items.
constexpr int kBackpackTypePageItem = 2;
// Most ids put into one statement by GetPageItemsOfPages and GetPageItemsByIDs; for example, 450
// ids run as three statements of 200, 200 and 50.
constexpr std::size_t kIDsPerStatement = 200;

// Unknown is the kind of a row that has neither an article nor a database key or style.
enum class RowKind { Article, Database, Unknown };

// A column that the statement did not select counts the same as a NULL column, so rows of narrowed
// selects can still be classified.
bool HasValue(const DataRecordset& rows, const char* column) {
    return rows.HasField(column) && !rows[column].IsNull();
}

// The content side a view row belongs to: its content row's key, or else its style
// column, tells.
RowKind KindOfRow(const DataRecordset& rows) {
    // The article test comes first, so a row that holds both article and database columns is
    // treated as an article.
    if (HasValue(rows, "Article.ID") || HasValue(rows, "ArticleStyle")) return RowKind::Article;
    if (HasValue(rows, "Database.ID") || HasValue(rows, "DatabaseStyle")) return RowKind::Database;
    return RowKind::Unknown;
}

// Never returns, which lets the switch-based factories below end without a return after their
// Unknown case.
[[noreturn]] void RaiseUnknownRow(const DataRecordset& rows) {
    RaiseMessage<Kavo::ApplicationException>(KtCommonWebTemplate::Resources::IDS_PAGEITEM_UNKNOWN_TYPE, rows.Dump());
}

DataConnection& Connection(WebProject* web) { return web->Settings.get_Connection(); }

// The first column of the first row, or 0 when the statement returns no rows.
long Count(WebProject* web, const CString& sql) {
    DataRecordset rows = Connection(web).Execute(sql);
    return rows.Eof() ? 0 : Convert::ToLong(rows[0]);
}

// A full load through Item::Load, which also reads the item's backpack pairs.
template <typename Item, typename Owner> boost::shared_ptr<Item> LoadAs(Owner* owner, DataRecordset& rows) {
    boost::shared_ptr<Item> item(new Item(owner));
    item->Load(rows);
    return item;
}

// A listed item: loaded without its backpack pairs, which FillBackpacks then reads for the
// whole list at once.
template <typename Item, typename Owner> boost::shared_ptr<Item> LoadListed(Owner* owner, DataRecordset& rows) {
    // One allocation for the item and its count: lists load thousands.
    boost::shared_ptr<Item> item = boost::make_shared<Item>(owner);
    // Leaves BackpackInfos empty; the caller must run FillBackpacks over the list afterwards, or
    // the items keep no pairs.
    item->LoadWithoutBackpack(rows);
    return item;
}

// Sets the backpack pairs of items loaded by LoadListed (those of list from first on). Ids
// close together are read in one range query; a sparse list, where the range would hold
// mostly other items' pairs, is read item by item.
template <typename List> void FillBackpacks(WebProject* web, List& list, typename List::iterator first) {
    // An empty range needs no query.
    if (first == list.end()) return;
    // low and high become the smallest and largest ID in the range, and count becomes its length.
    long low = (*first)->ID, high = low;
    std::size_t count = 0;
    for (auto it = first; it != list.end(); ++it, ++count) {
        low = std::min(low, (*it)->ID);
        high = std::max(high, (*it)->ID);
    }
    const auto kind = WebProject::BackpackInfoTypePageItem;
    // A single item, or a span wider than 4×count+64, is read item by item. For example, ten items
    // with ids 100 to 150 span 50, which is within 104, so one range query runs; ids 100 to 300
    // span 200 and are read one by one. high is never below low, so the cast cannot wrap.
    if (count == 1 || static_cast<unsigned long>(high - low) > 4 * count + 64) {
        for (auto it = first; it != list.end(); ++it) (*it)->BackpackInfos = web->ReadBackpackInfos((*it)->ID, kind);
        return;
    }
    // Holds the pairs of every page item whose ID falls in the range, including items that are not
    // in the list; those entries are ignored.
    std::map<long, WebProject::BackpackInfoMap> pairs = web->ReadBackpackInfosInRange(low, high, kind);
    // With no pairs in the range, every item keeps the empty BackpackInfos it loaded with.
    if (pairs.empty()) return;
    for (auto it = first; it != list.end(); ++it) {
        const auto found = pairs.find((*it)->ID);
        if (found != pairs.end()) (*it)->BackpackInfos = found->second;
    }
}

// Only defined for WebArticle and WebDatabase, the two kinds AppendRowsOfKind and LoadSingle are
// used with.
template <typename Item> RowKind KindOf();
template <> RowKind KindOf<WebArticle>() { return RowKind::Article; }
template <> RowKind KindOf<WebDatabase>() { return RowKind::Database; }

// Loads the rows of one kind; rows of the other kind are passed over (a database is
// never turned into an article), rows of neither kind stop the listing.
template <typename Item> void AppendRowsOfKind(WebProject* web, const CString& sql, std::list<boost::shared_ptr<Item>>& list) {
    // New items collect in a separate list, so FillBackpacks covers only them; splice then moves
    // the nodes into list without copying and leaves earlier entries untouched.
    std::list<boost::shared_ptr<Item>> added;
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        const RowKind kind = KindOfRow(rows);
        // The exception leaves list unchanged, because the items read so far are only in added.
        if (kind == RowKind::Unknown) RaiseUnknownRow(rows);
        if (kind == KindOf<Item>()) added.push_back(LoadListed<Item>(web, rows));
    }
    FillBackpacks(web, added, added.begin());
    list.splice(list.end(), added);
}

// Looked up items stay shared while the cache is on; a key for two texts keeps "a"+"bc"
// apart from "ab"+"c".
std::string PairKey(const CString& a, const CString& b) { return a.str() + '\x1f' + b.str(); }

} // namespace

// The lookup caches behind IsCacheActive. The maps hold shared pointers, so every caller gets the
// same object for a key until Clear runs.
struct WebPageItemManager::Cache {
    bool active = false;
    // Fixed when the manager is created; SetCacheActive cannot turn on a cache that this
    // disallows.
    const bool enabled = IsInternalCachingAllowed();
    std::unordered_map<long, ItemPtr> itemsByID;
    std::unordered_map<std::string, ItemPtr> itemsByObjectID;
    std::unordered_map<std::string, ArticlePtr> articlesByBackpack;
    std::unordered_map<std::string, DatabasePtr> databasesByBackpack;
    // Keyed by the style name as given, so names that differ only in case are cached separately.
    std::unordered_map<std::string, ArticleStylePtr> articleStyles;
    // By template project, page and lower-cased area: what the scan of the page's
    // template depends on.
    std::map<std::tuple<const void*, long, long, std::string>, boost::shared_ptr<WebPageAreaInfo>> areaInfos;

    // Drops the entries but leaves active as it was.
    void Clear() {
        itemsByID.clear();
        itemsByObjectID.clear();
        articlesByBackpack.clear();
        databasesByBackpack.clear();
        articleStyles.clear();
        areaInfos.clear();
    }
};

// The cache starts inactive even when caching is allowed.
WebPageItemManager::WebPageItemManager(WebProject* const web) : WebManagerBase(web), m_cache(std::make_unique<Cache>()) {}

WebPageItemManager::~WebPageItemManager() = default;

void WebPageItemManager::ClearCache() { m_cache->Clear(); }
void WebPageItemManager::SetCacheActive(bool active) { m_cache->active = active; }
// Both conditions must hold; every cached lookup checks this once at its start.
bool WebPageItemManager::IsCacheActive() const { return m_cache->enabled && m_cache->active; }

// ---- Creating items from rows ----

WebPageItemManager::ItemPtr WebPageItemManager::CreateAndLoad(WebProject* const web, DataRecordset& rows) const {
    // Full load, backpack pairs included, with the project as owner.
    switch (KindOfRow(rows)) {
    case RowKind::Article: return LoadAs<WebArticle>(web, rows);
    case RowKind::Database: return LoadAs<WebDatabase>(web, rows);
    case RowKind::Unknown: break;
    }
    // Reached only for RowKind::Unknown.
    RaiseUnknownRow(rows);
}

// The same as the project overload, except that the item is built from the page.
WebPageItemManager::ItemPtr WebPageItemManager::CreateAndLoad(WebPage* const page, DataRecordset& rows) const {
    switch (KindOfRow(rows)) {
    case RowKind::Article: return LoadAs<WebArticle>(page, rows);
    case RowKind::Database: return LoadAs<WebDatabase>(page, rows);
    case RowKind::Unknown: break;
    }
    RaiseUnknownRow(rows);
}

namespace {

// The listing counterpart of CreateAndLoad: no backpack pairs, so FillBackpacks must follow.
template <typename Owner> WebPageItemManager::ItemPtr CreateListed(Owner* const owner, DataRecordset& rows) {
    switch (KindOfRow(rows)) {
    case RowKind::Article: return LoadListed<WebArticle>(owner, rows);
    case RowKind::Database: return LoadListed<WebDatabase>(owner, rows);
    case RowKind::Unknown: break;
    }
    RaiseUnknownRow(rows);
}

// The item view's columns but the search index texts, in the order the items read them,
// so that each is found without a name lookup. The engine then neither joins in nor sorts
// the index texts, which are most of a row.
constexpr const char* kColumnsWithoutIndex =
    "[PageItem.ID],[PageID],[Area],[WorkflowState],[Position],[Name],[ObjectID],[DateCreated],[DateChanged],"
    "[Creator],[LastEditor],[CurrentEditor],[Active],[DontCache],[AlwaysBuild],[ActiveBegin],[ActiveEnd],"
    "[AutoImport],[ImportExportValues],[RowVersion],[Article.ID],[ArticleStyle],[ItemTemplate],"
    "[Article.FieldValues],[Meta_Info],[Excerpt],[Database.ID],[DatabaseStyle],[Database.FieldValues]";

// Leaves out both the backpack pairs and the content row's Index text; kColumnsWithoutIndex does
// not select that text.
template <typename Item> boost::shared_ptr<Item> LoadListedWithoutIndex(WebPage* owner, DataRecordset& rows) {
    boost::shared_ptr<Item> item = boost::make_shared<Item>(owner);
    item->LoadWithoutBackpackAndIndex(rows);
    return item;
}

// Used for ListedTexts::WithoutIndex rows, which have kColumnsWithoutIndex as their columns.
WebPageItemManager::ItemPtr CreateListedWithoutIndex(WebPage* const owner, DataRecordset& rows) {
    switch (KindOfRow(rows)) {
    case RowKind::Article: return LoadListedWithoutIndex<WebArticle>(owner, rows);
    case RowKind::Database: return LoadListedWithoutIndex<WebDatabase>(owner, rows);
    case RowKind::Unknown: break;
    }
    RaiseUnknownRow(rows);
}

// Reads the columns by place, so the row must come from a statement that selects
// WebPageItem::RenderingColumns first.
template <typename Item> boost::shared_ptr<Item> LoadForRendering(WebProject* web, DataRecordset& rows) {
    boost::shared_ptr<Item> item = boost::make_shared<Item>(web);
    item->LoadForRenderingByPosition(rows);
    return item;
}

// Classified by RenderingRowType rather than KindOfRow, since these rows are read by position.
WebPageItemManager::ItemPtr CreateForRendering(WebProject* const web, DataRecordset& rows) {
    switch (WebPageItem::RenderingRowType(rows)) {
    case WebPageItem::ItemTypeArticle: return LoadForRendering<WebArticle>(web, rows);
    case WebPageItem::ItemTypeDatabase: return LoadForRendering<WebDatabase>(web, rows);
    default: break;
    }
    RaiseUnknownRow(rows);
}

} // namespace

// ---- Listings ----

void WebPageItemManager::GetPageItems(WebPage* const page, ItemList& list) const {
    // The list is cleared first, so a null page yields an empty list.
    list.clear();
    if (!page) return;
    // Items of every area in one statement, sorted by Position and then by Name.
    for (DataRecordset rows = Connection(GetWeb()).Execute(
             Sql::Format("SELECT * FROM PageItemView WHERE [PageID]=%d ORDER BY [Position],[Name]", page->ID));
         !rows.Eof(); rows.MoveNext())
        list.push_back(CreateListed(page, rows));
    // Pairs for all of the page's items in one pass.
    FillBackpacks(GetWeb(), list, list.begin());
}

// Only rows with an article content row; database rows are filtered out by the statement.
void WebPageItemManager::GetPageArticles(WebPage* const page, ArticleList& list) const {
    list.clear();
    if (!page) return;
    for (DataRecordset rows = Connection(GetWeb()).Execute(
             Sql::Format("SELECT * FROM PageItemView WHERE ([Article.ID] IS NOT NULL) AND [PageID]=%d ORDER BY "
                         "[Position],[Name]",
                         page->ID));
         !rows.Eof(); rows.MoveNext())
        list.push_back(LoadListed<WebArticle>(page, rows));
    FillBackpacks(GetWeb(), list, list.begin());
}

// Only rows with a database content row.
void WebPageItemManager::GetPageDatabases(WebPage* const page, DatabaseList& list) const {
    list.clear();
    if (!page) return;
    for (DataRecordset rows = Connection(GetWeb()).Execute(
             Sql::Format("SELECT * FROM PageItemView WHERE ([Database.ID] IS NOT NULL) AND [PageID]=%d ORDER BY "
                         "[Position],[Name]",
                         page->ID));
         !rows.Eof(); rows.MoveNext())
        list.push_back(LoadListed<WebDatabase>(page, rows));
    FillBackpacks(GetWeb(), list, list.begin());
}

// Clears items and fills one list per page ID that has at least one item, each list sorted by
// Position and Name; a page without items gets no entry.
void WebPageItemManager::GetPageItemsOfPages(const std::vector<WebPage*>& pages, std::map<long, ItemList>& items,
                                             ListedTexts texts) const {
    items.clear();
    std::map<long, WebPage*> byID;
    // Null and empty pages are skipped; a second page with an ID already present is ignored by
    // emplace, and its rows go to the first pointer.
    for (WebPage* const page : pages)
        if (page && !page->IsEmpty()) byID.emplace(page->ID, page);
    // Bounded lists of ids, as for ids above; one IN list, as a chain of OR comparisons
    // costs the engine far more to plan and to test per row.
    auto next = byID.begin();
    // byID is ordered, so each batch takes the next up to 200 ids in ascending order.
    while (next != byID.end()) {
        // Whole numbers only, written at once rather than as a fragment each.
        std::string ids;
        for (std::size_t count = 0; next != byID.end() && count < kIDsPerStatement; ++next, ++count) {
            if (count > 0) ids += ',';
            ids += std::to_string(next->first);
        }
        // The text holds only numbers and commas, so it can go into the statement as a fragment
        // without quoting.
        const Sql::Fragment condition{CString(std::move(ids))};
        ItemList added;
        // All selects every column, WithoutIndex drops the index texts, and ForRendering uses the
        // rendering columns, read by position.
        const char* const columns = texts == ListedTexts::All            ? "*"
                                    : texts == ListedTexts::WithoutIndex ? kColumnsWithoutIndex
                                                                         : WebPageItem::RenderingColumns;
        for (DataRecordset rows = Connection(GetWeb()).Execute(
                 Sql::Format("SELECT %s FROM PageItemView WHERE [PageID] IN (%s) ORDER BY [PageID],[Position],[Name]",
                             Sql::Fragment(columns), condition));
             !rows.Eof(); rows.MoveNext()) {
            // Rendering items are built with the project, not the page, as owner; their PageID
            // comes from the row.
            if (texts == ListedTexts::ForRendering) {
                // The item's page is one of those asked for: the condition says so.
                added.push_back(CreateForRendering(GetWeb(), rows));
                continue;
            }
            // The row's page is one of those in the IN list, so at() finds it.
            WebPage* const page = byID.at(rows.GetLong("PageID"));
            added.push_back(texts == ListedTexts::All ? CreateListed(page, rows) : CreateListedWithoutIndex(page, rows));
        }
        // Pairs for this batch only, before its items move into the per-page lists.
        FillBackpacks(GetWeb(), added, added.begin());
        // The rows come by page, and the batches in ascending ids: each page's list is made
        // at the end, and the items' list nodes move over as they are.
        auto list = items.end();
        // Example: a batch ordered as pages 4, 4, 9 creates the entry for 4, moves two nodes into
        // it, then adds 9 at the end; the hint stays at the end because page ids only grow.
        while (!added.empty()) {
            const long pageID = added.front()->PageID;
            // Each page's rows arrive together and in a later batch than any smaller id, so a new
            // list is needed only when pageID changes.
            if (list == items.end() || list->first != pageID) list = items.try_emplace(items.end(), pageID);
            list->second.splice(list->second.end(), added, added.begin());
        }
    }
}

// Clears list and fills it with the items whose IDs appear in ids, sorted by Position; ids is read
// but not changed.
void WebPageItemManager::GetPageItemsByIDs(std::list<long>& ids, ItemList& list) const {
    list.clear();
    // No ids would leave an empty condition, which is no statement.
    if (ids.empty()) return;
    // One statement takes a bounded chain of comparisons (the engine limits expression
    // depth), so long lists go in parts that are merged by position afterwards. Each id
    // once, so that no item comes twice.
    std::vector<long> unique(ids.begin(), ids.end());
    std::sort(unique.begin(), unique.end());
    // Sorted and with duplicates removed: {5, 3, 5} becomes {3, 5}, so each item is loaded once.
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    for (std::size_t start = 0; start < unique.size(); start += kIDsPerStatement) {
        const std::size_t end = std::min(unique.size(), start + kIDsPerStatement);
        Sql::Fragment condition;
        for (std::size_t i = start; i < end; ++i) {
            // Each statement tests up to 200 "ID=n" terms joined by OR.
            if (i > start) condition += Sql::Fragment("OR ");
            condition += Sql::Fragment::Format("ID=%d ", unique[i]);
        }
        // Appends each batch's items, already sorted by Position, to list; inactive items are
        // kept.
        GetItemsBySql(Sql::Format("SELECT * FROM PageItemView WHERE %s ORDER BY [Position]", condition), list, false);
    }
    // A single statement is already in order. Several statements are merged with list::sort, which
    // is stable, so items with equal Position keep their batch order.
    if (unique.size() > kIDsPerStatement)
        list.sort([](const ItemPtr& a, const ItemPtr& b) { return a->Position < b->Position; });
}

// Appends to list without clearing it. With onlyActive, items that fail IsItemActive are dropped
// before their backpack pairs are read.
void WebPageItemManager::GetItemsBySql(const CString& sql, ItemList& list, bool onlyActive) const {
    ItemList added;
    for (DataRecordset rows = Connection(GetWeb()).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        ItemPtr item = CreateListed(GetWeb(), rows);
        if (onlyActive && !IsItemActive(item.get())) continue;
        added.push_back(item);
    }
    FillBackpacks(GetWeb(), added, added.begin());
    list.splice(list.end(), added);
}

WebPageItemManager::ArticleList WebPageItemManager::GetArticlesWithBackpackInfoKey(const CString& key) const {
    ArticleList list;
    // Items carrying a backpack pair named key, whatever its value; database rows among them are
    // skipped.
    AppendRowsOfKind(GetWeb(),
                     Sql::Format("SELECT * FROM [PageItemView] WHERE [PageItem].[ID] IN (SELECT [RefID] FROM "
                                 "[BackpackInfo] \tWHERE [RefType]=%d AND [Name]='%s')",
                                 kBackpackTypePageItem, key),
                     list);
    return list;
}

WebPageItemManager::DatabaseList WebPageItemManager::GetDatabasesWithBackpackInfoKey(const CString& key) const {
    DatabaseList list;
    // The same statement as for articles; here the article rows are skipped.
    AppendRowsOfKind(GetWeb(),
                     Sql::Format("SELECT * FROM [PageItemView] WHERE [PageItem].[ID] IN (SELECT [RefID] FROM "
                                 "[BackpackInfo] \tWHERE [RefType]=%d AND [Name]='%s')",
                                 kBackpackTypePageItem, key),
                     list);
    return list;
}

namespace {

// Clears list, then keeps Name and ObjectID of each row in statement order.
void ReadNamesAndObjectIDs(WebProject* web, const char* sql, std::list<MiniContainer2>& list) {
    list.clear();
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext())
        list.push_back({rows.GetText("Name"), rows.GetText("ObjectID")});
}

} // namespace

void WebPageItemManager::GetAllArticleNamesAndObjectIDs(std::list<MiniContainer2>& list) const {
    // Articles without an object id are left out.
    ReadNamesAndObjectIDs(GetWeb(),
                          "SELECT Name, ObjectID FROM PageItemView WHERE (Article.ID IS NOT NULL) AND (ObjectID IS NOT "
                          "NULL) ORDER BY Name, ObjectID",
                          list);
}

void WebPageItemManager::GetAllDatabaseNamesAndObjectIDs(std::list<MiniContainer2>& list) const {
    // Unlike the article query, this one keeps databases whose ObjectID is NULL.
    ReadNamesAndObjectIDs(
        GetWeb(), "SELECT Name, ObjectID FROM PageItemView WHERE Database.ID IS NOT NULL ORDER BY Name, ObjectID", list);
}

// ---- Single lookups ----

// The first row of sql as an Item; an empty Item when there is none or it is of the
// other kind.
template <typename Item> boost::shared_ptr<Item> WebPageItemManager::LoadSingle(const CString& sql) const {
    // Only the first row is looked at, even when sql returns several.
    DataRecordset rows = Connection(GetWeb()).Execute(sql);
    if (!rows.Eof()) {
        const RowKind kind = KindOfRow(rows);
        if (kind == RowKind::Unknown) RaiseUnknownRow(rows);
        if (kind == KindOf<Item>()) return LoadAs<Item>(GetWeb(), rows);
    }
    // An empty Item, built with the project as owner, stands for both "no row" and "row of the
    // other kind".
    return boost::shared_ptr<Item>(new Item(GetWeb()));
}

namespace {

CString ItemByIDSql(long id) { return Sql::Format("SELECT * FROM [PageItemView] WHERE [PageItem].[ID]=%d", id); }

// A cached item as the kind asked for: the same object when it is of that kind.
template <typename Item> boost::shared_ptr<Item> AsKind(const WebPageItemManager::ItemPtr& item, WebProject* web) {
    // A cached item of the other kind is not returned; the caller gets a new empty item that is
    // not cached.
    if (auto typed = boost::dynamic_pointer_cast<Item>(item)) return typed;
    return boost::shared_ptr<Item>(new Item(web));
}

} // namespace

// A missing ID yields an empty WebArticle. With the cache active, that empty item is also stored
// under the ID and returned until ClearCache, even if the row appears later.
WebPageItemManager::ItemPtr WebPageItemManager::GetPageItemByID(long id) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->itemsByID.find(id);
        if (found != m_cache->itemsByID.end()) return found->second;
    }
    ItemPtr item;
    DataRecordset rows = Connection(GetWeb()).Execute(ItemByIDSql(id));
    item = rows.Eof() ? ItemPtr(new WebArticle(GetWeb())) : CreateAndLoad(GetWeb(), rows);
    if (cached) m_cache->itemsByID[id] = item;
    return item;
}

template <typename Item> boost::shared_ptr<Item> WebPageItemManager::GetItemOfKindByID(long id) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->itemsByID.find(id);
        if (found != m_cache->itemsByID.end()) return AsKind<Item>(found->second, GetWeb());
    }
    // Rows of the other kind give an empty item, not a converted one.
    boost::shared_ptr<Item> item = LoadSingle<Item>(Sql::Format("SELECT * FROM PageItemView WHERE [PageItem].[ID]=%d", id));
    // An empty result may stand for a row of the other kind: only what was found joins
    // the shared map.
    if (cached && !item->IsEmpty()) m_cache->itemsByID[id] = item;
    return item;
}

WebPageItemManager::ArticlePtr WebPageItemManager::GetArticleByID(long id) const { return GetItemOfKindByID<WebArticle>(id); }

WebPageItemManager::DatabasePtr WebPageItemManager::GetDatabaseByID(long id) const {
    return GetItemOfKindByID<WebDatabase>(id);
}

// Keyed by the object id text as given, so ids differing in case are separate entries; a missing
// id is cached too, as an empty WebArticle.
WebPageItemManager::ItemPtr WebPageItemManager::GetPageItemByObjectID(const CString& objectID) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->itemsByObjectID.find(objectID.str());
        if (found != m_cache->itemsByObjectID.end()) return found->second;
    }
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT * FROM PageItemView WHERE [PageItem].[ObjectID]='%s'", objectID));
    // Only the first matching row is loaded.
    ItemPtr item = rows.Eof() ? ItemPtr(new WebArticle(GetWeb())) : CreateAndLoad(GetWeb(), rows);
    if (cached) m_cache->itemsByObjectID[objectID.str()] = item;
    return item;
}

namespace {

// TOP 1 picks a single item even when several carry the same key and value.
CString ItemByBackpackSql(const CString& key, const CString& value) {
    return Sql::Format("SELECT * FROM [PageItemView] WHERE [PageItem].[ID]=(SELECT TOP 1 [RefID] FROM [BackpackInfo] "
                       "\tWHERE [RefType]=%d AND [Name]='%s' AND [Value]='%s')",
                       kBackpackTypePageItem, key, value);
}

} // namespace

namespace {

// A lookup through one of the cache maps; only what was found is kept.
template <typename Ptr, typename Load>
Ptr CachedLookup(bool cached, std::unordered_map<std::string, Ptr>& map, const std::string& key, const Load& load) {
    // Hits return the cached object; misses run load.
    if (cached) {
        const auto found = map.find(key);
        if (found != map.end()) return found->second;
    }
    Ptr result = load();
    // Empty results are not stored, so a missing pair is queried again on every call.
    if (cached && !result->IsEmpty()) map[key] = result;
    return result;
}

} // namespace

WebPageItemManager::ArticlePtr WebPageItemManager::GetArticleByBackpackInfoKeyValue(const CString& key,
                                                                                    const CString& value) const {
    // PairKey joins key and value with a separator, so ("a","bc") and ("ab","c") get different
    // entries.
    return CachedLookup(IsCacheActive(), m_cache->articlesByBackpack, PairKey(key, value),
                        [&] { return LoadSingle<WebArticle>(ItemByBackpackSql(key, value)); });
}

WebPageItemManager::DatabasePtr WebPageItemManager::GetDatabaseByBackpackInfoKeyValue(const CString& key,
                                                                                      const CString& value) const {
    return CachedLookup(IsCacheActive(), m_cache->databasesByBackpack, PairKey(key, value),
                        [&] { return LoadSingle<WebDatabase>(ItemByBackpackSql(key, value)); });
}

// The area description of the item's area from the template's scan of its page, or a null pointer
// when the item or template is null, the page is missing or no area matches. Area names are
// compared in lower case.
boost::shared_ptr<WebPageAreaInfo> WebPageItemManager::GetPageItemAreaInfo(
    const WebPageItem* const item, const Common::Template::TemplateProject* const templateProject) const {
    if (!item || !templateProject) return {};
    CString area = item->Area;
    area.MakeLower();
    const bool cached = IsCacheActive();
    // Both the template's address and its ID are in the key, together with the page and the
    // lower-cased area, so a change of template for the page gives a different entry.
    const auto cacheKey = std::make_tuple(static_cast<const void*>(templateProject), templateProject->get_ID(),
                                          item->PageID, area.str());
    if (cached) {
        const auto found = m_cache->areaInfos.find(cacheKey);
        if (found != m_cache->areaInfos.end()) return found->second;
    }
    const boost::shared_ptr<WebPage> page = item->GetPage();
    // GetPage does not return null, but an empty page has nothing to scan.
    if (!page || page->IsEmpty()) return {};
    std::map<CString, WebPageAreaInfo> areas;
    templateProject->GetAreaInfos(page.get(), areas);
    // The match is on each info's AreaName, lower-cased, not on the map's key.
    for (const auto& [name, info] : areas) {
        CString candidate = info.AreaName;
        candidate.MakeLower();
        if (candidate != area) continue;
        // A copy shared by every caller while cached; a miss is not cached, so each later call
        // scans again.
        boost::shared_ptr<WebPageAreaInfo> copy(new WebPageAreaInfo(info));
        if (cached) m_cache->areaInfos[cacheKey] = copy;
        return copy;
    }
    return {};
}

// ---- Positions ----

int WebPageItemManager::GetHighestPageItemPosition(const WebPage* const page, const CString& area) const {
    // A null page uses page ID 0. With an empty area the maximum covers every area of the page,
    // whereas GetLowestPageItemPosition restricts an empty area to NULL or blank areas.
    const long id = page ? page->ID : 0;
    const CString sql = area.IsEmpty()
                            ? Sql::Format("SELECT MAX([Position]) FROM PageItem WHERE PageID=%d", id)
                            : Sql::Format("SELECT MAX([Position]) FROM PageItem WHERE PageID=%d AND Area='%s'", id, area);
    // No rows gives 0; what a NULL maximum becomes is up to Convert::ToLong.
    return static_cast<int>(Count(GetWeb(), sql));
}

int WebPageItemManager::GetLowestPageItemPosition(const WebPage* const page, const CString& area) const {
    const long id = page ? page->ID : 0;
    // An empty area selects rows whose Area is NULL or blank.
    const CString sql =
        area.IsEmpty()
            ? Sql::Format("SELECT MIN([Position]) FROM PageItem WHERE PageID=%d AND (Area IS NULL OR Area='')", id)
            : Sql::Format("SELECT MIN([Position]) FROM PageItem WHERE PageID=%d AND Area='%s'", id, area);
    return static_cast<int>(Count(GetWeb(), sql));
}

// ---- Object ids ----

// The rules live with the item, which needs them when it is copied or validated.
bool WebPageItemManager::IsPageItemObjectIDInUse(const CString& objectID, long ownID) const {
    // Forwards to the item's rule, with this manager's project.
    return WebPageItem::IsObjectIDInUse(GetWeb(), objectID, ownID);
}

CString WebPageItemManager::GeneratePageItemObjectID(const CString& name, long ownID) const {
    return WebPageItem::GenerateObjectID(GetWeb(), name, ownID);
}

// ---- Activity ----

bool WebPageItemManager::IsItemActive(const WebPageItem* const item) const {
    // Checks in order: null item, workflow state, the Active flag, then the validity period.
    if (!item) return false;
    if (GetWeb()->Settings.get_WorkflowEnabled() && item->WorkflowState != kWorkflowStateReleased) return false;
    if (!item->Active) return false;
    // Most items set no dates; reading the clock for them would only cost time.
    if (!item->ActiveBegin.IsValid() && !item->ActiveEnd.IsValid()) return true;
    // The period check through WebHelper, given the flag and both dates.
    return WebHelper::IsActive(item->Active, item->ActiveBegin, item->ActiveEnd);
}

// ---- Styles ----

bool WebPageItemManager::IsArticleStyleUsed(const CString& name) const {
    // True when at least one page item row uses this style name.
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [PageItemView] WHERE [ArticleStyle]='%s'", name)) > 0;
}

bool WebPageItemManager::IsDatabaseStyleUsed(const CString& name) const {
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [PageItemView] WHERE [DatabaseStyle]='%s'", name)) > 0;
}

bool WebPageItemManager::IsArticleStyleUserSelectable(const CString& name) const {
    // True only when the style exists and is marked user selectable.
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [ArticleStyle] WHERE [Name]='%s' AND "
                                       "[IsUserSelectable]=TRUE",
                                       name)) > 0;
}

bool WebPageItemManager::IsDatabaseStyleUserSelectable(const CString& name) const {
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [DatabaseStyle] WHERE [Name]='%s' AND "
                                       "[IsUserSelectable]=TRUE",
                                       name)) > 0;
}

// Cached by name while the cache is active, including a not-found result, which stays an empty
// style until ClearCache.
WebPageItemManager::ArticleStylePtr WebPageItemManager::GetArticleStyleByName(const CString& name) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->articleStyles.find(name.str());
        if (found != m_cache->articleStyles.end()) return found->second;
    }
    ArticleStylePtr style(new WebArticleStyle(GetWeb()));
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM ArticleStyle WHERE Name='%s'", name));
    // With no row, the new style keeps the values it was constructed with.
    if (!rows.Eof()) style->Load(rows);
    if (cached) m_cache->articleStyles[name.str()] = style;
    return style;
}

// Never cached: every call queries the DatabaseStyle table.
WebPageItemManager::DatabaseStylePtr WebPageItemManager::GetDatabaseStyleByName(const CString& name) const {
    DatabaseStylePtr style(new WebDatabaseStyle(GetWeb()));
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM DatabaseStyle WHERE Name='%s'", name));
    if (!rows.Eof()) style->Load(rows);
    return style;
}

void WebPageItemManager::GetAllArticleStyles(std::list<ArticleStylePtr>& list, WebArticleStyle::KindEnum kind) const {
    list.clear();
    // KindAll lists every style; otherwise only those whose Type equals kind, sorted by
    // OrderPosition and then Name.
    const CString sql = kind == WebArticleStyle::KindAll
                            ? CString("SELECT * FROM ArticleStyle ORDER BY [OrderPosition], [Name]")
                            : Sql::Format("SELECT * FROM ArticleStyle WHERE [Type]=%d ORDER BY [OrderPosition], [Name]",
                                          kind);
    for (DataRecordset rows = Connection(GetWeb()).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        ArticleStylePtr style(new WebArticleStyle(GetWeb()));
        style->Load(rows);
        list.push_back(style);
    }
}

void WebPageItemManager::GetAllArticleStyleNames(std::vector<CString>& names, WebArticleStyle::KindEnum kind) const {
    names.clear();
    const CString sql =
        kind == WebArticleStyle::KindAll
            ? CString("SELECT * FROM ArticleStyle ORDER BY [OrderPosition], [Name]")
            : Sql::Format("SELECT [Name] FROM ArticleStyle WHERE [Type]=%d ORDER BY [OrderPosition], [Name]", kind);
    for (DataRecordset rows = Connection(GetWeb()).Execute(sql); !rows.Eof(); rows.MoveNext())
        names.push_back(rows.GetText("Name"));
}

// Styles sorted by name, each fully loaded.
void WebPageItemManager::GetAllDatabaseStyles(std::list<DatabaseStylePtr>& list) const {
    list.clear();
    for (DataRecordset rows = Connection(GetWeb()).Execute("SELECT * FROM DatabaseStyle ORDER BY [Name]"); !rows.Eof();
         rows.MoveNext()) {
        DatabaseStylePtr style(new WebDatabaseStyle(GetWeb()));
        style->Load(rows);
        list.push_back(style);
    }
}

void WebPageItemManager::GetAllDatabaseStyleNames(std::vector<CString>& names) const {
    names.clear();
    for (DataRecordset rows = Connection(GetWeb()).Execute("SELECT [Name] FROM DatabaseStyle ORDER BY [Name]");
         !rows.Eof(); rows.MoveNext())
        names.push_back(rows.GetText("Name"));
}

// ---- Default values ----

void WebPageItemManager::FillDefaultValuesFromStyle(WebArticle* const article) const {
    if (!article) return;
    const ArticleStylePtr style = article->GetStyle();
    // Only definitions with a non-empty default are applied; they overwrite existing values of
    // those fields, and other fields stay as they were.
    for (const auto& definition : style->FieldDefs)
        if (!definition->DefaultValue.IsEmpty()) article->Values[definition->Name] = _variant_t(definition->DefaultValue);
}

void WebPageItemManager::FillDefaultValuesFromStyle(WebDatabaseItem* const row) const {
    if (!row) return;
    const boost::shared_ptr<WebDatabaseStyle> style = row->GetDatabaseStyle();
    // A row without a style gets no defaults.
    if (!style) return;
    for (const auto& definition : style->FieldDefs)
        if (!definition->DefaultValue.IsEmpty()) row->Values[definition->Name] = _variant_t(definition->DefaultValue);
}

// Returns an empty path for every article and flag.
CString WebPageItemManager::GenerateTempEditFilePath(const WebArticle* const, bool) const { return CString(); }

} // namespace Common::Webbing
