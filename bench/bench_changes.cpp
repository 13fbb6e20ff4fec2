// Which of 10,000 generated output files of 20 KB changed since they were recorded as
// published, 100 of them rewritten with the same size: WebFileChangeManager against the
// same work by hand (the records read with the SQLite C API, the folder walked with
// readdir and fstatat, the candidates hashed with OpenSSL). Both read only the files whose
// time or size differ from their record; each run counts its reads and stops with an
// error when it read any other file.
#include "Common/ProjectCreation.h"
#include "Framework/COleDateTime.h"
#include "Web/WebFileChangeManager.h"

#include "HandSqlite.h"
#include "ProjectBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// 100 folders of 100 files give the 10,000 files of a run; kChanged must not exceed kFolders,
// since Generate rewrites one file in each of the first kChanged folders.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kChanged = 100;
constexpr std::size_t kFileSize = 20 * 1024;
// The value both sides filter the FileChange records by: the library gets it with each call, and
// the hand side binds it to the "Unique" column.
const char* const kKey = "server";

Common::Webbing::WebProject* g_web = nullptr;
std::string g_database;
std::string g_output;
// Reads of file contents in the last round of LibraryChanges, taken as the difference of the
// manager's counter around one GetChangedFiles call.
std::uint64_t g_libraryReads = 0;

// Sets both access and modification time to whole seconds, so the nanosecond part that OleDate
// adds is zero for these files.
void SetTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// 100 folders of 100 files, written an hour ago and recorded; then every 100th file is
// rewritten with other bytes of the same size half an hour ago.
void Generate() {
    // An hour back, so the rewrite half an hour later still lies in the past.
    const std::time_t written = std::time(nullptr) - 3600;
    // One buffer serves every file: each head overwrites its first bytes, e.g. "<html><!-- 3 7
    // -->" for section003/page007.html, so contents differ while the size stays kFileSize.
    std::string content(kFileSize, 'x');
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = fmt::format("{}/section{:03}", g_output, f);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::string path = fmt::format("{}/page{:03}.html", folder, i);
            const std::string head = fmt::format("<html><!-- {} {} -->", f, i);
            content.replace(0, head.size(), head);
            // The temporary stream is closed at the end of this statement, before SetTime; a write
            // landing after SetTime would move the modification time again.
            std::ofstream(path, std::ios::binary) << content;
            SetTime(path, written);
        }
    }
    // The records are taken only after every file has its time set, so each record matches its
    // file.
    Common::Webbing::WebFileChangeManager manager(g_web);
    manager.MarkFolderAsPublished(Kavo::IO::Filename(g_output.c_str()), kKey);
    for (int n = 0; n < kChanged; ++n) {
        // For n = 42 this is section042/page042.html: one file in each of the first kChanged
        // folders.
        const std::string path = fmt::format("{}/section{:03}/page{:03}.html", g_output, n, n % kFilesPerFolder);
        // Same size as before, so only the later modification time sends the file to be hashed,
        // and its new hash tells it apart.
        std::string changed(kFileSize, 'y');
        std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
        SetTime(path, written + 1800);
    }
}

void LibraryChanges(benchmark::State& state) {
    Common::Webbing::WebFileChangeManager manager(g_web);
    std::size_t changed = 0;
    for (auto _ : state) {
        const std::uint64_t before = manager.GetContentReads();
        const auto changes = manager.GetChangedFiles(Kavo::IO::Filename(g_output.c_str()), kKey);
        changed = changes.size();
        g_libraryReads = manager.GetContentReads() - before;
        benchmark::DoNotOptimize(changes.data());
    }
    // Checks the last round only: exactly kChanged changes, and no file read beyond them.
    if (changed != kChanged || g_libraryReads != kChanged)
        state.SkipWithError(fmt::format("{} changes, {} files read", changed, g_libraryReads).c_str());
    state.counters["files read"] = static_cast<double>(g_libraryReads);
}

// --- by hand ---------------------------------------------------------------------------

struct HandRecord {
    // Modification time as days since 1899-12-30 with the time of day as the fraction, compared
    // against OleDate of the file's time.
    double date;
    long long size;
    // False when FileSize is NULL; Walk then always hashes such a file.
    bool hasSize;
    std::string hash;
};

// Converts a file time to that day count in local time. Trace for 1970-01-01 00:00: y = 1969, era
// = 4, yoe = 369, doy = 306, doe = 135080, days = 584388 + 135080 - 719468 + 25569 = 25569.
double OleDate(const timespec& time) {
    tm local {};
    const std::time_t seconds = time.tv_sec;
    localtime_r(&seconds, &local);
    // Days from 1899-12-30 by the civil calendar, then the time of day.
    const int y = local.tm_year + 1900 - (local.tm_mon < 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int m = local.tm_mon + 1;
    // Day of the year counted from March 1: for January 1, m = 1 gives (153 * 10 + 2) / 5 = 306.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = era * 146097L + doe - 719468L + 25569L;
    // Nanoseconds are divided by 86400e9, the nanoseconds in a day.
    return static_cast<double>(days) + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0 +
           static_cast<double>(time.tv_nsec) / 86400e9;
}

// Returns the SHA-256 of the file as lowercase hex, or an empty string when the file cannot be
// opened.
std::string HashFile(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    // Static, so one 64 KB buffer is shared by every call rather than placed on the stack each
    // time.
    static unsigned char block[64 * 1024];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) EVP_DigestUpdate(context, block, static_cast<std::size_t>(got));
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first: the byte 0xA3 becomes "a3".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

// Recurses through folder, keying each file as relative plus its name in lowercase. A file with no
// record counts as changed without being read; one whose size and time match its record is
// skipped; any other is counted in reads, hashed and listed when the hash differs.
void Walk(const std::string& folder, const std::string& relative,
          std::unordered_map<std::string, HandRecord>& records, std::vector<std::string>& changed, int& reads) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Skips "." and "..", which would otherwise make the walk recurse without end.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        std::string path = relative + name;
        // Lowercased, so a file finds its record only when the stored FilePath is lowercase too.
        for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry->d_type == DT_DIR) {
            Walk(folder + "/" + name, path + "/", records, changed, reads);
            continue;
        }
        struct stat st {};
        // Relative to the open folder's descriptor, so no full path is built per file.
        if (::fstatat(fd, name, &st, 0) != 0) continue;
        const auto record = records.find(path);
        if (record == records.end()) {
            changed.push_back(path);
            continue;
        }
        const HandRecord& r = record->second;
        // The 1e-9 day tolerance is about 86 microseconds; the whole-second times SetTime writes
        // compare equal.
        if (r.hasSize && r.size == st.st_size && std::fabs(r.date - OleDate(st.st_mtim)) < 1e-9) continue;
        // Counted before hashing, so a file that then fails to open still counts as read.
        ++reads;
        if (HashFile(fd, name) != r.hash) changed.push_back(path);
    }
    ::closedir(dir);
}

void HandChanges(benchmark::State& state) {
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(g_database.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
    RegisterHandCollation(db);
    sqlite3_stmt* select =
        Prepare(db, "SELECT FilePath, FileDate, FileSize, ContentHash FROM FileChange WHERE \"Unique\" = ?1");
    std::size_t changedCount = 0;
    int reads = 0;
    for (auto _ : state) {
        // Rebuilt each round, so reading the records is part of the timed work, as in the
        // library's call.
        std::unordered_map<std::string, HandRecord> records;
        sqlite3_bind_text(select, 1, kKey, -1, SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW) {
            HandRecord r;
            r.date = sqlite3_column_double(select, 1);
            // sqlite3_column_int64 yields 0 for NULL, so hasSize keeps a missing size apart from a
            // size of 0.
            r.hasSize = sqlite3_column_type(select, 2) != SQLITE_NULL;
            r.size = sqlite3_column_int64(select, 2);
            r.hash = reinterpret_cast<const char*>(sqlite3_column_text(select, 3));
            records.emplace(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), std::move(r));
        }
        sqlite3_reset(select);
        std::vector<std::string> changed;
        reads = 0;
        // Keys start with "out/", e.g. out/section042/page042.html, the form the records are
        // looked up in.
        Walk(g_output, "out/", records, changed, reads);
        changedCount = changed.size();
        benchmark::DoNotOptimize(changed.data());
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    // As in LibraryChanges, only the last round's counts are checked.
    if (changedCount != kChanged || reads != kChanged)
        state.SkipWithError(fmt::format("{} changes, {} files read", changedCount, reads).c_str());
    state.counters["files read"] = reads;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path root;
    const std::string folder = ProjectBench::MakeProjectFolder("changes", root);
    Common::ProjectCreation::CreateWebProject(CString(folder));
    g_database = folder + "/web.mdb";
    // Named out, matching the "out/" prefix HandChanges gives its keys.
    g_output = folder + "/out";
    std::printf("%d output files of %zu KB, %d of them changed with the same size\n", kFolders * kFilesPerFolder,
                kFileSize / 1024, kChanged);
    // Generate uses g_web, which is still null here, so it goes to ProjectBench::Run instead of
    // being called first.
    ProjectBench::Run(argc, argv, folder, root, g_web,
                      {{"changes of 10,000 files (100 changed)", LibraryChanges, HandChanges, 10, 1.5}}, 5, Generate);
    return 0;
}
