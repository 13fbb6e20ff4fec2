// Articles of a generated web project of 100,000 pages with 5 articles each (500,000 in
// all), against pugixml and the SQLite C API by hand: load every article (its row of the
// item view, its field values document) and turn every field value into display text
// through the style's field definitions. The hand-written side reads the same rows,
// parses the same documents with pugixml and does the same string work per field: a copy
// for texts, reading and writing the date for dates; both read each item's backpack pairs.
// Prints the time of each, the ratio library / hand-written and the peak memory.
#include "Common/ProjectCreation.h"
#include "Framework/Variant.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebProject.h"

#include "HandSqlite.h"
#include "ProjectBench.h"
#include "RatioBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <random>
#include <string>

using Common::Webbing::WebArticle;
using Common::Webbing::WebPageItem;
using Common::Webbing::WebProject;

namespace {

// With kItemsPerPage this gives 100,000 × 5 = 500,000 items, one article each.
constexpr int kPages = 100000;
constexpr int kItemsPerPage = 5;
// With 500,000 items, each benchmark iteration issues 50 range queries of 10,000 ids.
constexpr long kChunk = 10000; // items loaded per query, so memory stays bounded

// Set by MakeProjectFolder; ProjectBench::Run deletes it after the pairs.
std::filesystem::path g_root; // removed at exit
std::string g_projectFolder;
// The database file that project creation made; Generate fills it and the hand-written side opens
// it directly.
std::string g_databaseFile;
// The last item id written, equal to the count because ids start at 1 without gaps; both sides
// expect four formatted fields per item.
long g_items = 0;
// Points at the open project only while ProjectBench::Run runs the pairs.
WebProject* g_web = nullptr;

// Non-ASCII letters, quotes, an apostrophe and an ampersand make both sides carry real UTF-8 and
// characters that need escaping.
const char* const kTitles[] = {"Welcome", "Opening hours", "Größentabelle", "Références", "O'Brien's \"tea\" & more",
                               "Latest news"};

// Creates the project through the library, then fills its database through SQLite directly inside
// one transaction, so 500,000 rows cost one commit instead of one each.
void Generate() {
    const Common::ProjectCreation::Result created = Common::ProjectCreation::CreateWebProject(CString(g_projectFolder));
    g_databaseFile = created.DatabaseFile.str();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(g_databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    // Registered before any statement, because the project database declares this collation.
    RegisterHandCollation(db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    // One style, "News", with four fields; this is why both sides expect four fields per article.
    Check(sqlite3_exec(db,
                       "INSERT INTO ArticleStyle (Name, Type, IsUserSelectable, OrderPosition, FieldDefs) VALUES "
                       "('News', 0, 1, 1, '<?xml version=\"1.0\" encoding=\"UTF-8\"?><styles>"
                       "<style type=\"text-singleline\" name=\"Title\"><label>Headline</label></style>"
                       "<style type=\"text-multiline\" name=\"Body\"><label>Text</label></style>"
                       "<style type=\"datetime\" name=\"Published\"><label>Published on</label></style>"
                       "<style type=\"text-singleline\" name=\"Author\"><label>Author</label></style>"
                       "</styles>')",
                       nullptr, nullptr, nullptr),
          db, "style");
    // Page 1 is the root (no parent, Type 1); every other page is a child of page 1 with Type 0.
    // ?1 serves as both ID and Position, ?4 as both ObjectID and Name.
    sqlite3_stmt* page = Prepare(db, "INSERT INTO Page (ID, ParentPageID, ProjectFolderID, Type, BuildState, "
                                     "Position, ObjectID, Active, Visible, Name) VALUES (?1, ?2, 1, ?3, 1, ?1, ?4, 1, "
                                     "1, ?4)");
    // All items sit in area "main" with workflow state 2; ?4, the title, becomes the item name.
    sqlite3_stmt* item = Prepare(db, "INSERT INTO PageItem (ID, PageID, Area, WorkflowState, Position, Name, ObjectID, "
                                     "Active) VALUES (?1, ?2, 'main', 2, ?3, ?4, ?5, 1)");
    // ?3, the title, fills both Excerpt and Index.
    sqlite3_stmt* article = Prepare(db, "INSERT INTO Article (ID, ArticleStyle, ItemTemplate, FieldValues, Excerpt, "
                                        "[Index]) VALUES (?1, 'News', 'standard', ?2, ?3, ?3)");
    // A fixed seed, so every run generates the same titles.
    std::mt19937 random(4711);
    long itemID = 0;
    for (long id = 1; id <= kPages; ++id) {
        const std::string objectID = fmt::format("Page_{}", id);
        sqlite3_bind_int64(page, 1, id);
        if (id == 1) sqlite3_bind_null(page, 2); else sqlite3_bind_int64(page, 2, 1);
        sqlite3_bind_int(page, 3, id == 1 ? 1 : 0);
        sqlite3_bind_text(page, 4, objectID.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(page), db, "insert page");
        // Reset lets the statement run again; the next page rebinds every parameter it uses.
        sqlite3_reset(page);
        for (int position = 1; position <= kItemsPerPage; ++position) {
            ++itemID;
            // Picks one of the six titles for both the item name and the article title.
            const std::string title = kTitles[random() % std::size(kTitles)];
            // Item 7 gets "Item_7_01".
            const std::string name = fmt::format("Item_{}_01", itemID);
            sqlite3_bind_int64(item, 1, itemID);
            sqlite3_bind_int64(item, 2, id);
            sqlite3_bind_int(item, 3, position);
            sqlite3_bind_text(item, 4, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(item, 5, name.c_str(), -1, SQLITE_TRANSIENT);
            Check(sqlite3_step(item), db, "insert item");
            sqlite3_reset(item);
            // Values sit in CDATA so the body's markup stays text. Item 13 gets month 1 + 13 % 12
            // = 2 and day 1 + 13 % 28 = 14.
            const std::string values = fmt::format(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><fields>"
                "<field name=\"Author\"><![CDATA[Anne-Sophie Müller]]></field>"
                "<field name=\"Body\"><![CDATA[<p>{} – the text of article {}, with <b>markup</b> and a link to "
                "oid://page/Page_{} for the site.</p>\n<p>A second paragraph.</p>]]></field>"
                "<field name=\"Published\"><![CDATA[2026-{:02}-{:02} 10:30:00]]></field>"
                "<field name=\"Title\"><![CDATA[{}]]></field></fields>",
                title, itemID, id, 1 + itemID % 12, 1 + itemID % 28, title);
            sqlite3_bind_int64(article, 1, itemID);
            sqlite3_bind_text(article, 2, values.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(article, 3, title.c_str(), -1, SQLITE_TRANSIENT);
            Check(sqlite3_step(article), db, "insert article");
            sqlite3_reset(article);
        }
    }
    // 500,000 after the loops.
    g_items = itemID;
    // The statements are finalized before the commit.
    for (sqlite3_stmt* stmt : {page, item, article}) sqlite3_finalize(stmt);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
}

void BM_Articles_Library(benchmark::State& state) {
    auto& items = *g_web->PageItemManager;
    for (auto _ : state) {
        std::size_t characters = 0, fields = 0;
        // Built anew per iteration, so each iteration reads each style from the database once and
        // reuses it for every later article.
        std::map<CString, Common::Webbing::WebPageItemManager::ArticleStylePtr> styles;
        // BETWEEN is inclusive, so chunks cover 1–10,000, 10,001–20,000 and so on up to g_items.
        for (long first = 1; first <= g_items; first += kChunk) {
            Common::Webbing::WebPageItemManager::ItemList chunk;
            items.GetItemsBySql(CString(fmt::format("SELECT * FROM PageItemView WHERE [ID] BETWEEN {} AND {}", first,
                                                    first + kChunk - 1)),
                                chunk, false);
            for (const auto& item : chunk) {
                // Non-article items are skipped; every generated item is an article.
                const auto* article = dynamic_cast<const WebArticle*>(item.get());
                if (!article) continue;
                // A list shows many articles of few styles: each style is read once.
                auto& style = styles[article->ArticleStyleName];
                if (!style) style = items.GetArticleStyleByName(article->ArticleStyleName);
                // Goes by the style's field definitions; a field without a stored value is
                // formatted from an empty variant.
                for (const auto& field : style->FieldDefs) {
                    const auto value = article->Values.find(field->Name);
                    characters += field->FormatString(value == article->Values.end() ? _variant_t() : value->second)
                                      .GetLength();
                    ++fields;
                }
            }
        }
        // Expects 500,000 × 4 = 2,000,000 fields; a shortfall marks the run as an error, and the
        // Reporter ignores errored runs.
        if (fields != static_cast<std::size_t>(g_items) * 4) state.SkipWithError("not every field was formatted");
        // Keeps the sum alive so the formatting work is not optimized away.
        benchmark::DoNotOptimize(characters);
    }
}

// The display text of a stored date, as the C locale shows it.
std::string FormatDate(const char* text) {
    // Time parts start at 0, so a text with only year, month and day shows 00:00:00.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Fewer than three numbers read means no usable date.
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) < 3) return "Invalid";
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return out;
}

void BM_Articles_Hand(benchmark::State& state) {
    sqlite3* db = nullptr;
    // A read-only connection of its own, apart from the project's.
    Check(sqlite3_open_v2(g_databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    RegisterHandCollation(db);
    sqlite3_stmt* rows = Prepare(db, "SELECT * FROM PageItemView WHERE ID BETWEEN ?1 AND ?2");
    // Loading an item reads its backpack pairs too.
    sqlite3_stmt* pairs = Prepare(db, "SELECT Name, Value FROM BackpackInfo WHERE RefID=?1 AND RefType=2");
    // The column index is looked up once before the loop, by the name the view gives it; -1 if the
    // view has no such column.
    const int valuesColumn = [&] {
        for (int i = 0; i < sqlite3_column_count(rows); ++i)
            if (std::string_view(sqlite3_column_name(rows, i)) == "Article.FieldValues") return i;
        return -1;
    }();
    for (auto _ : state) {
        std::size_t characters = 0, fields = 0;
        for (long first = 1; first <= g_items; first += kChunk) {
            sqlite3_bind_int64(rows, 1, first);
            sqlite3_bind_int64(rows, 2, first + kChunk - 1);
            // Reads every row of the current chunk.
            while (sqlite3_step(rows) == SQLITE_ROW) {
                // Every column read, as loading an item reads them.
                for (int i = 0; i < sqlite3_column_count(rows); ++i) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, i));
                    // Requesting each column as text makes SQLite convert it, as loading does; a
                    // non-empty text adds one.
                    if (text) characters += text[0] != 0;
                }
                // Column 0 is the item id, bound to look up that item's backpack pairs (RefType
                // 2).
                sqlite3_bind_int64(pairs, 1, sqlite3_column_int64(rows, 0));
                while (sqlite3_step(pairs) == SQLITE_ROW) characters += sqlite3_column_bytes(pairs, 1);
                // Reset so the next item can rebind its id.
                sqlite3_reset(pairs);
                // A fresh document per row, so memory does not grow across items.
                pugi::xml_document document;
                const auto* xml = static_cast<const char*>(sqlite3_column_blob(rows, valuesColumn));
                // Parses by byte count, without relying on a terminating zero.
                document.load_buffer(xml, static_cast<std::size_t>(sqlite3_column_bytes(rows, valuesColumn)));
                for (const pugi::xml_node field : document.child("fields").children("field")) {
                    const std::string name = field.attribute("name").value();
                    std::string value;
                    // Joins the field's child nodes; for these documents that is the single CDATA
                    // text.
                    for (const pugi::xml_node part : field.children()) value += part.value();
                    // Only Published is reformatted; every other field is a plain copy.
                    const std::string shown = name == "Published" ? FormatDate(value.c_str()) : value;
                    characters += shown.size();
                    ++fields;
                }
            }
            // Reset before the next chunk rebinds the range.
            sqlite3_reset(rows);
        }
        // The same 2,000,000-field check as the library side.
        if (fields != static_cast<std::size_t>(g_items) * 4) state.SkipWithError("not every field was formatted");
        benchmark::DoNotOptimize(characters);
    }
    // Finalized once, after all iterations have run.
    sqlite3_finalize(rows);
    sqlite3_finalize(pairs);
    sqlite3_close_v2(db);
}

} // namespace

int main(int argc, char** argv) {
    // The folder must exist and be generated before Run opens the project in it.
    g_projectFolder = ProjectBench::MakeProjectFolder("articles", g_root);
    Generate();
    const std::vector<RatioBench::Pair> pairs = {
        {"500,000 articles loaded and formatted", BM_Articles_Library, BM_Articles_Hand, 1, 1.5},
    };
    ProjectBench::Run(argc, argv, g_projectFolder, g_root, g_web, pairs, 5);
    return 0;
}
