/*
 * Keeps tag templates in the TagTemplate table, keyed by name alone, with Type as free text. Load,
 * Store, Delete and Rename follow the same row pattern as the item templates. The manager builds a
 * fresh TagTemplate for each row. Its cache is keyed by the plain name and holds only templates
 * that were found. Unique names are produced by Detail::UniqueName working on this table.
 */
#include "Template/TagTemplate.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Template/UniqueName.h"

#include <boost/make_shared.hpp>

namespace Common::Template {
namespace {

using Kavo::Data::DataRecordset;
using Kavo::Data::Sql::Format;

// Every statement uses the project's connection, so the project must outlive the tag templates and
// the manager.
Kavo::Data::DataConnection& Connection(TemplateProject* const project) {
    return project->GetSettings().get_Connection();
}

} // namespace

TagTemplate::TagTemplate(TemplateProject* const project) : TemplateEntityBase(project) { Reset(); }

TagTemplate::TagTemplate(const TagTemplate& other) = default;

TagTemplate& TagTemplate::operator=(const TagTemplate& other) = default;

TagTemplate::~TagTemplate() = default;

// Type is not cleared, so a reset template keeps its last type.
void TagTemplate::Reset() {
    Name.Empty();
    StartTagCode.Empty();
    EndTagCode.Empty();
}

void TagTemplate::Load(DataRecordset& recordset) {
    Name = recordset.GetText("Name");
    Type = recordset.GetText("Type");
    StartTagCode = recordset.GetText("StartTag");
    EndTagCode = recordset.GetText("EndTag");
}

// A named template updates the row carrying its name, or adds one if none exists. An unnamed
// template is always appended as a new row.
void TagTemplate::Store() {
    DataRecordset row;
    auto& connection = Connection(m_templateProject);
    if (!Name.IsEmpty()) {
        row.OpenForUpdate(connection, Format("SELECT * FROM TagTemplate WHERE [Name]='%s'", Name));
        if (row.Eof()) row.AddNew();
    } else {
        row.OpenForUpdate(connection, "TagTemplate");
        row.AddNew();
    }
    // Every column is written, so an added row gets its name and type, and an existing row is
    // fully overwritten.
    row["Name"] = Name;
    row["Type"] = Type;
    row["StartTag"] = StartTagCode;
    row["EndTag"] = EndTagCode;
    row.Update();
}

// Deletes by name only, whatever the type; an unnamed template deletes nothing.
void TagTemplate::Delete() {
    if (Name.IsEmpty()) return;
    Connection(m_templateProject).Execute(Format("DELETE FROM TagTemplate WHERE [Name]='%s'", Name));
}

// The old name selects the row in the UPDATE, so Name changes only after it runs. A template
// without a name is given the new name and stored instead.
void TagTemplate::Rename(const CString& newName) {
    if (IsEmpty()) {
        Name = newName;
        Store();
        return;
    }
    Connection(m_templateProject).Execute(Format("UPDATE TagTemplate SET [Name]='%s' WHERE [Name]='%s'", newName, Name));
    Name = newName;
}

// The base class output comes first, then one line per field.
CString TagTemplate::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(TemplateEntityBase::Dump(indentLevel));
    text << "Name = " << Name << "\n";
    text << "Type = " << Type << "\n";
    text << "StartTagCode = " << StartTagCode << "\n";
    text << "EndTagCode = " << EndTagCode << "\n";
    return std::move(text).ToString();
}

TagTemplateManager::TagTemplateManager(TemplateProject* const project)
    : TemplateManagerBase(project), m_cachingAllowed(IsInternalCachingAllowed()) {}

TagTemplateManager::~TagTemplateManager() = default;

// A null name is treated as the empty string, and the name itself is the cache key. A hit returns
// the shared object earlier callers received.
TagTemplateManager::TagTemplatePtr TagTemplateManager::GetTagTemplateByName(const char* name) {
    const CString key(name ? name : "");
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cache.find(key);
        if (found != m_cache.end()) return found->second;
    }
    auto tag = boost::make_shared<TagTemplate>(m_templateProject);
    DataRecordset row = Connection(m_templateProject).Execute(Format("SELECT * FROM TagTemplate WHERE Name='%s'", key));
    if (!row.Eof()) {
        tag->Load(row);
        // Misses are not kept: a template added later is found on the next call.
        if (cached) m_cache[key] = tag;
    }
    return tag;
}

// The type must equal the stored text exactly; results are ordered by name.
void TagTemplateManager::GetTagTemplatesByType(TagTemplateList& out, const CString& type) const {
    out.clear();
    DataRecordset rows =
        Connection(m_templateProject).Execute(Format("SELECT * FROM TagTemplate WHERE [Type]='%s' ORDER BY [Name]", type));
    for (; !rows.Eof(); rows.MoveNext()) {
        auto tag = boost::make_shared<TagTemplate>(m_templateProject);
        tag->Load(rows);
        out.push_back(tag);
    }
}

// Each distinct stored type text, sorted, exactly as stored.
void TagTemplateManager::GetDistinctTypes(std::vector<CString>& out) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject)
                             .Execute("SELECT DISTINCT TagTemplate.[Type] FROM TagTemplate ORDER BY TagTemplate.[Type]");
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Type"));
}

void TagTemplateManager::GetTagTemplateNamesByType(std::vector<CString>& out, const CString& type) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject)
                             .Execute(Format("SELECT [Name] FROM TagTemplate WHERE [Type]='%s' ORDER BY [Name]", type));
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Name"));
}

// Delegates to Detail::UniqueName with this table, the wanted name and the resource id
// IDS_TAGTEMPLATE_NAME_GENERATION_FAILED. How the name is formed depends on that helper.
CString TagTemplateManager::GetUniqueTagTemplateName(const CString& wanted) const {
    return Detail::UniqueName(Connection(m_templateProject), "TagTemplate", wanted,
                              KtCommonWebTemplate::Resources::IDS_TAGTEMPLATE_NAME_GENERATION_FAILED);
}

// Later lookups query the database again; templates already handed out keep living with their
// holders.
void TagTemplateManager::ClearCache() { m_cache.clear(); }

void TagTemplateManager::SetCacheActive(bool active) { m_cacheActive = active; }

// Caching works only when the construction-time allowance and SetCacheActive(true) are both true.
bool TagTemplateManager::IsCacheActive() const { return m_cachingAllowed && m_cacheActive; }

} // namespace Common::Template
