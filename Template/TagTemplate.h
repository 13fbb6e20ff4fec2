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

// A pair of markup codes that wraps content: a start tag and an end tag. One row of the
// table "TagTemplate" of the template database, identified by its name alone; the type
// is free text. Single-threaded; must not outlive its template project.
class KTWEB_API TagTemplate : public TemplateEntityBase {
public:
    explicit TagTemplate(TemplateProject* const project);
    TagTemplate(const TagTemplate& other);
    TagTemplate& operator=(const TagTemplate& other);
    ~TagTemplate() override;

    // The one type the library names.
    static CString HtmlStyleType() { return "HtmlStyle"; }

    // Not stored while it has no name.
    bool IsEmpty() const override { return Name.IsEmpty(); }
    void Validate() override {}
    // Empties the name and the codes; the type stays.
    void Reset() override;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    using TemplateEntityBase::Store;
    // Writes the row of Name, adding it when there is none.
    void Store() override;
    // Deletes the row of Name; the object keeps its fields.
    void Delete() override;
    // Renames the stored row (no uniqueness check: see GetUniqueTagTemplateName), or
    // stores a template never stored.
    void Rename(const CString& newName);
    CString Dump(unsigned int indentLevel) const override;

    CString Name;
    CString Type;
    CString StartTagCode; // column "StartTag"
    CString EndTagCode;   // column "EndTag"
};

// The tag templates of one template project, with a cache of lookups by name (used
// only while switched on and allowed by "disableInternalCaching"; stores, renames and
// deletes do not update it). Owned by its template project. Single-threaded.
class KTWEB_API TagTemplateManager : public TemplateManagerBase, public GenericCacheBase {
public:
    using TagTemplatePtr = boost::shared_ptr<TagTemplate>;
    using TagTemplateList = std::list<TagTemplatePtr>;

    explicit TagTemplateManager(TemplateProject* const project);
    ~TagTemplateManager() override;
    TagTemplateManager(const TagTemplateManager&) = delete;
    TagTemplateManager& operator=(const TagTemplateManager&) = delete;

    // Never null: a template that does not exist comes back empty and is not cached.
    TagTemplatePtr GetTagTemplateByName(const char* name);
    void GetTagTemplatesByType(TagTemplateList& out, const CString& type) const;
    void GetDistinctTypes(std::vector<CString>& out) const;
    void GetTagTemplateNamesByType(std::vector<CString>& out, const CString& type) const;
    // wanted when no template has that name (in any letter case); otherwise the first free
    // one of wanted followed by 2, then that followed by 3, and so on ("Box", "Box2",
    // "Box23"). Raises Kavo::ApplicationException (6265) after 1000 names.
    CString GetUniqueTagTemplateName(const CString& wanted) const;

    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

private:
    bool m_cacheActive = false;
    bool m_cachingAllowed;
    std::map<CString, TagTemplatePtr> m_cache;
};

} // namespace Common::Template
