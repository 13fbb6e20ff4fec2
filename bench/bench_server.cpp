// The data layer on a PostgreSQL server against libpq by hand with prepared statements:
// the same three benchmarks as bench_data.cpp does on a file (a full scan of 100,000
// pages, lookups by object id, page inserts in one transaction), on one generated
// database. The server is KTWEB_TEST_PG's, or a private one this program starts with
// scripts/pg-test-server.sh; without either the benchmark says so and stops.
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/ServerConnection.h"
#include "Kavo/Data/SqlQuote.h"

#include "PageRows.h"
#include "RatioBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <postgresql/libpq-fe.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Kavo::Data;

using PageRows::kSettings;
using PageRows::WritePage;

namespace {

// Compares the data layer with hand-written libpq calls on one PostgreSQL database, as pairs of
// benchmark functions handed to RatioBench. main finds or starts a server and creates a database
// named after the process id. Generate then fills it with kPages pages through one prepared insert
// and leaves the shuffled object ids in g_objectIds for both lookup benchmarks. Every pair reads
// that same table. The insert pair adds rows above kPages and deletes them with timing paused, so
// each iteration starts from the generated table. Afterwards the database is dropped and any
// server started here is stopped.
constexpr int kPages = 100000;
// Each lookup iteration reads g_objectIds[0] to g_objectIds[kLookups - 1], so this must not exceed
// kPages, the number of ids Generate stores.
constexpr int kLookups = 100000;
// The insert benchmarks use page numbers kPages + 1 through kPages + kInserts, so their ObjectIDs
// never repeat one of the generated pages.
constexpr int kInserts = 10000;

// The order here is the parameter order of the hand-written insert: InsertSql numbers the columns
// $1, $2… in this order, and PageValues::Set fills its slots in the same order. Adding or moving a
// column needs the same change in Set. ID is not listed; the server assigns it and the insert
// returns it.
constexpr const char* kColumns[] = {
    "ParentPageID", "ProjectFolderID", "Type", "BuildState", "WorkflowState", "Position", "ObjectID",
    "DateCreated", "DateChanged", "Creator", "LastEditor", "CurrentEditor", "Active", "ActiveBegin", "ActiveEnd",
    "Visible", "Name", "Title", "Description", "FileName", "FileType", "Folder", "RootFolder", "TargetUrl",
    "TargetTarget", "Template", "Image", "ImageOpen", "ImageActive", "ImageHover", "AlwaysBuild", "Settings"};
// Sizes the PageValues arrays and is the parameter count given to PQprepare and PQexecPrepared;
// Set makes exactly this many put or null calls, 32.
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

ServerAddress g_admin;         // the server's database given, where the benchmark's own is made
ServerAddress g_address;       // the benchmark's own database
CString g_connection;          // its connection text for the library
// Generate fills this with every page's ObjectID and then reorders it, so lookups do not follow
// insert order; the benchmarks only read it.
std::vector<std::string> g_objectIds;

// Wraps the value in double quotes and doubles each embedded double quote, e.g. ab"c becomes
// "ab""c". ConnectionText passes every field except the port through it.
std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The result becomes g_connection, the text DataConnection::Open receives; the hand-written side
// does not use it and connects through ConnectByHand with keyword arrays instead.
CString ConnectionText(const ServerAddress& a) {
    return CString(fmt::format("Provider=PostgreSQL;Host={};Port={};Database={};User={};Password={};",
                               Quoted(a.host), a.port, Quoted(a.database), Quoted(a.user), Quoted(a.password)));
}

// Stops the benchmark on a server error: a baseline that fails measures nothing.
void Check(PGresult* result, PGconn* conn, const char* what) {
    const ExecStatusType status = PQresultStatus(result);
    // Both the row-less and the row-returning success status pass, so one check serves BEGIN,
    // PREPARE, INSERT … RETURNING and SELECT alike; any other status ends the process with exit
    // code 1.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s: %s\n", what, PQerrorMessage(conn));
        std::exit(1);
    }
}

// For statements without parameters or rows of interest (BEGIN, COMMIT, ANALYZE, the DELETE); the
// result is cleared after the check, and a failure ends the process.
void Exec(PGconn* conn, const char* sql) {
    PGresult* result = PQexec(conn, sql);
    Check(result, conn, sql);
    PQclear(result);
}

// Each hand-written benchmark opens its own connection here and finishes it at its end. The port
// string lives in a local so its c_str() stays valid until PQconnectdbParams returns. Both arrays
// end with nullptr, expand_dbname 0 takes dbname literally, and client_encoding is fixed to UTF8.
// A failed connection ends the process.
PGconn* ConnectByHand() {
    const std::string port = std::to_string(g_address.port);
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
    const char* values[] = {g_address.host.c_str(), port.c_str(), g_address.database.c_str(), g_address.user.c_str(),
                            g_address.password.c_str(), "UTF8", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "connect: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return conn;
}

// For three columns A, B, C this would give INSERT INTO "Page" ("A","B","C") VALUES ($1,$2,$3)
// RETURNING "ID". Quoted identifiers keep the mixed-case names, and BM_Insert_Hand reads the
// returned ID at row 0, column 0.
std::string InsertSql() {
    std::string names, values;
    for (int i = 0; i < kColumnCount; ++i) {
        names += fmt::format("{}\"{}\"", i ? "," : "", kColumns[i]);
        values += fmt::format("{}${}", i ? "," : "", i + 1);
    }
    return "INSERT INTO \"Page\" (" + names + ") VALUES (" + values + ") RETURNING \"ID\"";
}

// The values of page n as the hand-written inserts send them: text, NULL as nullptr.
struct PageValues {
    // values points into text of the same object, so a copy's pointers would still refer to the
    // source's strings; the benchmarks use one PageValues in place and call Set per row.
    std::array<std::string, kColumnCount> text;
    std::array<const char*, kColumnCount> values{};

    // Overwrites every slot in order p = 0 … kColumnCount - 1. put stores the string first and
    // only then takes c_str(), since the assignment may reallocate; null leaves nullptr, which
    // libpq sends as SQL NULL. For n = 25: ParentPageID "2", BuildState "1", Position "5",
    // ObjectID "page-000025".
    void Set(int n) {
        int p = 0;
        auto put = [&](std::string value) { text[p] = std::move(value), values[p] = text[p].c_str(), ++p; };
        auto null = [&]() { values[p++] = nullptr; };
        // Pages 1 to 9 get a NULL ParentPageID and later pages n / 10, so page 25 names 2 as its
        // parent.
        if (n < 10) null(); else put(std::to_string(n / 10));
        put("1");
        put("0");
        put(std::to_string(n % 2));
        put("2");
        put(std::to_string(n % 10));
        // Must stay the same format as the ids Generate pushes into g_objectIds, or every lookup
        // misses.
        put(fmt::format("page-{:06d}", n));
        // Each page adds a thousandth to the base value, so DateCreated differs from page to page.
        put(fmt::format("{}", 45000.25 + n / 1000.0));
        put("45100.5");
        put("editor");
        put("editor");
        null();
        put("1");
        null();
        null();
        put("1");
        put(fmt::format("Page {}", n));
        put(fmt::format("The title of page number {}", n));
        put(fmt::format("A description of page {} that is long enough to look like the text a user writes.", n));
        put(fmt::format("page{}", n));
        put(".html");
        put("folder");
        put("/site/section");
        null();
        null();
        put("main.htm");
        put("nav.gif");
        put("nav_open.gif");
        put("nav_active.gif");
        put("nav_hover.gif");
        put("0");
        put(kSettings);
    }
};

// Creates the schema through the library, then writes the rows by hand. The ServerSession lives
// only in its block, so it has ended before the rows are written.
void Generate() {
    const auto start = std::chrono::steady_clock::now();
    {
        ServerSession session(g_address);
        ServerSchema::CreateDatabase(session, Schema::DatabaseKind::Web);
    }
    PGconn* conn = ConnectByHand();
    // One transaction around all kPages inserts, so the server commits once instead of per row.
    Exec(conn, "BEGIN");
    Check(PQprepare(conn, "insert", InsertSql().c_str(), kColumnCount, nullptr), conn, "prepare");
    PageValues page;
    for (int n = 1; n <= kPages; ++n) {
        page.Set(n);
        PGresult* result = PQexecPrepared(conn, "insert", kColumnCount, page.values.data(), nullptr, nullptr, 0);
        Check(result, conn, "insert");
        PQclear(result);
        g_objectIds.push_back(fmt::format("page-{:06d}", n));
    }
    Exec(conn, "COMMIT");
    // Runs after the commit, so the planner statistics cover all generated rows before any lookup
    // is planned.
    Exec(conn, "ANALYZE");
    PQfinish(conn);
    // Swaps each position i with (i * 7919) mod size. With 100,000 ids, i = 1 swaps with 7919 and
    // i = 2 with 15838, scattering consecutive lookups over the table. Only swaps happen, so every
    // id is still present exactly once.
    for (std::size_t i = 0; i < g_objectIds.size(); ++i)
        std::swap(g_objectIds[i], g_objectIds[(i * 7919) % g_objectIds.size()]);
    std::printf("generated %s with %d pages in %.1f s\n", g_address.Describe().GetString(), kPages,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Deletes every row whose ID is above kPages on a short connection of its own; the insert
// benchmarks call it with timing paused.
void RemoveInserted() {
    PGconn* conn = ConnectByHand();
    Exec(conn, fmt::format("DELETE FROM \"Page\" WHERE \"ID\" > {}", kPages).c_str());
    PQfinish(conn);
}

// The library's connection; the library benchmarks stop with the reason when it fails.
std::unique_ptr<DataConnection> OpenLibrary(benchmark::State& state) {
    auto db = std::make_unique<DataConnection>();
    try {
        // The user and password arguments stay empty; g_connection already carries both.
        db->Open(g_connection, DataConnection::EmptyString, DataConnection::EmptyString);
    } catch (const DatabaseException& e) {
        state.SkipWithError(e.GetMessage().GetString());
        return nullptr;
    }
    return db;
}

// ---------------------------------------------------------------------------------

void BM_Scan_Library(benchmark::State& state) {
    // A failed open has already marked the benchmark skipped, so it returns without iterating.
    const auto db = OpenLibrary(state);
    if (!db) return;
    for (auto _ : state) {
        long rows = 0;
        // Each row reads all kColumns by name and then ID as _variant_t; DoNotOptimize on each
        // value's address keeps the conversions from being dropped.
        for (DataRecordset rs = db->Execute("SELECT * FROM Page"); !rs.Eof(); rs.MoveNext()) {
            for (const char* column : kColumns) {
                const _variant_t value = rs[column];
                benchmark::DoNotOptimize(&value);
            }
            const _variant_t id = rs["ID"];
            benchmark::DoNotOptimize(&id);
            ++rows;
        }
        // A scan that returns another row count is reported as an error rather than timed as if it
        // had done the same work.
        if (rows != kPages) state.SkipWithError("wrong row count");
    }
}

void BM_Scan_Hand(benchmark::State& state) {
    PGconn* conn = ConnectByHand();
    // Prepared once outside the loop, so iterations time only execution, transfer and conversion
    // of the full result, which libpq holds in memory.
    Check(PQprepare(conn, "scan", "SELECT * FROM \"Page\"", 0, nullptr), conn, "prepare");
    for (auto _ : state) {
        PGresult* result = PQexecPrepared(conn, "scan", 0, nullptr, nullptr, nullptr, 0);
        Check(result, conn, "scan");
        const int rows = PQntuples(result), columns = PQnfields(result);
        std::int64_t sum = 0;
        double real = 0;
        long nulls = 0;
        std::string text;
        // The column types are read once per result instead of once per value.
        std::vector<Oid> types(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) types[static_cast<std::size_t>(c)] = PQftype(result, c);
        // Each value converted to what the column holds, as a reader of the row needs it,
        // numbers with the parser the library uses; a text is copied into one reused
        // string, where the library makes a new one per value.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // NULLs are counted and skipped before any parsing.
                if (PQgetisnull(result, r, c)) {
                    ++nulls;
                    continue;
                }
                const char* value = PQgetvalue(result, r, c);
                // The end comes from PQgetlength, so no strlen runs per value.
                const char* end = value + PQgetlength(result, r, c);
                switch (types[static_cast<std::size_t>(c)]) {
                // These type ids share one integer parse into long long whose sum keeps the work
                // observable.
                case 21: case 23: case 20: {
                    long long number = 0;
                    // The parse result is not checked; a value it cannot read leaves number at 0.
                    std::from_chars(value, end, number);
                    sum += number;
                    break;
                }
                case 701: {
                    double number = 0;
                    std::from_chars(value, end, number);
                    real += number;
                    break;
                }
                // Every other type, text included, is copied into the one reused string.
                default:
                    text.assign(value, end);
                    benchmark::DoNotOptimize(text.data());
                }
            }
        PQclear(result);
        // The check runs after PQclear because it needs only the saved count.
        if (rows != kPages) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(real);
        benchmark::DoNotOptimize(nulls);
    }
    PQfinish(conn);
}

// Formats each id into a new statement text for the library, where the hand-written version binds
// it to one prepared statement.
void BM_Lookup_Library(benchmark::State& state) {
    const auto db = OpenLibrary(state);
    if (!db) return;
    for (auto _ : state) {
        long found = 0;
        for (int i = 0; i < kLookups; ++i) {
            DataRecordset rs =
                db->Execute(Sql::Format("SELECT * FROM Page WHERE ObjectID='%s'", g_objectIds[static_cast<std::size_t>(i)]));
            // An empty result adds nothing, and a row adds one only when its ID converts to above
            // zero, so any missing id fails the count check.
            if (!rs.Eof()) found += Kavo::Convert::ToLong(rs["ID"]) > 0;
        }
        if (found != kLookups) state.SkipWithError("lookup failed");
    }
}

void BM_Lookup_Hand(benchmark::State& state) {
    PGconn* conn = ConnectByHand();
    // One text parameter; the nullptr lengths and formats in PQexecPrepared mean a NUL-terminated
    // text value, and result format 0 asks for text.
    Check(PQprepare(conn, "lookup", "SELECT * FROM \"Page\" WHERE \"ObjectID\" = $1", 1, nullptr), conn, "prepare");
    for (auto _ : state) {
        long found = 0;
        for (int i = 0; i < kLookups; ++i) {
            const char* id = g_objectIds[static_cast<std::size_t>(i)].c_str();
            PGresult* result = PQexecPrepared(conn, "lookup", 1, &id, nullptr, nullptr, 0);
            Check(result, conn, "lookup");
            // Column 0 of the first row, the first column of SELECT *, is parsed as the ID and
            // counted when above zero.
            if (PQntuples(result) > 0) found += std::strtol(PQgetvalue(result, 0, 0), nullptr, 10) > 0;
            PQclear(result);
        }
        if (found != kLookups) state.SkipWithError("lookup failed");
    }
    PQfinish(conn);
}

void BM_Insert_Library(benchmark::State& state) {
    const auto db = OpenLibrary(state);
    if (!db) return;
    for (auto _ : state) {
        // All kInserts rows go into one transaction through the library's update path: open for
        // update, AddNew, WritePage, Update, then read back the new ID.
        DataTransactionGuard transaction = db->BeginTransaction();
        for (int n = kPages + 1; n <= kPages + kInserts; ++n) {
            DataRecordset rs;
            rs.OpenForUpdate(*db, "Page");
            rs.AddNew();
            WritePage(rs, n);
            rs.Update();
            benchmark::DoNotOptimize(Kavo::Convert::ToLong(rs["ID"]));
        }
        // The commit must come before RemoveInserted, whose DELETE runs on another connection and
        // only sees committed rows.
        transaction.Commit();
        state.PauseTiming();
        RemoveInserted();
        state.ResumeTiming();
    }
}

void BM_Insert_Hand(benchmark::State& state) {
    PGconn* conn = ConnectByHand();
    // Same statement, page numbers and values as the library side, through PageValues, so both
    // sides insert identical rows.
    Check(PQprepare(conn, "insert", InsertSql().c_str(), kColumnCount, nullptr), conn, "prepare");
    PageValues page;
    for (auto _ : state) {
        Exec(conn, "BEGIN");
        for (int n = kPages + 1; n <= kPages + kInserts; ++n) {
            page.Set(n);
            PGresult* result = PQexecPrepared(conn, "insert", kColumnCount, page.values.data(), nullptr, nullptr, 0);
            Check(result, conn, "insert");
            // Parses the RETURNING ID, matching the library side's read of rs["ID"].
            benchmark::DoNotOptimize(std::strtol(PQgetvalue(result, 0, 0), nullptr, 10));
            PQclear(result);
        }
        Exec(conn, "COMMIT");
        state.PauseTiming();
        RemoveInserted();
        state.ResumeTiming();
    }
    PQfinish(conn);
}

// The server: KTWEB_TEST_PG's, or a private one started here (its folder to stop it in).
bool FindServer(std::string& startedFolder) {
    std::string text;
    // A non-empty KTWEB_TEST_PG wins. Otherwise the start script runs, and its output lines supply
    // the server folder and the connection text.
    if (const char* given = std::getenv("KTWEB_TEST_PG"); given && *given) {
        text = given;
    } else {
        const std::string command = std::string(KTWEB_SOURCE_DIR) + "/scripts/pg-test-server.sh start";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return false;
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string s(line);
            while (!s.empty() && s.back() == '\n') s.pop_back();
            // rfind(…, 0) == 0 is a prefix test; SERVER_DIR= is 11 characters, and the rest is the
            // folder StopServer needs.
            if (s.rfind("SERVER_DIR=", 0) == 0) startedFolder = s.substr(11);
            // The prefix is 15 characters, and size - 16 also drops the closing single quote:
            // KTWEB_TEST_PG='abc' has size 19, giving substr(15, 3) = abc.
            if (s.rfind("KTWEB_TEST_PG='", 0) == 0) text = s.substr(15, s.size() - 16);
        }
        // On failure startedFolder may already be set, so main still stops a server that did
        // start.
        if (::pclose(pipe) != 0 || text.empty()) return false;
    }
    try {
        const ServerAddress admin = ParseServerConnectionString(CString(text));
        // Connecting to the given database proves the server reachable before anything is created;
        // admin is kept for the DROP at the end.
        ServerSession session(admin);
        g_admin = admin;
        g_address = admin;
        // Named after the process id so concurrent runs on one server get separate databases; the
        // name is only letters, digits and underscores, so it works unquoted in the SQL.
        g_address.database = fmt::format("ktweb_bench_{}", static_cast<long>(getpid()));
        session.ExecuteCommand(CString("CREATE DATABASE " + g_address.database));
        g_connection = ConnectionText(g_address);
        return true;
    } catch (const DatabaseException& e) {
        std::fprintf(stderr, "bench_server: %s\n", e.GetMessage().GetString());
        return false;
    }
}

// Connects through g_admin, since PostgreSQL refuses to drop the database a session is connected
// to. WITH (FORCE) ends connections still open on it. An error is printed but does not change the
// exit code.
void DropDatabase() {
    try {
        ServerSession session(g_admin);
        session.ExecuteCommand(CString("DROP DATABASE IF EXISTS " + g_address.database + " WITH (FORCE)"));
    } catch (const DatabaseException& e) {
        std::fprintf(stderr, "bench_server: %s\n", e.GetMessage().GetString());
    }
}

void StopServer(const std::string& folder) {
    // An empty folder means the server came from KTWEB_TEST_PG or never started, so there is
    // nothing to stop.
    if (folder.empty()) return;
    const std::string command = std::string(KTWEB_SOURCE_DIR) + "/scripts/pg-test-server.sh stop '" + folder + "'";
    // A failed stop is only reported; main still returns 0.
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench_server: could not stop the server in %s\n", folder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::string startedFolder;
    // No server is not a failure: the run prints why and exits with 0, after stopping any server
    // the script did start.
    if (!FindServer(startedFolder)) {
        std::printf("bench_server: skipped, no PostgreSQL server: set KTWEB_TEST_PG or install postgresql-15 so "
                    "that scripts/pg-test-server.sh can start one\n");
        StopServer(startedFolder);
        return 0;
    }
    Generate();
    const std::vector<RatioBench::Pair> pairs = {
        {"full scan of Page, every column", BM_Scan_Library, BM_Scan_Hand, 3, 1.5},
        {"100,000 lookups by ObjectID", BM_Lookup_Library, BM_Lookup_Hand, 1, 1.5},
        {"10,000 page inserts, one transaction", BM_Insert_Library, BM_Insert_Hand, 3, 1.5},
    };
    // Elapsed time: most of the work is the server's, which this process's processor time misses.
    RatioBench::Run(argc, argv, pairs, 3, true);
    // Runs after every benchmark and before benchmark::Shutdown, while g_admin and g_address still
    // hold the run's addresses.
    DropDatabase();
    StopServer(startedFolder);
    benchmark::Shutdown();
    return 0;
}
