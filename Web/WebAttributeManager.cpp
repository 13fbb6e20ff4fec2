#include "Web/WebAttributeManager.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Gui/Abstractor.h"
#include "Web/WebAttribute.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace Common::Webbing {

using AttributePtr = WebAttributeManager::AttributePtr;

struct WebAttributeManager::Cache {
    bool active = false;
    const bool enabled = IsInternalCachingAllowed();
    std::unordered_map<long, AttributePtr> byID;
    // A page's own attributes by page, then name as the table compares names.
    std::unordered_map<long, std::map<CString, AttributePtr, CStringNoCaseLess>> byPageAndName;
    // Names whose page attributes were all read in one go (a page missing then has none),
    // each with whether any page has one.
    std::map<CString, bool, CStringNoCaseLess> pageNamesRead;
    // The site's own attributes by name; null for a name without one.
    std::map<CString, AttributePtr, CStringNoCaseLess> global;
    // Names as written that no page has an attribute of (their page rows all read), with
    // the global attribute that every page sees: a build asks for them on every page.
    static constexpr std::size_t kSameForAll = 16;
    std::vector<std::pair<std::string, AttributePtr>> sameForAll;
    // Room kept for replacing placeholders: a build does it for every page.
    std::string scratch;
    std::vector<std::pair<std::string_view, AttributePtr>> resolved;
    struct Placeholder {
        std::size_t begin, end; // "#attribute(" up to and with ")"
        std::size_t value;      // in resolved
    };
    std::vector<Placeholder> found;

    void Clear() {
        byID.clear();
        byPageAndName.clear();
        pageNamesRead.clear();
        global.clear();
        sameForAll.clear();
        std::string().swap(scratch);
    }
};

namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The attribute manager belongs to no web project.");
    return web->Settings.get_Connection();
}

WebPageManager& Pages(WebProject* web) {
    if (!web || !web->PageManager) throw Kavo::ApplicationException("The web project has no page manager.");
    return *web->PageManager;
}

void LoadList(WebProject* web, const CString& sql, WebAttributeManager::AttributeList& list) {
    list.clear();
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        AttributePtr attribute(new WebAttribute(web, nullptr, nullptr));
        attribute->Load(rows);
        list.push_back(attribute);
    }
}

// Calls visit(ancestor) for the parent of page, its parent and so on up to the row
// without parent (a project folder); stops early when visit returns true. Only parent
// ids are followed, and a damaged tree whose parents run in a circle ends the walk where
// a page comes round again, as if it were the root.
template <typename Visit> void WalkUp(WebProject* web, const WebPage& page, Visit visit) {
    WebPageManager& pages = Pages(web);
    std::vector<long> met; // a few levels: a vector beats a set
    if (!page.IsEmpty()) met.push_back(page.ID);
    long parentID = page.ParentPageID;
    while (parentID > 0) {
        const boost::shared_ptr<WebPage> parent = pages.GetPageByID(parentID);
        if (parent->IsEmpty()) return; // a parent id that names no row ends the chain
        if (std::find(met.begin(), met.end(), parent->ID) != met.end()) {
            Gui::Abstractor::Log(Kavo::Exception::Format(
                "The page tree is damaged: above page %d the page %d was met again, so parents run in a circle; "
                "the attribute lookup stops there.",
                page.ID, parent->ID));
            return;
        }
        met.push_back(parent->ID);
        if (visit(*parent)) return;
        parentID = parent->ParentPageID;
    }
}

} // namespace

WebAttributeManager::WebAttributeManager(WebProject* const web) : WebManagerBase(web), m_cache(std::make_unique<Cache>()) {}
WebAttributeManager::~WebAttributeManager() = default;

void WebAttributeManager::ClearCache() { m_cache->Clear(); }
void WebAttributeManager::SetCacheActive(bool active) { m_cache->active = active; }
bool WebAttributeManager::IsCacheActive() const { return m_cache->enabled && m_cache->active; }

AttributePtr WebAttributeManager::GetAttributeByName(const CString& name) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->global.find(name);
        if (found != m_cache->global.end())
            return found->second ? found->second : AttributePtr(new WebAttribute(GetWeb(), nullptr, nullptr));
    }
    AttributePtr attribute(new WebAttribute(GetWeb(), nullptr, nullptr));
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format(
        "SELECT * FROM [Attribute] WHERE [ArticleID] IS NULL AND [PageID] IS NULL AND [Name]='%s'", name));
    if (!rows.Eof()) attribute->Load(rows);
    if (cached) m_cache->global[name] = rows.Eof() ? AttributePtr() : attribute;
    return attribute;
}

AttributePtr WebAttributeManager::GetAttributeByName(const CString& name, WebPage* const page) const {
    const long pageID = page ? page->ID : 0;
    // A miss is made anew for each caller's page object (its PageID set, so that storing it
    // never needs that object); the cache keeps only a null for it. Rows found are loaded
    // without a page pointer: cached objects outlive the page objects they were asked for.
    const auto miss = [&] {
        AttributePtr attribute(new WebAttribute(page));
        attribute->PageID = pageID;
        return attribute;
    };
    // Pages without a row share no key.
    const bool cached = IsCacheActive() && pageID > 0;
    if (cached) {
        const auto pageEntry = m_cache->byPageAndName.find(pageID);
        if (pageEntry != m_cache->byPageAndName.end()) {
            const auto found = pageEntry->second.find(name);
            if (found != pageEntry->second.end()) return found->second ? found->second : miss();
        }
        // Every page of a build asks for the same names: the attributes of that name of all
        // pages are read in one statement, the first time.
        if (const auto [read, added] = m_cache->pageNamesRead.emplace(name, false); added) {
            for (DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format(
                     "SELECT * FROM Attribute WHERE ArticleID IS NULL AND PageID IS NOT NULL AND [Name]='%s'", name));
                 !rows.Eof(); rows.MoveNext()) {
                AttributePtr attribute(new WebAttribute(GetWeb(), nullptr, nullptr));
                attribute->Load(rows);
                m_cache->byPageAndName[attribute->PageID].emplace(name, attribute);
                read->second = true;
            }
        }
        const auto pageEntryNow = m_cache->byPageAndName.find(pageID);
        if (pageEntryNow == m_cache->byPageAndName.end()) return miss();
        const auto found = pageEntryNow->second.find(name);
        return found != pageEntryNow->second.end() && found->second ? found->second : miss();
    }
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT * FROM Attribute WHERE ArticleID IS NULL AND PageID=%d AND [Name]='%s'", pageID, name));
    AttributePtr attribute;
    if (!rows.Eof()) {
        attribute.reset(new WebAttribute(GetWeb(), nullptr, nullptr));
        attribute->Load(rows);
    }
    if (cached) m_cache->byPageAndName[pageID][name] = attribute;
    return attribute ? attribute : miss();
}

AttributePtr WebAttributeManager::GetAttributeByID(long id) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache->byID.find(id);
        if (found != m_cache->byID.end()) return found->second;
    }
    AttributePtr attribute(new WebAttribute(GetWeb(), nullptr, nullptr));
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM [Attribute] WHERE [ID]=%d", id));
    if (!rows.Eof()) attribute->Load(rows);
    if (cached) m_cache->byID[id] = attribute;
    return attribute;
}

void WebAttributeManager::GetAttributes(AttributeList& list) const {
    LoadList(GetWeb(), "SELECT * FROM [Attribute] WHERE [PageID] IS NULL AND [ArticleID] IS NULL ORDER BY [Name]", list);
}

void WebAttributeManager::GetAttributes(AttributeList& list, WebPage* const page) const {
    LoadList(GetWeb(),
             Sql::Format("SELECT * FROM Attribute WHERE PageID=%d AND ArticleID IS NULL ORDER BY [Name]",
                         page ? page->ID : 0),
             list);
}

void WebAttributeManager::GetDistinctNames(std::vector<CString>& names) const {
    names.clear();
    DataRecordset rows = Connection(GetWeb()).Execute("SELECT DISTINCT([Name]) FROM Attribute ORDER BY [Name]");
    for (; !rows.Eof(); rows.MoveNext()) names.push_back(rows.GetText("Name"));
}

AttributePtr WebAttributeManager::ResolveAttributeByName(const CString& name, const WebPage* const page) const {
    if (!page) return GetAttributeByName(name);
    const bool cached = page->ID > 0 && IsCacheActive();
    if (cached)
        for (const auto& [written, global] : m_cache->sameForAll)
            if (written == name.view()) return global;
    const auto read = cached ? m_cache->pageNamesRead.find(name) : m_cache->pageNamesRead.end();
    if (read != m_cache->pageNamesRead.end()) {
        // The rows of that name of every page are cached: a page without one needs no
        // object for its miss, as every page of a build asks this. With no page having
        // one, no ancestor needs asking.
        if (!read->second) {
            AttributePtr global = GetAttributeByName(name);
            // A cached one is shared anyway; a miss stays a new object per caller.
            if (!global->IsEmpty() && m_cache->sameForAll.size() < Cache::kSameForAll)
                m_cache->sameForAll.emplace_back(name.str(), global);
            return global;
        }
        const auto cachedFor = [&](long pageID) {
            const auto entry = m_cache->byPageAndName.find(pageID);
            if (entry == m_cache->byPageAndName.end()) return AttributePtr();
            const auto found = entry->second.find(name);
            return found != entry->second.end() ? found->second : AttributePtr();
        };
        AttributePtr found = cachedFor(page->ID);
        if (!found)
            WalkUp(GetWeb(), *page, [&](WebPage& ancestor) {
                found = cachedFor(ancestor.ID);
                return static_cast<bool>(found);
            });
        return found ? found : GetAttributeByName(name);
    }
    // The lookups never change the page; the attribute only remembers it.
    AttributePtr found = GetAttributeByName(name, const_cast<WebPage*>(page));
    if (!found->IsEmpty()) return found;
    WalkUp(GetWeb(), *page, [&](WebPage& ancestor) {
        found = GetAttributeByName(name, &ancestor);
        return !found->IsEmpty();
    });
    if (!found->IsEmpty()) return found;
    return GetAttributeByName(name);
}

void WebAttributeManager::GetInheritedAttributes(AttributeList& list, const WebPage* const page) const {
    list.clear();
    std::set<CString, CStringNoCaseLess> seen;
    AttributeList level;
    const auto take = [&] {
        for (const AttributePtr& attribute : level)
            if (seen.insert(attribute->Name).second) list.push_back(attribute);
    };
    if (page) {
        GetAttributes(level, const_cast<WebPage*>(page));
        take();
        WalkUp(GetWeb(), *page, [&](WebPage& ancestor) {
            GetAttributes(level, &ancestor);
            take();
            return false;
        });
    }
    GetAttributes(level);
    take();
    list.sort([](const AttributePtr& a, const AttributePtr& b) { return a->Name.CompareNoCase(b->Name) < 0; });
}

CString WebAttributeManager::ReplaceAttributePlaceholders(const CString& text, const WebPage* const page) const {
    std::string result = text.str();
    ReplaceAttributePlaceholders(result, page);
    return CString(std::move(result));
}

void WebAttributeManager::ReplaceAttributePlaceholders(std::string& text, const WebPage* const page) const {
    static constexpr std::string_view opening = "#attribute(";
    const std::string_view source = text;
    std::size_t position = source.find(opening);
    if (position == std::string_view::npos) return;
    // Page URLs each carry "#attribute(url_postfix)": each name is looked up once per text.
    // A text names few: a list beats a map.
    auto& resolved = m_cache->resolved;
    resolved.clear();
    auto& found = m_cache->found;
    found.clear();
    std::size_t moved = 0; // bytes that replacing in place would move
    while (position < source.size()) {
        const std::size_t start = source.find(opening, position);
        const std::size_t nameStart = start == std::string_view::npos ? start : start + opening.size();
        const std::size_t end = start == std::string_view::npos ? start : source.find(')', nameStart);
        if (end == std::string_view::npos) break;
        const std::string_view name = source.substr(nameStart, end - nameStart);
        auto known = std::find_if(resolved.begin(), resolved.end(), [&](const auto& each) { return each.first == name; });
        if (known == resolved.end())
            known = resolved.emplace(resolved.end(), name, ResolveAttributeByName(CString(name), page));
        found.push_back({start, end + 1, static_cast<std::size_t>(known - resolved.begin())});
        moved += source.size() - end - 1;
        position = end + 1;
    }
    if (moved <= source.size()) {
        // A few placeholders near the end, as a page's footer holds: each is replaced where
        // it stands, the last first, moving only what follows it.
        for (auto each = found.rbegin(); each != found.rend(); ++each)
            text.replace(each->begin, each->end - each->begin, resolved[each->value].second->Value.view());
    } else {
        std::string& result = m_cache->scratch;
        result.clear();
        result.reserve(source.size());
        std::size_t copied = 0;
        for (const auto& each : found) {
            result.append(source.substr(copied, each.begin - copied));
            result.append(resolved[each.value].second->Value.view());
            copied = each.end;
        }
        result.append(source.substr(copied));
        text.swap(result); // the text's old room is kept for the next one
    }
    resolved.clear();
}

} // namespace Common::Webbing
