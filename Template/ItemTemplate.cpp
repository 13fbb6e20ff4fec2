/*
 * Keeps item templates in the ItemTemplate table through the project's data connection, keyed by
 * name, type text and article style together. Load copies a row into the fields. Store, Delete and
 * Rename select their row with that same triple. The manager loads a fresh ItemTemplate for each
 * row it reads. GetItemTemplate consults a name/type/style cache only while IsCacheActive holds,
 * and that needs both the allowance read at construction and SetCacheActive(true).
 */
#include "Template/ItemTemplate.h"

#include "Common/IGenericCache.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectHelper.h"
#include "Web/WebArticleStyle.h"

#include <boost/make_shared.hpp>

namespace Common::Template {
namespace {

using Kavo::Data::DataRecordset;
using Kavo::Data::Sql::Format;

// Every statement goes through the project's settings, so the project must still be alive at each
// call.
Kavo::Data::DataConnection& Connection(TemplateProject* const project) {
    return project->GetSettings().get_Connection();
}

// The type is written and matched as this text, so Store, Delete and every lookup must use the
// same conversion.
CString TypeText(ItemTemplate::TypeEnum type) { return TemplateProjectHelper::GetStringByItemType(type); }

} // namespace

ItemTemplate::ItemTemplate(TemplateProject* const project) : TemplateEntityBase(project) { Reset(); }

ItemTemplate::ItemTemplate(const ItemTemplate& other) = default;

ItemTemplate& ItemTemplate::operator=(const ItemTemplate& other) = default;

ItemTemplate::~ItemTemplate() = default;

// Description is left as it is. The article style becomes WebArticleStyle::None() rather than an
// empty string.
void ItemTemplate::Reset() {
    Name.Empty();
    Type = TypeNone;
    ArticleStyleName = Common::Webbing::WebArticleStyle::None();
    TextCode.Empty();
    EmptyItemCode.Empty();
}

void ItemTemplate::Load(DataRecordset& recordset) {
    Name = recordset.GetText("Name");
    Description = recordset.GetText("Description");
    Type = TemplateProjectHelper::GetItemTypeByString(recordset.GetText("Type"));
    ArticleStyleName = recordset.GetText("ArticleStyle");
    TextCode = recordset.GetText("Text");
    EmptyItemCode = recordset.GetText("Empty");
}

// With a name, the row of (Name, Type, ArticleStyle) is opened. Without one, the whole table is
// opened and a new row is always appended, so each Store of an unnamed template adds another row.
void ItemTemplate::Store() {
    DataRecordset row;
    auto& connection = Connection(m_templateProject);
    if (!Name.IsEmpty()) {
        row.OpenForUpdate(connection,
                          Format("SELECT * FROM ItemTemplate WHERE [Name]='%s' AND Type='%s' AND ArticleStyle='%s'", Name,
                                 TypeText(Type), ArticleStyleName));
        // Eof means no row has this key. AddNew lets the same assignments below serve as both
        // insert and update.
        if (row.Eof()) row.AddNew();
    } else {
        row.OpenForUpdate(connection, "ItemTemplate");
        row.AddNew();
    }
    // Every column is written, the key columns included, so a newly added row gets its full key.
    row["Name"] = Name;
    row["Description"] = Description;
    row["Type"] = TypeText(Type);
    row["ArticleStyle"] = ArticleStyleName;
    row["Text"] = TextCode;
    row["Empty"] = EmptyItemCode;
    row.Update();
}

// An unnamed template has no key to match, so nothing is deleted.
void ItemTemplate::Delete() {
    if (Name.IsEmpty()) return;
    Connection(m_templateProject)
        .Execute(Format("DELETE FROM ItemTemplate WHERE [Name]='%s' AND Type='%s' AND ArticleStyle='%s'", Name,
                        TypeText(Type), ArticleStyleName));
}

// Name is only replaced after the UPDATE, because the old name selects the row. A template without
// a name is given the new name and stored instead.
void ItemTemplate::Rename(const CString& newName) {
    if (IsEmpty()) {
        Name = newName;
        Store();
        return;
    }
    Connection(m_templateProject)
        .Execute(Format("UPDATE ItemTemplate SET [Name]='%s' WHERE [Name]='%s' AND Type= '%s' AND ArticleStyle = '%s'",
                        newName, Name, TypeText(Type), ArticleStyleName));
    Name = newName;
}

// The base class output comes first, then one "field = value" line per field; Type prints as its
// number.
CString ItemTemplate::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(TemplateEntityBase::Dump(indentLevel));
    text << "Name = " << Name << "\n";
    text << "Description = " << Description << "\n";
    text << "Type = " << Type << "\n";
    text << "ArticleStyleName = " << ArticleStyleName << "\n";
    text << "TextCode = " << TextCode << "\n";
    text << "EmptyItemCode = " << EmptyItemCode << "\n";
    return std::move(text).ToString();
}

// The allowance is read once here, so a later change to the setting has no effect on this manager.
ItemTemplateManager::ItemTemplateManager(TemplateProject* const project)
    : TemplateManagerBase(project), m_cachingAllowed(IsInternalCachingAllowed()) {}

ItemTemplateManager::~ItemTemplateManager() = default;

// For example, ("ab", 1, "c") gives "2:ab|1|c" and ("a", 11, "bc") gives "1:a|11|bc". The length
// prefix fixes where the name ends even when it contains '|'.
CString ItemTemplateManager::MakeCacheKey(const CString& name, ItemTemplate::TypeEnum type, const CString& articleStyle) {
    CString key;
    key.Format("%d:%s|%d|%s", name.GetLength(), name, static_cast<int>(type), articleStyle);
    return key;
}

// The key is built only while the cache is active. A hit returns the same shared object earlier
// callers got, so changes made through one pointer are seen by all of them.
ItemTemplateManager::ItemTemplatePtr ItemTemplateManager::GetItemTemplate(const CString& name,
                                                                          ItemTemplate::TypeEnum type,
                                                                          const CString& articleStyle) const {
    const bool cached = IsCacheActive();
    const CString key = cached ? MakeCacheKey(name, type, articleStyle) : CString();
    if (cached) {
        const auto found = m_cache.find(key);
        if (found != m_cache.end()) return found->second;
    }
    auto item = boost::make_shared<ItemTemplate>(m_templateProject);
    DataRecordset row = Connection(m_templateProject)
                            .Execute(Format("SELECT * FROM ItemTemplate WHERE [Name]='%s' AND ArticleStyle ='%s' AND [Type]='%s'",
                                            name, articleStyle, TypeText(type)));
    // With no matching row, the template stays as the constructor's Reset left it: no name, so
    // IsEmpty() is true.
    if (!row.Eof()) item->Load(row);
    // Misses are kept too, so a template that does not exist is asked for once.
    if (cached) m_cache[key] = item;
    return item;
}

void ItemTemplateManager::GetItemTemplatesByType(ItemTemplateList& out, ItemTemplate::TypeEnum type) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject)
                             .Execute(Format("SELECT * FROM ItemTemplate WHERE [Type]='%s' ORDER BY [Name]", TypeText(type)));
    for (; !rows.Eof(); rows.MoveNext()) {
        auto item = boost::make_shared<ItemTemplate>(m_templateProject);
        item->Load(rows);
        out.push_back(item);
    }
}

// Rows come in ArticleStyle order, one object per stored style.
void ItemTemplateManager::GetItemTemplates(ItemTemplateList& out, const CString& name, ItemTemplate::TypeEnum type) const {
    out.clear();
    DataRecordset rows =
        Connection(m_templateProject)
            .Execute(Format("SELECT * FROM ItemTemplate WHERE [Name]='%s' AND [Type]='%s' ORDER BY [ArticleStyle]", name,
                            TypeText(type)));
    for (; !rows.Eof(); rows.MoveNext()) {
        auto item = boost::make_shared<ItemTemplate>(m_templateProject);
        item->Load(rows);
        out.push_back(item);
    }
}

// These are the stored type texts, returned as they are and not converted back to TypeEnum.
void ItemTemplateManager::GetDistinctTypes(std::vector<CString>& out) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject).Execute("SELECT DISTINCT [Type] FROM ItemTemplate ORDER BY [Type]");
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Type"));
}

void ItemTemplateManager::GetItemTemplateNamesByType(std::vector<CString>& out, ItemTemplate::TypeEnum type) const {
    out.clear();
    DataRecordset rows =
        Connection(m_templateProject)
            .Execute(Format("SELECT [Name] FROM ItemTemplate WHERE [Type]='%s' ORDER BY [Name]", TypeText(type)));
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Name"));
}

// Only the map's references are dropped; templates already handed out stay alive with their
// holders.
void ItemTemplateManager::ClearCache() { m_cache.clear(); }

void ItemTemplateManager::SetCacheActive(bool active) { m_cacheActive = active; }

// Both the construction-time allowance and the switch must be true.
bool ItemTemplateManager::IsCacheActive() const { return m_cachingAllowed && m_cacheActive; }

} // namespace Common::Template
