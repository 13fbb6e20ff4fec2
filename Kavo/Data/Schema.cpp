#include "Kavo/Data/Schema.h"

#include "Framework/COleDateTime.h"
#include "Kavo/Data/DataInternals.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerConnection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace Kavo::Data {
namespace {

// Column types as the original Jet tables had them. Text sizes follow what the object
// model stores: 50 characters for keys and short names (the Jet default), 255 for
// display names, file names, paths and URLs (the Jet maximum), and long text (memo)
// without limit for XML documents, values and descriptions.
enum class Type {
    AutoNumber, // INTEGER PRIMARY KEY AUTOINCREMENT: never reused after a delete
    Key,        // INTEGER PRIMARY KEY given by the caller (the ID of a joined row)
    Long,       // 32-bit whole number
    YesNo,      // 1 or 0
    Date,       // OLE automation date (days since 1899-12-30) as REAL
    Text,       // TEXT(size), the size enforced
    Memo        // long text without limit
};

enum class Case { Ignore, Exact };

struct Column {
    const char* name;
    Type type;
    int size = 0;
    bool notNull = false;
    Case textCase = Case::Ignore;
};

struct Index {
    const char* name;
    std::vector<const char*> columns;
    bool unique = false;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
};

struct View {
    const char* name;
    std::function<std::string(const std::vector<Table>&)> select;
};

struct DatabaseSchema {
    Schema::DatabaseKind kind;
    std::int32_t applicationId;
    std::vector<Table> tables;
    std::vector<View> views;
};

constexpr int kKey = 50;    // keys and short names
constexpr int kName = 255;  // display names, file names, paths, URLs

Column Auto(const char* name) { return {name, Type::AutoNumber, 0, true}; }
Column Key(const char* name) { return {name, Type::Key, 0, true}; }
Column Long(const char* name, bool notNull = false) { return {name, Type::Long, 0, notNull}; }
Column YesNo(const char* name) { return {name, Type::YesNo}; }
Column Date(const char* name) { return {name, Type::Date}; }
Column Text(const char* name, int size, bool notNull = false, Case textCase = Case::Ignore) {
    return {name, Type::Text, size, notNull, textCase};
}
Column Memo(const char* name) { return {name, Type::Memo}; }
// Counts the stores of a row, so that a store of an object read before another writer's
// store is refused instead of overwriting it; NULL (rows written without it) counts as 0.
Column RowVersion() { return {"RowVersion", Type::Long}; }
// SHA-256 of a file's content as 64 lower-case hexadecimal digits; NULL when not known.
Column ContentHash() { return {"ContentHash", Type::Text, 64, false, Case::Exact}; }

std::string Q(std::string_view name) { return Detail::QuoteName(name); }

// A text constant.
std::string L(std::string_view text) { return Detail::QuoteText(text); }

const Table& FindDeclared(const std::vector<Table>& tables, const char* name) {
    for (const Table& t : tables)
        if (std::string_view(t.name) == name) return t;
    throw DatabaseException(CString(fmt::format("Schema declares no table '{}'", name)));
}

// "T.c AS c" for every column of a table, renaming those given.
std::string SelectList(const Table& table, const std::vector<std::pair<const char*, const char*>>& renamed) {
    std::string list;
    for (const Column& column : table.columns) {
        const char* alias = column.name;
        for (const auto& [from, to] : renamed)
            if (std::string_view(from) == column.name) alias = to;
        if (!list.empty()) list += ", ";
        list += Q(table.name) + "." + Q(column.name) + " AS " + Q(alias);
    }
    return list;
}

// A page item with its article or database row. Columns both content tables share are
// qualified ("Article.FieldValues"); "ID" and "PageItem.ID" are the page item's.
std::string PageItemViewSelect(const std::vector<Table>& tables) {
    const Table& item = FindDeclared(tables, "PageItem");
    const Table& article = FindDeclared(tables, "Article");
    const Table& database = FindDeclared(tables, "Database");
    return "SELECT \"PageItem\".\"ID\" AS \"ID\", " + SelectList(item, {{"ID", "PageItem.ID"}}) + ", " +
           SelectList(article, {{"ID", "Article.ID"}, {"FieldValues", "Article.FieldValues"}, {"Index", "Article.Index"}}) +
           ", " +
           SelectList(database,
                      {{"ID", "Database.ID"}, {"FieldValues", "Database.FieldValues"}, {"Index", "Database.Index"}}) +
           " FROM \"PageItem\" LEFT JOIN \"Article\" ON \"Article\".\"ID\" = \"PageItem\".\"ID\""
           " LEFT JOIN \"Database\" ON \"Database\".\"ID\" = \"PageItem\".\"ID\"";
}

// A form asset: its Asset row and its Form row; the two ids as "Asset.ID" and "Form.ID".
std::string AssetFormViewSelect(const std::vector<Table>& tables) {
    const Table& asset = FindDeclared(tables, "Asset");
    const Table& form = FindDeclared(tables, "Form");
    return "SELECT " + SelectList(asset, {{"ID", "Asset.ID"}}) + ", " + SelectList(form, {{"ID", "Form.ID"}}) +
           " FROM \"Asset\" INNER JOIN \"Form\" ON \"Form\".\"ID\" = \"Asset\".\"ID\"";
}

Table SettingsTable() {
    return {"Settings", {Text("Name", kName, true), Memo("Value")}, {{"Settings_Name", {"Name"}, true}}};
}

const DatabaseSchema& WebSchema() {
    static const DatabaseSchema schema{
        Schema::DatabaseKind::Web,
        Schema::WebApplicationId,
        {
            {"Page",
             {Auto("ID"), Long("ParentPageID"), Long("ProjectFolderID"), Long("Type"), Long("BuildState"),
              Long("WorkflowState"), Long("Position"), Text("ObjectID", kKey), Date("DateCreated"), Date("DateChanged"),
              Text("Creator", kKey), Text("LastEditor", kKey), Text("CurrentEditor", kKey), YesNo("Active"),
              Date("ActiveBegin"), Date("ActiveEnd"), YesNo("Visible"), Text("Name", kName), Text("Title", kName),
              Memo("Description"), Text("FileName", kName), Text("FileType", kKey), Text("Folder", kName),
              Text("RootFolder", kName), Text("TargetUrl", kName), Text("TargetTarget", kKey),
              Text("Template", kName), Text("Image", kName), Text("ImageOpen", kName), Text("ImageActive", kName),
              Text("ImageHover", kName), YesNo("AlwaysBuild"), Memo("Settings"), RowVersion()},
             // Page_BuildState and Page_AlwaysBuild find the pages a build must make without
             // reading every row.
             {{"Page_ObjectID", {"ObjectID"}},
              {"Page_Parent", {"ParentPageID", "Position"}},
              {"Page_ProjectFolder", {"ProjectFolderID"}},
              {"Page_FileName", {"FileName"}},
              {"Page_BuildState", {"BuildState"}},
              {"Page_AlwaysBuild", {"AlwaysBuild"}}}},
            {"PageItem",
             {Auto("ID"), Long("PageID"), Text("Area", kKey), Long("WorkflowState"), Long("Position"),
              Text("Name", kName), Text("ObjectID", kKey), Date("DateCreated"), Date("DateChanged"),
              Text("Creator", kKey), Text("LastEditor", kKey), Text("CurrentEditor", kKey), YesNo("Active"),
              YesNo("DontCache"), YesNo("AlwaysBuild"), Date("ActiveBegin"), Date("ActiveEnd"), YesNo("AutoImport"),
              Memo("ImportExportValues"), RowVersion()},
             // PageItem_Order gives the items of pages in listing order without sorting whole rows.
             {{"PageItem_Page", {"PageID", "Area", "Position"}},
              {"PageItem_ObjectID", {"ObjectID"}},
              {"PageItem_Order", {"PageID", "Position", "Name"}},
              {"PageItem_AlwaysBuild", {"AlwaysBuild"}}}},
            {"Article",
             {Key("ID"), Text("ArticleStyle", kKey), Text("ItemTemplate", kKey), Memo("FieldValues"),
              Memo("Meta_Info"), Memo("Excerpt"), Memo("Index")},
             {{"Article_ArticleStyle", {"ArticleStyle"}}, {"Article_MetaInfo", {"Meta_Info"}}}},
            {"Database",
             {Key("ID"), Text("DatabaseStyle", kKey), Memo("FieldValues"), Memo("Index")},
             {{"Database_DatabaseStyle", {"DatabaseStyle"}}}},
            {"ArticleStyle",
             {Text("Name", kKey, true), Long("Type"), YesNo("IsUserSelectable"), Memo("FieldDefs"),
              Long("OrderPosition"), RowVersion()},
             {{"ArticleStyle_Name", {"Name"}, true}}},
            {"DatabaseStyle",
             {Text("Name", kKey, true), YesNo("IsUserSelectable"), Memo("FieldDefs"), Text("SortBy", kKey),
              YesNo("SortDescending"), RowVersion()},
             {{"DatabaseStyle_Name", {"Name"}, true}}},
            {"Asset",
             {Auto("ID"), Long("Type"), Text("Name", kName), Memo("Description"), Text("ObjectID", kKey),
              Long("CategoryID"), Memo("Value"), Text("Value2", kName), Memo("Settings"),
              Text("SourceFolderRelative", kName), YesNo("IsDynamicallyLinked"), Text("SourceFolderAbsolute", kName),
              RowVersion()},
             {{"Asset_ObjectID", {"ObjectID"}},
              {"Asset_TypeCategory", {"Type", "CategoryID"}},
              {"Asset_Value", {"Value"}}}},
            // Category names compare case-sensitively in lookups by name.
            {"AssetCategory",
             {Auto("ID"), Text("Name", kKey, false, Case::Exact), Long("Type")},
             {{"AssetCategory_Name", {"Name", "Type"}}}},
            {"Form",
             {Key("ID"), Text("ActionUrl", kName), Text("SuccessUrl", kName), Text("ErrorUrl", kName),
              Text("SuccessUrlTarget", kKey), Text("ErrorUrlTarget", kKey), Text("EMail", kName),
              Text("Subject", kName), Text("GridTemplate", kKey), Memo("FieldValues")},
             {}},
            {"Attribute",
             {Auto("ID"), Long("ArticleID"), Long("PageID"), Text("Name", kName), Memo("Value"), YesNo("Entail")},
             {{"Attribute_Page", {"PageID", "Name"}},
              {"Attribute_Article", {"ArticleID"}},
              {"Attribute_Name", {"Name"}}}},
            {"User",
             {Text("Name", kKey, true), YesNo("Active"), YesNo("Administrator"), YesNo("Webmaster"),
              YesNo("EditorInChief"), YesNo("Editor"), Text("Password", kName)},
             {{"User_Name", {"Name"}, true}}},
            {"Permission",
             {Text("UserName", kKey, true), Long("PageID", true), YesNo("EditPage"), YesNo("EditPageItems"),
              YesNo("Entail")},
             {{"Permission_Key", {"UserName", "PageID"}, true}, {"Permission_Page", {"PageID"}}}},
            {"Publishing",
             {Auto("ID"), Text("Template", kName), Long("Type"), Date("Date"), YesNo("Delete"), YesNo("Local"),
              Text("Object", kName), Text("Path", kName)},
             {{"Publishing_Path", {"Path", "Template"}}, {"Publishing_Object", {"Object"}}}},
            {"FileChange",
             {Text("FilePath", kName, true), Text("Unique", kName), Date("FileDate"), Long("FileSize"),
              ContentHash()},
             {{"FileChange_Key", {"FilePath", "Unique"}, true}, {"FileChange_Unique", {"Unique"}}}},
            {"BackpackInfo",
             {Long("RefID", true), Long("RefType", true), Text("Name", kName, true), Memo("Value")},
             {{"BackpackInfo_Key", {"RefID", "RefType", "Name"}, true}, {"BackpackInfo_Name", {"RefType", "Name"}}}},
            SettingsTable(),
        },
        {{"PageItemView", PageItemViewSelect}, {"AssetFormView", AssetFormViewSelect}}};
    return schema;
}

const DatabaseSchema& TemplateSchema() {
    static const DatabaseSchema schema{
        Schema::DatabaseKind::Template,
        Schema::TemplateApplicationId,
        {
            {"GridTemplate",
             {Text("Name", kKey, true), Text("Type", kKey, true), Memo("Description"), Memo("Start"), Memo("End"),
              Memo("Row1Start"), Memo("Row1End"), Memo("RowSeparator"), Memo("Row2Start"), Memo("Row2End"),
              Memo("ColumnStart"), Memo("ColumnEnd"), Memo("ColumnSeparator"), Memo("Empty")},
             {{"GridTemplate_Key", {"Name", "Type"}, true}, {"GridTemplate_Type", {"Type"}}}},
            {"ItemTemplate",
             {Text("Name", kKey, true), Memo("Description"), Text("Type", kKey), Text("ArticleStyle", kKey),
              Memo("Text"), Memo("Empty")},
             {{"ItemTemplate_Key", {"Name", "Type", "ArticleStyle"}, true},
              {"ItemTemplate_ArticleStyle", {"ArticleStyle"}},
              {"ItemTemplate_Type", {"Type"}}}},
            {"TagTemplate",
             {Text("Name", kKey, true), Text("Type", kKey), Memo("StartTag"), Memo("EndTag")},
             {{"TagTemplate_Name", {"Name"}, true}, {"TagTemplate_Type", {"Type"}}}},
            {"TextTemplate",
             {Text("Name", kKey, true), Text("Type", kKey), Memo("Value")},
             {{"TextTemplate_Name", {"Name"}, true}, {"TextTemplate_Type", {"Type"}}}},
            SettingsTable(),
        },
        {}};
    return schema;
}

const DatabaseSchema& SchemaOf(Schema::DatabaseKind kind) {
    return kind == Schema::DatabaseKind::Web ? WebSchema() : TemplateSchema();
}

// The column definition; checks that need a fresh table (NOT NULL, keys) only when creating it.
std::string ColumnSql(const Table& table, const Column& column, bool inCreateTable) {
    std::string sql = Q(column.name) + " ";
    switch (column.type) {
    case Type::AutoNumber: return sql + "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";
    case Type::Key: return sql + "INTEGER PRIMARY KEY NOT NULL";
    case Type::Long: sql += "INTEGER"; break;
    case Type::YesNo: sql += "BOOLEAN"; break;
    case Type::Date: sql += "DATETIME"; break;
    case Type::Text: sql += fmt::format("TEXT({})", column.size); break;
    case Type::Memo: sql += "LONGTEXT"; break;
    }
    if ((column.type == Type::Text || column.type == Type::Memo))
        sql += column.textCase == Case::Ignore ? std::string(" COLLATE ") + Schema::NoCaseCollation : " COLLATE BINARY";
    if (column.notNull && inCreateTable) sql += " NOT NULL";
    if (column.type == Type::Text)
        sql += fmt::format(" CONSTRAINT {} CHECK (length({}) <= {})",
                           Q(fmt::format("{}.{}: text longer than {} characters", table.name, column.name, column.size)),
                           Q(column.name), column.size);
    return sql;
}

// The same column on a PostgreSQL server. Values keep the form they have in a file (yes/no
// as 1/0, dates as OLE date numbers), so both engines read and write them alike; text that
// ignores letter case is citext, whose comparison and LIKE fold accented letters too.
// inCreateTable false: a column added to a table that has rows, so without NOT NULL (as
// in a file).
std::string ServerColumnSql(const Table& table, const Column& column, bool inCreateTable = true) {
    std::string sql = Q(column.name) + " ";
    switch (column.type) {
    // BY DEFAULT: a copied database keeps its numbers; the sequence never hands one out twice.
    case Type::AutoNumber: return sql + "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    case Type::Key: return sql + "integer PRIMARY KEY";
    case Type::Long: sql += "integer"; break;
    case Type::YesNo: sql += "smallint"; break;
    case Type::Date: sql += "double precision"; break;
    case Type::Text:
    case Type::Memo: sql += column.textCase == Case::Ignore ? "citext" : "text COLLATE \"C\""; break;
    }
    if (column.notNull && inCreateTable) sql += " NOT NULL";
    // Named after the table rather than the message: a server cuts names at 63 bytes.
    if (column.type == Type::Text)
        sql += fmt::format(" CONSTRAINT {} CHECK (char_length({}) <= {})",
                           Q(fmt::format("{}_{}_size_{}", table.name, column.name, column.size)), Q(column.name),
                           column.size);
    return sql;
}

std::string CreateServerTableSql(const Table& table) {
    std::string sql = "CREATE TABLE " + Q(table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += ServerColumnSql(table, table.columns[i]);
    }
    return sql + ")";
}

// extraColumns: further column definitions, kept from an older table.
std::string CreateTableSql(const Table& table, std::string_view as = {},
                           const std::vector<std::string>& extraColumns = {}) {
    std::string sql = "CREATE TABLE " + Q(as.empty() ? std::string_view(table.name) : as) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += ColumnSql(table, table.columns[i], true);
    }
    for (const std::string& column : extraColumns) sql += ", " + column;
    return sql + ")";
}

std::string CreateIndexSql(const Table& table, const Index& index, bool unique) {
    std::string sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " + Q(index.name) +
                      " ON " + Q(table.name) + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += Q(index.columns[i]);
    }
    return sql + ")";
}

std::string CreateViewSql(const DatabaseSchema& schema, const View& view) {
    return "CREATE VIEW " + Q(view.name) + " AS " + view.select(schema.tables);
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        CString message(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw DatabaseException(message, CString(sql), sqlite3_extended_errcode(db));
    }
}

std::int64_t QueryInt(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseException(CString(sqlite3_errmsg(db)), CString(sql), sqlite3_extended_errcode(db));
    std::int64_t value = 0;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DatabaseException(CString(sqlite3_errmsg(db)), CString(sql), sqlite3_extended_errcode(db));
    return value;
}

bool TableExists(sqlite3* db, const char* name) {
    return QueryInt(db, "SELECT count(*) FROM sqlite_schema WHERE type='table' AND name=" + L(name) +
                            " COLLATE NOCASE") > 0;
}

// A text value for a message, cut short when long.
std::string Shown(sqlite3_stmt* stmt, int col) {
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL) return "NULL";
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    std::string text(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
    if (text.size() > 80) text = text.substr(0, 77) + "...";
    return sqlite3_column_type(stmt, col) == SQLITE_TEXT ? L(text) : text;
}

// Says which rows break a unique index that cannot be made.
[[noreturn]] void ThrowDuplicate(sqlite3* db, const Table& table, const Index& index) {
    std::string columns, notNull;
    for (const char* column : index.columns) {
        if (!columns.empty()) {
            columns += ", ";
            notNull += " AND ";
        }
        columns += Q(column);
        notNull += Q(column) + " IS NOT NULL";
    }
    const std::string sql = "SELECT group_concat(_rowid_, ', '), " + columns + " FROM " + Q(table.name) + " WHERE " +
                            notNull + " GROUP BY " + columns + " HAVING count(*) > 1 LIMIT 1";
    std::string found = "rows that are equal but for letter case";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        std::string values;
        for (std::size_t i = 0; i < index.columns.size(); ++i) {
            if (i) values += ", ";
            values += fmt::format("{} = {}", index.columns[i], Shown(stmt, static_cast<int>(i) + 1));
        }
        found = fmt::format("the rows {} share {} (letter case ignored)",
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), values);
    }
    sqlite3_finalize(stmt);
    throw DatabaseException(CString(fmt::format("the unique index '{}' on table '{}' cannot be kept: {}; make them "
                                                "differ and open the file again",
                                                index.name, table.name, found)));
}

// Indexes and views as declared; views are made anew so they list every column. A unique
// index the rows break is refused, never made a plain one.
void CreateIndexesAndViews(sqlite3* db, const DatabaseSchema& schema) {
    for (const Table& table : schema.tables) {
        for (const Index& index : table.indexes) {
            const std::string sql = CreateIndexSql(table, index, index.unique);
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) continue;
            if (index.unique && (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_CONSTRAINT)
                ThrowDuplicate(db, table, index);
            Exec(db, sql); // raises with the engine's message
        }
    }
    for (const View& view : schema.views) {
        Exec(db, "DROP VIEW IF EXISTS " + Q(view.name));
        Exec(db, CreateViewSql(schema, view));
    }
}

void MarkVersion(sqlite3* db, const DatabaseSchema& schema) {
    Exec(db, fmt::format("PRAGMA application_id = {}", schema.applicationId));
    Exec(db, fmt::format("PRAGMA user_version = {}", Schema::CurrentVersion));
}

// --- upgrade steps ---------------------------------------------------------------

// Version 0 -> 1: a file whose tables were made elsewhere (for example copied out of
// a database of the original engine) becomes a project database: missing tables and
// columns are added, yes/no values (-1 for true) become 1/0 and dates kept as text
// become OLE date numbers. A value that cannot be read as what its column holds stays
// as it is, for the user to see and mend.
void AdoptTables(sqlite3* db, const DatabaseSchema& schema) {
    for (const Table& table : schema.tables) {
        if (!TableExists(db, table.name)) {
            Exec(db, CreateTableSql(table));
            continue;
        }
        for (const Column& column : table.columns) {
            const bool present =
                QueryInt(db, "SELECT count(*) FROM pragma_table_info(" + L(table.name) + ") WHERE name = " +
                                 L(column.name) + " COLLATE NOCASE") > 0;
            if (!present) {
                if (column.type == Type::AutoNumber || column.type == Type::Key)
                    throw DatabaseException(CString(fmt::format(
                        "The table '{}' lacks its key column '{}' and cannot be upgraded", table.name, column.name)));
                Exec(db, "ALTER TABLE " + Q(table.name) + " ADD COLUMN " + ColumnSql(table, column, false));
                continue;
            }
            const std::string t = Q(table.name), c = Q(column.name);
            if (column.type == Type::YesNo) {
                Exec(db, "UPDATE " + t + " SET " + c + " = CASE WHEN lower(" + c +
                             ") IN ('true','yes','on') THEN 1 WHEN lower(" + c +
                             ") IN ('false','no','off','') THEN 0 ELSE (" + c + " <> 0) END WHERE " + c +
                             " IS NOT NULL AND " + c + " NOT IN (0, 1) AND (typeof(" + c +
                             ") IN ('integer', 'real') OR lower(" + c +
                             ") IN ('true','yes','on','false','no','off',''))");
            } else if (column.type == Type::Date) {
                const std::string select = "SELECT _rowid_, " + c + " FROM " + t + " WHERE typeof(" + c + ") = 'text'";
                sqlite3_stmt* read = nullptr;
                if (sqlite3_prepare_v2(db, select.c_str(), -1, &read, nullptr) != SQLITE_OK)
                    throw DatabaseException(CString(sqlite3_errmsg(db)), CString(select), 0);
                std::vector<std::pair<sqlite3_int64, std::string>> texts;
                while (sqlite3_step(read) == SQLITE_ROW)
                    texts.emplace_back(sqlite3_column_int64(read, 0),
                                       reinterpret_cast<const char*>(sqlite3_column_text(read, 1)));
                sqlite3_finalize(read);
                for (const auto& [rowid, text] : texts) {
                    COleDateTime date;
                    if (!date.ParseDateTime(text.c_str()) || !date.IsValid()) continue;
                    Exec(db, "UPDATE " + t + " SET " + c + " = " + fmt::format("{:.17g}", date.GetOleDate()) +
                                 " WHERE _rowid_ = " + std::to_string(rowid));
                }
            }
        }
    }
}

// The SQL texts of the objects in sqlite_schema that query selects (name, sql).
std::vector<std::pair<std::string, std::string>> SchemaObjects(sqlite3* db, const std::string& where) {
    const std::string sql = "SELECT name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND " + where + " ORDER BY rowid";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseException(CString(sqlite3_errmsg(db)), CString(sql), sqlite3_extended_errcode(db));
    std::vector<std::pair<std::string, std::string>> objects;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        objects.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    return objects;
}

struct ExistingColumn {
    std::string name;
    std::string type;
};

std::vector<ExistingColumn> ExistingColumns(sqlite3* db, const char* table) {
    const std::string sql = "SELECT name, type FROM pragma_table_info(" + L(table) + ") ORDER BY cid";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseException(CString(sqlite3_errmsg(db)), CString(sql), sqlite3_extended_errcode(db));
    std::vector<ExistingColumn> columns;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        columns.push_back({reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), type ? type : ""});
    }
    sqlite3_finalize(stmt);
    return columns;
}

const Column* FindColumn(const Table& table, std::string_view name) {
    for (const Column& column : table.columns)
        if (CString(name).CompareNoCase(column.name) == 0) return &column;
    return nullptr;
}

// Refuses a row that the declared table would not take, naming it.
void CheckRowsFit(sqlite3* db, const Table& table, const std::vector<ExistingColumn>& existing) {
    for (const ExistingColumn& present : existing) {
        const Column* column = FindColumn(table, present.name);
        if (!column || (!column->notNull && column->type != Type::Text)) continue;
        const std::string c = Q(present.name);
        std::string broken = column->notNull ? c + " IS NULL" : std::string();
        if (column->type == Type::Text)
            broken += (broken.empty() ? "" : " OR ") + ("length(" + c + ") > " + std::to_string(column->size));
        const std::string sql = "SELECT _rowid_, " + c + " FROM " + Q(table.name) + " WHERE " + broken + " LIMIT 1";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw DatabaseException(CString(sqlite3_errmsg(db)), CString(sql), sqlite3_extended_errcode(db));
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const std::string where = fmt::format("table '{}', row {}: column '{}'", table.name,
                                                  sqlite3_column_int64(stmt, 0), column->name);
            const std::string message =
                sqlite3_column_type(stmt, 1) == SQLITE_NULL
                    ? where + " is NULL, which it may not be"
                    : fmt::format("{} holds {}, longer than the {} characters it takes", where, Shown(stmt, 1),
                                  column->size);
            sqlite3_finalize(stmt);
            throw DatabaseException(CString(message));
        }
        sqlite3_finalize(stmt);
    }
}

// Version 1 -> 2: text compared without letter case takes our own collation instead of
// SQLite's NOCASE, which our connections used to replace (the file's indexes were then in
// an order other SQLite programs do not read). Each table is made anew as declared, its
// rows copied (columns of the old table that the schema does not know are kept), the
// old one dropped and the new one renamed; indexes, views and triggers are made again.
void RebuildTables(sqlite3* db, const DatabaseSchema& schema) {
    // Views and triggers would stand in the way of dropping and renaming.
    const auto views = SchemaObjects(db, "type = 'view'");
    const auto triggers = SchemaObjects(db, "type = 'trigger'");
    for (const auto& [name, sql] : views) Exec(db, "DROP VIEW " + Q(name));
    for (const auto& [name, sql] : triggers) Exec(db, "DROP TRIGGER " + Q(name));
    std::vector<std::string> foreignIndexes;
    const bool hasSequence = TableExists(db, "sqlite_sequence");

    for (const Table& table : schema.tables) {
        if (!TableExists(db, table.name)) continue;
        std::string declared = "''";
        for (const Index& index : table.indexes) declared += ", " + L(index.name);
        for (const auto& [name, sql] : SchemaObjects(db, "type = 'index' AND tbl_name = " + L(table.name) +
                                                             " COLLATE NOCASE AND name NOT IN (" + declared + ")"))
            foreignIndexes.push_back(sql);

        const std::vector<ExistingColumn> existing = ExistingColumns(db, table.name);
        CheckRowsFit(db, table, existing);
        std::vector<std::string> extra;
        std::string copied;
        for (const ExistingColumn& column : existing) {
            if (!FindColumn(table, column.name)) extra.push_back(Q(column.name) + (column.type.empty() ? "" : " " + column.type));
            if (!copied.empty()) copied += ", ";
            copied += Q(column.name);
        }
        const std::int64_t sequence =
            hasSequence ? QueryInt(db, "SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = " +
                                           L(table.name) + " COLLATE NOCASE")
                        : 0;

        const std::string rebuilt = "ktweb_rebuild";
        Exec(db, CreateTableSql(table, rebuilt, extra));
        Exec(db, "INSERT INTO " + Q(rebuilt) + " (" + copied + ") SELECT " + copied + " FROM " + Q(table.name));
        Exec(db, "DROP TABLE " + Q(table.name));
        Exec(db, "ALTER TABLE " + Q(rebuilt) + " RENAME TO " + Q(table.name));
        // An auto-number is never given again, also after its row was deleted.
        if (sequence > 0) {
            Exec(db, "UPDATE sqlite_sequence SET seq = max(seq, " + std::to_string(sequence) + ") WHERE name = " +
                         L(table.name));
            if (QueryInt(db, "SELECT count(*) FROM sqlite_sequence WHERE name = " + L(table.name)) == 0)
                Exec(db, "INSERT INTO sqlite_sequence (name, seq) VALUES (" + L(table.name) + ", " +
                             std::to_string(sequence) + ")");
        }
    }
    CreateIndexesAndViews(db, schema);
    for (const std::string& sql : foreignIndexes) Exec(db, sql);
    for (const auto& [name, sql] : views) {
        bool ours = false;
        for (const View& view : schema.views) ours = ours || CString(name).CompareNoCase(view.name) == 0;
        if (!ours) Exec(db, sql);
    }
    for (const auto& [name, sql] : triggers) Exec(db, sql);
}

const Table* FindTable(const DatabaseSchema& schema, std::string_view name) {
    for (const Table& table : schema.tables)
        if (name == table.name) return &table;
    return nullptr;
}

// A column a step adds, made as the table declares it. Tables the other kind of database
// declares are passed over.
struct AddedColumn {
    const char* table;
    const char* column;
};

// One upgrade step. A step that changes the schema's shape says so declaratively (the
// columns it adds; indexes and views are made again after every upgrade), so that either
// engine builds its SQL from it. A step only SQLite files need by nature (what another
// engine's file or an older collation left behind) has fileOnly instead and is passed
// over on a server, whose databases were never made that way.
struct UpgradeStep {
    int toVersion;
    const char* description;
    std::vector<AddedColumn> addedColumns;
    void (*fileOnly)(sqlite3*, const DatabaseSchema&) = nullptr;
};

// The declared table and column of an added column; nullptr for a table of the other kind.
std::pair<const Table*, const Column*> Declared(const DatabaseSchema& schema, const AddedColumn& added) {
    const Table* table = FindTable(schema, added.table);
    if (!table) return {nullptr, nullptr};
    const Column* column = nullptr;
    for (const Column& c : table->columns)
        if (std::string_view(c.name) == added.column) column = &c;
    if (!column)
        throw DatabaseException(CString(fmt::format(
            "The upgrade adds the column '{}.{}', which the schema does not declare", added.table, added.column)));
    if (column->type == Type::AutoNumber || column->type == Type::Key)
        throw DatabaseException(
            CString(fmt::format("The upgrade cannot add the key column '{}.{}'", added.table, added.column)));
    return {table, column};
}

// Earlier steps may have made the columns already (they build tables from the declarations).
void AddColumns(sqlite3* db, const DatabaseSchema& schema, const UpgradeStep& step) {
    for (const AddedColumn& added : step.addedColumns) {
        const auto [table, column] = Declared(schema, added);
        if (!table || !TableExists(db, table->name)) continue;
        const bool present = QueryInt(db, "SELECT count(*) FROM pragma_table_info(" + L(table->name) +
                                              ") WHERE name = " + L(column->name) + " COLLATE NOCASE") > 0;
        if (!present) Exec(db, "ALTER TABLE " + Q(table->name) + " ADD COLUMN " + ColumnSql(*table, *column, false));
    }
}

const std::vector<UpgradeStep>& Steps() {
    static const std::vector<UpgradeStep> steps = {
        {1,
         "tables made elsewhere adopted: missing tables and columns added, yes/no values made 1/0, text dates "
         "made OLE dates (files only)",
         {},
         AdoptTables},
        {2,
         "text compared without letter case declares the collation KTWEB_NOCASE instead of NOCASE: tables "
         "made anew and their rows copied, indexes, views and triggers made again (files only)",
         {},
         RebuildTables},
        {3,
         "row versions: Page, PageItem, Asset, ArticleStyle and DatabaseStyle get the column RowVersion (files "
         "and servers)",
         {{"Page", "RowVersion"},
          {"PageItem", "RowVersion"},
          {"Asset", "RowVersion"},
          {"ArticleStyle", "RowVersion"},
          {"DatabaseStyle", "RowVersion"}}},
        {4,
         "file contents: FileChange gets the columns FileSize and ContentHash (SHA-256), NULL for the rows "
         "recorded before (files and servers)",
         {{"FileChange", "FileSize"}, {"FileChange", "ContentHash"}}},
        {5, "listing order: PageItem gets the index PageItem_Order on (PageID, Position, Name) (files and servers)", {}},
        {6,
         "pages to build: Page gets the indexes Page_BuildState and Page_AlwaysBuild, PageItem the index "
         "PageItem_AlwaysBuild (files and servers)",
         {}},
    };
    return steps;
}

bool HasColumn(sqlite3* db, const char* table, const char* column) {
    return QueryInt(db, "SELECT count(*) FROM pragma_table_info(" + L(table) + ") WHERE name = " + L(column) +
                            " COLLATE NOCASE") > 0;
}

// Which schema an unmarked file follows, judged by its tables; nullptr for a database
// that is no project database (it is left alone).
const DatabaseSchema* GuessSchema(sqlite3* db) {
    if (TableExists(db, "Page") && TableExists(db, "PageItem") && HasColumn(db, "Page", "ID") &&
        HasColumn(db, "PageItem", "ID"))
        return &WebSchema();
    for (const char* table : {"GridTemplate", "ItemTemplate", "TagTemplate", "TextTemplate"})
        if (TableExists(db, table) && HasColumn(db, table, "Name")) return &TemplateSchema();
    return nullptr;
}

// The schema a file follows: by its application id, or for an unmarked file without
// version by its tables; nullptr for any other database.
const DatabaseSchema* SchemaOfFile(sqlite3* db, std::int32_t applicationId, int version) {
    if (applicationId == Schema::WebApplicationId) return &WebSchema();
    if (applicationId == Schema::TemplateApplicationId) return &TemplateSchema();
    if (applicationId == 0 && version == 0) return GuessSchema(db);
    return nullptr;
}

const char* KindName(Schema::DatabaseKind kind) {
    return kind == Schema::DatabaseKind::Web ? "web project database" : "template project database";
}

} // namespace

namespace Detail {

void CheckDatabaseKind(ConnectionState& state, std::optional<Schema::DatabaseKind> expected) {
    if (!expected) return;
    sqlite3* db = state.Db();
    const auto applicationId = static_cast<std::int32_t>(QueryInt(db, "PRAGMA application_id"));
    const auto version = static_cast<int>(QueryInt(db, "PRAGMA user_version"));
    const DatabaseSchema* schema = SchemaOfFile(db, applicationId, version);
    if (schema && schema->kind == *expected) return;
    std::string what;
    if (schema)
        what = fmt::format("a {}", KindName(schema->kind));
    else if (applicationId != 0)
        what = fmt::format("a SQLite database of another application (application id 0x{:08X})",
                           static_cast<std::uint32_t>(applicationId));
    else if (QueryInt(db, "SELECT count(*) FROM sqlite_schema") == 0)
        what = "an empty SQLite database";
    else if (version != 0)
        what = fmt::format("a SQLite database of another application (no application id, user version {})", version);
    else
        what = "a SQLite database of another application (its tables are not those of a project database)";
    throw DatabaseException(CString(fmt::format("'{}' is {}, not a {}", state.File(), what, KindName(*expected))));
}

void UpgradeSchema(ConnectionState& state) {
    sqlite3* db = state.Db();
    const auto applicationId = static_cast<std::int32_t>(QueryInt(db, "PRAGMA application_id"));
    const auto version = static_cast<int>(QueryInt(db, "PRAGMA user_version"));
    const DatabaseSchema* schema = SchemaOfFile(db, applicationId, version);
    if (!schema || version == Schema::CurrentVersion) return;
    if (version > Schema::CurrentVersion)
        throw DatabaseException(CString(fmt::format(
            "'{}' has schema version {}, made by a newer version of this library (this one reads up to version {})",
            state.File(), version, Schema::CurrentVersion)));
    if (sqlite3_db_readonly(db, "main") == 1)
        throw DatabaseException(CString(fmt::format(
            "'{}' has schema version {} and must be upgraded to version {}, but it is read-only", state.File(),
            version, Schema::CurrentVersion)));

    // One transaction: a step that fails leaves the file as it was.
    state.Exec("BEGIN IMMEDIATE");
    try {
        for (const UpgradeStep& step : Steps()) {
            if (step.toVersion <= version) continue;
            if (step.fileOnly) step.fileOnly(db, *schema);
            AddColumns(db, *schema, step);
        }
        CreateIndexesAndViews(db, *schema);
        MarkVersion(db, *schema);
        state.Exec("COMMIT");
    } catch (const DatabaseException& e) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        state.SchemaChanged();
        throw DatabaseException(CString(fmt::format("Upgrading '{}' from schema version {} failed: {}", state.File(),
                                                    version, e.GetMessage().view())));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    state.SchemaChanged();
    // Files made elsewhere become WAL files, as new project databases are; the file was
    // written anyway. A failure leaves the journal mode it had.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

} // namespace Detail

void Schema::CreateDatabase(const CString& file, DatabaseKind kind) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(file.str(), ec))
        throw DatabaseException(CString(fmt::format("Cannot create the database '{}': the file exists", file.view())));
    const DatabaseSchema& schema = SchemaOf(kind);
    sqlite3* db = nullptr;
    try {
        db = Detail::OpenHandle(file.str(), true, false, 5000);
        // Readers do not wait for a writer in WAL mode; the mode stays with the file.
        Exec(db, "PRAGMA journal_mode=WAL");
        Exec(db, "BEGIN IMMEDIATE");
        for (const Table& table : schema.tables) Exec(db, CreateTableSql(table));
        CreateIndexesAndViews(db, schema);
        MarkVersion(db, schema);
        Exec(db, "COMMIT");
        sqlite3_close_v2(db);
    } catch (const DatabaseException& e) {
        if (db) sqlite3_close_v2(db);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.str() + suffix, ec);
        throw DatabaseException(
            CString(fmt::format("Cannot create the database '{}': {}", file.view(), e.GetMessage().view())));
    }
}

std::vector<CString> Schema::GetCreateStatements(DatabaseKind kind) {
    const DatabaseSchema& schema = SchemaOf(kind);
    std::vector<CString> statements;
    for (const Table& table : schema.tables) statements.emplace_back(CreateTableSql(table));
    for (const Table& table : schema.tables)
        for (const Index& index : table.indexes) statements.emplace_back(CreateIndexSql(table, index, index.unique));
    for (const View& view : schema.views) statements.emplace_back(CreateViewSql(schema, view));
    return statements;
}

std::vector<CString> ServerSchema::GetCreateStatements(Schema::DatabaseKind kind) {
    const DatabaseSchema& schema = SchemaOf(kind);
    std::vector<CString> statements;
    // Trusted since PostgreSQL 13: the database's owner may create it.
    statements.emplace_back("CREATE EXTENSION IF NOT EXISTS citext");
    for (const Table& table : schema.tables) statements.emplace_back(CreateServerTableSql(table));
    for (const Table& table : schema.tables)
        for (const Index& index : table.indexes) statements.emplace_back(CreateIndexSql(table, index, index.unique));
    for (const View& view : schema.views) statements.emplace_back(CreateViewSql(schema, view));
    statements.emplace_back(fmt::format("CREATE TABLE {} (application_id integer NOT NULL, version integer NOT NULL)",
                                        Q(MarkerTable)));
    statements.emplace_back(fmt::format("INSERT INTO {} VALUES ({}, {})", Q(MarkerTable), schema.applicationId,
                                        Schema::CurrentVersion));
    return statements;
}

void ServerSchema::CreateDatabase(ServerSession& session, Schema::DatabaseKind kind) {
    std::string script = "BEGIN;";
    for (const CString& statement : GetCreateStatements(kind)) script += statement.str() + ";";
    script += "COMMIT";
    try {
        session.ExecuteCommand(CString(script));
    } catch (const DatabaseException& e) {
        try {
            session.ExecuteCommand("ROLLBACK");
        } catch (...) {
        }
        throw DatabaseException(CString(fmt::format("Cannot create the project database on the PostgreSQL server ({}): {}",
                                                    session.Address().Describe().view(),
                                                    e.GetEngineMessage().IsEmpty() ? e.GetMessage().view()
                                                                                   : e.GetEngineMessage().view())));
    }
}

namespace {

// The declared indexes and views on a server; views are made anew so they list every column.
void CreateServerIndexesAndViews(ServerSession& session, const DatabaseSchema& schema) {
    for (const Table& table : schema.tables)
        for (const Index& index : table.indexes)
            session.ExecuteCommand(CString(CreateIndexSql(table, index, index.unique)));
    for (const View& view : schema.views) {
        session.ExecuteCommand(CString("DROP VIEW IF EXISTS " + Q(view.name)));
        session.ExecuteCommand(CString(CreateViewSql(schema, view)));
    }
}

const DatabaseSchema* SchemaOfMarker(long applicationId) {
    if (applicationId == Schema::WebApplicationId) return &WebSchema();
    if (applicationId == Schema::TemplateApplicationId) return &TemplateSchema();
    return nullptr;
}

std::string MarkerSql(const char* columns) {
    return fmt::format("SELECT {} FROM {}", columns, Q(ServerSchema::MarkerTable));
}

bool IsSqlState(const DatabaseException& e, const char* state) {
    return e.GetEngineCode() == static_cast<int>(std::strtol(state, nullptr, 36));
}

} // namespace

void ServerSchema::Upgrade(ServerSession& session) {
    const int marked = std::atoi(session.QueryValue(CString(MarkerSql("version"))).GetString());
    if (marked == Schema::CurrentVersion) return;
    const ServerAddress& address = session.Address();
    int from = marked;
    bool changedMeanwhile = false;
    try {
        // The write lock of every writing transaction: two clients opening the database at
        // once upgrade it once, and nobody writes rows of the old shape meanwhile. Waiting
        // is bounded so that an open never hangs on a forgotten transaction.
        session.ExecuteCommand(CString(fmt::format(
            "BEGIN; SET LOCAL lock_timeout = '30s'; SELECT pg_advisory_xact_lock({})", Detail::kServerWriteLock)));
        // Read again under the lock: another client may have upgraded it meanwhile.
        from = std::atoi(session.QueryValue(CString(MarkerSql("version"))).GetString());
        const DatabaseSchema* schema = SchemaOfMarker(
            std::strtol(session.QueryValue(CString(MarkerSql("application_id"))).GetString(), nullptr, 10));
        if (from > Schema::CurrentVersion || !schema) {
            session.ExecuteCommand("ROLLBACK");
            changedMeanwhile = true;
        } else if (from < Schema::CurrentVersion) {
            for (const UpgradeStep& step : Steps()) {
                if (step.toVersion <= from) continue;
                for (const AddedColumn& added : step.addedColumns) {
                    const auto [table, column] = Declared(*schema, added);
                    if (!table) continue;
                    session.ExecuteCommand(CString("ALTER TABLE " + Q(table->name) + " ADD COLUMN IF NOT EXISTS " +
                                                   ServerColumnSql(*table, *column, false)));
                }
            }
            CreateServerIndexesAndViews(session, *schema);
            session.ExecuteCommand(
                CString(fmt::format("UPDATE {} SET version = {}", Q(MarkerTable), Schema::CurrentVersion)));
        }
        if (!changedMeanwhile) session.ExecuteCommand("COMMIT");
    } catch (const DatabaseException& e) {
        try {
            session.ExecuteCommand("ROLLBACK");
        } catch (...) {
        }
        const std::string what =
            fmt::format("the database '{}' on the PostgreSQL server ({}) from schema version {} to {}",
                        address.database, address.Describe().view(), from, Schema::CurrentVersion);
        if (IsSqlState(e, "42501")) // insufficient privilege
            throw DatabaseException(CString(fmt::format(
                "The user '{}' may not change the tables, so cannot upgrade {}: let the owner of its tables open it "
                "once with this version",
                address.user, what)));
        if (IsSqlState(e, "55P03")) // lock not available
            throw DatabaseException(CString(fmt::format(
                "Cannot upgrade {}: another connection kept the database's write lock for 30 seconds; try again",
                what)));
        const CString& engine = e.GetEngineMessage().IsEmpty() ? e.GetMessage() : e.GetEngineMessage();
        throw DatabaseException(
            CString(fmt::format("Upgrading {} failed, nothing was changed: {}", what, engine.view())));
    }
    // Another library made it newer (or another kind) while this one waited: refused as such.
    if (changedMeanwhile) session.CheckProjectDatabase(std::nullopt);
}

std::vector<CString> ServerSchema::CheckDatabase(ServerSession& session) {
    std::vector<CString> problems;
    const long applicationId =
        std::strtol(session.QueryValue(CString(MarkerSql("application_id"))).GetString(), nullptr, 10);
    const int version = std::atoi(session.QueryValue(CString(MarkerSql("version"))).GetString());
    const DatabaseSchema* schema = SchemaOfMarker(applicationId);
    if (!schema) {
        problems.emplace_back(fmt::format("the schema marker names no project database (application id 0x{:08X})",
                                          static_cast<std::uint32_t>(applicationId)));
        return problems;
    }
    if (version != Schema::CurrentVersion)
        problems.emplace_back(
            fmt::format("the schema marker says version {}, not {}", version, Schema::CurrentVersion));
    // What the database holds, one "kind name" per line ("column Table.Column", "index
    // Table.Index", "unique Table.Index", "view Name").
    const std::string inSchema = "relnamespace = current_schema()::regnamespace";
    const std::string present =
        session
            .QueryValue(
                CString("SELECT string_agg(entry, E'\\n') FROM ("
                        "SELECT 'column ' || c.relname || '.' || a.attname AS entry FROM pg_catalog.pg_attribute a "
                        "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid WHERE c." +
                        inSchema +
                        " AND c.relkind IN ('r', 'p') "
                        "AND a.attnum > 0 AND NOT a.attisdropped "
                        "UNION ALL SELECT CASE WHEN x.indisunique THEN 'unique ' ELSE 'index ' END || t.relname || '.' "
                        "|| i.relname "
                        "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                        "JOIN pg_catalog.pg_class t ON t.oid = x.indrelid WHERE t." +
                        inSchema +
                        " "
                        "UNION ALL SELECT 'table ' || relname FROM pg_catalog.pg_class WHERE " +
                        inSchema +
                        " AND relkind IN ('r', 'p') "
                        "UNION ALL SELECT 'view ' || relname FROM pg_catalog.pg_class WHERE " +
                        inSchema + " AND relkind = 'v') found"))
            .str();
    std::set<std::string> found;
    for (std::size_t at = 0; at < present.size();) {
        const std::size_t end = std::min(present.find('\n', at), present.size());
        found.insert(present.substr(at, end - at));
        at = end + 1;
    }
    for (const Table& table : schema->tables) {
        if (!found.count(std::string("table ") + table.name)) {
            problems.emplace_back(fmt::format("the table '{}' is missing", table.name));
            continue;
        }
        for (const Column& column : table.columns)
            if (!found.count(fmt::format("column {}.{}", table.name, column.name)))
                problems.emplace_back(fmt::format("the column '{}.{}' is missing", table.name, column.name));
        for (const Index& index : table.indexes) {
            const std::string name = fmt::format("{}.{}", table.name, index.name);
            if (found.count("unique " + name)) continue;
            if (found.count("index " + name)) {
                if (index.unique)
                    problems.emplace_back(fmt::format("the index '{}' on '{}' is not unique", index.name, table.name));
                continue;
            }
            problems.emplace_back(fmt::format("the index '{}' on '{}' is missing", index.name, table.name));
        }
    }
    for (const View& view : schema->views)
        if (!found.count(std::string("view ") + view.name))
            problems.emplace_back(fmt::format("the view '{}' is missing", view.name));
    return problems;
}

std::vector<CString> Schema::GetTableNames(DatabaseKind kind) {
    std::vector<CString> names;
    for (const Table& table : SchemaOf(kind).tables) names.emplace_back(table.name);
    return names;
}

std::vector<CString> Schema::UpgradeSteps() {
    std::vector<CString> lines;
    for (const UpgradeStep& step : Steps()) lines.emplace_back(fmt::format("{}: {}", step.toVersion, step.description));
    return lines;
}

} // namespace Kavo::Data
