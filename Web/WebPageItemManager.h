#pragma once

#include "Common/IGenericCache.h"
#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebPageManager.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace Kavo::Data {
class DataRecordset;
} // namespace Kavo::Data

namespace Common::Template {
class TemplateProject;
} // namespace Common::Template

namespace Common::Webbing {

class WebProject;
class WebPage;
class WebPageItem;
class WebArticle;
class WebDatabase;
class WebDatabaseItem;
class WebDatabaseStyle;
class WebPageAreaInfo;

// The web project's manager of page items: turns rows of the view "PageItemView" into
// articles or databases, lists the items of a page, looks items up by id, object id or
// backpack pair, makes unique item object ids, tells whether an item is active, answers
// the position queries that order items inside an area, and the style questions that
// concern items. Owned by its web project.
//
// Errors: a view row that is neither an article nor a database raises
// Kavo::ApplicationException 6292 with the row's dump, and a listing that meets one stops
// with it. Lookups that find nothing give empty objects (never null), except
// GetPageItemAreaInfo. Database failures pass through. Text values in statements are
// quoted.
//
// The optional cache (items by id and object id, items by backpack pair, article styles
// by name, area information) is used only while switched on and allowed by the
// application setting "disableInternalCaching". Nothing invalidates it but ClearCache.
// Single-threaded.
class KTWEB_API WebPageItemManager : public WebManagerBase, public GenericCacheBase {
public:
    using ItemPtr = boost::shared_ptr<WebPageItem>;
    using ArticlePtr = boost::shared_ptr<WebArticle>;
    using DatabasePtr = boost::shared_ptr<WebDatabase>;
    using ItemList = std::list<ItemPtr>;
    using ArticleList = std::list<ArticlePtr>;
    using DatabaseList = std::list<DatabasePtr>;
    using ArticleStylePtr = boost::shared_ptr<WebArticleStyle>;
    using DatabaseStylePtr = boost::shared_ptr<WebDatabaseStyle>;

    explicit WebPageItemManager(WebProject* const web);
    ~WebPageItemManager() override;
    WebPageItemManager(const WebPageItemManager&) = delete;
    WebPageItemManager& operator=(const WebPageItemManager&) = delete;

    // An article when the row has a non-NULL "Article.ID" (or "ArticleStyle"), else a
    // database when it has a non-NULL "Database.ID" (or "DatabaseStyle"), loaded from
    // the current row; 6292 otherwise.
    ItemPtr CreateAndLoad(WebProject* const web, Kavo::Data::DataRecordset& rows) const;
    ItemPtr CreateAndLoad(WebPage* const page, Kavo::Data::DataRecordset& rows) const;

    // Listings of a page, ordered by position and name; each empties its list first.
    void GetPageItems(WebPage* const page, ItemList& list) const;
    void GetPageArticles(WebPage* const page, ArticleList& list) const;
    void GetPageDatabases(WebPage* const page, DatabaseList& list) const;
    // What a listing reads of each item: everything, or all but the search index text
    // (the items' Index stays empty until storing computes it; see
    // WebPageItem::LoadWithoutBackpackAndIndex), which rendering pages does not use.
    // ForRendering: as WithoutIndex, and only the fields that rendering and IsItemActive read
    // (see WebPageItem::LoadForRendering); storing such an item reads the others first.
    enum class ListedTexts { All, WithoutIndex, ForRendering };
    // The items of each of the pages, by page id, each list as GetPageItems gives it (pages
    // without items have none); a few statements for many pages instead of one per page.
    // Empties items first.
    void GetPageItemsOfPages(const std::vector<WebPage*>& pages, std::map<long, ItemList>& items,
                             ListedTexts texts = ListedTexts::All) const;
    // The items with the given ids, in position order; empties the list first. No ids
    // give an empty list without a query.
    void GetPageItemsByIDs(std::list<long>& ids, ItemList& list) const;
    // Appends the items of a query over PageItemView; with onlyActive only those that
    // IsItemActive accepts.
    void GetItemsBySql(const CString& sql, ItemList& list, bool onlyActive) const;
    ArticleList GetArticlesWithBackpackInfoKey(const CString& key) const;
    DatabaseList GetDatabasesWithBackpackInfoKey(const CString& key) const;
    void GetAllArticleNamesAndObjectIDs(std::list<MiniContainer2>& list) const;
    void GetAllDatabaseNamesAndObjectIDs(std::list<MiniContainer2>& list) const;

    // Single lookups (cached). A row of the other kind gives an empty object of the
    // kind asked for: a database is never loaded as an article, nor the reverse.
    ItemPtr GetPageItemByID(long id) const;         // empty article when none
    ArticlePtr GetArticleByID(long id) const;
    DatabasePtr GetDatabaseByID(long id) const;
    ItemPtr GetPageItemByObjectID(const CString& objectID) const; // empty article when none
    ArticlePtr GetArticleByBackpackInfoKeyValue(const CString& key, const CString& value) const;
    DatabasePtr GetDatabaseByBackpackInfoKeyValue(const CString& key, const CString& value) const;
    // The area of the item's page template whose name equals the item's Area in any
    // letter case, as the template project scans it; null when there is none.
    boost::shared_ptr<WebPageAreaInfo> GetPageItemAreaInfo(const WebPageItem* const item,
                                                           const Common::Template::TemplateProject* const templateProject) const;

    // Positions inside a page; 0 when there are no items. An empty area means all
    // areas for the highest, and only items without an area for the lowest.
    int GetHighestPageItemPosition(const WebPage* const page, const CString& area) const;
    int GetLowestPageItemPosition(const WebPage* const page, const CString& area) const;

    // Object ids: the valid form of the name with "_01" to "_10" appended (always a
    // suffix), the first one no other item uses; a GUID string after ten taken ones.
    bool IsPageItemObjectIDInUse(const CString& objectID, long ownID) const;
    CString GeneratePageItemObjectID(const CString& name, long ownID) const;

    // Active switched on, within its validity dates and, while the project's workflow
    // option is on, released (workflow state 2).
    bool IsItemActive(const WebPageItem* const item) const;

    // Styles.
    bool IsArticleStyleUsed(const CString& name) const;
    bool IsDatabaseStyleUsed(const CString& name) const;
    bool IsArticleStyleUserSelectable(const CString& name) const;
    bool IsDatabaseStyleUserSelectable(const CString& name) const;
    ArticleStylePtr GetArticleStyleByName(const CString& name) const; // cached; empty when none
    DatabaseStylePtr GetDatabaseStyleByName(const CString& name) const; // empty when none
    // KindAll lists every kind; any other value only styles of that kind.
    void GetAllArticleStyles(std::list<ArticleStylePtr>& list, WebArticleStyle::KindEnum kind) const;
    void GetAllArticleStyleNames(std::vector<CString>& names, WebArticleStyle::KindEnum kind) const;
    void GetAllDatabaseStyles(std::list<DatabaseStylePtr>& list) const;
    void GetAllDatabaseStyleNames(std::vector<CString>& names) const;

    // Sets the value of every field of the article's style that has a default value to
    // that text; other values stay. Rows of databases are not filled yet.
    void FillDefaultValuesFromStyle(WebArticle* const article) const;
    void FillDefaultValuesFromStyle(WebDatabaseItem* const row) const;
    // No external edit files are made: always empty.
    CString GenerateTempEditFilePath(const WebArticle* const article, bool create) const;

    // Cache.
    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

private:
    template <typename Item> boost::shared_ptr<Item> LoadSingle(const CString& sql) const;
    // The item of that ID as the kind Item, through the item cache.
    template <typename Item> boost::shared_ptr<Item> GetItemOfKindByID(long id) const;

    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace Common::Webbing
