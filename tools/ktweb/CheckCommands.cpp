// ktweb commands that look at a project's database as it is: `check` lists everything that
// is damaged or inconsistent, `sql` runs one statement. Both work on the rows themselves
// (with the library's collation in place), so they still answer when the object model
// cannot load a damaged project.
#include "Commands.h"
#include "OpenedProject.h"

#include "Common/WebEntityBase.h"
#include "Framework/Utf8.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/ServerMigration.h"
#include "Kavo/Data/StatementRunner.h"
#include "Kavo/IO/Filename.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Template/TemplateProjectsManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Ktweb {
namespace {

using Kavo::Data::DataConnection;
using Kavo::Data::SqlDialect;
using Kavo::Data::StatementResult;
using Kavo::Data::StatementRunner;

// The database of the web or template project in folder; empty, with the reason on stderr,
// when there is none.
CString FindProjectDatabase(const char* command, const char* folder, bool& isWeb) {
    // Set first so the flag is already right when the web path returns. A folder that holds both
    // kinds of project is treated as a web project.
    isWeb = true;
    const CString web = Common::Webbing::WebManagerBase::MakeValidWebDatabasePath(folder);
    if (!web.IsEmpty()) return web;
    isWeb = false;
    if (Common::Template::TemplateProjectsManager::IsValidTemplatePath(folder))
        return Kavo::IO::Filename::FindChildNoCase(Kavo::IO::Filename(folder), "template.mdb").GetPath();
    std::fprintf(stderr, "ktweb %s: '%s' holds no web or template project\n", command, folder);
    // An empty result tells the caller to return 1; the reason has already been printed.
    return {};
}

// Opens the project's database as the kind it must be, so that another file is refused.
void OpenDatabase(DataConnection& connection, const CString& file, bool isWeb, bool write) {
    // Only web projects can point at a server, through their connection file.
    const bool onServer = isWeb && Kavo::Data::IsServerConnectionFile(file);
    CString text = isWeb ? Kavo::Data::WebDatabaseConnectionString(file)
                         : DataConnection::GenerateJetConnectionString(file, Kavo::Data::Schema::DatabaseKind::Template);
    // Without --write, a file is opened read-only, so a statement that changes rows fails and
    // RunSql suggests --write. Server connections never get this option.
    if (!write && !onServer) text += "Read Only=true;";
    connection.Open(text, DataConnection::EmptyString, DataConnection::EmptyString);
}

// NULL and empty values become empty text, so callers can concatenate without checking first.
CString Text(const _variant_t& value) {
    if (value.IsEmptyOrNull()) return {};
    return Kavo::Convert::ToString(value);
}

// Statements both engines run alike are written in SQLite's SQL for a file, and given as
// Jet SQL (which the data layer translates) on a server.
StatementResult Query(DataConnection& connection, const char* sql) {
    // The final false runs the statement without permission to write.
    return StatementRunner::Run(connection, sql, connection.IsOnServer() ? SqlDialect::Jet : SqlDialect::SQLite, false);
}

// --- check ----------------------------------------------------------------------------

struct Problems {
    // Lines in the order the checks add them. RunCheck prints them and uses their count for the
    // exit code.
    std::vector<std::string> lines;
    void Add(const std::string& kind, const std::string& text) { lines.push_back(kind + ": " + text); }
};

std::string Quoted(const CString& text) { return "'" + text.str() + "'"; }

bool HasTable(DataConnection& connection, const char* table) {
    // Reads sqlite_schema, so it works only on a file. It is called only from CheckValues, which
    // runs when not on a server.
    const CString sql = CString("SELECT 1 FROM sqlite_schema WHERE type='table' AND name='") + table + "'";
    return !StatementRunner::Run(connection, sql, SqlDialect::SQLite, false).Rows.empty();
}

void CheckIntegrity(DataConnection& connection, Problems& problems) {
    // Each line the connection reports becomes a "database" problem.
    for (const CString& line : connection.CheckIntegrity()) problems.Add("database", line.str());
}

// Parent cycles, and parents or project folders that do not exist.
void CheckPageTree(DataConnection& connection, Problems& problems) {
    struct Node {
        long parent;
        long folder;
        CString name;
    };
    std::map<long, Node> pages;
    // A NULL parent or folder becomes 0, which the checks below treat as none.
    for (const auto& row : Query(connection, "SELECT ID, ParentPageID, ProjectFolderID, Name FROM Page").Rows)
        pages[Kavo::Convert::ToLong(row[0])] = {row[1].IsEmptyOrNull() ? 0 : Kavo::Convert::ToLong(row[1]),
                                                row[2].IsEmptyOrNull() ? 0 : Kavo::Convert::ToLong(row[2]),
                                                Text(row[3])};
    // Called only with ids already in the map, so the lookup adds no entry.
    auto describe = [&](long id) { return "page " + std::to_string(id) + " " + Quoted(pages[id].name); };
    for (const auto& [id, page] : pages) {
        if (page.parent != 0 && !pages.count(page.parent))
            problems.Add("page tree", describe(id) + " has the parent page " + std::to_string(page.parent) +
                                          ", which does not exist");
        // Project folder ids are looked up in the same page map, so a folder must itself be a Page
        // row.
        if (page.folder != 0 && !pages.count(page.folder))
            problems.Add("page tree", describe(id) + " belongs to the project folder " +
                                          std::to_string(page.folder) + ", which does not exist");
    }
    // Each page is walked up once; a walk that meets its own trail has found a cycle.
    std::map<long, int> state; // 1: on the current walk, 2: done
    for (const auto& [start, unused] : pages) {
        std::vector<long> trail;
        long id = start;
        // A walk stops at a root (0), at a parent that does not exist, or at a page already
        // visited. A state of 1 means the walk has come back to its own trail.
        while (id != 0 && pages.count(id) && state[id] == 0) {
            state[id] = 1;
            trail.push_back(id);
            id = pages[id].parent;
        }
        // For example, if 5 is the parent of 7 and 7 is the parent of 5, the walk from 5 marks 5
        // and 7 and then meets 5 again, printing "5 -> 7 -> 5". A later walk from a child of 5
        // stops at a done page, so each cycle is reported once.
        if (id != 0 && state[id] == 1) {
            std::string cycle;
            const auto from = std::find(trail.begin(), trail.end(), id);
            for (auto it = from; it != trail.end(); ++it) cycle += std::to_string(*it) + " -> ";
            problems.Add("page tree", "the pages " + cycle + std::to_string(id) +
                                          " are their own ancestors (a parent cycle)");
        }
        // Every page of the trail is marked done, cycle members included, so no later walk enters
        // it again.
        for (const long done : trail) state[done] = 2;
    }
}

// Rows that point at rows that are not there. Each query gives a description per row.
void CheckReferences(DataConnection& connection, Problems& problems) {
    struct Check {
        const char* kind;
        const char* sql;
    };
    // Each query returns one column of finished text built with ||. A doubled quote inside these
    // literals prints one quote, and ifnull treats a NULL reference as none. Together, the second
    // to fifth checks require every page item to pair with exactly one Article or Database row of
    // the same ID, and each of those rows to pair with a page item.
    static const Check checks[] = {
        {"page item", "SELECT 'page item ' || i.ID || ' ''' || ifnull(i.Name,'') || ''' is on the page ' || i.PageID "
                      "|| ', which does not exist' FROM PageItem i WHERE ifnull(i.PageID,0) <> 0 AND NOT EXISTS "
                      "(SELECT 1 FROM Page p WHERE p.ID = i.PageID)"},
        {"page item", "SELECT 'page item ' || i.ID || ' ''' || ifnull(i.Name,'') || ''' has neither an article nor "
                      "a database row' FROM PageItem i WHERE NOT EXISTS (SELECT 1 FROM Article a WHERE a.ID = i.ID) "
                      "AND NOT EXISTS (SELECT 1 FROM Database d WHERE d.ID = i.ID)"},
        {"page item", "SELECT 'page item ' || a.ID || ' has both an article and a database row' FROM Article a "
                      "JOIN Database d ON d.ID = a.ID"},
        {"article", "SELECT 'article row ' || a.ID || ' has no page item row' FROM Article a WHERE NOT EXISTS "
                    "(SELECT 1 FROM PageItem i WHERE i.ID = a.ID)"},
        {"database", "SELECT 'database row ' || d.ID || ' has no page item row' FROM Database d WHERE NOT EXISTS "
                     "(SELECT 1 FROM PageItem i WHERE i.ID = d.ID)"},
        {"article", "SELECT 'article ' || a.ID || ' has the style ''' || a.ArticleStyle || ''', which does not "
                    "exist' FROM Article a WHERE ifnull(a.ArticleStyle,'') <> '' AND NOT EXISTS (SELECT 1 FROM "
                    "ArticleStyle s WHERE s.Name = a.ArticleStyle)"},
        {"database", "SELECT 'database ' || d.ID || ' has the style ''' || d.DatabaseStyle || ''', which does not "
                     "exist' FROM Database d WHERE ifnull(d.DatabaseStyle,'') <> '' AND NOT EXISTS (SELECT 1 FROM "
                     "DatabaseStyle s WHERE s.Name = d.DatabaseStyle)"},
        {"attribute", "SELECT 'attribute ' || t.ID || ' ''' || ifnull(t.Name,'') || ''' belongs to the page ' || "
                      "t.PageID || ', which does not exist' FROM Attribute t WHERE ifnull(t.PageID,0) > 0 AND NOT "
                      "EXISTS (SELECT 1 FROM Page p WHERE p.ID = t.PageID)"},
        {"attribute", "SELECT 'attribute ' || t.ID || ' ''' || ifnull(t.Name,'') || ''' belongs to the article ' "
                      "|| t.ArticleID || ', which does not exist' FROM Attribute t WHERE ifnull(t.ArticleID,0) > 0 "
                      "AND NOT EXISTS (SELECT 1 FROM PageItem i WHERE i.ID = t.ArticleID)"},
        {"permission", "SELECT 'the permission of ''' || ifnull(r.UserName,'') || ''' is for the page ' || r.PageID "
                       "|| ', which does not exist' FROM Permission r WHERE ifnull(r.PageID,0) > 0 AND NOT EXISTS "
                       "(SELECT 1 FROM Page p WHERE p.ID = r.PageID)"},
        {"asset", "SELECT 'asset ' || s.ID || ' ''' || ifnull(s.Name,'') || ''' is in the category ' || "
                  "s.CategoryID || ', which does not exist' FROM Asset s WHERE ifnull(s.CategoryID,0) > 0 AND NOT "
                  "EXISTS (SELECT 1 FROM AssetCategory c WHERE c.ID = s.CategoryID)"},
    };
    // Each returned row becomes one problem under its check's kind.
    for (const Check& check : checks)
        for (const auto& row : Query(connection, check.sql).Rows) problems.Add(check.kind, Text(row[0]).str());
}

void CheckDuplicateObjectIDs(DataConnection& connection, Problems& problems) {
    for (const char* table : {"Page", "PageItem", "Asset"}) {
        const CString sql = CString("SELECT ObjectID, count(*), group_concat(ID, ', ') FROM ") + table +
                            " WHERE ifnull(ObjectID,'') <> '' GROUP BY ObjectID HAVING count(*) > 1";
        for (const auto& row : StatementRunner::Run(connection, sql, SqlDialect::SQLite, false).Rows)
            problems.Add("object id", "the object id " + Quoted(Text(row[0])) + " is used by " + Text(row[1]).str() +
                                          " rows of " + table + " (ids " + Text(row[2]).str() + ")");
    }
}

// --- the same checks on a server -------------------------------------------------------
// Its SQL has none of SQLite's functions the queries above use (||, ifnull, group_concat,
// typeof), so the rows are read in Jet SQL and the lines are made here, word for word as
// above. NULL compares as unknown, so "x <> 0" also passes over NULL, as ifnull(x, 0) does.

// text with {0}, {1}, ... replaced by the row's values.
std::string Describe(const char* text, const std::vector<_variant_t>& row) {
    // Only single-digit placeholders {0} to {9} are replaced, and an index past the row's end adds
    // nothing. For example, "page item {0} '{1}'" with the row (12, "Intro") gives "page item 12
    // 'Intro'".
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '{' && p[1] >= '0' && p[1] <= '9' && p[2] == '}') {
            const auto index = static_cast<std::size_t>(p[1] - '0');
            if (index < row.size()) out += Text(row[index]).str();
            p += 2;
            continue;
        }
        out += *p;
    }
    return out;
}

void CheckReferencesOnServer(DataConnection& connection, Problems& problems) {
    struct Check {
        const char* kind;
        const char* sql;
        const char* line;
    };
    // The same eleven checks as the SQLite list and in the same order, each with an ORDER BY.
    // Database is written in brackets.
    static const Check checks[] = {
        {"page item", "SELECT i.ID, i.Name, i.PageID FROM PageItem i WHERE i.PageID <> 0 AND NOT EXISTS (SELECT 1 "
                      "FROM Page p WHERE p.ID = i.PageID) ORDER BY i.ID",
         "page item {0} '{1}' is on the page {2}, which does not exist"},
        {"page item", "SELECT i.ID, i.Name FROM PageItem i WHERE NOT EXISTS (SELECT 1 FROM Article a WHERE a.ID = "
                      "i.ID) AND NOT EXISTS (SELECT 1 FROM [Database] d WHERE d.ID = i.ID) ORDER BY i.ID",
         "page item {0} '{1}' has neither an article nor a database row"},
        {"page item", "SELECT a.ID FROM Article a INNER JOIN [Database] d ON d.ID = a.ID ORDER BY a.ID",
         "page item {0} has both an article and a database row"},
        {"article", "SELECT a.ID FROM Article a WHERE NOT EXISTS (SELECT 1 FROM PageItem i WHERE i.ID = a.ID) "
                    "ORDER BY a.ID",
         "article row {0} has no page item row"},
        {"database", "SELECT d.ID FROM [Database] d WHERE NOT EXISTS (SELECT 1 FROM PageItem i WHERE i.ID = d.ID) "
                     "ORDER BY d.ID",
         "database row {0} has no page item row"},
        {"article", "SELECT a.ID, a.ArticleStyle FROM Article a WHERE a.ArticleStyle <> '' AND NOT EXISTS (SELECT 1 "
                    "FROM ArticleStyle s WHERE s.Name = a.ArticleStyle) ORDER BY a.ID",
         "article {0} has the style '{1}', which does not exist"},
        {"database", "SELECT d.ID, d.DatabaseStyle FROM [Database] d WHERE d.DatabaseStyle <> '' AND NOT EXISTS "
                     "(SELECT 1 FROM DatabaseStyle s WHERE s.Name = d.DatabaseStyle) ORDER BY d.ID",
         "database {0} has the style '{1}', which does not exist"},
        {"attribute", "SELECT t.ID, t.Name, t.PageID FROM Attribute t WHERE t.PageID > 0 AND NOT EXISTS (SELECT 1 "
                      "FROM Page p WHERE p.ID = t.PageID) ORDER BY t.ID",
         "attribute {0} '{1}' belongs to the page {2}, which does not exist"},
        {"attribute", "SELECT t.ID, t.Name, t.ArticleID FROM Attribute t WHERE t.ArticleID > 0 AND NOT EXISTS "
                      "(SELECT 1 FROM PageItem i WHERE i.ID = t.ArticleID) ORDER BY t.ID",
         "attribute {0} '{1}' belongs to the article {2}, which does not exist"},
        {"permission", "SELECT r.UserName, r.PageID FROM Permission r WHERE r.PageID > 0 AND NOT EXISTS (SELECT 1 "
                       "FROM Page p WHERE p.ID = r.PageID) ORDER BY r.UserName, r.PageID",
         "the permission of '{0}' is for the page {1}, which does not exist"},
        {"asset", "SELECT s.ID, s.Name, s.CategoryID FROM Asset s WHERE s.CategoryID > 0 AND NOT EXISTS (SELECT 1 "
                  "FROM AssetCategory c WHERE c.ID = s.CategoryID) ORDER BY s.ID",
         "asset {0} '{1}' is in the category {2}, which does not exist"},
    };
    for (const Check& check : checks)
        for (const auto& row : Query(connection, check.sql).Rows) problems.Add(check.kind, Describe(check.line, row));
}

void CheckDuplicateObjectIDsOnServer(DataConnection& connection, Problems& problems) {
    for (const char* table : {"Page", "PageItem", "Asset"}) {
        const std::string t = table;
        // The object ids used by more than one row, reused as a subquery by both queries below.
        const std::string shared = "SELECT ObjectID FROM " + t + " WHERE ObjectID <> '' GROUP BY ObjectID HAVING "
                                   "Count(*) > 1";
        // Both in the order of the object ids (letter case ignored, as they compare): the
        // ids of each duplicate are the next count rows of the second.
        const auto duplicates =
            Query(connection, ("SELECT ObjectID, Count(*) FROM " + t + " WHERE ObjectID IN (" + shared +
                               ") GROUP BY ObjectID ORDER BY ObjectID")
                                  .c_str());
        if (duplicates.Rows.empty()) continue;
        // IDs are ordered by object id and then by ID, so each duplicate's rows form one
        // consecutive run.
        const auto ids = Query(connection, ("SELECT ID FROM " + t + " WHERE ObjectID IN (" + shared +
                                            ") ORDER BY ObjectID, ID")
                                               .c_str());
        // next walks the ids result. For example, counts of 2 and 3 take rows 0–1 and rows 2–4.
        // The size bound stops the walk if the two results ever disagree.
        std::size_t next = 0;
        for (const auto& row : duplicates.Rows) {
            const long count = Kavo::Convert::ToLong(row[1]);
            std::string list;
            for (long i = 0; i < count && next < ids.Rows.size(); ++i, ++next)
                list += (list.empty() ? "" : ", ") + Text(ids.Rows[next][0]).str();
            problems.Add("object id", "the object id " + Quoted(Text(row[0])) + " is used by " +
                                          std::to_string(count) + " rows of " + table + " (ids " + list + ")");
        }
    }
}

// Columns whose values the library stores as XML documents.
bool IsXmlColumn(const CString& table, const CString& column) {
    // The same table and column pairs that CheckXmlValuesOnServer lists with their keys.
    static const char* const columns[][2] = {{"Page", "Settings"},          {"PageItem", "ImportExportValues"},
                                             {"Article", "FieldValues"},    {"Database", "FieldValues"},
                                             {"ArticleStyle", "FieldDefs"}, {"DatabaseStyle", "FieldDefs"},
                                             {"Asset", "Settings"},         {"Form", "FieldValues"}};
    for (const auto& entry : columns)
        if (table.CompareNoCase(entry[0]) == 0 && column.CompareNoCase(entry[1]) == 0) return true;
    return false;
}

CString FromHex(const CString& hex) {
    // A letter is folded to upper case by clearing bit 0x20, so 'a' and 'A' both give 10. An odd
    // trailing character is dropped.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(hex.GetLength() / 2));
    for (std::size_t i = 0; i + 1 < hex.view().size(); i += 2)
        bytes += static_cast<char>(nibble(hex.view()[i]) * 16 + nibble(hex.view()[i + 1]));
    return CString(std::move(bytes));
}

// Values the library cannot read: text that is not UTF-8, numbers and dates kept as
// text, XML documents that do not parse.
void CheckValues(DataConnection& connection, Problems& problems, bool isWeb) {
    const auto kind = isWeb ? Kavo::Data::Schema::DatabaseKind::Web : Kavo::Data::Schema::DatabaseKind::Template;
    // The tables the schema expects for this kind of project. A missing table is reported and its
    // columns are skipped.
    for (const CString& table : Kavo::Data::Schema::GetTableNames(kind)) {
        if (!HasTable(connection, table.GetString())) {
            problems.Add("database", "the table " + Quoted(table) + " is missing");
            continue;
        }
        const auto columns =
            StatementRunner::Run(connection, "SELECT name, upper(type) FROM pragma_table_info('" + table + "')",
                                 SqlDialect::SQLite, false);
        for (const auto& column : columns.Rows) {
            const CString name = Text(column[0]);
            const std::string type = Text(column[1]).str();
            const CString quoted = "\"" + name + "\"";
            // Any declared type containing TEXT is checked for UTF-8, and its XML columns are also
            // parsed.
            const bool isText = type.find("TEXT") != std::string::npos;
            const CString where = table + "." + name;
            if (isText) {
                // As hex, so that the bytes arrive as they are stored, whatever reading text does.
                const CString sql = "SELECT rowid, hex(" + quoted + ") FROM \"" + table + "\" WHERE typeof(" +
                                    quoted + ") IN ('text','blob')";
                const bool xml = IsXmlColumn(table, name);
                for (const auto& row : StatementRunner::Run(connection, sql, SqlDialect::SQLite, false).Rows) {
                    const CString value = FromHex(Text(row[1]));
                    // Text that is not valid UTF-8 is reported and not parsed as XML.
                    if (!Framework::IsValidUtf8(value.view())) {
                        problems.Add("value", where.str() + " of row " + Text(row[0]).str() +
                                                  " is not valid UTF-8 text");
                        continue;
                    }
                    // An empty value in an XML column is accepted.
                    if (!xml || value.IsEmpty()) continue;
                    try {
                        Kavo::Xml::XmlHelper::LoadDomDocumentFromString(value);
                    } catch (const std::exception& e) {
                        problems.Add("value", where.str() + " of row " + Text(row[0]).str() +
                                                  " is not a readable XML document: " + e.what());
                    }
                }
                continue;
            }
            const char* expected = nullptr;
            // Types are matched by substring, and the first match in this order decides. Types
            // matching none of them are not checked.
            if (type.find("DATE") != std::string::npos) expected = "a date";
            else if (type.find("BOOL") != std::string::npos) expected = "a yes/no value";
            else if (type.find("INT") != std::string::npos) expected = "a whole number";
            if (!expected) continue;
            const CString sql = "SELECT rowid, " + quoted + " FROM \"" + table + "\" WHERE typeof(" + quoted +
                                ") IN ('text','blob')";
            for (const auto& row : StatementRunner::Run(connection, sql, SqlDialect::SQLite, false).Rows)
                problems.Add("value", where.str() + " of row " + Text(row[0]).str() + " holds the text " +
                                          Quoted(Text(row[1]).Left(60)) + " where " + expected + " belongs");
        }
    }
}

// On a server the columns' types hold what they declare and the text is UTF-8 (the
// server refuses anything else); what is left is XML that does not parse. Rows are named
// by their key, ID or Name.
void CheckXmlValuesOnServer(DataConnection& connection, Problems& problems) {
    // The third name is the key column that identifies a row in messages. Style tables are keyed
    // by Name, which is printed in quotes.
    static const char* const columns[][3] = {
        {"Page", "Settings", "ID"},         {"PageItem", "ImportExportValues", "ID"},
        {"Article", "FieldValues", "ID"},   {"Database", "FieldValues", "ID"},
        {"ArticleStyle", "FieldDefs", "Name"}, {"DatabaseStyle", "FieldDefs", "Name"},
        {"Asset", "Settings", "ID"},        {"Form", "FieldValues", "ID"}};
    for (const auto& [table, column, key] : columns) {
        // `<> ''` skips empty values and also NULLs, which compare as unknown.
        const std::string sql = std::string("SELECT [") + key + "], [" + column + "] FROM [" + table + "] WHERE [" +
                                column + "] <> '' ORDER BY [" + key + "]";
        for (const auto& row : Query(connection, sql.c_str()).Rows) {
            try {
                Kavo::Xml::XmlHelper::LoadDomDocumentFromString(Text(row[1]));
            } catch (const std::exception& e) {
                const std::string name = std::string(key) == "ID" ? Text(row[0]).str() : Quoted(Text(row[0]));
                problems.Add("value", std::string(table) + "." + column + " of row " + name +
                                          " is not a readable XML document: " + e.what());
            }
        }
    }
}

// --- sql --------------------------------------------------------------------------------

CString Cell(const _variant_t& value) {
    // NULL is shown as the word NULL, and line breaks and tabs are escaped so each row prints on
    // one line.
    if (value.IsEmptyOrNull()) return "NULL";
    CString text = Text(value);
    text.Replace("\r", "\\r");
    text.Replace("\n", "\\n");
    text.Replace("\t", "\\t");
    return text;
}

// A table is printed only for statements that return columns, followed by the row count. "more not
// shown" is added when the runner stopped at its limit, and a statement that changes rows also
// prints how many.
void PrintTable(const StatementResult& result) {
    if (!result.Columns.empty()) {
        std::vector<std::vector<CString>> cells;
        for (const auto& row : result.Rows) {
            std::vector<CString> line;
            for (const _variant_t& value : row) line.push_back(Cell(value));
            cells.push_back(std::move(line));
        }
        // A cell widens its column to at most 80 characters; longer cells still print in full.
        PrintTextTable(result.Columns, cells, "", 80);
        std::printf("(%zu row%s%s)\n", result.Rows.size(), result.Rows.size() == 1 ? "" : "s",
                    result.Truncated ? ", more not shown" : "");
    }
    if (result.ChangesDatabase) std::printf("%ld row(s) changed\n", result.RowsChanged);
}

std::string JsonValue(const _variant_t& value) {
    // Booleans, 4- and 8-byte integers and doubles are written bare. Every other type, dates
    // included, becomes a JSON string through Json.
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: return "null";
    case VT_BOOL: return value.GetBool() ? "true" : "false";
    case VT_I4:
    case VT_I8:
    case VT_R8: return Text(value).str();
    default: return Json(Text(value));
    }
}

void PrintJson(const StatementResult& result) {
    std::printf("{\n  \"columns\": [");
    for (std::size_t i = 0; i < result.Columns.size(); ++i)
        std::printf("%s%s", i ? ", " : "", Json(result.Columns[i]).c_str());
    std::printf("],\n  \"rows\": [");
    for (std::size_t r = 0; r < result.Rows.size(); ++r) {
        std::printf("%s\n    [", r ? "," : "");
        for (std::size_t i = 0; i < result.Rows[r].size(); ++i)
            std::printf("%s%s", i ? ", " : "", JsonValue(result.Rows[r][i]).c_str());
        std::printf("]");
    }
    // The closing line break and indent appear only when there were rows. rowsChanged is 0 for a
    // statement that changes nothing.
    std::printf("%s],\n  \"truncated\": %s,\n  \"rowsChanged\": %ld\n}\n", result.Rows.empty() ? "" : "\n  ",
                result.Truncated ? "true" : "false", result.ChangesDatabase ? result.RowsChanged : 0L);
}

} // namespace

// Widths count characters rather than bytes, so UTF-8 text lines up. Each column is as wide as the
// wider of its header and its cells, with each cell counted only up to maxWidth; a maxWidth of 0
// or less means no cap. The last cell of a line is never padded, and cells beyond the header's
// count print without padding.
void PrintTextTable(const std::vector<CString>& header, const std::vector<std::vector<CString>>& rows,
                    const char* indent, int maxWidth) {
    const auto width = [](const CString& text) { return static_cast<int>(StringHelper::CountCharacters(text.view())); };
    std::vector<int> widths;
    for (const CString& title : header) widths.push_back(width(title));
    for (const auto& line : rows)
        for (std::size_t i = 0; i < line.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], maxWidth > 0 ? std::min(width(line[i]), maxWidth) : width(line[i]));
    const auto print = [&](const std::vector<CString>& line) {
        std::string out = indent;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i) out += " | ";
            out += line[i].str();
            if (i + 1 < line.size() && i < widths.size())
                for (int pad = width(line[i]); pad < widths[i]; ++pad) out += ' ';
        }
        std::printf("%s\n", out.c_str());
    };
    print(header);
    // Dashes match each column's width and are joined by "-+-", lining up with the " | "
    // separators.
    std::string rule = indent;
    for (std::size_t i = 0; i < widths.size(); ++i)
        rule += (i ? "-+-" : "") + std::string(static_cast<std::size_t>(widths[i]), '-');
    std::printf("%s\n", rule.c_str());
    for (const auto& line : rows) print(line);
}

// argv[1] is the command name used in messages. Database checks and the object-link check sit in
// separate try blocks, so the link check still runs after the database could not be read. Returns
// 0 with no problems, 1 with any problem, and 2 for wrong usage.
int RunCheck(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ktweb check DIR\n");
        return 2;
    }
    bool isWeb = true;
    const CString database = FindProjectDatabase(argv[1], argv[2], isWeb);
    if (database.IsEmpty()) return 1;
    Problems problems;
    try {
        DataConnection connection;
        // Opened without write access.
        OpenDatabase(connection, database, isWeb, false);
        // On a server, the integrity check is of the schema: marker, tables, columns, indexes.
        CheckIntegrity(connection, problems);
        const bool onServer = connection.IsOnServer();
        // Page tree, reference and object id checks run only for web projects; template projects
        // get only the integrity and value checks.
        if (isWeb) {
            CheckPageTree(connection, problems);
            if (onServer) {
                CheckReferencesOnServer(connection, problems);
                CheckDuplicateObjectIDsOnServer(connection, problems);
            } else {
                CheckReferences(connection, problems);
                CheckDuplicateObjectIDs(connection, problems);
            }
        }
        if (onServer) CheckXmlValuesOnServer(connection, problems);
        else CheckValues(connection, problems, isWeb);
    } catch (const std::exception& e) {
        // A failure at any point adds one problem and skips the remaining database checks.
        problems.Add("database", std::string("cannot be read: ") + e.what());
    }
    if (isWeb) {
        try {
            OpenedProject project(argv[2]);
            for (const std::string& line : CollectBrokenLinks(project)) problems.Add("link", line);
        } catch (const std::exception& e) {
            problems.Add("project", std::string("cannot be opened to check its object links: ") + e.what());
        }
    }
    for (const std::string& line : problems.lines) std::printf("%s\n", line.c_str());
    const CString checked = isWeb ? DescribeProjectDatabase(argv[2]) : CString("SQLite file " + database.str());
    std::printf("checked: %s\n", checked.GetString());
    if (problems.lines.empty()) std::printf("%s: no problems found\n", database.GetString());
    else std::printf("%s: %zu problem(s) found\n", database.GetString(), problems.lines.size());
    return problems.lines.empty() ? 0 : 1;
}

int RunSql(int argc, char** argv) {
    const char* usage = "usage: ktweb sql DIR STATEMENT [--sqlite] [--json] [--write] [--limit N]\n";
    if (argc < 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    bool sqlite = false, json = false, write = false;
    std::size_t limit = 10000;
    // The dialect defaults to Jet. --sqlite and --jet switch it, and the later flag wins. The
    // default limit is 10000 rows.
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sqlite") == 0) sqlite = true;
        else if (std::strcmp(argv[i], "--jet") == 0) sqlite = false;
        else if (std::strcmp(argv[i], "--json") == 0) json = true;
        else if (std::strcmp(argv[i], "--write") == 0) write = true;
        else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(argv[++i], &end, 10);
            // The whole value must parse, and zero is refused.
            if (!end || *end || n == 0) {
                std::fputs(usage, stderr);
                return 2;
            }
            limit = static_cast<std::size_t>(n);
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    bool isWeb = true;
    const CString database = FindProjectDatabase(argv[1], argv[2], isWeb);
    if (database.IsEmpty()) return 1;
    try {
        DataConnection connection;
        OpenDatabase(connection, database, isWeb, write);
        const StatementResult result =
            StatementRunner::Run(connection, argv[3], sqlite ? SqlDialect::SQLite : SqlDialect::Jet, write, limit);
        if (json) PrintJson(result);
        else PrintTable(result);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb sql: %s\n", e.what());
        // The hint is added only without --write and only when the error mentions reading only.
        if (!write && std::strstr(e.what(), "reading only")) std::fprintf(stderr, "(add --write to change it)\n");
        return 1;
    }
}

} // namespace Ktweb
