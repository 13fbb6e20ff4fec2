/*
 * Loads, stores, renames and deletes text templates as rows of the TextTemplate table, where the
 * Name column picks the row, and looks them up for one template project. Every statement runs on
 * the connection held by the project's settings. Both lookups of TextTemplateManager go through
 * CachedLookup, and each fills its own map only on a hit and only while IsCacheActive. Only
 * ClearCache removes cached entries, so after a Store, Rename or Delete the maps still hold what
 * they held before under their old keys.
 */
#include "Template/TextTemplate.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectHelper.h"
#include "Template/UniqueName.h"

#include <boost/make_shared.hpp>

namespace Common::Template {
namespace {

using Kavo::Data::DataRecordset;
using Kavo::Data::Sql::Format;

// Each statement of this file runs on the connection of the project's settings. project is
// dereferenced, so it must not be null.
Kavo::Data::DataConnection& Connection(TemplateProject* const project) {
    return project->GetSettings().get_Connection();
}

// Writes and type-filtered queries both get their type text from here, so a stored row and a later
// lookup by the same enum value use the same text.
CString TypeText(TextTemplate::TypeEnum type) { return TemplateProjectHelper::GetStringByTextType(type); }

// The length prefix keeps keys apart even when a name holds ":" or "|". For example, name "ab"
// with type 2 gives "2:ab|2".
CString MakeCacheKey(const CString& name, TextTemplate::TypeEnum type) {
    CString key;
    key.Format("%d:%s|%d", name.GetLength(), name, static_cast<int>(type));
    return key;
}

} // namespace

// Reset runs here, so a new template starts with TypeNone and empty texts before any Load.
TextTemplate::TextTemplate(TemplateProject* const project) : TemplateEntityBase(project) { Reset(); }

TextTemplate::TextTemplate(const TextTemplate& other) = default;

TextTemplate& TextTemplate::operator=(const TextTemplate& other) = default;

TextTemplate::~TextTemplate() = default;

void TextTemplate::Reset() {
    Type = TypeNone;
    TypeName.Empty();
    Name.Empty();
    Value.Empty();
}

// TypeName keeps the column text as read and Type is derived from it by the helper. Store writes
// TypeName back when Type is TypeNone, so a type text the helper does not know still survives a
// load and store.
void TextTemplate::Load(DataRecordset& recordset) {
    TypeName = recordset.GetText("Type");
    Type = TemplateProjectHelper::GetTextTypeByString(TypeName);
    Name = recordset.GetText("Name");
    Value = recordset.GetText("Value");
}

// A named template updates the row carrying its name. If there is none, it adds one. Without a
// name, a new row is always appended, because no row can be matched.
void TextTemplate::Store() {
    DataRecordset row;
    auto& connection = Connection(m_templateProject);
    if (!Name.IsEmpty()) {
        row.OpenForUpdate(connection, Format("SELECT * FROM TextTemplate WHERE [Name]='%s'", Name));
        if (row.Eof()) row.AddNew();
    } else {
        row.OpenForUpdate(connection, "TextTemplate");
        row.AddNew();
    }
    // For example, a row loaded with a type text the helper maps to TypeNone is written back with
    // that same text instead of the text of TypeNone.
    row["Type"] = Type != TypeNone ? TypeText(Type) : TypeName;
    row["Name"] = Name;
    row["Value"] = Value;
    row.Update();
}

void TextTemplate::Delete() {
    // Without a name there is no row to match, so nothing is deleted.
    if (Name.IsEmpty()) return;
    Connection(m_templateProject).Execute(Format("DELETE FROM TextTemplate WHERE [Name]='%s'", Name));
}

void TextTemplate::Rename(const CString& newName) {
    // A template without a name was never stored. Store then writes it under newName, and if a row
    // of that name already exists, Store updates it instead of adding one.
    if (IsEmpty()) {
        Name = newName;
        Store();
        return;
    }
    // The UPDATE runs before Name changes, because its WHERE clause must still match the old name.
    Connection(m_templateProject).Execute(Format("UPDATE TextTemplate SET [Name]='%s' WHERE [Name]='%s'", newName, Name));
    Name = newName;
}

// The base dump comes first, as given, followed by one line per field. Type is printed as its
// number.
CString TextTemplate::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(TemplateEntityBase::Dump(indentLevel));
    text << "Type = " << Type << "\n";
    text << "TypeName = " << TypeName << "\n";
    text << "Name = " << Name << "\n";
    text << "Value = " << Value << "\n";
    return std::move(text).ToString();
}

// m_cachingAllowed is read once here. m_cacheActive starts false, so neither cache is used until
// SetCacheActive(true).
TextTemplateManager::TextTemplateManager(TemplateProject* const project)
    : TemplateManagerBase(project), m_cachingAllowed(IsInternalCachingAllowed()) {}

TextTemplateManager::~TextTemplateManager() = default;

namespace {

// One cached lookup: the cached template, or the row of sql loaded and (when found) kept.
TextTemplateManager::TextTemplatePtr CachedLookup(TemplateProject* const project, bool cached,
                                                  std::map<CString, TextTemplateManager::TextTemplatePtr>& cache,
                                                  const CString& key, const CString& sql) {
    if (cached) {
        const auto found = cache.find(key);
        if (found != cache.end()) return found->second;
    }
    // A fresh object is made for every uncached call and is returned even when no row matched, so
    // callers get an empty template rather than null.
    auto text = boost::make_shared<TextTemplate>(project);
    // Only the first row is read. Store keeps names unique per row by updating the row of an
    // existing name.
    DataRecordset row = Connection(project).Execute(sql);
    if (!row.Eof()) {
        text->Load(row);
        // Misses are not kept: a template added later is found on the next call.
        if (cached) cache[key] = text;
    }
    return text;
}

} // namespace

// The name cache is keyed by the name itself, with no type.
TextTemplateManager::TextTemplatePtr TextTemplateManager::GetTextTemplate(const CString& name) {
    return CachedLookup(m_templateProject, IsCacheActive(), m_nameCache, name,
                        Format("SELECT * FROM TextTemplate WHERE [Name]='%s'", name));
}

// This lookup has its own cache map, so a hit by name alone never answers it.
TextTemplateManager::TextTemplatePtr TextTemplateManager::GetTextTemplate(const CString& name,
                                                                          TextTemplate::TypeEnum type) {
    return CachedLookup(m_templateProject, IsCacheActive(), m_nameAndTypeCache, MakeCacheKey(name, type),
                        Format("SELECT * FROM TextTemplate WHERE [Name]='%s' AND [Type]='%s'", name, TypeText(type)));
}

// Every call reads the table again. Rows come ordered by name, each as a new object that is not
// cached.
void TextTemplateManager::GetTextTemplatesByType(TextTemplateList& out, const CString& typeName) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject)
                             .Execute(Format("SELECT * FROM TextTemplate WHERE [Type]='%s' ORDER BY [Name]", typeName));
    for (; !rows.Eof(); rows.MoveNext()) {
        auto text = boost::make_shared<TextTemplate>(m_templateProject);
        text->Load(rows);
        out.push_back(text);
    }
}

// This goes through the same type text that Store writes, so an enum value finds exactly the rows
// stored with it.
void TextTemplateManager::GetTextTemplatesByType(TextTemplateList& out, TextTemplate::TypeEnum type) const {
    GetTextTemplatesByType(out, TypeText(type));
}

// The values are the raw type texts, including those the helper does not map to an enum value.
void TextTemplateManager::GetDistinctTypes(std::vector<CString>& out) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject).Execute("SELECT DISTINCT [Type] FROM TextTemplate ORDER BY [Type]");
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Type"));
}

void TextTemplateManager::GetTextTemplateNamesByType(std::vector<CString>& out, const CString& typeName) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject)
                             .Execute(Format("SELECT [Name] FROM TextTemplate WHERE [Type]='%s' ORDER BY [Name]", typeName));
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Name"));
}

// The search for a free name and its failure message are handled by Detail::UniqueName on this
// project's connection.
CString TextTemplateManager::GetUniqueTextTemplateName(const CString& wanted) const {
    return Detail::UniqueName(Connection(m_templateProject), "TextTemplate", wanted,
                              KtCommonWebTemplate::Resources::IDS_TEXTTEMPLATE_NAME_GENERATION_FAILED);
}

// Both maps are emptied together, dropping every cached template, hits by name and by name and
// type alike.
void TextTemplateManager::ClearCache() {
    m_nameCache.clear();
    m_nameAndTypeCache.clear();
}

void TextTemplateManager::SetCacheActive(bool active) { m_cacheActive = active; }

// Caching needs both the setting read at construction and the switch set by SetCacheActive. For
// example, with caching not allowed, SetCacheActive(true) still leaves both maps unused.
bool TextTemplateManager::IsCacheActive() const { return m_cachingAllowed && m_cacheActive; }

} // namespace Common::Template
