// The page manager and the page tree against the SQLite C API by hand, on one generated
// web project of 100,000 pages in several project folders: the build list of page ids,
// a depth-first walk of every tree, the output path of every page with the cache on, and
// object ids for names already taken. Prints the time of each, the ratio library /
// hand-written and the peak memory of the process.
#include "Common/ProjectCreation.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"

#include "HandSqlite.h"
#include "ProjectBench.h"
#include "RatioBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using Common::Webbing::WebPage;
using Common::Webbing::WebPageManager;
using Common::Webbing::WebProject;

namespace {

// Generate fails unless exactly this many non-folder pages exist. Both walks compare their count
// against it, and project folder rows are never counted.
constexpr int kPages = 100000;
constexpr int kProjectFolders = 5;
// This is how many names go into g_takenNames; each ObjectIDs iteration asks for one id per name.
constexpr int kObjectIDCalls = 10000;
// The first three pages that get an item become search pages. They get Meta_Info '1' and
// AlwaysBuild=1, and the build list puts them last.
constexpr int kSearchPages = 3;
// Items at indexes 3 to 402 of pagesNeedingItems are always built. Any further items are not, and
// their pages stay off the build list.
constexpr int kAlwaysBuildItems = 400;

std::filesystem::path g_root;   // removed at exit
std::string g_projectFolder;    // the web project
std::string g_databaseFile;     // its web.mdb
// Generate fills this with kObjectIDCalls names, repeats included, taken from the names pages
// really got.
std::vector<std::string> g_takenNames; // page names whose object ids exist, for the id probing
// Generate computes this count alongside the rows it inserts. Both build list benchmarks compare
// their list size against it on every iteration.
long g_expectedBuildIDs = 0;    // what GetAllPageIDs(true, true) must list

// The library benchmarks dereference this, so it has to point at an open project by the time they
// run.
WebProject* g_web = nullptr;

// Each hand benchmark opens its own connection with this helper. It is opened read-write with
// SQLITE_OPEN_NOMUTEX, so SQLite does not serialize calls on it, and one connection must not be
// used by two threads at once. The hand collation is registered before any statement is prepared
// on it.
sqlite3* OpenByHand() {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(g_databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
    RegisterHandCollation(db);
    return db;
}

// ---- Generation ------------------------------------------------------------------

// Names as users give them: navigation words at the top, more specific ones below,
// some with numbers, some with letters beyond ASCII.
const char* const kTopNames[] = {"Home", "Products", "Services", "About us", "Über uns", "Contact us", "News",
                                 "Support", "Downloads", "Careers", "Impressum", "Partners", "Références",
                                 "Shop", "Blog", "Events"};
// Pages below the top level pick from these at random. Forty percent of them get a number up to
// 4999 appended, which spreads the names out.
const char* const kInnerNames[] = {"Overview", "Technical data", "Prices", "FAQ", "Product", "Press release",
                                   "Team", "Location", "Brochure", "Datenblatt", "Größen und Maße", "Zubehör",
                                   "Case study", "Manual", "Release notes", "Gallery", "Références clients",
                                   "Anfahrt", "Workshop", "Video", "Newsletter", "Job offer", "Ansprechpartner",
                                   "Spare parts", "Warranty", "Installation", "Accessories", "Résumé"};

// The column values of one Page row, in table order after ID.
struct GenPage {
    long id = 0;
    // A value of 0 is written as NULL, which is how folder rows are stored. A NULL read back by
    // sqlite3_column_int64 is 0 again.
    long parent = 0; // 0: NULL
    // This holds the id of the project folder row; a folder row holds its own id.
    long projectFolder = 0;
    int type = 0;
    // Build state 2 is the default. Ten percent of pages get 1, which puts them on the build list.
    int buildState = 2;
    long position = 0;
    // BindText stores empty strings as NULL, so folder rows have no file name and most pages have
    // no folder.
    std::string objectID, name, fileName, folder, rootFolder;
    bool active = true, visible = true, alwaysBuild = false;
};

// The statement takes nineteen numbered parameters in the order InsertPage binds them.
// WorkflowState, the editors, FileType '.html', the template and the images are fixed literals,
// and the hand path code reads that FileType back.
const char* const kInsertPage =
    "INSERT INTO Page (ID, ParentPageID, ProjectFolderID, Type, BuildState, WorkflowState, Position, ObjectID, "
    "DateCreated, DateChanged, Creator, LastEditor, CurrentEditor, Active, ActiveBegin, ActiveEnd, Visible, Name, "
    "Title, Description, FileName, FileType, Folder, RootFolder, TargetUrl, TargetTarget, Template, Image, ImageOpen, "
    "ImageActive, ImageHover, AlwaysBuild, Settings) VALUES "
    "(?1,?2,?3,?4,?5,2,?6,?7,?8,?9,'editor','editor',NULL,?10,NULL,NULL,?11,?12,?13,?14,?15,'.html',?16,?17,NULL,"
    "NULL,'main.htm','nav.gif','nav_open.gif','nav_active.gif','nav_hover.gif',?18,?19)";

// An empty string becomes SQL NULL rather than ''. Text() turns NULL back into an empty string, so
// the round trip is lossless for these columns. SQLITE_TRANSIENT makes SQLite copy the bytes, so
// temporaries such as the title built from p.name are safe to pass.
void BindText(sqlite3_stmt* stmt, int index, const std::string& value) {
    if (value.empty())
        sqlite3_bind_null(stmt, index);
    else
        sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// Every one of the nineteen parameters is bound again on each call. sqlite3_reset keeps old
// bindings, so a skipped bind would silently reuse the previous row's value.
void InsertPage(sqlite3* db, sqlite3_stmt* stmt, const GenPage& p) {
    sqlite3_bind_int64(stmt, 1, p.id);
    if (p.parent) sqlite3_bind_int64(stmt, 2, p.parent); else sqlite3_bind_null(stmt, 2);
    sqlite3_bind_int64(stmt, 3, p.projectFolder);
    sqlite3_bind_int(stmt, 4, p.type);
    sqlite3_bind_int(stmt, 5, p.buildState);
    sqlite3_bind_int64(stmt, 6, p.position);
    BindText(stmt, 7, p.objectID);
    // The creation date varies with the id modulo 2000. For example, id 4711 gives 44000.25 + 711
    // = 44711.25.
    sqlite3_bind_double(stmt, 8, 44000.25 + static_cast<double>(p.id % 2000));
    sqlite3_bind_double(stmt, 9, 45100.5);
    sqlite3_bind_int(stmt, 10, p.active);
    sqlite3_bind_int(stmt, 11, p.visible);
    BindText(stmt, 12, p.name);
    BindText(stmt, 13, p.name + " | Example Corp.");
    BindText(stmt, 14, "The page about " + p.name + ", written by the marketing team for the web site.");
    BindText(stmt, 15, p.fileName);
    BindText(stmt, 16, p.folder);
    BindText(stmt, 17, p.rootFolder);
    sqlite3_bind_int(stmt, 18, p.alwaysBuild);
    // Project folders (type 1) get a values document in Settings, and ordinary pages get an empty
    // root element.
    BindText(stmt, 19, p.type == 1 ? "<?xml version='1.0' encoding='UTF-8'?><values><general BadUrlAddress=\"\" "
                                     "BadUrlTarget=\"\"/></values>"
                                   : "<?xml version='1.0' encoding='UTF-8'?><root/>"); // a page without values
    Check(sqlite3_step(stmt), db, "insert page");
    sqlite3_reset(stmt);
}

// Only ASCII letters are lowered. UTF-8 bytes of letters such as Ü pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A folder joins its parent's: root + "/" + folder, the root alone for an empty folder.
std::string JoinFolders(const std::string& root, const std::string& folder) {
    if (folder.empty()) return root;
    std::string joined = root + "/" + folder;
    // A root of "/" would give "//products", so one slash is dropped to make "/products". An empty
    // root with folder "x" gives "/x".
    if (joined.rfind("//", 0) == 0) joined.erase(0, 1);
    return joined;
}

// The project is created first, then every row is written through a single hand connection inside
// one transaction.
void Generate() {
    const auto start = std::chrono::steady_clock::now();
    // The database file path of the new project is kept for every later OpenByHand call.
    const Common::ProjectCreation::Result created = Common::ProjectCreation::CreateWebProject(CString(g_projectFolder));
    g_databaseFile = created.DatabaseFile.str();

    sqlite3* db = OpenByHand();
    // A single transaction covers all 100,000 inserts. Without it, each insert would commit on its
    // own.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = Prepare(db, kInsertPage);

    // The fixed seed makes the trees, names and build counts identical on every run.
    std::mt19937 random(4711);
    // chance(p) is true for about p of every 100 calls. It draws from the same engine, so it also
    // advances the sequence used for names and fan-out.
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::unordered_set<std::string> usedIDs;
    // This counts uses of each name, but only the keys are read later, as the set of distinct
    // names.
    std::unordered_map<std::string, int> nameUses;
    // This maps each base id to the last number appended to it.
    std::unordered_map<std::string, int> lastSuffix;
    // Object ids the way a page gets one: the valid form of its name, then "_01" to
    // "_10", then further numbers.
    const auto objectIDFor = [&](const std::string& name) {
        // The first page whose name yields a given base gets the base itself.
        const std::string base = StringHelper::MakeValidObjectID(CString(name)).str();
        if (usedIDs.insert(base).second) return base;
        // Counting on from the last number given keeps thousands of "Overview" pages cheap.
        for (int& n = lastSuffix[base];;) {
            std::string candidate = fmt::format("{}_{:02d}", base, ++n);
            if (usedIDs.insert(candidate).second) return candidate;
        }
    };

    // Folders and pages draw from one counter in insertion order. Because children are generated
    // right after their parent, every id is larger than its parent's.
    long nextID = 1;
    long pages = 0, buildIDs = 0;
    std::vector<long> pagesNeedingItems;
    // This gives 100000 / 5 = 20000 pages per project folder, not counting the folder row.
    const int budget = kPages / kProjectFolders;
    for (int f = 0; f < kProjectFolders; ++f) {
        // A project folder row is type 1 with no parent and a root folder of "/". Its
        // projectFolder is its own id.
        GenPage folder;
        folder.id = nextID++;
        folder.projectFolder = folder.id;
        folder.type = 1;
        folder.position = f + 1;
        folder.name = fmt::format("Site {}", f + 1);
        folder.objectID = objectIDFor(folder.name);
        folder.rootFolder.assign(1, '/');
        InsertPage(db, insert, folder);

        // Depth 4 to 6 below the folder; fan-out chosen so the tree slightly overshoots
        // its share, which the budget then cuts.
        const int depth = 4 + f % 3;
        // The expected sizes overshoot the 20,000 budget. With depth 4 and fan-out 12, 12 + 144 +
        // 1728 + 20736 = 22620 pages. With depth 5 and 7.2, about 22,470. With depth 6 and 5.15,
        // about 23,150. Since f % 3 cycles, the folders get depths 4, 5, 6, 4, 5.
        const double fanout = depth == 4 ? 12.0 : depth == 5 ? 7.2 : 5.15;
        int left = budget;
        std::function<void(const GenPage&, int)> children = [&](const GenPage& parent, int level) {
            // The integer part of the fan-out is always used, plus one more child with a
            // probability equal to the fractional part. For example, 7.2 gives 7 children, or 8 in
            // roughly 20 percent of cases.
            const int count = static_cast<int>(fanout) + (static_cast<double>(random() % 1000) / 1000.0 <
                                                                  fanout - static_cast<int>(fanout));
            // Once left reaches zero, every level stops adding children. The last subtrees visited
            // are therefore cut short.
            for (int c = 0; c < count && left > 0; ++c) {
                GenPage page;
                page.id = nextID++;
                page.parent = parent.id;
                page.projectFolder = folder.id;
                page.position = c + 1;
                if (level == 1) {
                    // The fan-outs allow at most 12 top-level children, fewer than the 16 top
                    // names, so each top page has a distinct name within its folder.
                    page.name = kTopNames[static_cast<std::size_t>(c) % std::size(kTopNames)];
                } else {
                    page.name = kInnerNames[random() % std::size(kInnerNames)];
                    if (chance(40)) page.name += fmt::format(" {}", random() % 5000);
                }
                ++nameUses[page.name];
                page.objectID = objectIDFor(page.name);
                // The file name is the object id lowercased.
                page.fileName = Lower(page.objectID);
                // Every top-level page and a quarter of the deeper ones get a folder of their own.
                // It is built from the name, not from the suffixed id, so pages with equal names
                // get equal folders.
                page.folder = level == 1 || chance(25) ? Lower(StringHelper::MakeValidObjectID(CString(page.name)).str()) : "";
                // A page's root is its parent's root joined with the parent's folder. For example,
                // a child of a top page with folder "products" gets "/products".
                page.rootFolder = JoinFolders(parent.rootFolder, parent.folder);
                // Five percent of pages are inactive, ten percent hidden, ten percent in build
                // state 1, and one percent marked AlwaysBuild.
                page.active = !chance(5);
                page.visible = !chance(10);
                page.buildState = chance(10) ? 1 : 2;
                page.alwaysBuild = chance(1);
                InsertPage(db, insert, page);
                --left;
                ++pages;
                // This applies the same rule as the hand query: active, and either build state 1
                // or AlwaysBuild. Pages not counted here can get an item below without being
                // counted twice.
                if (page.active && (page.buildState == 1 || page.alwaysBuild)) ++buildIDs;
                else if (page.active && chance(2)) pagesNeedingItems.push_back(page.id);
                // The recursion descends before the next sibling, so rows are inserted depth-first
                // in position order.
                if (level < depth) children(page, level + 1);
            }
        };
        children(folder, 1);
    }
    sqlite3_finalize(insert);

    // Page items: some always built (their pages join the build list), a few site-search
    // articles (their pages come last in it).
    sqlite3_stmt* item = Prepare(db, "INSERT INTO PageItem (PageID, Area, WorkflowState, Position, Name, Active, "
                                     "DontCache, AlwaysBuild) VALUES (?1, 'main', 2, 1, 'Text', 1, 0, ?2)");
    // Each article takes the rowid of the item just inserted as its ID, so every item has exactly
    // one article.
    sqlite3_stmt* article = Prepare(db, "INSERT INTO Article (ID, ArticleStyle, Meta_Info) VALUES (?1, 'text', ?2)");
    for (std::size_t i = 0; i < pagesNeedingItems.size(); ++i) {
        // Indexes 0 to 2 are search pages. The always condition also covers them, so they are
        // counted once.
        const bool search = i < kSearchPages;
        const bool always = static_cast<int>(i) < kSearchPages + kAlwaysBuildItems;
        sqlite3_bind_int64(item, 1, pagesNeedingItems[i]);
        sqlite3_bind_int(item, 2, always);
        Check(sqlite3_step(item), db, "insert item");
        sqlite3_reset(item);
        // The last inserted rowid on this connection is the PageItem row from the step just above.
        sqlite3_bind_int64(article, 1, sqlite3_last_insert_rowid(db));
        // Search pages get Meta_Info "1", and the others get NULL through BindText.
        BindText(article, 2, search ? "1" : "");
        Check(sqlite3_step(article), db, "insert article");
        sqlite3_reset(article);
        if (search || always) ++buildIDs; // a search page counts once, at the end
    }
    sqlite3_finalize(item);
    sqlite3_finalize(article);
    // Search pages index the whole site: they are rebuilt every time.
    for (std::size_t i = 0; i < pagesNeedingItems.size() && i < kSearchPages; ++i)
        Check(sqlite3_exec(db, fmt::format("UPDATE Page SET AlwaysBuild=1 WHERE ID={}", pagesNeedingItems[i]).c_str(),
                           nullptr, nullptr, nullptr),
              db, "search page");
    // The commit comes before the close, so the library and the benchmark connections see every
    // row.
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    g_expectedBuildIDs = buildIDs;

    // The names to probe: taken ones, many of them with all eleven candidates taken.
    std::vector<std::string> names;
    // Sorting the distinct names fixes their order independently of the unordered_map's iteration
    // order.
    for (const auto& [name, uses] : nameUses) names.push_back(name);
    std::sort(names.begin(), names.end());
    // This walks the sorted names with a stride of 7919 modulo their count. When there are fewer
    // than 10,000 names, some of them repeat.
    for (int i = 0; i < kObjectIDCalls; ++i) g_takenNames.push_back(names[(static_cast<std::size_t>(i) * 7919) % names.size()]);

    std::printf("generated %ld pages in %d project folders (%zu distinct names) in %.1f s\n", pages, kProjectFolders,
                names.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // If the trees fell short of their budgets, every later count check would fail, so the program
    // stops here before benchmarking.
    if (pages != kPages) {
        std::fprintf(stderr, "generated %ld pages instead of %d\n", pages, kPages);
        std::exit(1);
    }
}

// ---- 1. Build list of page ids --------------------------------------------------

void BM_BuildIDs_Library(benchmark::State& state) {
    std::list<long> ids;
    for (auto _ : state) {
        // The list is not cleared in this loop. The size check fails on any iteration where the
        // list size differs from the expected count.
        g_web->PageManager->GetAllPageIDs(ids, true, true);
        if (static_cast<long>(ids.size()) != g_expectedBuildIDs) state.SkipWithError("wrong build list");
    }
}

void BM_BuildIDs_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    std::list<long> ids;
    for (auto _ : state) {
        ids.clear();
        // The build list is assembled only if some active page has build state 1. Otherwise the
        // list stays empty, and the size check then fails.
        sqlite3_stmt* check = Prepare(db, "SELECT * FROM Page WHERE Active=1 AND BuildState=1");
        const bool any = sqlite3_step(check) == SQLITE_ROW;
        sqlite3_finalize(check);
        if (any) {
            std::vector<long> search;
            // These are active pages carrying an item whose Meta_Info is '1', which are the three
            // search pages.
            sqlite3_stmt* stmt = Prepare(db, "SELECT * FROM Page WHERE Active=1 AND ID IN "
                                             "(SELECT PageID FROM PageItemView WHERE Meta_Info='1')");
            while (sqlite3_step(stmt) == SQLITE_ROW) search.push_back(sqlite3_column_int64(stmt, 0));
            sqlite3_finalize(stmt);
            const char* const mustBuild =
                "((BuildState=1 OR AlwaysBuild=1) OR (ID IN (SELECT PageID FROM PageItem WHERE PageItem.AlwaysBuild=1)))";
            // The two queries share one condition. The first excludes each search page and the
            // second selects only them, so the search pages end up last in ids. For search ids {7,
            // 9}, main gets " AND ID<>7 AND ID<>9" and last gets " AND (ID=7 OR ID=9)".
            std::string main = fmt::format("SELECT * FROM Page WHERE Active=1 AND {}", mustBuild);
            std::string last = fmt::format("SELECT * FROM Page WHERE Active=1 AND {}", mustBuild);
            for (std::size_t i = 0; i < search.size(); ++i) {
                main += fmt::format(" AND ID<>{}", search[i]);
                last += fmt::format("{}ID={}", i ? " OR " : " AND (", search[i]);
            }
            // The parenthesis is closed only after at least one id has opened it.
            if (!search.empty()) last += ")";
            stmt = Prepare(db, main);
            while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
            sqlite3_finalize(stmt);
            if (!search.empty()) {
                stmt = Prepare(db, last);
                while (sqlite3_step(stmt) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(stmt, 0));
                sqlite3_finalize(stmt);
            }
        }
        if (static_cast<long>(ids.size()) != g_expectedBuildIDs) state.SkipWithError("wrong build list");
    }
    sqlite3_close_v2(db);
}

// ---- 2. Depth-first walk of every tree ------------------------------------------

long WalkLibrary(const WebPage& page) {
    std::list<boost::shared_ptr<WebPage>> children;
    page.GetChildPages(children, false, false);
    long count = 0;
    // Each child counts one plus all of its descendants. The page passed in is not counted, so
    // folders add only their trees.
    for (const auto& child : children) count += 1 + WalkLibrary(*child);
    return count;
}

void BM_Walk_Library(benchmark::State& state) {
    for (auto _ : state) {
        WebPageManager::FolderList folders;
        g_web->PageManager->GetProjectFolders(folders, false, false);
        long count = 0;
        for (const auto& folder : folders) count += WalkLibrary(*folder);
        // Project folders themselves are not counted, so a complete walk gives exactly kPages.
        if (count != kPages) state.SkipWithError("walk missed pages");
    }
}

// A page row held by hand: every column, texts as strings, dates as numbers.
struct PageRow {
    // ReadRow relies on SELECT * returning the 33 columns in the order of this struct.
    std::int64_t id = 0, parent = 0, projectFolder = 0, type = 0, buildState = 0, workflowState = 0, position = 0;
    std::string objectID;
    double dateCreated = 0, dateChanged = 0;
    std::string creator, lastEditor, currentEditor;
    bool active = false;
    double activeBegin = 0, activeEnd = 0;
    bool visible = false;
    std::string name, title, description, fileName, fileType, folder, rootFolder, targetUrl, targetTarget, templateName,
        image, imageOpen, imageActive, imageHover;
    bool alwaysBuild = false;
    std::string settings;
};

std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // sqlite3_column_bytes is called after sqlite3_column_text, so it gives the length of the text
    // just fetched. NULL becomes an empty string.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

void ReadRow(sqlite3_stmt* s, PageRow& row) {
    int c = 0;
    // All 33 columns are read, with an index that advances in step with the struct's order. NULL
    // integers and doubles read as 0.
    row.id = sqlite3_column_int64(s, c++);
    row.parent = sqlite3_column_int64(s, c++);
    row.projectFolder = sqlite3_column_int64(s, c++);
    row.type = sqlite3_column_int64(s, c++);
    row.buildState = sqlite3_column_int64(s, c++);
    row.workflowState = sqlite3_column_int64(s, c++);
    row.position = sqlite3_column_int64(s, c++);
    row.objectID = Text(s, c++);
    row.dateCreated = sqlite3_column_double(s, c++);
    row.dateChanged = sqlite3_column_double(s, c++);
    row.creator = Text(s, c++);
    row.lastEditor = Text(s, c++);
    row.currentEditor = Text(s, c++);
    row.active = sqlite3_column_int(s, c++) != 0;
    row.activeBegin = sqlite3_column_double(s, c++);
    row.activeEnd = sqlite3_column_double(s, c++);
    row.visible = sqlite3_column_int(s, c++) != 0;
    row.name = Text(s, c++);
    row.title = Text(s, c++);
    row.description = Text(s, c++);
    row.fileName = Text(s, c++);
    row.fileType = Text(s, c++);
    row.folder = Text(s, c++);
    row.rootFolder = Text(s, c++);
    row.targetUrl = Text(s, c++);
    row.targetTarget = Text(s, c++);
    row.templateName = Text(s, c++);
    row.image = Text(s, c++);
    row.imageOpen = Text(s, c++);
    row.imageActive = Text(s, c++);
    row.imageHover = Text(s, c++);
    row.alwaysBuild = sqlite3_column_int(s, c++) != 0;
    row.settings = Text(s, c++);
}

// All child rows are read and the statement is reset before recursing, because the recursive calls
// rebind and step the same prepared statement. Stepping it inside the loop would discard the
// parent's remaining rows.
long WalkHand(sqlite3_stmt* children, std::int64_t parentID) {
    std::vector<PageRow> rows;
    sqlite3_bind_int64(children, 1, parentID);
    while (sqlite3_step(children) == SQLITE_ROW) ReadRow(children, rows.emplace_back());
    sqlite3_reset(children);
    long count = 0;
    for (const PageRow& row : rows) count += 1 + WalkHand(children, row.id);
    return count;
}

void BM_Walk_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    // The child query is prepared once, outside the timed loop. The query for top rows is prepared
    // on every iteration.
    sqlite3_stmt* children = Prepare(db, "SELECT * FROM Page WHERE ParentPageID=? ORDER BY Position");
    for (auto _ : state) {
        std::vector<PageRow> folders;
        // Project folders are the rows with a NULL parent.
        sqlite3_stmt* top = Prepare(db, "SELECT * FROM Page WHERE ParentPageID IS NULL ORDER BY Position");
        while (sqlite3_step(top) == SQLITE_ROW) ReadRow(top, folders.emplace_back());
        sqlite3_finalize(top);
        long count = 0;
        for (const PageRow& folder : folders) count += WalkHand(children, folder.id);
        if (count != kPages) state.SkipWithError("walk missed pages");
    }
    sqlite3_finalize(children);
    sqlite3_close_v2(db);
}

// ---- 3. Output path of every page -------------------------------------------------

std::vector<long> g_pageIDs; // every page, parents before children
// Zero means not yet set, and the first library iteration sets it. The hand benchmark compares
// only once this is set, so it checks nothing if it runs before the library one.
std::size_t g_pathHash = 0;  // the library's paths, which the hand-written ones must match

void BM_Paths_Library(benchmark::State& state) {
    WebPageManager& pages = *g_web->PageManager;
    // The cache is turned on for this benchmark and off at its end. ClearCache at the top of each
    // iteration makes every iteration start empty.
    g_web->SetCacheActive(true);
    for (auto _ : state) {
        pages.ClearCache();
        std::size_t hash = 0;
        for (long id : g_pageIDs) {
            // The ids stay near 100,005, well within the range of int.
            const auto page = pages.GetPageByID(static_cast<int>(id));
            const CString path = pages.GetVirtualPagePath(page.get(), nullptr);
            // Combining as hash * 31 + h depends on order, so the same paths in a different order
            // give a different hash.
            hash = hash * 31 + std::hash<std::string_view>()(path.view());
        }
        if (g_pathHash == 0) g_pathHash = hash;
        if (hash != g_pathHash) state.SkipWithError("paths changed");
    }
    pages.ClearCache();
    g_web->SetCacheActive(false);
}

// The folder of a page from its parents' folders, each page's folder cached by id.
void BM_Paths_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    sqlite3_stmt* byID = Prepare(db, "SELECT * FROM Page WHERE ID=?");
    // This maps a page id to the folder its children sit in, which is the page's root joined with
    // its own folder.
    std::unordered_map<std::int64_t, std::string> folders; // the folder a page's children sit in
    PageRow row;
    // Given a parent id, this returns the folder for that parent's children. It returns a
    // reference into the map; references to unordered_map elements stay valid through rehashing,
    // but not through clear().
    std::function<const std::string&(std::int64_t)> childFolder = [&](std::int64_t id) -> const std::string& {
        if (const auto found = folders.find(id); found != folders.end()) return found->second;
        sqlite3_bind_int64(byID, 1, id);
        PageRow parentRow;
        if (sqlite3_step(byID) == SQLITE_ROW) ReadRow(byID, parentRow);
        sqlite3_reset(byID);
        const std::string root =
            parentRow.type == 1 || parentRow.parent == 0 ? parentRow.rootFolder : childFolder(parentRow.parent);
        // For example, a folder row with root "/" and no folder gives "/". A top page with folder
        // "products" under it then gives "/products".
        return folders[id] = JoinFolders(root, parentRow.folder);
    };
    for (auto _ : state) {
        folders.clear();
        std::size_t hash = 0;
        // g_pageIDs lists parents before children, and each page caches its own entry at the
        // emplace below. As a result, childFolder queries the database only for project folder
        // rows, once per folder per iteration.
        for (long id : g_pageIDs) {
            sqlite3_bind_int64(byID, 1, id);
            if (sqlite3_step(byID) == SQLITE_ROW) ReadRow(byID, row);
            sqlite3_reset(byID);
            // root is copied, so clearing the map later does not affect it.
            const std::string root = childFolder(row.parent);
            // An empty folder uses the root, and a leading '/' is taken as absolute. Otherwise the
            // folder is appended to the root, with a root of "/" dropped to avoid "//". For
            // example, root "/products" and folder "faq" give "/products/faq".
            std::string folder = row.folder.empty() ? root
                                 : row.folder[0] == '/' ? row.folder
                                                        : (root == "/" ? std::string() : root) + "/" + row.folder;
            // The site root and trailing slashes are removed before the file name is appended. A
            // page with no folder of its own under root "/" therefore gets "/" + fileName +
            // ".html".
            if (folder == "/") folder.clear();
            while (!folder.empty() && folder.back() == '/') folder.pop_back();
            const std::string path = folder + "/" + row.fileName + row.fileType;
            // emplace leaves an existing entry untouched.
            folders.emplace(row.id, JoinFolders(root, row.folder));
            hash = hash * 31 + std::hash<std::string_view>()(path);
        }
        if (g_pathHash != 0 && hash != g_pathHash) state.SkipWithError("paths differ from the library's");
    }
    sqlite3_finalize(byID);
    sqlite3_close_v2(db);
}

// ---- 4. Object ids for names already taken ---------------------------------------

void BM_ObjectIDs_Library(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t length = 0;
        for (const std::string& name : g_takenNames)
            length += static_cast<std::size_t>(g_web->PageManager->GeneratePageObjectID(CString(name), 0).GetLength());
        // DoNotOptimize keeps the summed lengths, so the calls cannot be discarded as unused.
        benchmark::DoNotOptimize(length);
    }
}

void BM_ObjectIDs_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    // The second parameter is always bound to 0, and ids start at 1, so any page with that object
    // id counts as taken.
    sqlite3_stmt* inUse = Prepare(db, "SELECT COUNT(*) FROM Page WHERE ObjectID=?1 AND ID<>?2");
    const auto taken = [&](const std::string& candidate) {
        sqlite3_bind_text(inUse, 1, candidate.data(), static_cast<int>(candidate.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(inUse, 2, 0);
        const bool result = sqlite3_step(inUse) == SQLITE_ROW && sqlite3_column_int64(inUse, 0) > 0;
        sqlite3_reset(inUse);
        return result;
    };
    for (auto _ : state) {
        std::size_t length = 0;
        for (const std::string& name : g_takenNames) {
            const std::string base = StringHelper::MakeValidObjectID(CString(name)).str();
            std::string id;
            // An empty base skips every candidate and goes straight to a GUID.
            if (!base.empty() && !taken(base)) id = base;
            // Only _01 to _10 are tried. A name used more than ten times in generation has all
            // eleven candidates taken, so it falls through to a GUID.
            for (int n = 1; id.empty() && !base.empty() && n <= 10; ++n) {
                std::string candidate = fmt::format("{}_{:02d}", base, n);
                if (!taken(candidate)) id = std::move(candidate);
            }
            if (id.empty()) id = Kavo::Security::Cryptography::Simple::GetGuidString().str();
            length += id.size();
        }
        benchmark::DoNotOptimize(length);
    }
    sqlite3_finalize(inUse);
    sqlite3_close_v2(db);
}

} // namespace

int main(int argc, char** argv) {
    // Generate needs the project folder, so it must be set first.
    g_projectFolder = ProjectBench::MakeProjectFolder("pages", g_root);
    Generate();
    const std::vector<RatioBench::Pair> pairs = {
        {"GetAllPageIDs(active, to build)", BM_BuildIDs_Library, BM_BuildIDs_Hand, 5, 1.5},
        {"depth-first walk, GetChildPages", BM_Walk_Library, BM_Walk_Hand, 1, 1.5},
        {"GetVirtualPagePath of every page", BM_Paths_Library, BM_Paths_Hand, 1, 1.5},
        {"10,000 GeneratePageObjectID, taken", BM_ObjectIDs_Library, BM_ObjectIDs_Hand, 1, 1.5},
    };
    // The callback fills g_pageIDs, which both path benchmarks iterate.
    ProjectBench::Run(argc, argv, g_projectFolder, g_root, g_web, pairs, 5, [] {
        // Every page, parents before children, in id order as generated.
        sqlite3* db = OpenByHand();
        // Type 0 leaves out the project folder rows. Ordering by id gives parents before children,
        // because ids were assigned depth-first.
        sqlite3_stmt* stmt = Prepare(db, "SELECT ID FROM Page WHERE Type=0 ORDER BY ID");
        while (sqlite3_step(stmt) == SQLITE_ROW) g_pageIDs.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    });
    return 0;
}
