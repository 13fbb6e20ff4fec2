// The page items of a generated web project of 100,000 pages with 5 items per page in 3
// areas, against the SQLite C API by hand: the active items of every page area by area
// (WebPage::GetItems), and 100,000 lookups by object id with the item cache off and on
// (WebPageItemManager::GetPageItemByObjectID). Both sides read every column of the item
// view and the item's backpack pairs, as loading an item does. The values documents are
// left empty, so the ratios measure listing and loading, not XML parsing. Prints the time
// of each, the ratio library / hand-written and the peak memory of the process.
#include "Common/ProjectCreation.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebProject.h"

#include "HandSqlite.h"
#include "ProjectBench.h"
#include "RatioBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using Common::Webbing::WebPage;
using Common::Webbing::WebPageItem;
using Common::Webbing::WebPageItemManager;
using Common::Webbing::WebProject;

namespace {

// Generate fills g_pageIDs with exactly this many pages. The root page is not among them.
constexpr int kPages = 100000;
// Each top page gets up to kPages / kTopPages - 1 = 999 children under root page 1.
constexpr int kTopPages = 100;
constexpr int kLookups = 100000;
constexpr int kDistinctLookups = 25000; // each looked up four times: links repeat
// The order matches perArea in Generate: main, side, footer.
const char* const kAreas[] = {"main", "side", "footer"};

std::filesystem::path g_root; // removed at exit
std::string g_projectFolder;
std::string g_databaseFile;
// Holds the top pages and their children. Root page 1 is not included.
std::vector<long> g_pageIDs;
std::vector<std::string> g_lookups; // object ids in lookup order
long g_expectedActive = 0;          // active items over all pages and areas

// The library benchmarks dereference this project. It is handed to ProjectBench::Run together with
// the pairs.
WebProject* g_web = nullptr;

// Each hand-written benchmark opens its own connection. NOMUTEX drops SQLite's per-connection
// locking, since each connection is used from one thread. The collation is registered before any
// statement runs.
sqlite3* OpenByHand() {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(g_databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db,
          "open");
    RegisterHandCollation(db);
    return db;
}

// ---- Generation ------------------------------------------------------------------

const char* const kNames[] = {"Welcome", "Introduction", "Opening hours", "Teaser", "Latest news", "Contact",
                              "Prices", "Downloads", "Größentabelle", "Anfahrt", "Team", "Références"};

double Today() {
    // Days since 1899-12-30, as OLE dates count.
    return std::floor(static_cast<double>(std::time(nullptr)) / 86400.0) + 25569.0;
}

void Generate() {
    const auto start = std::chrono::steady_clock::now();
    const Common::ProjectCreation::Result created = Common::ProjectCreation::CreateWebProject(CString(g_projectFolder));
    // OpenByHand reads this path, so it must be set before the next line.
    g_databaseFile = created.DatabaseFile.str();

    sqlite3* db = OpenByHand();
    // All rows go in one transaction. A commit per insert would make generation far slower.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* page = Prepare(db, "INSERT INTO Page (ID, ParentPageID, ProjectFolderID, Type, BuildState, "
                                     "WorkflowState, Position, ObjectID, Active, Visible, Name, AlwaysBuild, Settings) "
                                     "VALUES (?1, ?2, 1, ?3, 1, 2, ?4, ?5, 1, 1, ?6, 0, NULL)");
    // A parent of 0 is stored as NULL, which is used only for the root.
    const auto addPage = [&](long id, long parent, int type, long position) {
        const std::string name = fmt::format("Page {}", id);
        sqlite3_bind_int64(page, 1, id);
        if (parent) sqlite3_bind_int64(page, 2, parent); else sqlite3_bind_null(page, 2);
        sqlite3_bind_int(page, 3, type);
        sqlite3_bind_int64(page, 4, position);
        const std::string objectID = fmt::format("site$Page_{}", id);
        sqlite3_bind_text(page, 5, objectID.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(page, 6, name.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(page), db, "insert page");
        sqlite3_reset(page);
    };
    // The root has type 1. It is inserted but never listed or measured.
    addPage(1, 0, 1, 1);
    long nextPage = 2;
    for (int top = 0; top < kTopPages; ++top) {
        const long topID = nextPage++;
        addPage(topID, 1, 0, top + 1);
        g_pageIDs.push_back(topID);
        // The test nextPage - 1 < kPages equals g_pageIDs.size() + 1 < kPages. Each of the first
        // 99 top pages gets all 999 children, which makes 99,000 pages. Top 100 is page 99,001 and
        // stops after 998 children, at 99,999 pages.
        for (int child = 0; nextPage - 1 < kPages && child < kPages / kTopPages - 1; ++child) {
            addPage(nextPage, topID, 0, child + 1);
            g_pageIDs.push_back(nextPage++);
        }
    }
    // This adds the one missing page, as a child of page 2, to reach exactly 100,000.
    while (static_cast<int>(g_pageIDs.size()) < kPages) {
        addPage(nextPage, 2, 0, nextPage);
        g_pageIDs.push_back(nextPage++);
    }
    sqlite3_finalize(page);

    // Creation and change dates and the editors are fixed. Only identity, area, state, position,
    // name and validity vary per item.
    sqlite3_stmt* item = Prepare(
        db, "INSERT INTO PageItem (ID, PageID, Area, WorkflowState, Position, Name, ObjectID, DateCreated, DateChanged, "
            "Creator, LastEditor, CurrentEditor, Active, DontCache, AlwaysBuild, ActiveBegin, ActiveEnd, AutoImport, "
            "ImportExportValues) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 44000.5, 45100.25, 'editor', 'editor', NULL, ?8, 0, "
            "0, ?9, ?10, 0, NULL)");
    sqlite3_stmt* article = Prepare(db, "INSERT INTO Article (ID, ArticleStyle, ItemTemplate, FieldValues, Meta_Info, "
                                        "Excerpt, [Index]) VALUES (?1, ?2, 'standard', NULL, '', ?3, ?4)");
    sqlite3_stmt* database =
        Prepare(db, "INSERT INTO [Database] (ID, DatabaseStyle, FieldValues, [Index]) VALUES (?1, 'Prices', NULL, ?2)");
    // RefType 2 is what kPairsSql selects by, so these pairs are read back for items.
    sqlite3_stmt* backpack =
        Prepare(db, "INSERT INTO BackpackInfo (RefID, RefType, Name, Value) VALUES (?1, 2, ?2, ?3)");

    // The fixed seed makes data and lookup order the same on every run. The same engine also
    // shuffles the lookups.
    std::mt19937 random(4711);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const double today = Today();
    std::vector<std::string> objectIDs;
    long itemID = 0;
    for (const long pageID : g_pageIDs) {
        // Two items in main and side, one in footer; the second of side is a database.
        const int perArea[] = {2, 2, 1};
        for (int area = 0; area < 3; ++area) {
            for (int position = 1; position <= perArea[area]; ++position) {
                ++itemID;
                const std::string name = kNames[random() % std::size(kNames)];
                const std::string objectID = fmt::format("Item_{}_01", itemID);
                // Each item is switched on with 95% chance and released with 95% chance. Released
                // items get WorkflowState 2, others 0.
                const bool active = !chance(5);
                const bool released = !chance(5);
                sqlite3_bind_int64(item, 1, itemID);
                sqlite3_bind_int64(item, 2, pageID);
                sqlite3_bind_text(item, 3, kAreas[area], -1, SQLITE_STATIC);
                sqlite3_bind_int(item, 4, released ? 2 : 0);
                sqlite3_bind_int(item, 5, position);
                sqlite3_bind_text(item, 6, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(item, 7, objectID.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(item, 8, active);
                // Validity: mostly none, some running, some over, some to come.
                double begin = 0, end = 0;
                // Values 0–9 give a running window, 10–12 an expired one and 13–15 a start 30 days
                // ahead. Values 16–99 give no dates.
                const int dates = static_cast<int>(random() % 100);
                if (dates < 10) begin = today - 100, end = today + 100;
                else if (dates < 13) begin = today - 400, end = today - 30;
                else if (dates < 16) begin = today + 30;
                // A zero date is stored as NULL. sqlite3_column_double reads NULL back as 0.0,
                // which IsActiveByHand treats as no limit.
                if (begin > 0) sqlite3_bind_double(item, 9, begin); else sqlite3_bind_null(item, 9);
                if (end > 0) sqlite3_bind_double(item, 10, end); else sqlite3_bind_null(item, 10);
                Check(sqlite3_step(item), db, "insert item");
                sqlite3_reset(item);
                // Only running or undated items count. The expired (10–12) and future (13–15) ones
                // are left out, matching what IsActiveByHand decides on the same day.
                if (active && released && (dates < 10 || dates >= 16)) ++g_expectedActive;

                const std::string index = name + " " + objectID + " text of the item for the site search";
                // The second item in "side" is a database item; every other item is an article.
                if (area == 1 && position == 2) {
                    sqlite3_bind_int64(database, 1, itemID);
                    sqlite3_bind_text(database, 2, index.c_str(), -1, SQLITE_TRANSIENT);
                    Check(sqlite3_step(database), db, "insert database");
                    sqlite3_reset(database);
                } else {
                    sqlite3_bind_int64(article, 1, itemID);
                    sqlite3_bind_text(article, 2, area == 2 ? "Footer" : position == 1 ? "Text" : "Teaser", -1,
                                      SQLITE_STATIC);
                    sqlite3_bind_text(article, 3, name.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(article, 4, index.c_str(), -1, SQLITE_TRANSIENT);
                    Check(sqlite3_step(article), db, "insert article");
                    sqlite3_reset(article);
                }
                // Some items carry pairs of the host (an import source, say).
                if (chance(10)) {
                    for (const char* key : {"importSource", "importKey"}) {
                        const std::string value = fmt::format("{}-{}", key, itemID);
                        sqlite3_bind_int64(backpack, 1, itemID);
                        sqlite3_bind_text(backpack, 2, key, -1, SQLITE_STATIC);
                        sqlite3_bind_text(backpack, 3, value.c_str(), -1, SQLITE_TRANSIENT);
                        Check(sqlite3_step(backpack), db, "insert backpack");
                        sqlite3_reset(backpack);
                    }
                }
                objectIDs.push_back(objectID);
            }
        }
    }
    // Statements are finalized before COMMIT and the connection is closed. The library then opens
    // the database itself.
    for (sqlite3_stmt* stmt : {item, article, database, backpack}) sqlite3_finalize(stmt);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);

    // Lookups: a fixed set of items, each asked for four times in shuffled order.
    std::vector<std::string> distinct;
    // There are 500,000 items. 7919 shares no factor with 500,000, so i * 7919 mod 500,000 gives
    // 25,000 different ids.
    for (int i = 0; i < kDistinctLookups; ++i)
        distinct.push_back(objectIDs[(static_cast<std::size_t>(i) * 7919) % objectIDs.size()]);
    // i % 25000 repeats each chosen id exactly four times before the shuffle.
    for (int i = 0; i < kLookups; ++i) g_lookups.push_back(distinct[static_cast<std::size_t>(i) % distinct.size()]);
    std::shuffle(g_lookups.begin(), g_lookups.end(), random);

    std::printf("generated %zu pages with %ld items (%ld active) in %.1f s\n", g_pageIDs.size(), itemID,
                g_expectedActive, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// ---- By hand ------------------------------------------------------------------------

// A row of PageItemView held by hand: every column, texts as strings, dates as numbers,
// with the item's backpack pairs.
struct ItemRow {
    std::int64_t id = 0, pageID = 0, workflowState = 0, position = 0;
    std::string area, name, objectID;
    double dateCreated = 0, dateChanged = 0;
    std::string creator, lastEditor, currentEditor;
    bool active = false, dontCache = false, alwaysBuild = false;
    double activeBegin = 0, activeEnd = 0; // 0: none
    bool autoImport = false;
    std::string importExport;
    // Set when Article.ID is not NULL. Otherwise the row is a database item and the database
    // fields hold its values.
    bool isArticle = false;
    std::string articleStyle, itemTemplate, articleValues, metaInfo, excerpt, articleIndex;
    std::string databaseStyle, databaseValues, databaseIndex;
    std::map<std::string, std::string> backpack;
};

std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // NULL becomes an empty string. sqlite3_column_bytes is called after sqlite3_column_text, so
    // the length is that of the text form.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Column order of the view: ID, the PageItem columns (ID again as "PageItem.ID"), the
// Article columns, the Database columns.
void ReadItem(sqlite3_stmt* s, sqlite3_stmt* pairs, ItemRow& row) {
    int c = 1; // skip the leading "ID"
    row.id = sqlite3_column_int64(s, c++);
    row.pageID = sqlite3_column_int64(s, c++);
    row.area = Text(s, c++);
    row.workflowState = sqlite3_column_int64(s, c++);
    row.position = sqlite3_column_int64(s, c++);
    row.name = Text(s, c++);
    row.objectID = Text(s, c++);
    row.dateCreated = sqlite3_column_double(s, c++);
    row.dateChanged = sqlite3_column_double(s, c++);
    row.creator = Text(s, c++);
    row.lastEditor = Text(s, c++);
    row.currentEditor = Text(s, c++);
    row.active = sqlite3_column_int(s, c++) != 0;
    row.dontCache = sqlite3_column_int(s, c++) != 0;
    row.alwaysBuild = sqlite3_column_int(s, c++) != 0;
    row.activeBegin = sqlite3_column_double(s, c++);
    row.activeEnd = sqlite3_column_double(s, c++);
    row.autoImport = sqlite3_column_int(s, c++) != 0;
    row.importExport = Text(s, c++);
    // Only the type of Article.ID is checked here; the value itself is skipped.
    row.isArticle = sqlite3_column_type(s, c) != SQLITE_NULL;
    ++c; // Article.ID
    row.articleStyle = Text(s, c++);
    row.itemTemplate = Text(s, c++);
    row.articleValues = Text(s, c++);
    row.metaInfo = Text(s, c++);
    row.excerpt = Text(s, c++);
    row.articleIndex = Text(s, c++);
    ++c; // Database.ID
    row.databaseStyle = Text(s, c++);
    row.databaseValues = Text(s, c++);
    row.databaseIndex = Text(s, c++);

    // The pairs statement is shared by all items. It is bound, stepped to the end and reset so the
    // next item can rebind it.
    sqlite3_bind_int64(pairs, 1, row.id);
    while (sqlite3_step(pairs) == SQLITE_ROW) row.backpack[Text(pairs, 0)] = Text(pairs, 1);
    sqlite3_reset(pairs);
}

// Released (the workflow option is on), switched on and within its dates by calendar day.
bool IsActiveByHand(const ItemRow& row, double today) {
    // State 2 is the released state written by Generate. Both conditions are also in the SQL, so
    // this repeats the filter.
    if (row.workflowState != 2 || !row.active) return false;
    // The comparison is by calendar day. A begin of 45000.75 on day 45000 floors to 45000, which
    // is not after today, so the item stays active.
    if (row.activeBegin != 0 && std::floor(row.activeBegin) > today) return false;
    if (row.activeEnd != 0 && std::floor(row.activeEnd) < today) return false;
    return true;
}

const char* const kPairsSql = "SELECT Name, Value FROM BackpackInfo WHERE RefID=?1 AND RefType=2";

// ---- 1. Active items of every page, area by area -----------------------------------

void BM_AreaItems_Library(benchmark::State& state) {
    for (auto _ : state) {
        // One page object is reused. Only its ID changes between pages.
        WebPage page(g_web);
        std::list<boost::shared_ptr<WebPageItem>> items;
        long count = 0;
        for (const long id : g_pageIDs) {
            page.ID = id;
            for (const char* area : kAreas) {
                items.clear();
                page.GetItems(area, items, true);
                count += static_cast<long>(items.size());
            }
        }
        // The count must equal g_expectedActive. So GetItems with true must return exactly the
        // active items, or the run reports an error.
        if (count != g_expectedActive) state.SkipWithError("wrong number of active items");
    }
}

void BM_AreaItems_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    sqlite3_stmt* list = Prepare(db, "SELECT * FROM PageItemView WHERE PageID=?1 AND Area=?2 AND Active=1 AND "
                                     "WorkflowState=2 ORDER BY Position");
    sqlite3_stmt* pairs = Prepare(db, kPairsSql);
    const double today = Today();
    for (auto _ : state) {
        // Rows are held by shared pointer, as the library holds its items.
        std::vector<std::shared_ptr<ItemRow>> items;
        long count = 0;
        for (const long id : g_pageIDs) {
            for (const char* area : kAreas) {
                items.clear();
                sqlite3_bind_int64(list, 1, id);
                sqlite3_bind_text(list, 2, area, -1, SQLITE_STATIC);
                while (sqlite3_step(list) == SQLITE_ROW) {
                    auto row = std::make_shared<ItemRow>();
                    ReadItem(list, pairs, *row);
                    if (IsActiveByHand(*row, today)) items.push_back(std::move(row));
                }
                // The statement is reset after each page and area so it can be bound again.
                sqlite3_reset(list);
                count += static_cast<long>(items.size());
            }
        }
        if (count != g_expectedActive) state.SkipWithError("wrong number of active items");
    }
    sqlite3_finalize(pairs);
    sqlite3_finalize(list);
    sqlite3_close_v2(db);
}

// ---- 2. Lookups by object id, cache off and on -------------------------------------

void LookupsLibrary(benchmark::State& state, bool cache) {
    WebPageItemManager& manager = *g_web->GetPageItemManager();
    // The flag is set before the timed loop and switched off again afterwards, so the other
    // benchmarks run without the cache.
    g_web->SetCacheActive(cache);
    for (auto _ : state) {
        // Clearing at the start of each iteration makes it start cold. With the cache on, that
        // gives 25,000 loads and 75,000 hits per iteration.
        manager.ClearCache();
        long found = 0;
        for (const std::string& objectID : g_lookups) found += manager.GetPageItemByObjectID(CString(objectID))->IsEmpty() ? 0 : 1;
        if (found != kLookups) state.SkipWithError("lookups missed items");
    }
    manager.ClearCache();
    g_web->SetCacheActive(false);
}

void LookupsHand(benchmark::State& state, bool cache) {
    sqlite3* db = OpenByHand();
    sqlite3_stmt* byObjectID = Prepare(db, "SELECT * FROM PageItemView WHERE ObjectID=?1");
    sqlite3_stmt* pairs = Prepare(db, kPairsSql);
    // The hand-written cache. It is cleared per iteration, like the library's.
    std::unordered_map<std::string, std::shared_ptr<ItemRow>> known;
    for (auto _ : state) {
        known.clear();
        long found = 0;
        for (const std::string& objectID : g_lookups) {
            if (cache) {
                // A hit counts only if the stored row was found, i.e. has an id above 0.
                if (const auto hit = known.find(objectID); hit != known.end()) {
                    found += hit->second->id > 0;
                    continue;
                }
            }
            auto row = std::make_shared<ItemRow>();
            // SQLITE_STATIC is enough, because objectID lives in g_lookups through the step and
            // the reset.
            sqlite3_bind_text(byObjectID, 1, objectID.data(), static_cast<int>(objectID.size()), SQLITE_STATIC);
            // With no row, id stays 0 and the lookup is not counted, which makes the check below
            // fail.
            if (sqlite3_step(byObjectID) == SQLITE_ROW) ReadItem(byObjectID, pairs, *row);
            sqlite3_reset(byObjectID);
            found += row->id > 0;
            // Misses are cached too, so a repeated unknown id is not queried again.
            if (cache) known.emplace(objectID, std::move(row));
        }
        if (found != kLookups) state.SkipWithError("lookups missed items");
    }
    sqlite3_finalize(pairs);
    sqlite3_finalize(byObjectID);
    sqlite3_close_v2(db);
}

void BM_LookupsOff_Library(benchmark::State& state) { LookupsLibrary(state, false); }
void BM_LookupsOff_Hand(benchmark::State& state) { LookupsHand(state, false); }
void BM_LookupsOn_Library(benchmark::State& state) { LookupsLibrary(state, true); }
void BM_LookupsOn_Hand(benchmark::State& state) { LookupsHand(state, true); }

} // namespace

int main(int argc, char** argv) {
    // This also sets g_root, which is the folder removed at exit.
    g_projectFolder = ProjectBench::MakeProjectFolder("items", g_root);
    // Generation runs before any benchmark. It fills the database, g_pageIDs, g_lookups and
    // g_expectedActive.
    Generate();
    const std::vector<RatioBench::Pair> pairs = {
        {"active items of every page by area", BM_AreaItems_Library, BM_AreaItems_Hand, 1, 1.5},
        {"100,000 items by object id, cache off", BM_LookupsOff_Library, BM_LookupsOff_Hand, 1, 1.5},
        {"100,000 items by object id, cache on", BM_LookupsOn_Library, BM_LookupsOn_Hand, 1, 1.5},
    };
    ProjectBench::Run(argc, argv, g_projectFolder, g_root, g_web, pairs);
    return 0;
}
