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

// A named text of a template project (site search texts, form texts or a free type).
// One row of the table "TextTemplate" of the template database, identified by its name
// alone. Single-threaded; must not outlive its template project.
class KTWEB_API TextTemplate : public TemplateEntityBase {
public:
    // Stored as text through TemplateProjectHelper; any other type text is TypeNone,
    // with the text kept in TypeName.
    enum TypeEnum {
        TypeNone = 0,
        TypeSitesearch = 1,
        TypeForm = 2,
    };

    explicit TextTemplate(TemplateProject* const project);
    TextTemplate(const TextTemplate& other);
    TextTemplate& operator=(const TextTemplate& other);
    ~TextTemplate() override;

    // Not stored while it has no name.
    bool IsEmpty() const override { return Name.IsEmpty(); }
    void Validate() override {}
    void Reset() override;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    using TemplateEntityBase::Store;
    // Writes the row of Name, adding it when there is none. The stored type text is that
    // of Type, or TypeName when Type is TypeNone.
    void Store() override;
    // Deletes the row of Name; the object keeps its fields.
    void Delete() override;
    // Renames the stored row (no uniqueness check: see GetUniqueTextTemplateName), or
    // stores a template never stored.
    void Rename(const CString& newName);
    CString Dump(unsigned int indentLevel) const override;

    TypeEnum Type = TypeNone;
    CString TypeName; // the type text as stored
    CString Name;
    CString Value;
};

// The text templates of one template project, with two caches: lookups by name, and by
// name and type (used only while switched on and allowed by "disableInternalCaching";
// stores, renames and deletes do not update them). Owned by its template project.
// Single-threaded.
class KTWEB_API TextTemplateManager : public TemplateManagerBase, public GenericCacheBase {
public:
    using TextTemplatePtr = boost::shared_ptr<TextTemplate>;
    using TextTemplateList = std::list<TextTemplatePtr>;

    explicit TextTemplateManager(TemplateProject* const project);
    ~TextTemplateManager() override;
    TextTemplateManager(const TextTemplateManager&) = delete;
    TextTemplateManager& operator=(const TextTemplateManager&) = delete;

    // Never null: a template that does not exist comes back empty and is not cached.
    TextTemplatePtr GetTextTemplate(const CString& name);
    // The same, only when the stored type text is that of type.
    TextTemplatePtr GetTextTemplate(const CString& name, TextTemplate::TypeEnum type);
    void GetTextTemplatesByType(TextTemplateList& out, const CString& typeName) const;
    void GetTextTemplatesByType(TextTemplateList& out, TextTemplate::TypeEnum type) const;
    void GetDistinctTypes(std::vector<CString>& out) const;
    void GetTextTemplateNamesByType(std::vector<CString>& out, const CString& typeName) const;
    // As TagTemplateManager::GetUniqueTagTemplateName; raises 6271 after 1000 names.
    CString GetUniqueTextTemplateName(const CString& wanted) const;

    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

private:
    bool m_cacheActive = false;
    bool m_cachingAllowed;
    std::map<CString, TextTemplatePtr> m_nameCache;
    std::map<CString, TextTemplatePtr> m_nameAndTypeCache;
};

} // namespace Common::Template
