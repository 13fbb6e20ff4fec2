#pragma once

#include "Common/IGenericCache.h"
#include "Common/TemplateEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <vector>

namespace Common::Template {

class TemplateProject;

// A named piece of markup that renders one item (an article of a style, a navigation
// entry, a database row, a form). One row of the table "ItemTemplate" of the template
// database, identified by name, type and article style together.
// Single-threaded; must not outlive its template project.
class KTWEB_API ItemTemplate : public TemplateEntityBase {
public:
    // Stored as text (TemplateProjectHelper::GetStringByItemType).
    enum TypeEnum {
        TypeNone = 0,
        TypeArticle = 1,
        TypeNavigation = 2,
        TypeOverview = 3,
        TypeToc = 4,
        TypeDatabase = 5,
        TypeFormular = 6,
    };

    explicit ItemTemplate(TemplateProject* const project);
    ItemTemplate(const ItemTemplate& other);
    ItemTemplate& operator=(const ItemTemplate& other);
    ~ItemTemplate() override;

    // Not stored while it has no name.
    bool IsEmpty() const override { return Name.IsEmpty(); }
    void Validate() override {}
    void Reset() override;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    using TemplateEntityBase::Store;
    // Writes the row of (Name, Type, ArticleStyleName), adding it when there is none. A
    // changed type or style therefore writes a new row; a new name goes through Rename.
    void Store() override;
    // Deletes the row of (Name, Type, ArticleStyleName); the object keeps its fields.
    void Delete() override;
    // Renames the stored row (no uniqueness check), or stores a template never stored.
    void Rename(const CString& newName);
    CString Dump(unsigned int indentLevel) const override;

    CString Name;
    CString Description;
    TypeEnum Type = TypeNone;
    CString ArticleStyleName; // "-" when the template belongs to no article style
    CString TextCode;         // column "Text"
    CString EmptyItemCode;    // column "Empty"
};

// The item templates of one template project: lookups by key, type and name, and a
// cache of single lookups keyed by name, type and article style. The cache is used
// only while switched on and allowed by "disableInternalCaching"; stores, renames and
// deletes do not update it (ClearCache does). Owned by its template project.
// Single-threaded.
class KTWEB_API ItemTemplateManager : public TemplateManagerBase, public GenericCacheBase {
public:
    using ItemTemplatePtr = boost::shared_ptr<ItemTemplate>;
    using ItemTemplateList = std::list<ItemTemplatePtr>;

    explicit ItemTemplateManager(TemplateProject* const project);
    ~ItemTemplateManager() override;
    ItemTemplateManager(const ItemTemplateManager&) = delete;
    ItemTemplateManager& operator=(const ItemTemplateManager&) = delete;

    // Never null: a template that does not exist comes back empty (IsEmpty()).
    ItemTemplatePtr GetItemTemplate(const CString& name, ItemTemplate::TypeEnum type, const CString& articleStyle) const;
    void GetItemTemplatesByType(ItemTemplateList& out, ItemTemplate::TypeEnum type) const;
    // The templates of that name and type, one per article style.
    void GetItemTemplates(ItemTemplateList& out, const CString& name, ItemTemplate::TypeEnum type) const;
    void GetDistinctTypes(std::vector<CString>& out) const;
    void GetItemTemplateNamesByType(std::vector<CString>& out, ItemTemplate::TypeEnum type) const;

    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

    // The cache key: the name's length, the name, the decimal type and the article style,
    // so that no two different templates share a key ("ab", 1, "c" and "a", 11, "bc").
    static CString MakeCacheKey(const CString& name, ItemTemplate::TypeEnum type, const CString& articleStyle);

private:
    bool m_cacheActive = false;
    bool m_cachingAllowed;
    mutable std::map<CString, ItemTemplatePtr> m_cache;
};

} // namespace Common::Template
