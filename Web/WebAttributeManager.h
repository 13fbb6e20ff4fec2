#pragma once

#include "Common/IGenericCache.h"
#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Common::Webbing {

class WebProject;
class WebPage;
class WebAttribute;

// The global and per-page questions over the "Attribute" table of one web project; owned
// by the project. Lookups that find nothing give empty attributes, never null.
//
// The optional cache (attributes by ID, a page's own attribute by page and name, misses
// included) is used only while switched on and allowed by the application setting
// "disableInternalCaching". Storing or deleting any attribute empties it; other changes to
// the table (by other programs, or by deleting pages) stay invisible until ClearCache.
// Callers share the cached objects: change a copy, not the object returned.
// Single-threaded.
class KTWEB_API WebAttributeManager : public WebManagerBase, public Common::GenericCacheBase {
public:
    using AttributePtr = boost::shared_ptr<WebAttribute>;
    using AttributeList = std::list<AttributePtr>;

    explicit WebAttributeManager(WebProject* const web);
    ~WebAttributeManager() override;
    WebAttributeManager(const WebAttributeManager&) = delete;
    WebAttributeManager& operator=(const WebAttributeManager&) = delete;

    // The global attribute of that name (letter case ignored); never cached.
    AttributePtr GetAttributeByName(const CString& name) const;
    // The page's own attribute of that name, without climbing (loaded without a page
    // pointer, so its GetMode is global); an empty attribute made for the page (its PageID
    // set) when none.
    AttributePtr GetAttributeByName(const CString& name, WebPage* const page) const;
    AttributePtr GetAttributeByID(long id) const;
    // All global attributes, by name; the list is cleared first.
    void GetAttributes(AttributeList& list) const;
    // The page's own attributes, by name; the list is cleared first.
    void GetAttributes(AttributeList& list, WebPage* const page) const;
    // The names used at any scope, each once, sorted.
    void GetDistinctNames(std::vector<CString>& names) const;

    // The attribute of that name as the page sees it: its own, else that of the nearest
    // ancestor (parents up to the project folder), else the global one; an empty attribute
    // when none. Without a page, the global one. Entail plays no part. The walk follows
    // parent ids only and ends, as at the root, where a damaged tree's parents come round
    // again (logged) or a parent id names no row.
    AttributePtr ResolveAttributeByName(const CString& name, const WebPage* const page) const;
    // Every attribute that applies to the page, one per name, the nearest winning as in
    // ResolveAttributeByName, sorted by name. Where each comes from shows in its PageID:
    // the page's ID, an ancestor's, or 0 for a global one. Without a page, the globals.
    void GetInheritedAttributes(AttributeList& list, const WebPage* const page) const;

    // text with each placeholder "#attribute(NAME)" (as the page manager appends
    // "#attribute(url_postfix)" to relative URLs) replaced by the value of NAME as the page
    // sees it (its own, an ancestor's, else the global one; the global one without a page).
    // A name found nowhere gives the empty text; a placeholder without its ")" stays.
    // Values go in as they are: the caller escapes them for where the text goes.
    CString ReplaceAttributePlaceholders(const CString& text, const WebPage* const page) const;
    // The same in place: text without a placeholder is only searched.
    void ReplaceAttributePlaceholders(std::string& text, const WebPage* const page) const;

    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace Common::Webbing
