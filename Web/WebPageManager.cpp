/*
 * Reads rows of the table Page into WebPage objects (or WebProjectFolder objects when their Type
 * marks a project folder), looks pages up, lists children and the pages a build needs, counts them
 * and their positions, makes unique object ids, and derives output paths and relative URLs. Every
 * query goes through the web project's connection, and the page tree is walked with explicit
 * stacks and seen-sets so that a damaged parent chain either raises (RaiseParentCycle) or is
 * logged and skipped (WarnPageMetAgain). The optional Cache serves lookups, paths, template
 * extensions and the url_postfix check, and only while IsCacheActive holds. CacheAllPages fills it
 * with every row and a parent index, which GetPageByID, GetCachedChildPages and GetAllActivePages
 * then answer from. ClearCache empties all of it, including the all-rows flag, so the next
 * CacheAllPages reads the table again.
 */
#include "Web/WebPageManager.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Gui/Abstractor.h"
#include "Kavo/IO/Filename.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebHelper.h"
#include "Web/WebPage.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebSettingsTemplateLink.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Common::Webbing {

using Kavo::Convert;
using Kavo::Data::DataConnection;
using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

namespace {

// Values of the Type column: a plain page and a project folder, the row that heads a tree of
// pages.
constexpr int kPageTypePage = 0;
constexpr int kPageTypeProjectFolder = 1;
// BuildState value that marks a page to build; GetAllPageIDs, GetAllChildPageIDs and the build
// queries compare against it.
constexpr int kBuildStateNeedsBuild = 1;
// Workflow state that HasPageDontCacheItems requires of items when onlyActive is set.
constexpr int kWorkflowStateReleased = 2;
// RefType of the BackpackInfo rows that belong to pages, used by both backpack queries.
constexpr int kBackpackTypePage = 1;
// Bound on the shared leading segments GetRelativePathFromTo drops; reaching it raises
// IDS_RELATIVE_PATH_TOO_DEEP.
constexpr int kMaxRelativePathRounds = 30;
// Numbered suffixes "_01" to "_10" that FirstFreeCandidate tries before it falls back to a GUID.
constexpr int kObjectIDSuffixes = 10;

// Drops trailing blanks and then the given trailing words (each followed by blanks),
// until none is left: the query builders end every condition with a joiner.
void TrimTrailingWords(CString& sql, std::initializer_list<const char*> words) {
    // Repeats until a pass removes nothing, so stacked joiners all go: with {"AND", "WHERE"},
    // "SELECT [ID] FROM [Page] WHERE " loses "WHERE", and "... WHERE Active=TRUE AND " loses only
    // "AND".
    for (bool changed = true; changed;) {
        changed = false;
        // Blanks are trimmed on every pass, so the blank between two joiners never hides the
        // earlier one from the next comparison.
        sql.TrimRight(' ');
        for (const char* word : words) {
            const int length = static_cast<int>(std::char_traits<char>::length(word));
            if (sql.GetLength() >= length && sql.Right(length) == word) {
                // Index of the character in front of the word; -1 when the whole text is the word,
                // which is then removed as well.
                const int before = sql.GetLength() - length - 1;
                // Only a whole word: "OR" must not eat the end of "FOR".
                if (before >= 0 && sql[before] != ' ' && sql[before] != '(' && sql[before] != ')') continue;
                sql.Truncate(sql.GetLength() - length);
                changed = true;
            }
        }
    }
    // One blank is put back, so callers may append more text; those that don't want it trim it
    // again.
    sql += " ";
}

// Page links name their target as "oid://page/<id>" or, with a design,
// "oid://<title>.page/<id>"; anything else is no page link.
bool ReadPageLink(const CString& url, CString& objectID) {
    static const char prefix[] = "oid://";
    // Only the first six characters are compared, so a URL shorter than the prefix is simply no
    // link.
    if (url.Left(6) != prefix) return false;
    const CString rest = url.Mid(6);
    const int slash = rest.Find('/');
    if (slash < 0) return false;
    CString kind = rest.Left(slash);
    const int dot = kind.Find('.');
    if (dot >= 0) kind = kind.Mid(dot + 1);
    if (kind != "page") return false;
    // Everything after the first slash becomes the object id; objectID is left untouched whenever
    // false is returned.
    objectID = rest.Mid(slash + 1);
    return true;
}

// Keeps an output path below the output root: "\" becomes "/", and empty, "." and ".."
// segments and drive names ("c:") are dropped. The result starts with "/".
CString ConfineToOutputRoot(const CString& path) {
    // Segments are views into the text: every page's output path passes here.
    const std::string_view text = path.view();
    // One byte more than the input: each kept segment gains one "/" in place of the separator it
    // had.
    std::string result;
    result.reserve(text.size() + 1);
    std::size_t start = 0;
    // "<=" lets the text after the last separator be read as a segment; start then passes the end
    // and the loop stops. An empty path gives an empty result.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view segment = text.substr(start, end - start);
        // Any two-character segment ending in ':' counts as a drive name, wherever it stands in
        // the path.
        const bool drive = segment.size() == 2 && segment[1] == ':';
        // ".." is dropped, not resolved: "a\\..\\c:\\b/./x.htm" becomes "/a/b/x.htm".
        if (!segment.empty() && segment != "." && segment != ".." && !drive) {
            result += '/';
            result += segment;
        }
        start = end + 1;
    }
    return CString(std::move(result));
}

// The text after the separator at position at and the separators that follow it; empty
// when at is the end.
std::string_view AfterSeparators(std::string_view path, std::size_t at) {
    // at is the index of a separator; at or past the end nothing follows it.
    if (at >= path.size()) return {};
    // Skips the separator and any run of slashes after it: ("a//b", 1) gives "b".
    path.remove_prefix(at + 1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return path;
}

// The key of a page's output path in the cache: template project and page id together, as
// a key folded to 16 bits of the page id would hand one page's path to another in projects
// above 65535 pages.
std::uint64_t VirtualPathKey(const WebPage& page, const Common::Template::TemplateProject* templateProject) {
    // Upper 32 bits the template project's id (0 without a project), lower 32 bits the page id,
    // both cast through uint32 so negative values cannot spill into the other half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(templateProject ? templateProject->get_ID() : 0))
            << 32) |
           static_cast<std::uint32_t>(page.ID);
}

// A key for two texts that keeps "a"+"bc" apart from "ab"+"c".
std::string PairKey(const CString& a, const CString& b) { return a.str() + '\x1f' + b.str(); }

// The path operations need a page to work on; a missing one is a caller's fault.
const WebPage& Required(const WebPage* page, const char* operation) {
    // Throws Kavo::ApplicationException naming the operation; with a page the reference is handed
    // back for use in place.
    if (!page) throw Kavo::ApplicationException("%s: no page given.", operation);
    return *page;
}

// Build condition shared by the queries that collect the pages a build must produce.
const char* const kMustBuildGroup =
    " ( "
    " (BuildState=%d OR AlwaysBuild=TRUE) "
    " OR "
    "(ID IN (SELECT PageID FROM PageItem WHERE PageItem.AlwaysBuild=TRUE)) "
    " ) AND ";

} // namespace

// State of the optional cache; every field is read or written only after IsCacheActive, and Clear
// resets each of them.
struct WebPageManager::Cache {
    // active follows SetCacheActive; enabled is read once when the manager is made, and both must
    // hold for the cache to be used.
    bool active = false;
    const bool enabled = IsInternalCachingAllowed();
    // Also holds the empty pages handed out for ids without a row, so a miss is not queried twice.
    std::unordered_map<long, PagePtr> pagesByID;
    // Hits and misses alike are stored, as GetPageByObjectID stores whatever it hands out.
    std::unordered_map<std::string, PagePtr> pagesByObjectID;
    std::unordered_map<std::string, FolderPtr> foldersByObjectID;
    std::unordered_map<long, FolderPtr> foldersByID;
    // Keyed by PairKey of name and value; only found pages are stored, so a missing pair is
    // queried on every call.
    std::unordered_map<std::string, PagePtr> pagesByBackpack;
    std::unordered_map<std::uint64_t, CString> virtualPaths; // by VirtualPathKey
    // Whether the site has the "url_postfix" attribute, which every page URL asks; an
    // attribute added while the cache is on is seen after ClearCache.
    std::optional<bool> hasUrlPostfix;
    // Filled by CacheAllPages: every row is in pagesByID; the rows below a parent in parent,
    // Position and id order, and where the children of each parent lie among them.
    bool allPages = false;
    // Only rows with a ParentPageID above 0; the rows without a parent are kept in rows and
    // pagesByID alone.
    PageVector byParent;
    std::unordered_map<long, std::pair<std::size_t, std::size_t>> children; // begin and end in byParent
    // The rows CacheAllPages read, in the order the table gave them.
    PageVector rows;
    // Page template extensions by template project, registry and template name, and the
    // project folder's template name by parent page: every page's output path asks.
    std::unordered_map<std::string, CString> templateExtensions;
    std::unordered_map<long, CString> folderTemplates;
    // Reused buffer for the template-extension key, so a cache hit in GetPageFileNameAndExt makes
    // no new string.
    std::string key; // the key being looked up, kept for its room

    // Resets allPages too, so the next CacheAllPages reads the whole table again.
    void Clear() {
        allPages = false;
        children.clear();
        byParent.clear();
        rows.clear();
        hasUrlPostfix.reset();
        pagesByID.clear();
        pagesByObjectID.clear();
        foldersByObjectID.clear();
        foldersByID.clear();
        pagesByBackpack.clear();
        virtualPaths.clear();
        templateExtensions.clear();
        folderTemplates.clear();
    }
};

// The cache object always exists; whether it is used is decided on each call by IsCacheActive.
WebPageManager::WebPageManager(WebProject* const web) : WebManagerBase(web), m_cache(std::make_unique<Cache>()) {}

WebPageManager::~WebPageManager() = default;

void WebPageManager::ClearCache() { m_cache->Clear(); }
void WebPageManager::SetCacheActive(bool active) { m_cache->active = active; }
// Caching needs both the application setting captured at construction and the switch set through
// SetCacheActive.
bool WebPageManager::IsCacheActive() const { return m_cache->enabled && m_cache->active; }

namespace {

// Every statement of this manager runs on the connection of the web project's settings.
DataConnection& Connection(WebProject* web) { return web->Settings.get_Connection(); }

// Loads the current row without moving the recordset; inTableOrder selects the positional reader
// that CacheAllPages uses when the columns come in the table's order.
WebPageManager::PagePtr LoadPageRow(WebProject* web, DataRecordset& rows, bool inTableOrder = false) {
    // One allocation for the object and its count: a build loads every row. The columns
    // are read in their order, which finds each without a search, and the few folder
    // rows are read once more into their own class.
    const auto load = [&](WebPage& page) {
        if (inTableOrder)
            page.LoadInTableOrder(rows);
        else
            page.Load(rows);
    };
    WebPageManager::PagePtr page = boost::make_shared<WebPage>(web);
    load(*page);
    // Plain pages are done after one read; a folder row is read a second time from the same row
    // into a WebProjectFolder, which replaces the first object.
    if (page->Type != kPageTypeProjectFolder) return page;
    page = boost::make_shared<WebProjectFolder>(web);
    load(*page);
    return page;
}

// Reads any row as a folder, whatever its Type, so callers that need a real folder must select
// folder rows themselves.
WebPageManager::FolderPtr LoadFolderRow(WebProject* web, DataRecordset& rows) {
    WebPageManager::FolderPtr folder(new WebProjectFolder(web));
    folder->Load(rows);
    return folder;
}

// The first column of the first row as a number; a result without rows gives 0.
long Count(WebProject* web, const CString& sql) {
    DataRecordset rows = Connection(web).Execute(sql);
    return rows.Eof() ? 0 : Convert::ToLong(rows[0]);
}

} // namespace

// Does nothing while the cache is off or already filled; ClearCache must come first for a fresh
// read.
void WebPageManager::CacheAllPages() const {
    if (!IsCacheActive() || m_cache->allPages) return;
    // Sorted here rather than by the engine, which would carry whole rows through its sort.
    DataRecordset rows = Connection(GetWeb()).Execute("SELECT * FROM [Page]");
    // Every row is read: by position when the result has the table's own column order.
    const bool inTableOrder = WebPage::HasTableColumnOrder(rows);
    for (; !rows.Eof(); rows.MoveNext()) {
        PagePtr page = LoadPageRow(GetWeb(), rows, inTableOrder);
        // An object handed out already stays the one that is handed out.
        const auto [entry, added] = m_cache->pagesByID.emplace(page->ID, std::move(page));
        const PagePtr& kept = entry->second;
        // rows keeps the kept objects in the order the table scan gave them, which
        // GetAllActivePages reuses.
        m_cache->rows.push_back(kept);
        // A row just read is a folder object exactly when its type says so.
        if (added ? kept->Type == kPageTypeProjectFolder : dynamic_cast<WebProjectFolder*>(kept.get()) != nullptr)
            m_cache->foldersByID.emplace(kept->ID, boost::static_pointer_cast<WebProjectFolder>(kept));
        // Only rows with a parent enter the parent index; root rows can never be listed as
        // children.
        if (kept->ParentPageID > 0) m_cache->byParent.push_back(kept);
    }
    // One sort for all parents; ids are unique, so the order is total.
    PageVector& byParent = m_cache->byParent;
    // Orders by parent, then Position, then id; since ids are unique no two entries compare equal,
    // so the order of the groups is fixed.
    std::sort(byParent.begin(), byParent.end(), [](const PagePtr& a, const PagePtr& b) {
        if (a->ParentPageID != b->ParentPageID) return a->ParentPageID < b->ParentPageID;
        return a->Position != b->Position ? a->Position < b->Position : a->ID < b->ID;
    });
    // Marks each run of equal parents: parents [3, 3, 7] give children[3] = (0, 2) and children[7]
    // = (2, 3).
    for (std::size_t begin = 0; begin < byParent.size();) {
        std::size_t end = begin + 1;
        while (end < byParent.size() && byParent[end]->ParentPageID == byParent[begin]->ParentPageID) ++end;
        m_cache->children.emplace(byParent[begin]->ParentPageID, std::make_pair(begin, end));
        begin = end;
    }
    // Set last, so GetCachedChildPages and GetPageByID rely on the index only once it is complete.
    m_cache->allPages = true;
}

// false means the cache cannot answer (parent id below 1, cache off or not filled) and the caller
// must query; true means list holds the answer.
bool WebPageManager::GetCachedChildPages(PageList& list, long parentID, bool onlyActive, bool onlyVisible) const {
    if (parentID < 1 || !IsCacheActive() || !m_cache->allPages) return false;
    list.clear();
    const auto found = m_cache->children.find(parentID);
    // A parent without children still counts as answered: the cleared list is empty and true is
    // returned.
    if (found == m_cache->children.end()) return true;
    for (std::size_t i = found->second.first; i < found->second.second; ++i) {
        const PagePtr& page = m_cache->byParent[i];
        if ((!onlyActive || page->Active) && (!onlyVisible || page->Visible)) list.push_back(page);
    }
    return true;
}

// ---- Lookups ----

WebPageManager::PagePtr WebPageManager::GetPageByID(int id) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->pagesByID.find(id);
        // Cached entries include the empty pages stored for missing ids.
        if (found != m_cache->pagesByID.end()) return found->second;
    }
    // With every row read, an id absent from pagesByID has no row, so no query is needed for it.
    if (cached && m_cache->allPages) {
        // Every row was read: no such page.
        PagePtr missing(new WebPage(GetWeb()));
        m_cache->pagesByID[id] = missing;
        return missing;
    }
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM [Page] WHERE ID=%d", id));
    // LoadPageRow turns a folder row into a WebProjectFolder; a missing row gives an empty
    // WebPage.
    PagePtr page = rows.Eof() ? PagePtr(new WebPage(GetWeb())) : LoadPageRow(GetWeb(), rows);
    if (cached) m_cache->pagesByID[id] = page;
    return page;
}

// Folders have their own cache map, filled here and by CacheAllPages for folder rows.
WebPageManager::FolderPtr WebPageManager::GetProjectFolderByID(int id) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->foldersByID.find(id);
        if (found != m_cache->foldersByID.end()) return found->second;
    }
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM [Page] WHERE [ID]=%d", id));
    // Any row with that id is read as a folder, and a missing one gives an empty folder, which is
    // cached too.
    FolderPtr folder = rows.Eof() ? FolderPtr(new WebProjectFolder(GetWeb())) : LoadFolderRow(GetWeb(), rows);
    if (cached) m_cache->foldersByID[id] = folder;
    return folder;
}

// Cached by the exact text of the object id; ids differing only in letter case get separate
// entries.
WebPageManager::FolderPtr WebPageManager::GetProjectFolderByObjectID(const CString& objectID) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->foldersByObjectID.find(objectID.str());
        if (found != m_cache->foldersByObjectID.end()) return found->second;
    }
    DataRecordset rows =
        Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM [Page] WHERE [ObjectID]='%s'", objectID));
    FolderPtr folder = rows.Eof() ? FolderPtr(new WebProjectFolder(GetWeb())) : LoadFolderRow(GetWeb(), rows);
    if (cached) m_cache->foldersByObjectID[objectID.str()] = folder;
    return folder;
}

// Unlike GetPageByID, the row is read with WebPage::Load only, so a folder row comes back as a
// plain WebPage.
WebPageManager::PagePtr WebPageManager::GetPageByObjectID(const CString& objectID) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->pagesByObjectID.find(objectID.str());
        if (found != m_cache->pagesByObjectID.end()) return found->second;
    }
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM Page WHERE ObjectID='%s'", objectID));
    PagePtr page(new WebPage(GetWeb()));
    if (!rows.Eof()) page->Load(rows);
    // Misses are stored too, so an empty page is returned from the cache until ClearCache.
    if (cached) m_cache->pagesByObjectID[objectID.str()] = page;
    return page;
}

// The page whose id the BackpackInfo row of that name and value refers to; an empty page when
// there is none.
WebPageManager::PagePtr WebPageManager::GetPageByBackpackInfoKeyValue(const CString& key, const CString& value) const {
    const bool cached = IsCacheActive();
    const std::string cacheKey = PairKey(key, value);
    if (cached) {
        const auto found = m_cache->pagesByBackpack.find(cacheKey);
        if (found != m_cache->pagesByBackpack.end()) return found->second;
    }
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT * FROM [Page] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] \tWHERE [RefType]=%d AND "
                    "[Name]='%s' AND [Value]='%s')",
                    kBackpackTypePage, key, value));
    PagePtr page(new WebPage(GetWeb()));
    if (!rows.Eof()) {
        page->Load(rows);
        if (cached) m_cache->pagesByBackpack[cacheKey] = page;
    }
    return page;
}

// Not cached: every page that has a BackpackInfo row of that name, whatever its value, in the
// order the query gives.
void WebPageManager::GetPagesWithBackpackInfoKey(PageList& list, const CString& key) const {
    list.clear();
    for (DataRecordset rows = Connection(GetWeb()).Execute(
             Sql::Format("SELECT * FROM [Page] WHERE [ID] IN (SELECT [RefID] FROM [BackpackInfo] \tWHERE "
                         "[RefType]=%d AND [Name]='%s')",
                         kBackpackTypePage, key));
         !rows.Eof(); rows.MoveNext()) {
        PagePtr page(new WebPage(GetWeb()));
        page->Load(rows);
        list.push_back(page);
    }
}

// Reads only the Name column; no row gives an empty text.
CString WebPageManager::GetPageNameByID(long id) const {
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format("SELECT [Name] FROM Page WHERE ID=%d", id));
    return rows.Eof() ? CString() : Convert::ToString(rows["Name"]);
}

// The URL is compared without letter case: name and extension come from the URL's file part.
WebPageManager::PagePtr WebPageManager::GetPageByUrl(const CString& url) const {
    const Kavo::IO::Filename file(url);
    CString lowerUrl = url;
    lowerUrl.MakeLower();
    CString name = file.GetName();
    name.MakeLower();
    CString ext = file.GetExt();
    ext.MakeLower();

    // Every candidate's path is made for the primary template project, so a URL of another
    // template project's output does not match.
    const boost::shared_ptr<Common::Template::TemplateProject> primary = GetWeb()->GetPrimaryTemplate();
    // The LIKE conditions only narrow the candidates: rows whose FileName or FileType contains the
    // text, or has none, are read.
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT * FROM [Page] WHERE ([FileName] LIKE '%%%s%%' ESCAPE '!' OR [FileName]='' OR [FileName] "
                    "IS NULL) AND      ([FileType] LIKE '%%%s%%' ESCAPE '!' OR [FileType]='' OR [FileType] IS NULL)",
                    Kavo::Data::Sql::LikeLiteral(name.view()), Kavo::Data::Sql::LikeLiteral(ext.view())));
    for (; !rows.Eof(); rows.MoveNext()) {
        PagePtr page(new WebPage(GetWeb()));
        page->Load(rows);
        // Goes through the cached virtual path when the cache is on, so a full candidate scan
        // costs one path per page only once.
        CString path = GetVirtualPagePath(page.get(), primary.get());
        path.MakeLower();
        // Separators are cut from both ends, so the path compared has no leading "/".
        path.Trim("\\/");
        path.Replace('\\', '/');
        // The first candidate whose path starts the URL wins: "news/index.htm?x=1" matches a page
        // at "/news/index.htm".
        if (lowerUrl.Find(path) == 0) return page;
    }
    // No match gives a null pointer, not an empty page.
    return PagePtr();
}

// ---- Tree and lists ----

namespace {

// Each condition ends with " AND ", so the caller must append a final condition.
CString VisibilityConditions(bool onlyActive, bool onlyVisible) {
    CString conditions;
    if (onlyActive) conditions += "Active=TRUE AND ";
    if (onlyVisible) conditions += "Visible=TRUE AND ";
    return conditions;
}

} // namespace

// The root row (no ParentPageID) of lowest Position, read as a folder; a null pointer when none
// matches.
WebPageManager::FolderPtr WebPageManager::GetFirstProjectFolder(bool onlyActive, bool onlyVisible) const {
    DataRecordset rows = Connection(GetWeb()).Execute("SELECT TOP 1 * FROM [Page] WHERE " +
                                                      VisibilityConditions(onlyActive, onlyVisible) +
                                                      "ParentPageID IS NULL ORDER BY [Position]");
    return rows.Eof() ? FolderPtr() : LoadFolderRow(GetWeb(), rows);
}

// Every root row in Position order, each read as a folder.
void WebPageManager::GetProjectFolders(FolderList& list, bool onlyActive, bool onlyVisible) const {
    list.clear();
    for (DataRecordset rows = Connection(GetWeb()).Execute("SELECT * FROM [Page] WHERE " +
                                                           VisibilityConditions(onlyActive, onlyVisible) +
                                                           "ParentPageID IS NULL ORDER BY [Position]");
         !rows.Eof(); rows.MoveNext())
        list.push_back(LoadFolderRow(GetWeb(), rows));
}

// Without a folder the query asks for ParentPageID=0; an empty page when nothing matches.
WebPageManager::PagePtr WebPageManager::GetFirstGlobalPage(WebProjectFolder* const folder, bool onlyActive,
                                                           bool onlyVisible) const {
    CString sql;
    sql.Format("SELECT TOP 1 * FROM Page WHERE %sParentPageID=%d ORDER BY [Position]",
               VisibilityConditions(onlyActive, onlyVisible), folder ? folder->ID : 0L);
    DataRecordset rows = Connection(GetWeb()).Execute(sql);
    PagePtr page(new WebPage(GetWeb()));
    if (!rows.Eof()) page->Load(rows);
    return page;
}

// With a folder and every row cached, the cached children answer, ordered by Position and then id;
// otherwise the query orders by Position only.
void WebPageManager::GetGlobalPages(PageList& list, WebProjectFolder* const folder, bool onlyActive,
                                    bool onlyVisible) const {
    if (folder && GetCachedChildPages(list, folder->ID, onlyActive, onlyVisible)) return;
    list.clear();
    CString sql;
    sql.Format("SELECT * FROM [Page] WHERE %sParentPageID=%d ORDER BY [Position]",
               VisibilityConditions(onlyActive, onlyVisible), folder ? folder->ID : 0L);
    for (DataRecordset rows = Connection(GetWeb()).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        PagePtr page(new WebPage(GetWeb()));
        page->Load(rows);
        list.push_back(page);
    }
}

// position counts active, visible children from 1; it is not compared with the Position column. 3
// skips two rows; 1 or less takes the first.
WebPageManager::PagePtr WebPageManager::GetGlobalPageByPosition(WebProjectFolder* const folder, long position) const {
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT * FROM Page WHERE Active=TRUE \tAND Visible=TRUE \tAND ParentPageID=%d ORDER BY [Position]",
                    folder ? folder->ID : 0L));
    for (long skip = position - 1; skip > 0 && !rows.Eof(); --skip) rows.MoveNext();
    PagePtr page(new WebPage(GetWeb()));
    if (!rows.Eof()) page->Load(rows);
    return page;
}

// Level 1 lists the folder's own top pages; deeper levels list the children of the page that many
// steps below the top of the page's path.
void WebPageManager::GetPagesForLevel(PageList& list, WebProjectFolder* const folder, int pageID, int level) const {
    if (level == 1) {
        GetGlobalPages(list, folder, true, true);
        return;
    }
    list.clear();
    PageVector path;
    GetPathToRootPages(path, folder, pageID);
    // path runs from the page up to its top page, so with [page, parent, top] level 2 gives index
    // 2 (children of top) and level 3 gives index 1; a level outside gives an empty list.
    const long index = static_cast<long>(path.size()) - (level - 1);
    if (index >= 0 && index < static_cast<long>(path.size())) path[static_cast<std::size_t>(index)]->GetChildPages(list, true, true);
}

// Starts with the page itself and walks up until a page whose parent is a project folder, which
// stays last, or until an empty page is appended.
void WebPageManager::GetPathToRootPages(PageVector& list, WebProjectFolder* const, int pageID) const {
    list.clear();
    list.push_back(GetPageByID(pageID));
    // Every id met is remembered; meeting one again means the parents run in a circle.
    std::set<long> seen{list.back()->ID};
    while (!list.back()->IsEmpty()) {
        if (list.back()->IsParentPageAProjectFolder()) break;
        list.push_back(list.back()->GetParentPage());
        // Empty pages are not checked, as several may share an id; the list is cleared before
        // RaiseParentCycle throws.
        if (!list.back()->IsEmpty() && !seen.insert(list.back()->ID).second) {
            list.clear();
            RaiseParentCycle(pageID, FindParentCycle(pageID));
        }
    }
}

// As GetPathToRootPages, but a project folder is appended and the walk goes on above it; the loop
// stops only once an empty object has been appended.
void WebPageManager::GetPathToRootPagesIgnoreProjectFolders(PageVector& list, int pageID) const {
    list.clear();
    list.push_back(GetPageByID(pageID));
    std::set<long> seen{list.back()->ID};
    while (!list.back()->IsEmpty()) {
        const PagePtr last = list.back();
        if (last->IsParentPageAProjectFolder())
            list.push_back(last->GetProjectFolder());
        else
            list.push_back(last->GetParentPage());
        if (!list.back()->IsEmpty() && !seen.insert(list.back()->ID).second) {
            list.clear();
            RaiseParentCycle(pageID, FindParentCycle(pageID));
        }
    }
}

// Pages that hold an item whose Meta_Info equals the text; onlyActive checks only the page's
// Active flag.
void WebPageManager::GetPagesByArticleMetaInfo(PageList& list, const CString& metaInfo, bool onlyActive) const {
    list.clear();
    // A Fragment is put into the statement as it stands, unquoted, while metaInfo goes in as a
    // quoted text value.
    const Sql::Fragment active(onlyActive ? "Active=TRUE AND " : "");
    for (DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format(
             "SELECT * FROM Page WHERE %sID IN (SELECT PageID FROM PageItemView WHERE Meta_Info='%s')", active, metaInfo));
         !rows.Eof(); rows.MoveNext()) {
        PagePtr page(new WebPage(GetWeb()));
        page->Load(rows);
        list.push_back(page);
    }
}

// Every page, ordered by name and then object id, as pairs of name and object id.
void WebPageManager::GetAllNamesAndObjectIDs(std::list<MiniContainer2>& list) const {
    list.clear();
    for (DataRecordset rows = Connection(GetWeb()).Execute("SELECT Name, ObjectID FROM Page ORDER BY Name, ObjectID");
         !rows.Eof(); rows.MoveNext())
        list.push_back({Convert::ToString(rows["Name"]), Convert::ToString(rows["ObjectID"])});
}

// Root folders, stored as NULL or "/", are left out; each other Folder value appears once.
void WebPageManager::GetDistinctEnteredFolderNames(std::vector<CString>& list) const {
    list.clear();
    for (DataRecordset rows = Connection(GetWeb()).Execute(
             "SELECT DISTINCT Folder FROM Page WHERE Folder IS NOT NULL AND Folder<>'/' ORDER BY Folder");
         !rows.Eof(); rows.MoveNext())
        list.push_back(Convert::ToString(rows["Folder"]));
}

// ---- Kind, counts and positions ----

bool WebPageManager::IsAProjectFolderID(int id) const {
    // Id 0 is answered without a query.
    if (id == 0) return false;
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [Page] WHERE [ID]=%d AND [Type]=%d", id,
                                       kPageTypeProjectFolder)) > 0;
}

// Counts rows of that id that are plain pages; folder rows give false.
bool WebPageManager::IsAPageID(int id) const {
    if (id == 0) return false;
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [Page] WHERE [ID]=%d AND [Type]=%d", id, kPageTypePage)) > 0;
}

// A null page is inactive; otherwise the Active flag and the validity dates decide.
bool WebPageManager::IsPageActive(const WebPage* const page) const {
    return page && WebHelper::IsActive(page->Active, page->ActiveBegin, page->ActiveEnd);
}

// The type condition always stands, so a WHERE is always added; with onlyActive the text becomes
// "[Type]=0 AND  Active=TRUE" after the last joiner is trimmed.
int WebPageManager::GetTotalNumberOfPages(bool onlyActive, bool onlyToBuild) const {
    CString conditions;
    conditions.Format(" [Type]=%d AND ", kPageTypePage);
    if (onlyActive) conditions += " Active=TRUE AND ";
    if (onlyToBuild) conditions.AppendFormat(" BuildState=%d AND ", kBuildStateNeedsBuild);
    TrimTrailingWords(conditions, {"AND"});
    conditions.TrimRight(' ');
    CString sql = "SELECT COUNT(*) AS cnt FROM Page";
    if (!conditions.IsEmpty()) sql += " WHERE " + conditions;
    DataRecordset rows = Connection(GetWeb()).Execute(sql);
    return rows.Eof() ? 0 : Convert::ToInt(rows["cnt"]);
}

// The project folder condition is always appended, with 0 when no folder is given; the other
// conditions are joined to it by one AND.
int WebPageManager::GetTotalNumberOfPages(WebProjectFolder* const folder, bool onlyActive, bool onlyToBuild) const {
    CString conditions;
    if (onlyActive) conditions += " Active=TRUE AND ";
    if (onlyToBuild) conditions.AppendFormat(" BuildState=%d ", kBuildStateNeedsBuild);
    TrimTrailingWords(conditions, {"AND"});
    conditions.TrimRight(' ');
    if (!conditions.IsEmpty()) conditions += " AND ";
    conditions.AppendFormat(" [ProjectFolderID]=%d ", folder ? folder->ID : 0L);
    DataRecordset rows = Connection(GetWeb()).Execute("SELECT COUNT(*) AS cnt FROM Page WHERE " + conditions);
    return rows.Eof() ? 0 : Convert::ToInt(rows["cnt"]);
}

// Without a parent, or with an id below 1, the root rows are asked for.
int WebPageManager::GetHighestChildPagePosition(const WebPage* const parent) const {
    const long id = parent ? parent->ID : 0;
    const CString sql = id < 1 ? CString("SELECT MAX([Position]) FROM Page WHERE ParentPageID IS NULL")
                               : Sql::Format("SELECT MAX([Position]) FROM Page WHERE ParentPageID=%d", id);
    return static_cast<int>(Count(GetWeb(), sql));
}

int WebPageManager::GetLowestChildPagePosition(const WebPage* const parent) const {
    const long id = parent ? parent->ID : 0;
    const CString sql = id < 1 ? CString("SELECT MIN([Position]) FROM Page WHERE ParentPageID IS NULL")
                               : Sql::Format("SELECT MIN([Position]) FROM Page WHERE ParentPageID=%d", id);
    return static_cast<int>(Count(GetWeb(), sql));
}

// Counts other pages whose RootFolder, Folder and FileName all equal this page's; FileType is not
// compared.
bool WebPageManager::HasOtherPagesWithSamePath(const WebPage* const page) const {
    if (!page) return false;
    // Pages store empty texts while PropagatePageFolders writes NULL root folders, so an
    // empty value has to match both forms, in every one of the three columns.
    const auto condition = [](const char* column, const CString& value) {
        if (value.IsEmpty()) return Sql::Fragment::Format("(%s IS NULL OR %s='')", Sql::Fragment(column), Sql::Fragment(column));
        return Sql::Fragment::Format("%s='%s'", Sql::Fragment(column), value);
    };
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM Page WHERE ID<>%d AND %s AND %s AND %s", page->ID,
                                       condition("RootFolder", page->RootFolder), condition("Folder", page->Folder),
                                       condition("FileName", page->FileName))) > 0;
}

// Counts rows with that object id except the row ownID; pass an id no row has to check against all
// rows.
bool WebPageManager::IsPageObjectIDInUse(const CString& objectID, long ownID) const {
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [Page] WHERE [ObjectID]='%s' AND [ID]<>%d", objectID,
                                       ownID)) > 0;
}

// Null or empty pages and an empty area give false without a query.
bool WebPageManager::HasPageDontCacheItems(const WebPage* const page, const CString& area, bool onlyActive) const {
    if (!page || page->IsEmpty() || area.IsEmpty()) return false;
    const Sql::Fragment active =
        onlyActive ? Sql::Fragment::Format("AND Active=TRUE AND WorkflowState=%d", kWorkflowStateReleased) : Sql::Fragment();
    return Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM PageItemView WHERE PageID=%d AND Area='%s' AND "
                                       "DontCache=TRUE %s",
                                       page->ID, area, active)) > 0;
}

// ---- Pages to build ----

namespace {

// The main and the site-search queries of a build list; the site-search pages are
// taken out of the first and listed by the second, so they come last.
struct BuildQueries {
    // Both texts start from the same base and get the same Active and build conditions; main then
    // excludes the search pages and search selects only them.
    CString main;
    CString search;
    bool hasSearchPages = false;
};

// base must end with "WHERE ": with onlyActive and search pages 4 and 9, main ends "Active=TRUE
// AND ID <> 4 AND ID <> 9" and search "Active=TRUE AND (ID = 4 OR ID = 9)".
BuildQueries MakeBuildQueries(const WebPageManager& manager, const char* base, bool onlyActive, bool onlyToBuild) {
    BuildQueries queries;
    queries.main = base;
    queries.search = base;
    if (onlyActive) {
        queries.main += "Active=TRUE AND ";
        queries.search += "Active=TRUE AND ";
    }
    if (onlyToBuild) {
        CString group;
        group.Format(kMustBuildGroup, kBuildStateNeedsBuild);
        queries.main += group;
        // A search page marked for building but not always-build must be listed too.
        queries.search += group;
    }
    WebPageManager::PageList searchPages;
    // Only active site-search pages are set apart; an inactive one stays in the main query.
    manager.GetPagesByArticleMetaInfo(searchPages, WebProject::SitesearchMetaInfo(), true);
    if (!searchPages.empty()) {
        queries.hasSearchPages = true;
        CString group = "(";
        for (const auto& page : searchPages) {
            queries.main.AppendFormat("ID <> %d AND ", page->ID);
            group.AppendFormat("ID = %d OR ", page->ID);
        }
        // Drops the "OR" after the last id before the group is closed.
        TrimTrailingWords(group, {"OR"});
        group.TrimRight(' ');
        queries.search += group + ")";
    }
    // "WHERE" goes too when no condition follows, leaving a plain "SELECT ... FROM [Page]".
    TrimTrailingWords(queries.main, {"AND", "WHERE"});
    TrimTrailingWords(queries.search, {"AND", "WHERE"});
    // The build indexes find the marked pages out of order; listed as a scan gives them.
    if (onlyToBuild) queries.main += " ORDER BY [ID]";
    return queries;
}

} // namespace

// Every row of Page, folders included.
long WebPageManager::GetPageCount() const { return Count(GetWeb(), "SELECT COUNT(*) FROM [Page]"); }

void WebPageManager::GetAllPageIDs(std::list<long>& list, bool onlyActive, bool onlyToBuild) const {
    list.clear();
    DataConnection& connection = Connection(GetWeb());
    // When no row has the build mark, the list stays empty and no build queries are made.
    if (onlyToBuild) {
        const char* const check = onlyActive ? "SELECT * FROM Page WHERE Active=TRUE AND BuildState = %d"
                                             : "SELECT * FROM Page WHERE BuildState = %d";
        if (connection.Execute(Sql::Format(check, kBuildStateNeedsBuild)).Eof()) return;
    }
    // Only the ids: a build counts every page this way.
    const BuildQueries queries = MakeBuildQueries(*this, "SELECT [ID] FROM [Page] WHERE ", onlyActive, onlyToBuild);
    for (DataRecordset rows = connection.Execute(queries.main); !rows.Eof(); rows.MoveNext())
        list.push_back(Convert::ToLong(rows["ID"]));
    // The search pages come after all others, so a build produces them last.
    if (queries.hasSearchPages)
        for (DataRecordset rows = connection.Execute(queries.search); !rows.Eof(); rows.MoveNext())
            list.push_back(Convert::ToLong(rows["ID"]));
}

// No Active condition is passed to the build queries here; only the build condition, when asked
// for, narrows the rows.
void WebPageManager::GetAllActivePages(PageList& list, bool onlyToBuild) const {
    list.clear();
    DataConnection& connection = Connection(GetWeb());
    if (onlyToBuild &&
        connection.Execute(Sql::Format("SELECT * FROM Page WHERE BuildState=%d", kBuildStateNeedsBuild)).Eof())
        return;
    // With every row cached, the pages are the cached objects (a project folder's row is
    // read as a page, as without the cache).
    const bool fromCache = IsCacheActive() && m_cache->allPages;
    const BuildQueries queries = MakeBuildQueries(*this, "SELECT * FROM Page WHERE ", false, onlyToBuild);
    const auto append = [&](const CString& sql) {
        for (DataRecordset rows = connection.Execute(sql); !rows.Eof(); rows.MoveNext()) {
            if (fromCache) {
                // A cached folder is not handed out; its row is loaded anew as a plain WebPage
                // below.
                const auto found = m_cache->pagesByID.find(rows.GetLong("ID"));
                if (found != m_cache->pagesByID.end() && !boost::dynamic_pointer_cast<WebProjectFolder>(found->second)) {
                    list.push_back(found->second);
                    continue;
                }
            }
            PagePtr page(new WebPage(GetWeb()));
            page->Load(rows);
            list.push_back(page);
        }
    };
    // Without a build condition every row is wanted, so the cached rows replace the main query;
    // the search ids are read first so those pages can be skipped and appended last.
    if (fromCache && !onlyToBuild) {
        // Every row is wanted and every row was read: no need to step through the table
        // again. The rows come in the order the same table scan gave them.
        std::set<long> search;
        if (queries.hasSearchPages)
            for (DataRecordset rows = connection.Execute(queries.search); !rows.Eof(); rows.MoveNext())
                search.insert(rows.GetLong("ID"));
        for (const PagePtr& row : m_cache->rows) {
            if (search.count(row->ID)) continue;
            // A cached folder is copied into a plain WebPage, so callers get page objects as the
            // query path gives them.
            if (const auto folder = boost::dynamic_pointer_cast<WebProjectFolder>(row))
                list.push_back(PagePtr(new WebPage(static_cast<const WebPage&>(*folder))));
            else
                list.push_back(row);
        }
    } else {
        append(queries.main);
    }
    // In both paths the search pages are appended from their own query.
    if (queries.hasSearchPages) append(queries.search);
}

// The page itself is listed first only when a filter is asked for and it passes it; descendants
// follow in depth-first, row order.
void WebPageManager::GetAllChildPageIDs(std::list<long>& list, long pageID, bool onlyActive, bool onlyToBuild) const {
    list.clear();
    DataConnection& connection = Connection(GetWeb());
    if (onlyActive || onlyToBuild) {
        CString sql;
        if (onlyToBuild && onlyActive)
            sql = Sql::Format("SELECT COUNT(*) FROM [Page] WHERE [ID]=%d AND [BuildState]=%d AND [Active]=TRUE", pageID,
                              kBuildStateNeedsBuild);
        else if (onlyToBuild)
            sql = Sql::Format("SELECT COUNT(*) FROM [Page] WHERE [ID]=%d AND [BuildState]=%d", pageID,
                              kBuildStateNeedsBuild);
        else
            sql = Sql::Format("SELECT COUNT(*) FROM [Page] WHERE [ID]=%d AND [Active]=TRUE", pageID);
        if (Count(GetWeb(), sql) > 0) list.push_back(pageID);
    }
    // Depth first with an explicit stack: deep trees must not exhaust the call stack.
    struct Entry {
        long id;
        bool passes;
    };
    // One vector of pending children per level; the back of the last vector is the next page to
    // visit.
    std::vector<std::vector<Entry>> stack;
    const auto children = [&](long parent) {
        std::vector<Entry> entries;
        for (DataRecordset rows = connection.Execute(
                 Sql::Format("SELECT [ID], [Active], [BuildState] FROM Page WHERE ParentPageID=%d", parent));
             !rows.Eof(); rows.MoveNext()) {
            // The filter decides only whether an id is listed; the children of a page that fails
            // are still visited.
            const bool passes = (!onlyActive || Convert::ToBoolean(rows["Active"])) &&
                                (!onlyToBuild || Convert::ToLong(rows["BuildState"]) == kBuildStateNeedsBuild);
            entries.push_back({Convert::ToLong(rows["ID"]), passes});
        }
        // Reversed, so the back is the next child in row order.
        return std::vector<Entry>(entries.rbegin(), entries.rend());
    };
    // The start page is seen already, so a child chain that leads back to it is reported and
    // skipped.
    std::set<long> seen{pageID};
    stack.push_back(children(pageID));
    while (!stack.empty()) {
        if (stack.back().empty()) {
            stack.pop_back();
            continue;
        }
        const Entry entry = stack.back().back();
        stack.back().pop_back();
        // A page met a second time is logged and its subtree is not walked again, which ends the
        // walk on a circle.
        if (!seen.insert(entry.id).second) {
            WarnPageMetAgain(pageID, entry.id);
            continue;
        }
        if (entry.passes) list.push_back(entry.id);
        stack.push_back(children(entry.id));
    }
}

// Selects by the ProjectFolderID column, not by walking the tree; the build condition also takes
// always-build pages and pages with always-build items.
void WebPageManager::GetAllProjectFolderPageIDs(std::list<long>& list, long folderID, bool onlyActive,
                                                bool onlyToBuild) const {
    list.clear();
    CString sql;
    if (onlyActive && onlyToBuild)
        sql = Sql::Format("SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=%d AND [Active]=TRUE "
                          "AND ([BuildState]=%d OR AlwaysBuild=TRUE OR (ID IN (SELECT [PageID] FROM PageItem WHERE "
                          "PageItem.AlwaysBuild=TRUE)))",
                          folderID, kBuildStateNeedsBuild);
    else if (onlyToBuild)
        sql = Sql::Format("SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=%d AND ([BuildState]=%d "
                          "OR AlwaysBuild=TRUE OR (ID IN (SELECT [PageID] FROM PageItem WHERE "
                          "PageItem.AlwaysBuild=TRUE)))",
                          folderID, kBuildStateNeedsBuild);
    else if (onlyActive)
        sql = Sql::Format("SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=%d AND [Active]=TRUE",
                          folderID);
    else
        sql = Sql::Format("SELECT [ID], [Active], [BuildState] FROM Page WHERE ProjectFolderID=%d", folderID);
    for (DataRecordset rows = Connection(GetWeb()).Execute(sql); !rows.Eof(); rows.MoveNext())
        list.push_back(Convert::ToLong(rows["ID"]));
}

// ---- Object ids ----

namespace {

// An empty base gives a GUID; a free base is kept as it is; otherwise "Home" with "Home" and
// "Home_01" taken gives "Home_02", and ten taken suffixes give a GUID.
CString FirstFreeCandidate(const WebPageManager& manager, const CString& base, long ownID) {
    if (base.IsEmpty()) return Kavo::Security::Cryptography::Simple::GetGuidString();
    if (!manager.IsPageObjectIDInUse(base, ownID)) return base;
    for (int number = 1; number <= kObjectIDSuffixes; ++number) {
        CString candidate;
        candidate.Format("%s_%02d", base, number);
        if (!manager.IsPageObjectIDInUse(candidate, ownID)) return candidate;
    }
    return Kavo::Security::Cryptography::Simple::GetGuidString();
}

} // namespace

CString WebPageManager::GeneratePageObjectID(const CString& name, long ownID) const {
    // The name is first turned into a valid object id; a name that leaves nothing gives a GUID.
    return FirstFreeCandidate(*this, ::StringHelper::MakeValidObjectID(name), ownID);
}

// A free id is returned after one query; otherwise FirstFreeCandidate checks the id once more
// before trying suffixes.
CString WebPageManager::MakePageObjectIDUnique(const CString& objectID, long ownID) const {
    if (!objectID.IsEmpty() && !IsPageObjectIDInUse(objectID, ownID)) return objectID;
    return FirstFreeCandidate(*this, objectID, ownID);
}

// ---- Paths and URLs ----

void WebPageManager::GetPageFileNameAndExt(const WebPage* const page,
                                           Common::Template::TemplateProject* const templateProject, CString& name,
                                           CString& ext) const {
    // A null page throws before anything is read.
    Required(page, "GetPageFileNameAndExt");
    name = page->FileName;
    // Pages without a file name are named by their id.
    if (name.IsEmpty()) {
        char number[24];
        std::size_t length = 0;
        if (page->ID >= 0) {
            // The id with at least eight digits, as "%08ld" writes it: every page without a
            // file name comes here.
            char digits[24] = {}; // cleared: GCC cannot tell that to_chars fills what is copied
            // Writes the decimal digits of the id without padding; 24 bytes hold any long.
            const char* const end = std::to_chars(digits, digits + sizeof digits, page->ID).ptr;
            const auto count = static_cast<std::size_t>(end - digits);
            // Pads with zeros to eight characters: id 42 gives "00000042", while 123456789 keeps
            // its nine digits.
            for (; length + count < 8; ++length) number[length] = '0';
            std::memcpy(number + length, digits, count);
            length += count;
        } else {
            // Negative ids take the printf path, where the sign counts toward the width: -5 gives
            // "-0000005".
            length = static_cast<std::size_t>(std::snprintf(number, sizeof number, "%08ld", page->ID));
        }
        name = CString(std::string_view(number, length));
    }
    ext = page->FileType;
    // A stored FileType is used as it stands; no dot is added.
    if (!ext.IsEmpty()) return;
    // Without a file type the page template's extension applies: of the given template
    // project, else of the primary one. A web without template projects has none.
    boost::shared_ptr<Common::Template::TemplateProject> primary;
    Common::Template::TemplateProject* source = templateProject;
    // The primary template project is held in primary, so source stays valid until the function
    // ends.
    if (!source) {
        primary = GetWeb()->GetPrimaryTemplate();
        source = primary.get();
    }
    if (!source) return;
    // The web's own registry is preferred; without one, the template project's registry is asked.
    Common::Template::TemplateProjectsManager* registry = GetWeb()->GetTemplateProjectsManager();
    if (!registry) registry = source->GetRegistry();
    if (!registry) return;
    // The file depends on the template project and the page's template name, or else its
    // project folder's (the same for the pages of one parent), then "default": with the
    // cache on, the folder's name is looked up once per parent and the extension once per name.
    std::string key;
    // Cached only for non-folder pages of this web whose page manager is this object, as the cache
    // key does not name the web.
    if (IsCacheActive() && page->GetWeb() == GetWeb() && GetWeb()->PageManager == this && !page->IsProjectFolder()) {
        const CString* templateName = &page->Template;
        if (templateName->IsEmpty()) {
            // One entry per parent: pages of the same parent share their project folder and so its
            // template name.
            const auto [found, added] = m_cache->folderTemplates.try_emplace(page->ParentPageID);
            if (added) {
                // If reading the folder throws, the empty entry is removed again, so a later call
                // retries instead of taking "default".
                try {
                    // Without a folder the entry stays empty and the name "default" applies.
                    if (const FolderPtr folder = page->GetProjectFolder()) found->second = folder->Template;
                } catch (...) {
                    m_cache->folderTemplates.erase(found);
                    throw;
                }
            }
            templateName = &found->second;
        }
        std::string& lookup = m_cache->key;
        // The key is the raw bytes of the two pointers followed by the template name, so the same
        // name under another project or registry gets its own entry.
        lookup.assign(reinterpret_cast<const char*>(&source), sizeof source);
        lookup.append(reinterpret_cast<const char*>(&registry), sizeof registry);
        lookup.append(templateName->IsEmpty() ? std::string_view("default") : templateName->view());
        // A hit returns the stored extension, which may be empty.
        if (const auto found = m_cache->templateExtensions.find(lookup); found != m_cache->templateExtensions.end()) {
            ext = found->second;
            return;
        }
        // The buffer is copied only on a miss, to store the result under it below.
        key = lookup;
    }
    // The extension as Kavo::IO::Filename::GetExt gives it, read in place.
    const Kavo::IO::Filename file = registry->GetPageTemplateFileName(page, source);
    std::string_view fileName = file.GetPath().view();
    // rfind gives npos without a slash, and npos + 1 is 0, so a bare file name is kept whole.
    fileName.remove_prefix(std::min(fileName.size(), fileName.rfind('/') + 1));
    const std::size_t dot = fileName.rfind('.');
    // The extension keeps its dot: "page.tmpl.htm" gives ".htm"; no dot, a leading dot or "." and
    // ".." leave ext empty.
    if (fileName != "." && fileName != ".." && dot != std::string_view::npos && dot != 0) ext = CString(fileName.substr(dot));
    // Misses are stored too, an empty extension included.
    if (!key.empty()) m_cache->templateExtensions.emplace(std::move(key), ext);
}

CString WebPageManager::GetVirtualPageFolder(const WebProjectFolder* const projectFolder, const CString& rootFolder,
                                             const CString& folder) const {
    // A Folder starting with "/" counts from the project folder's Folder: "/site/" and "/news"
    // give "/site/news".
    if (!folder.IsEmpty() && folder[0] == '/') {
        CString base = projectFolder ? projectFolder->Folder : CString();
        base.TrimRight('/');
        return base + folder;
    }
    // Without a Folder the root folder alone applies; a root of "/" is not doubled: "/" and "b"
    // give "/b", "/a" and "b" give "/a/b".
    if (folder.IsEmpty()) return rootFolder;
    if (rootFolder == "/") return "/" + folder;
    return rootFolder + "/" + folder;
}

CString WebPageManager::GetVirtualPageFolder(const WebProjectFolder* const projectFolder, const WebPage* const page) const {
    Required(page, "GetVirtualPageFolder");
    return GetVirtualPageFolder(projectFolder, page->RootFolder, page->Folder);
}

CString WebPageManager::GetVirtualPagePath(const WebPage* const page,
                                           Common::Template::TemplateProject* const templateProject) const {
    // A null page throws; the result is copied out of the holder or the cache.
    Required(page, "GetVirtualPagePath");
    CString holder;
    return VirtualPagePathIn(page, templateProject, holder);
}

// The reference points into holder or into the cache entry, which stays valid until ClearCache;
// holder must outlive its use.
const CString& WebPageManager::VirtualPagePathIn(const WebPage* const page,
                                                 Common::Template::TemplateProject* const templateProject,
                                                 CString& holder) const {
    const std::uint64_t key = VirtualPathKey(*page, templateProject);
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->virtualPaths.find(key);
        if (found != m_cache->virtualPaths.end()) return found->second;
    }
    // One text for the whole path: every page's path is made here. Empty and trailing
    // separators need no care, as ConfineToOutputRoot drops empty segments.
    std::string joined;
    // A non-primary template builds into its own folder below the output folder.
    if (templateProject) {
        const boost::shared_ptr<WebSettingsTemplateLink> link =
            GetWeb()->Settings.LookupTemplateLink(templateProject, false);
        if (link && !link->get_RawOutputBaseFolder().IsEmpty())
            joined.append("/").append(link->get_RawOutputBaseFolder().view());
    }
    // As in GetVirtualPageFolder, but a Folder starting with "/" is taken from the output root
    // without the project folder's Folder in front.
    if (page->Folder.IsEmpty()) {
        joined.append(page->RootFolder.view());
    } else if (page->Folder[0] == '/') {
        joined.append(page->Folder.view());
    } else {
        if (page->RootFolder != "/") joined.append(page->RootFolder.view());
        joined.append("/").append(page->Folder.view());
    }
    CString name, ext;
    GetPageFileNameAndExt(page, templateProject, name, ext);
    // Base "out2", RootFolder "/a", Folder "b", id 42 and extension ".htm" give
    // "/out2/a/b/00000042.htm".
    joined.append("/").append(name.view()).append(ext.view());
    // Folder and file names are typed by users: never let one climb out of the output.
    holder = ConfineToOutputRoot(CString(std::move(joined)));
    // Stored under the template project and page id, so the same page gets a separate path for
    // each template project.
    if (cached) m_cache->virtualPaths[key] = holder;
    return holder;
}

CString WebPageManager::GetRelativePathFromTo(const CString& from, const CString& to) const {
    // The leading "/"-separated segments the two share are dropped ("//" separates as "/"
    // does), compared in place: menus ask this for every entry of every page.
    std::string_view a = from.view();
    std::string_view b = to.view();
    int round = 0;
    // Each round drops one shared segment; the loop ends when from is used up or a segment
    // differs.
    for (; round < kMaxRelativePathRounds && !a.empty(); ++round) {
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i] && a[i] != '/') ++i;
        const bool endA = i == a.size() || a[i] == '/';
        const bool endB = i == b.size() || b[i] == '/';
        // A differing segment, or one that is only a prefix of the other, ends the shared part.
        if (!endA || !endB) break;
        // "/a/b/x.htm" and "/a/c/y.htm" lose the empty first segment and then "a", leaving
        // "b/x.htm" and "c/y.htm".
        a = AfterSeparators(a, i);
        b = AfterSeparators(b, i);
    }
    // Thirty shared segments are taken as too deep a path and raise.
    if (round == kMaxRelativePathRounds) RaiseMessage<Kavo::ApplicationException>(KtCommonWebTemplate::Resources::IDS_RELATIVE_PATH_TOO_DEEP);

    std::string result;
    // Each separator left in from is one folder up: "b/x.htm" and "c/y.htm" give "../c/y.htm".
    for (const char c : a)
        if (c == '/') result += "../";
    result += b;
    // Leading separators left over from the target are removed; an all-slash result becomes empty.
    const std::size_t first = result.find_first_not_of('/');
    result.erase(0, first == std::string::npos ? result.size() : first);
    // An empty result means both paths name the same file: "/a/x.htm" to itself gives "x.htm".
    if (result.empty()) {
        // The file name as Kavo::IO::Filename gives it: what follows the last separator.
        const std::size_t last = to.view().find_last_of("/\\");
        return CString(last == std::string_view::npos ? to.view() : to.view().substr(last + 1));
    }
    return CString(std::move(result));
}

CString WebPageManager::GetRelativeVirtualPageUrlFromTo(const WebPage* const from, const WebPage* const to,
                                                        Common::Template::TemplateProject* const fromTemplate,
                                                        Common::Template::TemplateProject* const toTemplate) const {
    Required(from, "GetRelativeVirtualPageUrlFromTo");
    Required(to, "GetRelativeVirtualPageUrlFromTo");
    // A target URL wins over any path and is returned without the url_postfix placeholder.
    if (!to->TargetUrl.IsEmpty()) return ::StringHelper::GetWellFormedUrl(to->TargetUrl);
    const bool cached = IsCacheActive();
    CString sourceHolder, targetHolder;
    const CString& source = VirtualPagePathIn(from, fromTemplate, sourceHolder);
    // An empty or inactive target gives the path of the source folder's bad-URL page, or an empty
    // text.
    const CString& target = VirtualPageLinkTargetIn(from, to, fromTemplate, toTemplate, targetHolder);
    CString url = GetRelativePathFromTo(source, target);
    // The page generator replaces the placeholder (WebAttributeManager::ReplaceAttributePlaceholders).
    bool hasPostfix = false;
    // With the cache on, the site-wide attribute is looked up once until ClearCache.
    if (cached && m_cache->hasUrlPostfix) {
        hasPostfix = *m_cache->hasUrlPostfix;
    } else {
        // Only site-wide attributes count: rows bound to neither an article nor a page.
        hasPostfix = Count(GetWeb(), Sql::Format("SELECT COUNT(*) FROM [Attribute] WHERE [ArticleID] IS NULL AND "
                                                 "[PageID] IS NULL AND [Name]='%s'",
                                                 "url_postfix")) > 0;
        if (cached) m_cache->hasUrlPostfix = hasPostfix;
    }
    if (hasPostfix) url += "#attribute(url_postfix)";
    return url;
}

CString WebPageManager::GetVirtualPageLinkTarget(const WebPage* const from, const WebPage* const to,
                                                 Common::Template::TemplateProject* const fromTemplate,
                                                 Common::Template::TemplateProject* const toTemplate) const {
    Required(from, "GetVirtualPageLinkTarget");
    Required(to, "GetVirtualPageLinkTarget");
    CString holder;
    return VirtualPageLinkTargetIn(from, to, fromTemplate, toTemplate, holder);
}

// The target's own path when it is a non-empty, active page; otherwise GetBadUrlAddress for the
// source page.
const CString& WebPageManager::VirtualPageLinkTargetIn(const WebPage* const from, const WebPage* const to,
                                                       Common::Template::TemplateProject* const fromTemplate,
                                                       Common::Template::TemplateProject* const toTemplate,
                                                       CString& holder) const {
    if (!to->IsEmpty() && WebHelper::IsActive(to->Active, to->ActiveBegin, to->ActiveEnd))
        return VirtualPagePathIn(to, toTemplate, holder);
    holder = GetBadUrlAddress(from, fromTemplate);
    return holder;
}

// The source's project folder must hold a page link in BadUrlAddress; any other text, no folder or
// a missing page gives an empty text.
CString WebPageManager::GetBadUrlAddress(const WebPage* const page,
                                         Common::Template::TemplateProject* const templateProject) const {
    const FolderPtr folder = Required(page, "GetBadUrlAddress").GetProjectFolder();
    CString objectID;
    if (!folder || !ReadPageLink(folder->BadUrlAddress, objectID)) return CString();
    const PagePtr target = GetPageByObjectID(objectID);
    if (target->IsEmpty()) return CString();
    // The bad-URL page's path is made for the source's template project.
    return GetVirtualPagePath(target.get(), templateProject);
}

// Rewrites RootFolder of every descendant of parentID: each child's root is its parent's folder as
// GetVirtualPageFolder combines it.
void WebPageManager::PropagatePageFolders(int parentID) {
    DataConnection& connection = Connection(GetWeb());
    // Breadth of one level at a time with an explicit queue: deep trees must not
    // exhaust the call stack.
    std::vector<long> pending{parentID};
    // The start is seen already, so a child chain leading back to it is logged instead of walked
    // again.
    std::set<long> seen{parentID};
    while (!pending.empty()) {
        const long parent = pending.back();
        pending.pop_back();
        CString parentRoot, parentFolder;
        bool parentFound = false;
        {
            // The block ends parentRow before the children are opened for update on the same
            // connection.
            DataRecordset parentRow =
                connection.Execute(Sql::Format("SELECT RootFolder, Folder FROM [Page] WHERE ID=%d", parent));
            if (!parentRow.Eof()) {
                parentFound = true;
                parentRoot = Convert::ToString(parentRow["RootFolder"]);
                parentFolder = Convert::ToString(parentRow["Folder"]);
            }
        }
        std::vector<long> children;
        DataRecordset rows;
        rows.OpenForUpdate(connection, Sql::Format("SELECT * FROM Page WHERE ParentPageID=%d", parent));
        for (; !rows.Eof(); rows.MoveNext()) {
            // Children of a parent without a row get "/" as root.
            if (!parentFound) {
                rows["RootFolder"] = "/";
            } else {
                WebPage child(GetWeb());
                child.Load(rows);
                const FolderPtr folder = child.GetProjectFolder();
                // A parent with root "/" and folder "news" gives its children the root "/news".
                const CString root = GetVirtualPageFolder(folder.get(), parentRoot, parentFolder);
                // An empty root is written as NULL, which HasOtherPagesWithSamePath treats as
                // equal to an empty text.
                if (root.IsEmpty())
                    rows["RootFolder"] = Kavo::Data::DataField::Null();
                else
                    rows["RootFolder"] = root;
            }
            rows.Update();
            // The id is collected after Update so the children can be handled after the recordset
            // is closed.
            children.push_back(Convert::ToLong(rows["ID"]));
        }
        rows.Close();
        // Pushed in reverse so the first child read is taken next from the back of pending.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            // A child met before is logged with the start id and not processed again.
            if (seen.insert(*child).second)
                pending.push_back(*child);
            else
                WarnPageMetAgain(parentID, *child);
        }
    }
}

// ---- Tree damage ----

std::vector<long> WebPageManager::FindParentCycle(long pageID) const {
    // Read from the table itself: a cached page may be older than the damage.
    DataConnection& connection = Connection(GetWeb());
    // chain holds the ids in the order met and positions where each stands, so a repeat shows
    // where the circle starts.
    std::vector<long> chain;
    std::unordered_map<long, std::size_t> positions;
    for (long id = pageID; id > 0;) {
        const auto [position, added] = positions.emplace(id, chain.size());
        if (!added) {
            // With 5 -> 8 -> 3 -> 8 the chain is [5, 8, 3] and 8 stands at 1, so the circle is [8,
            // 3, 8].
            std::vector<long> cycle(chain.begin() + static_cast<std::ptrdiff_t>(position->second), chain.end());
            cycle.push_back(id);
            return cycle;
        }
        chain.push_back(id);
        DataRecordset row = connection.Execute(Sql::Format("SELECT [ParentPageID] FROM [Page] WHERE [ID]=%d", id));
        // A missing row or a parent id of 0 or less ends the chain: no circle, an empty result.
        if (row.Eof()) break;
        id = row.GetLong("ParentPageID");
    }
    return {};
}

std::vector<CString> WebPageManager::FindTreeDamage() const {
    // Ordered by id, so problems are reported by ascending page id.
    std::map<long, long> parents; // page id -> parent page id (0: none)
    for (DataRecordset rows = Connection(GetWeb()).Execute("SELECT [ID], [ParentPageID] FROM [Page] ORDER BY [ID]");
         !rows.Eof(); rows.MoveNext())
        parents[rows.GetLong("ID")] = rows.GetLong("ParentPageID");

    std::vector<CString> problems;
    // A parent id above 0 with no row of its own is reported once per child.
    for (const auto& [id, parent] : parents)
        if (parent > 0 && !parents.count(parent))
            problems.push_back(Kavo::Exception::Format("Page %d: its parent page %d does not exist.", id, parent));

    // Each chain of parents is followed until it ends, meets a page checked before, or
    // meets itself: the last is a circle, reported once from its smallest page id.
    enum State { Unseen, OnChain, Done };
    std::unordered_map<long, State> states;
    for (const auto& [start, ignored] : parents) {
        std::vector<long> chain;
        long id = start;
        // Follows the parents until the chain ends, leaves the table, or meets a page already on
        // some chain.
        while (id > 0 && parents.count(id) && states[id] == Unseen) {
            states[id] = OnChain;
            chain.push_back(id);
            id = parents[id];
        }
        // Meeting a page of the current chain is a circle; meeting one Done means the circle, if
        // any, was reported before.
        if (id > 0 && states.count(id) && states[id] == OnChain) {
            std::vector<long> cycle(std::find(chain.begin(), chain.end(), id), chain.end());
            // Starts the circle at its smallest id: chain 6 -> 9 -> 4 -> 9 gives [9, 4], turned to
            // [4, 9] and closed as "4 -> 9 -> 4".
            std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
            cycle.push_back(cycle.front());
            problems.push_back(Kavo::Exception::Format("Pages %s: their parents run in a circle.",
                                                       DescribeParentCycle(cycle)));
        }
        // Every page walked is Done, so later starts stop on it and each circle is reported once.
        for (const long member : chain) states[member] = Done;
    }
    return problems;
}

// Ids joined by " -> ": [4, 9, 4] gives "4 -> 9 -> 4"; an empty list gives an empty text.
CString WebPageManager::DescribeParentCycle(const std::vector<long>& cycle) {
    CString text;
    for (const long id : cycle) {
        if (!text.IsEmpty()) text += " -> ";
        text.AppendFormat("%d", id);
    }
    return text;
}

// Always throws; without a known circle the message names only the page.
void WebPageManager::RaiseParentCycle(long pageID, const std::vector<long>& cycle) {
    if (cycle.empty()) throw Kavo::ApplicationException("The page tree is damaged: the parents of page %d run in a circle.", pageID);
    throw Kavo::ApplicationException("The page tree is damaged: the parents of page %d run in a circle (%s).", pageID,
                                     DescribeParentCycle(cycle));
}

// Logs only; callers skip the page met again and go on.
void WebPageManager::WarnPageMetAgain(long pageID, long seenID) {
    Gui::Abstractor::Log(Kavo::Exception::Format(
        "The page tree is damaged: below page %d the page %d was met again, so parents run in a circle; it is skipped.",
        pageID, seenID));
}

} // namespace Common::Webbing
