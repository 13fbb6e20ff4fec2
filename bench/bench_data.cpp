// The data layer against the SQLite C API by hand, on one generated web.mdb with
// 100,000 pages: a full scan of the Page table, lookups by object id, and page inserts
// in one transaction. Prints the time of each and the ratio library / hand-written.
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/SqlQuote.h"

#include "HandSqlite.h"
#include "PageRows.h"
#include "RatioBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Kavo::Data;

using PageRows::WritePage;

namespace {

// Rows generated; RemoveInserted treats every ID above this as a benchmark insert, so the
// generated rows must hold IDs 1 to kPages.
constexpr int kPages = 100000;
// Each lookup indexes g_objectIds, so kLookups may not exceed kPages.
constexpr int kLookups = 100000;
constexpr int kInserts = 10000;

// The columns of Page as the page entity writes and reads them.
const char* const kColumns[] = {
    "ID", "ParentPageID", "ProjectFolderID", "Type", "BuildState", "WorkflowState", "Position", "ObjectID",
    "DateCreated", "DateChanged", "Creator", "LastEditor", "CurrentEditor", "Active", "ActiveBegin", "ActiveEnd",
    "Visible", "Name", "Title", "Description", "FileName", "FileType", "Folder", "RootFolder", "TargetUrl",
    "TargetTarget", "Template", "Image", "ImageOpen", "ImageActive", "ImageHover", "AlwaysBuild", "Settings"};
// 33 names; BM_Scan_Hand reads this many columns of every row.
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

std::string g_file;
// Object ids of all generated pages, shuffled by Generate into the order the lookups use.
std::vector<std::string> g_objectIds;

// Each hand-written benchmark opens its own connection; synchronous=FULL makes every hand-side
// commit sync to disk.
sqlite3* OpenByHand() {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(g_file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
    RegisterHandCollation(db);
    Check(sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db, "pragma");
    return db;
}

// Leaves out kColumns[0], ID, so SQLite assigns it; the other 32 names get ?1 to ?32, e.g.
// ("ParentPageID","ProjectFolderID",...) VALUES (?1,?2,...).
std::string InsertSql() {
    std::string names, values;
    for (int i = 1; i < kColumnCount; ++i) {
        if (i > 1) { names += ','; values += ','; }
        names += fmt::format("\"{}\"", kColumns[i]);
        values += fmt::format("?{}", i);
    }
    return "INSERT INTO \"Page\" (" + names + ") VALUES (" + values + ")";
}

// Binds the values of page n (columns 1.. of kColumns) by hand.
void BindPage(sqlite3_stmt* stmt, int n, std::string& scratch) {
    // p numbers the placeholders; the binds below must follow kColumns from ParentPageID on, one
    // each, or values land in the wrong columns.
    int p = 0;
    auto text = [&](const std::string& value) {
        sqlite3_bind_text(stmt, ++p, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };
    // Pages 1 to 9 get no parent; page 57 gets parent 5.
    if (n < 10) sqlite3_bind_null(stmt, ++p); else sqlite3_bind_int(stmt, ++p, n / 10);
    sqlite3_bind_int(stmt, ++p, 1);
    sqlite3_bind_int(stmt, ++p, 0);
    // Type alternates between 0 and 1 with n.
    sqlite3_bind_int(stmt, ++p, n % 2);
    sqlite3_bind_int(stmt, ++p, 2);
    sqlite3_bind_int(stmt, ++p, n % 10);
    // ObjectID, e.g. page-000057, in the same form Generate stores for the lookups.
    text(fmt::format("page-{:06d}", n));
    // DateCreated rises by a thousandth of a day per page.
    sqlite3_bind_double(stmt, ++p, 45000.25 + n / 1000.0);
    sqlite3_bind_double(stmt, ++p, 45100.5);
    text("editor");
    text("editor");
    sqlite3_bind_null(stmt, ++p);
    sqlite3_bind_int(stmt, ++p, 1);
    sqlite3_bind_null(stmt, ++p);
    sqlite3_bind_null(stmt, ++p);
    sqlite3_bind_int(stmt, ++p, 1);
    text(fmt::format("Page {}", n));
    text(fmt::format("The title of page number {}", n));
    // scratch is reused across calls to hold the description; SQLITE_TRANSIENT makes SQLite copy
    // each text, so nothing bound points into a temporary afterwards.
    scratch = fmt::format("A description of page {} that is long enough to look like the text a user writes.", n);
    text(scratch);
    text(fmt::format("page{}", n));
    text(".html");
    text("folder");
    text("/site/section");
    sqlite3_bind_null(stmt, ++p);
    sqlite3_bind_null(stmt, ++p);
    text("main.htm");
    text("nav.gif");
    text("nav_open.gif");
    text("nav_active.gif");
    text("nav_hover.gif");
    sqlite3_bind_int(stmt, ++p, 0);
    text("<?xml version='1.0' encoding='UTF-8'?><values><general BadUrlAddress=\"\" BadUrlTarget=\"\"/></values>");
}

void Generate() {
    const auto start = std::chrono::steady_clock::now();
    // The schema is created first, and its time is part of the printed generation time.
    Schema::CreateWebDatabase(CString(g_file));
    sqlite3* db = OpenByHand();
    // All 100,000 inserts share one transaction and one commit.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, InsertSql().c_str(), -1, &insert, nullptr), db, "prepare");
    std::string scratch;
    for (int n = 1; n <= kPages; ++n) {
        BindPage(insert, n, scratch);
        Check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
        // Same format BindPage writes into ObjectID, so every lookup finds its row.
        g_objectIds.push_back(fmt::format("page-{:06d}", n));
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    // Lookups in a fixed scattered order.
    for (std::size_t i = 0; i < g_objectIds.size(); ++i)
        std::swap(g_objectIds[i], g_objectIds[(i * 7919) % g_objectIds.size()]);
    std::printf("generated %s with %d pages in %.1f s\n", g_file.c_str(), kPages,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Deletes the rows above kPages; it runs between insert rounds with timing paused, so each round
// starts from the same 100,000 rows.
void RemoveInserted() {
    sqlite3* db = OpenByHand();
    Check(sqlite3_exec(db, fmt::format("DELETE FROM Page WHERE ID > {}", kPages).c_str(), nullptr, nullptr, nullptr), db,
          "cleanup");
    sqlite3_close_v2(db);
}

// ---------------------------------------------------------------------------------

void BM_Scan_Library(benchmark::State& state) {
    DataConnection db;
    // The library opens the same file through a connection string generated from its path.
    db.Open(GenerateJetConnectionString(CString(g_file)), DataConnection::EmptyString, DataConnection::EmptyString);
    for (auto _ : state) {
        long rows = 0, nulls = 0;
        for (DataRecordset rs = db.Execute("SELECT * FROM Page"); !rs.Eof(); rs.MoveNext()) {
            // By literal names, as an entity's Load reads its columns.
#define KTWEB_READ(column)                  \
    {                                       \
        const _variant_t value = rs[column]; \
        benchmark::DoNotOptimize(&value);   \
    }
            // Each read looks its column up by name, as an entity's Load does, where BM_Scan_Hand
            // reads by index.
            KTWEB_READ("ID") KTWEB_READ("ParentPageID") KTWEB_READ("ProjectFolderID") KTWEB_READ("Type")
            KTWEB_READ("BuildState") KTWEB_READ("WorkflowState") KTWEB_READ("Position") KTWEB_READ("ObjectID")
            KTWEB_READ("DateCreated") KTWEB_READ("DateChanged") KTWEB_READ("Creator") KTWEB_READ("LastEditor")
            KTWEB_READ("CurrentEditor") KTWEB_READ("Active") KTWEB_READ("ActiveBegin") KTWEB_READ("ActiveEnd")
            KTWEB_READ("Visible") KTWEB_READ("Name") KTWEB_READ("Title") KTWEB_READ("Description")
            KTWEB_READ("FileName") KTWEB_READ("FileType") KTWEB_READ("Folder") KTWEB_READ("RootFolder")
            KTWEB_READ("TargetUrl") KTWEB_READ("TargetTarget") KTWEB_READ("Template") KTWEB_READ("Image")
            KTWEB_READ("ImageOpen") KTWEB_READ("ImageActive") KTWEB_READ("ImageHover") KTWEB_READ("AlwaysBuild")
            KTWEB_READ("Settings")
#undef KTWEB_READ
            ++rows;
        }
        if (rows != kPages) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(nulls);
    }
}

void BM_Scan_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Prepared inside the loop so preparation is timed, as the library executes its SQL each
        // round.
        Check(sqlite3_prepare_v2(db, "SELECT * FROM Page", -1, &stmt, nullptr), db, "prepare");
        long rows = 0, nulls = 0;
        std::int64_t sum = 0;
        double real = 0;
        std::string text;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Reads the first kColumnCount columns of SELECT * by index.
            for (int c = 0; c < kColumnCount; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: sum += sqlite3_column_int64(stmt, c); break;
                case SQLITE_FLOAT: real += sqlite3_column_double(stmt, c); break;
                case SQLITE_TEXT:
                    // Copies every text into a string, as the library builds a value per column;
                    // DoNotOptimize keeps the copy from being dropped.
                    text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
                    benchmark::DoNotOptimize(text.data());
                    break;
                // NULL and any BLOB values land here.
                default: ++nulls;
                }
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        if (rows != kPages) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(real);
        benchmark::DoNotOptimize(nulls);
    }
    sqlite3_close_v2(db);
}

void BM_Lookup_Library(benchmark::State& state) {
    DataConnection db;
    db.Open(GenerateJetConnectionString(CString(g_file)), DataConnection::EmptyString, DataConnection::EmptyString);
    for (auto _ : state) {
        long found = 0;
        for (int i = 0; i < kLookups; ++i) {
            // A new SQL text with the id as a quoted literal for each lookup, where the hand side
            // binds the id to one prepared statement.
            DataRecordset rs = db.Execute(Sql::Format("SELECT * FROM Page WHERE ObjectID='%s'", g_objectIds[static_cast<std::size_t>(i)]));
            // Counted only when a row comes back with a positive ID.
            if (!rs.Eof()) found += Kavo::Convert::ToLong(rs["ID"]) > 0;
        }
        if (found != kLookups) state.SkipWithError("lookup failed");
    }
}

void BM_Lookup_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    sqlite3_stmt* stmt = nullptr;
    // Prepared once and reused for all lookups of every round.
    Check(sqlite3_prepare_v2(db, "SELECT * FROM Page WHERE ObjectID=?1", -1, &stmt, nullptr), db, "prepare");
    for (auto _ : state) {
        long found = 0;
        for (int i = 0; i < kLookups; ++i) {
            const std::string& id = g_objectIds[static_cast<std::size_t>(i)];
            sqlite3_bind_text(stmt, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            // Column 0 is the first column of SELECT *, read as ID.
            if (sqlite3_step(stmt) == SQLITE_ROW) found += sqlite3_column_int64(stmt, 0) > 0;
            // Reset so the statement can run again with the next id.
            sqlite3_reset(stmt);
        }
        if (found != kLookups) state.SkipWithError("lookup failed");
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}

void BM_Insert_Library(benchmark::State& state) {
    DataConnection db;
    db.Open(GenerateJetConnectionString(CString(g_file)), DataConnection::EmptyString, DataConnection::EmptyString);
    for (auto _ : state) {
        DataTransactionGuard transaction = db.BeginTransaction();
        for (int n = kPages + 1; n <= kPages + kInserts; ++n) {
            DataRecordset rs;
            // An updatable recordset on Page is opened for each inserted row.
            rs.OpenForUpdate(db, "Page");
            rs.AddNew();
            WritePage(rs, n);
            rs.Update();
            benchmark::DoNotOptimize(Kavo::Convert::ToLong(rs["ID"]));
        }
        transaction.Commit();
        // Removing the inserted rows is kept out of the timed work.
        state.PauseTiming();
        RemoveInserted();
        state.ResumeTiming();
    }
}

void BM_Insert_Hand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, InsertSql().c_str(), -1, &insert, nullptr), db, "prepare");
    std::string scratch;
    for (auto _ : state) {
        // IMMEDIATE takes the write lock when the transaction starts rather than at the first
        // insert.
        Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
        for (int n = kPages + 1; n <= kPages + kInserts; ++n) {
            BindPage(insert, n, scratch);
            Check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
            // The last rowid stands in for the ID the library reads back after Update.
            benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        state.PauseTiming();
        RemoveInserted();
        state.ResumeTiming();
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / fmt::format("ktweb-bench-data-{}", static_cast<long>(getpid()));
    std::filesystem::create_directories(folder);
    g_file = (folder / "web.mdb").string();
    // Generated once: all six benchmarks share the file, and the insert benchmarks restore it
    // after each round.
    Generate();

    const std::vector<RatioBench::Pair> pairs = {
        {"full scan of Page, every column", BM_Scan_Library, BM_Scan_Hand, 3, 1.3},
        {"100,000 lookups by ObjectID", BM_Lookup_Library, BM_Lookup_Hand, 1, 1.5},
        {"10,000 page inserts, one transaction", BM_Insert_Library, BM_Insert_Hand, 3, 1.5},
    };
    RatioBench::Run(argc, argv, pairs);
    // Removes the generated database once the benchmarks are done.
    std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
