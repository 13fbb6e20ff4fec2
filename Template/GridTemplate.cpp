/*
 * Reads, writes and lists grid templates kept in the GridTemplate table of a template project's
 * database, each one found by its Name together with its Type text. GridTemplate holds one row's
 * code fragments, loads them from a recordset positioned on that row, and writes them back with
 * Store, Delete or Rename. GridTemplateManager runs the queries that find templates by name and
 * type or list them by type, and it may keep found templates in a map keyed by name and type. The
 * Type enum is turned into its stored text and back only through TemplateProjectHelper, so every
 * query compares against the same text that Store writes.
 */
#include "Template/GridTemplate.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectHelper.h"

#include <boost/make_shared.hpp>

namespace Common::Template {
namespace {

using Kavo::Data::DataRecordset;
using Kavo::Data::Sql::Format;

// Every database call of this file goes through here, so project must not be null; it is the
// connection of the project's settings.
Kavo::Data::DataConnection& Connection(TemplateProject* const project) {
    return project->GetSettings().get_Connection();
}

CString TypeText(GridTemplate::TypeEnum type) { return TemplateProjectHelper::GetStringByGridType(type); }

} // namespace

GridTemplate::GridTemplate(TemplateProject* const project) : TemplateEntityBase(project) { Reset(); }

GridTemplate::GridTemplate(const GridTemplate& other) = default;

GridTemplate& GridTemplate::operator=(const GridTemplate& other) = default;

GridTemplate::~GridTemplate() = default;

// Puts the template back into its empty state: no type and empty name and code fragments. The
// constructor relies on this to start every new template in that state.
void GridTemplate::Reset() {
    Type = TypeNone;
    Name.Empty();
    StartCode.Empty();
    EndCode.Empty();
    Row1StartCode.Empty();
    Row1EndCode.Empty();
    RowSeparatorCode.Empty();
    Row2StartCode.Empty();
    Row2EndCode.Empty();
    ColumnStartCode.Empty();
    ColumnEndCode.Empty();
    ColumnSeparatorCode.Empty();
    EmptyGridCode.Empty();
}

// Copies one row into the fields by column name; the recordset must already stand on that row. The
// Type column's text becomes the enum through GetGridTypeByString.
void GridTemplate::Load(DataRecordset& recordset) {
    Type = TemplateProjectHelper::GetGridTypeByString(recordset.GetText("Type"));
    Name = recordset.GetText("Name");
    Description = recordset.GetText("Description");
    StartCode = recordset.GetText("Start");
    EndCode = recordset.GetText("End");
    Row1StartCode = recordset.GetText("Row1Start");
    Row1EndCode = recordset.GetText("Row1End");
    RowSeparatorCode = recordset.GetText("RowSeparator");
    Row2StartCode = recordset.GetText("Row2Start");
    Row2EndCode = recordset.GetText("Row2End");
    ColumnStartCode = recordset.GetText("ColumnStart");
    ColumnEndCode = recordset.GetText("ColumnEnd");
    ColumnSeparatorCode = recordset.GetText("ColumnSeparator");
    EmptyGridCode = recordset.GetText("Empty");
}

// Writes the fields into the table. With a name, the row with this Name and Type is updated, or a
// new row is added when none matches. Without a name, a new row is always appended, so storing an
// unnamed template twice gives two rows.
void GridTemplate::Store() {
    DataRecordset row;
    auto& connection = Connection(m_templateProject);
    if (!Name.IsEmpty()) {
        row.OpenForUpdate(connection,
                          Format("SELECT * FROM GridTemplate WHERE [Name]='%s' AND [Type]='%s'", Name, TypeText(Type)));
        if (row.Eof()) row.AddNew();
    } else {
        row.OpenForUpdate(connection, "GridTemplate");
        row.AddNew();
    }
    row["Name"] = Name;
    row["Description"] = Description;
    row["Start"] = StartCode;
    row["End"] = EndCode;
    row["Row1Start"] = Row1StartCode;
    row["Row1End"] = Row1EndCode;
    row["RowSeparator"] = RowSeparatorCode;
    row["Row2Start"] = Row2StartCode;
    row["Row2End"] = Row2EndCode;
    row["ColumnStart"] = ColumnStartCode;
    row["ColumnEnd"] = ColumnEndCode;
    row["ColumnSeparator"] = ColumnSeparatorCode;
    row["Empty"] = EmptyGridCode;
    row["Type"] = TypeText(Type);
    row.Update();
}

// Removes every row with this Name and Type; an unnamed template deletes nothing. The fields in
// memory are left unchanged.
void GridTemplate::Delete() {
    if (Name.IsEmpty()) return;
    Connection(m_templateProject)
        .Execute(Format("DELETE FROM GridTemplate WHERE [Name]='%s' AND [Type]='%s'", Name, TypeText(Type)));
}

// When IsEmpty() holds, the template is written under newName through Store, which inserts the row
// or updates an existing one. Otherwise the stored row is renamed first; that UPDATE has to find
// the row by the old Name, so Name takes the new value only afterwards.
void GridTemplate::Rename(const CString& newName) {
    if (IsEmpty()) {
        Name = newName;
        Store();
        return;
    }
    Connection(m_templateProject)
        .Execute(Format("UPDATE GridTemplate SET [Name]='%s' WHERE [Name]='%s' AND [Type]='%s'", newName, Name,
                        TypeText(Type)));
    Name = newName;
}

// Writes the base class dump first, then each field on its own line, as "Name = value", at the
// given indent level.
CString GridTemplate::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(TemplateEntityBase::Dump(indentLevel));
    text << "Type = " << Type << "\n";
    text << "Name = " << Name << "\n";
    text << "Description = " << Description << "\n";
    text << "StartCode = " << StartCode << "\n";
    text << "EndCode = " << EndCode << "\n";
    text << "Row1StartCode = " << Row1StartCode << "\n";
    text << "Row1EndCode = " << Row1EndCode << "\n";
    text << "RowSeparatorCode = " << RowSeparatorCode << "\n";
    text << "Row2StartCode = " << Row2StartCode << "\n";
    text << "Row2EndCode = " << Row2EndCode << "\n";
    text << "ColumnStartCode = " << ColumnStartCode << "\n";
    text << "ColumnEndCode = " << ColumnEndCode << "\n";
    text << "ColumnSeparatorCode = " << ColumnSeparatorCode << "\n";
    text << "EmptyGridCode = " << EmptyGridCode << "\n";
    return std::move(text).ToString();
}

// Whether caching may be used at all is read once here and never changes afterwards;
// SetCacheActive can only switch it on or off within that limit.
GridTemplateManager::GridTemplateManager(TemplateProject* const project)
    : TemplateManagerBase(project), m_cachingAllowed(IsInternalCachingAllowed()) {}

GridTemplateManager::~GridTemplateManager() = default;

// Builds a map key from the name's length, the name and the type's number. For example, the name
// "Main" with a type whose value is 2 gives "4:Main|2".
CString GridTemplateManager::MakeCacheKey(const CString& name, GridTemplate::TypeEnum type) {
    CString key;
    key.Format("%d:%s|%d", name.GetLength(), name, static_cast<int>(type));
    return key;
}

// Always returns a template, never null. When no row matches, the result is a freshly reset
// template. On a cache hit, every caller gets the same shared object, so changes made through one
// pointer show through the others. When several rows match, Load reads the first one returned.
GridTemplateManager::GridTemplatePtr GridTemplateManager::GetGridTemplate(const CString& name,
                                                                          GridTemplate::TypeEnum type) {
    const bool cached = IsCacheActive();
    const CString key = cached ? MakeCacheKey(name, type) : CString();
    if (cached) {
        const auto found = m_cache.find(key);
        if (found != m_cache.end()) return found->second;
    }
    auto grid = boost::make_shared<GridTemplate>(m_templateProject);
    DataRecordset row = Connection(m_templateProject)
                            .Execute(Format("SELECT * FROM GridTemplate WHERE [Name]='%s' AND [Type] = '%s'", name,
                                            TypeText(type)));
    if (!row.Eof()) {
        grid->Load(row);
        // Misses are not kept: a template added later is found on the next call.
        if (cached) m_cache[key] = grid;
    }
    return grid;
}

// Clears out, then adds one newly loaded template per row of this type, sorted by name. These
// results neither use the cache nor fill it.
void GridTemplateManager::GetGridTemplatesByType(GridTemplateList& out, GridTemplate::TypeEnum type) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject)
                             .Execute(Format("SELECT * FROM GridTemplate WHERE [Type]='%s' ORDER BY [Name]", TypeText(type)));
    for (; !rows.Eof(); rows.MoveNext()) {
        auto grid = boost::make_shared<GridTemplate>(m_templateProject);
        grid->Load(rows);
        out.push_back(grid);
    }
}

// Gives the Type column's stored texts, not enum values, each one once and in sorted order.
void GridTemplateManager::GetDistinctTypes(std::vector<CString>& out) const {
    out.clear();
    DataRecordset rows = Connection(m_templateProject).Execute("SELECT DISTINCT [Type] FROM GridTemplate ORDER BY [Type]");
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Type"));
}

// Reads only the Name column, so no template objects are built.
void GridTemplateManager::GetGridTemplateNamesByType(std::vector<CString>& out, GridTemplate::TypeEnum type) const {
    out.clear();
    DataRecordset rows =
        Connection(m_templateProject)
            .Execute(Format("SELECT [Name] FROM GridTemplate WHERE [Type]='%s' ORDER BY [Name]", TypeText(type)));
    for (; !rows.Eof(); rows.MoveNext()) out.push_back(rows.GetText("Name"));
}

// Drops every cached template. Callers that still hold pointers keep their objects, but the next
// lookup reads the database again.
void GridTemplateManager::ClearCache() { m_cache.clear(); }

// Changes only the flag. Entries cached before caching was switched off are served again once it
// is switched back on, unless ClearCache dropped them in between.
void GridTemplateManager::SetCacheActive(bool active) { m_cacheActive = active; }

bool GridTemplateManager::IsCacheActive() const { return m_cachingAllowed && m_cacheActive; }

} // namespace Common::Template
