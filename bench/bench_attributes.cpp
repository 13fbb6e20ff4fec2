// Attribute lookups and stored passwords on one generated web project of 100,000 pages
// in five project folders, most pages four to six levels deep. Resolving one attribute
// name for every page, inherited up the tree to a global attribute, through the library
// with its caches on (emptied before each round) against the same walk through the
// SQLite C API by hand. Then reading 1,000 stored user passwords, the first time in the
// process (key derivation included), again, and a few in the older per-text-key form.
#include "Common/ProjectCreation.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Web/WebAttribute.h"
#include "Web/WebAttributeManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebUser.h"
#include "Web/WebUserManager.h"

#include "HandSqlite.h"
#include "ProjectBench.h"
#include "RatioBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

using Common::Webbing::WebAttribute;
using Common::Webbing::WebPage;
using Common::Webbing::WebProject;
using Common::Webbing::WebUser;
using Kavo::Security::Cryptography::Simple;

namespace {

constexpr int kPages = 100000; // project folders included
constexpr int kProjectFolders = 5;
constexpr int kUsers = 1000;
constexpr int kOldFormSamples = 5;
const char* const kName = "footer"; // found only among the global attributes

std::filesystem::path g_root;
std::string g_projectFolder;
std::string g_databaseFile;
std::vector<long> g_pageIDs; // every page and folder, in id order
WebProject* g_web = nullptr;

sqlite3* OpenByHand() {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(g_databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
    RegisterHandCollation(db);
    return db;
}

// ---- Generation ------------------------------------------------------------------

// Pages per level below the folders; each page's parent is taken round-robin from the
// level above. The rest of the pages make up the deepest level.
const int kLevelSizes[] = {50, 500, 5000, 30000, 40000};

void Generate() {
    Common::ProjectCreation::CreateWebProject(CString(g_projectFolder));
    sqlite3* db = OpenByHand();
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* page = Prepare(db,
        "INSERT INTO Page (ID, ParentPageID, ProjectFolderID, Type, BuildState, WorkflowState, Position, ObjectID, "
        "Name, Active, Visible, FileName, FileType, Folder, RootFolder) "
        "VALUES (?1, ?2, ?3, ?4, 2, 2, ?5, ?6, ?7, 1, 1, ?8, '.html', '', '')");
    sqlite3_stmt* attribute = Prepare(db, "INSERT INTO Attribute (PageID, Name, Value, Entail) VALUES (?1, ?2, ?3, 1)");
    long nextID = 1;
    std::vector<long> level, folderOf(kPages + 1, 0);
    const auto insert = [&](long parent, long folder, int type, long position) {
        const long id = nextID++;
        const std::string name = fmt::format("Page {}", id);
        sqlite3_bind_int64(page, 1, id);
        if (parent) sqlite3_bind_int64(page, 2, parent); else sqlite3_bind_null(page, 2);
        sqlite3_bind_int64(page, 3, folder ? folder : id);
        sqlite3_bind_int(page, 4, type);
        sqlite3_bind_int64(page, 5, position);
        const std::string objectID = fmt::format("p{}", id);
        sqlite3_bind_text(page, 6, objectID.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(page, 7, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(page, 8, objectID.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(page), db, "page");
        sqlite3_reset(page);
        folderOf[static_cast<std::size_t>(id)] = folder ? folder : id;
        // Other attributes on many pages, so that the lookups of other names find rows.
        if (id % 3 == 0) {
            for (const char* other : {"colour", "title_suffix"}) {
                sqlite3_bind_int64(attribute, 1, id);
                sqlite3_bind_text(attribute, 2, other, -1, SQLITE_STATIC);
                sqlite3_bind_text(attribute, 3, "value", -1, SQLITE_STATIC);
                Check(sqlite3_step(attribute), db, "attribute");
                sqlite3_reset(attribute);
            }
        }
        return id;
    };
    for (int f = 0; f < kProjectFolders; ++f) level.push_back(insert(0, 0, 1, f));
    int remaining = kPages - kProjectFolders;
    for (std::size_t depth = 0; remaining > 0; ++depth) {
        const int count = depth < std::size(kLevelSizes) ? kLevelSizes[depth] : remaining;
        std::vector<long> next;
        for (int i = 0; i < count && remaining > 0; ++i, --remaining) {
            const long parent = level[static_cast<std::size_t>(i) % level.size()];
            next.push_back(insert(parent, folderOf[static_cast<std::size_t>(parent)], 0, i));
        }
        level.swap(next);
    }
    sqlite3_finalize(page);
    // The global attribute every page inherits, and a few more.
    Check(sqlite3_exec(db,
                       "INSERT INTO Attribute (Name, Value, Entail) VALUES ('footer', '(c) Example Corp.', 1), "
                       "('url_postfix', '?lang=en', 1), ('colour', 'blue', 1)",
                       nullptr, nullptr, nullptr),
          db, "globals");
    sqlite3_finalize(attribute);

    sqlite3_stmt* user = Prepare(db, "INSERT INTO [User] (Name, Active, Administrator, Webmaster, EditorInChief, Editor, "
                                     "Password) VALUES (?1, 1, 0, 0, 0, 1, ?2)");
    const CString phrase = Simple::DefaultPassPhrase();
    for (int i = 0; i < kUsers; ++i) {
        const std::string name = fmt::format("user{:04}", i);
        const CString password = Simple::EncryptString(CString(fmt::format("password {}", i)), phrase);
        sqlite3_bind_text(user, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(user, 2, password.GetString(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(user), db, "user");
        sqlite3_reset(user);
    }
    sqlite3_finalize(user);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Generating encrypts passwords, which derives the pass phrase's key in this process: a
// child does it, so that the first reading here pays for the derivation as a host would.
void GenerateInChild() {
    const pid_t child = fork();
    if (child == 0) {
        Generate();
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "generating the project failed\n");
        std::exit(1);
    }
    for (long id = 1; id <= kPages; ++id) g_pageIDs.push_back(id);
}

// ---- Attribute lookups -----------------------------------------------------------------

void ResolveLibrary(benchmark::State& state) {
    for (auto _ : state) {
        g_web->ClearCache(); // each round starts cold; the caches fill as the pages are walked
        auto& pages = *g_web->PageManager;
        std::size_t found = 0;
        for (const long id : g_pageIDs) {
            const boost::shared_ptr<WebAttribute> attribute =
                pages.GetPageByID(static_cast<int>(id))->GetAttributeByName(kName, true);
            found += attribute->IsEmpty() ? 0 : 1;
        }
        if (found != g_pageIDs.size()) state.SkipWithError("an attribute was not found");
    }
}

void ResolveHand(benchmark::State& state) {
    sqlite3* db = OpenByHand();
    sqlite3_stmt* own = Prepare(db, "SELECT Value FROM Attribute WHERE ArticleID IS NULL AND PageID=?1 AND Name=?2");
    sqlite3_stmt* parent = Prepare(db, "SELECT ParentPageID FROM Page WHERE ID=?1");
    sqlite3_stmt* global = Prepare(db, "SELECT Value FROM Attribute WHERE ArticleID IS NULL AND PageID IS NULL AND Name=?1");
    for (auto _ : state) {
        std::size_t found = 0;
        std::vector<long> met;
        for (const long id : g_pageIDs) {
            std::string value;
            bool hit = false;
            met.clear();
            for (long current = id; current > 0;) {
                met.push_back(current);
                sqlite3_bind_int64(own, 1, current);
                sqlite3_bind_text(own, 2, kName, -1, SQLITE_STATIC);
                if (sqlite3_step(own) == SQLITE_ROW) {
                    value = reinterpret_cast<const char*>(sqlite3_column_text(own, 0));
                    hit = true;
                }
                sqlite3_reset(own);
                if (hit) break;
                sqlite3_bind_int64(parent, 1, current);
                long next = 0;
                if (sqlite3_step(parent) == SQLITE_ROW) next = static_cast<long>(sqlite3_column_int64(parent, 0));
                sqlite3_reset(parent);
                if (std::find(met.begin(), met.end(), next) != met.end()) break;
                current = next;
            }
            if (!hit) {
                sqlite3_bind_text(global, 1, kName, -1, SQLITE_STATIC);
                if (sqlite3_step(global) == SQLITE_ROW) {
                    value = reinterpret_cast<const char*>(sqlite3_column_text(global, 0));
                    hit = true;
                }
                sqlite3_reset(global);
            }
            found += hit ? 1 : 0;
        }
        if (found != g_pageIDs.size()) state.SkipWithError("an attribute was not found");
    }
    sqlite3_finalize(own);
    sqlite3_finalize(parent);
    sqlite3_finalize(global);
    sqlite3_close(db);
}

// ---- Passwords -------------------------------------------------------------------

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Lists the users and decrypts every password; the time in milliseconds.
double ReadAllPasswords() {
    const auto start = std::chrono::steady_clock::now();
    std::list<boost::shared_ptr<WebUser>> users;
    g_web->UserManager->GetUsers(users);
    std::size_t length = 0;
    for (const auto& user : users) length += static_cast<std::size_t>(user->get_Password().GetLength());
    const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    if (users.size() != static_cast<std::size_t>(kUsers) || length == 0) {
        std::fprintf(stderr, "the users were not read back\n");
        std::exit(1);
    }
    return ms;
}

void MeasurePasswords() {
    const double first = ReadAllPasswords();
    double best = 1e9;
    for (int round = 0; round < 5; ++round) best = std::min(best, ReadAllPasswords());
    // The older form: one key derivation per text. This text was written in that form
    // under the built-in pass phrase.
    const CString old = "ktenc1:xSnCsjlsNjJ2Exdkbkno1cnGy2y0jnQ+ibOMEqBrdfTomsf9t4xZd/zgjFmKGSfJG0Z8Uke8";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kOldFormSamples; ++i)
        if (Simple::DecryptString(old, Simple::DefaultPassPhrase()).IsEmpty()) std::exit(1);
    const double perOld = Milliseconds(std::chrono::steady_clock::now() - start) / kOldFormSamples;
    std::printf("\n%-58s %10s %10s\n", "stored passwords", "ms", "target");
    std::printf("%-58s %10.1f %7s100 %s\n", "1,000 listed and decrypted, first time (key derivation in)", first, "<",
                first < 100 ? "met" : "MISSED");
    std::printf("%-58s %10.1f\n", "1,000 listed and decrypted, again (best of 5)", best);
    std::printf("%-58s %10.1f\n", "one text of the older form (per-text key derivation)", perOld);
    std::printf("%-58s %10.0f\n", "1,000 of the older form, estimated", perOld * kUsers);
}

} // namespace

int main(int argc, char** argv) {
    g_projectFolder = ProjectBench::MakeProjectFolder("attributes", g_root);
    g_databaseFile = g_projectFolder + "/web.mdb";
    GenerateInChild();
    const std::vector<RatioBench::Pair> pairs = {
        {"resolve 'footer' for 100,000 pages", ResolveLibrary, ResolveHand, 1, 1.5},
    };
    ProjectBench::Run(argc, argv, g_projectFolder, g_root, g_web, pairs, 3, [] {
        g_web->SetCacheActive(true);
        MeasurePasswords();
    });
    return 0;
}
