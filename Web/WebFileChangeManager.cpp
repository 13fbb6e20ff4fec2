/*
 * Records, for each project-relative path and optional key, the modification time, size and
 * content hash of published files in the FileChange table. Later calls report each file as New,
 * Changed, Unchanged, Deleted or Unreadable against those records. Evaluate makes every such
 * decision: an exact match of time and size counts as unchanged, a different size counts as
 * changed, and in other cases it hashes the content and adds one to m_contentReads.
 * MarkFileAsChanged and GetFileState work on one file. GetChangedFiles and MarkFolderAsPublished
 * walk a whole folder with FolderScan, pair each file with its record and report records that have
 * no file as Deleted. MarkFolderAsPublished writes all its records in one transaction, and the
 * MarkAll methods delete records so the files count as New again.
 */
#include "Web/WebFileChangeManager.h"

#include "Common/MessageRaising.h"
#include "Framework/COleDateTime.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataField.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Gui/Abstractor.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Resources/ResourceIds.h"
#include "Web/WebProject.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <optional>
#include <string>
#include <unordered_map>

namespace Common::Webbing {
namespace {

namespace fs = std::filesystem;
namespace Sql = Kavo::Data::Sql;
using Fragment = Sql::Fragment;
using Kavo::Data::DataRecordset;
using Kavo::IO::Filename;
using Kavo::Security::Cryptography::Simple;
using FileState = WebFileChangeManager::FileState;

// A modification this close to the time of recording may be followed by a rewrite that
// keeps time and size (timestamps are coarser than writes): such a record keeps no size,
// so the next answer reads the content.
constexpr double kRacySeconds = 2.0;
// The tolerance of records that have no hash.
constexpr double kToleranceSeconds = 5.0;

Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The file change manager belongs to no web project.");
    return web->Settings.get_Connection();
}

// The rows of the key alone: an empty key is written as '' and may be NULL in older rows.
Fragment KeyCondition(const CString& key) {
    // Example: key "" matches rows holding '' or NULL in [Unique], and key "ftp" matches only rows
    // holding 'ftp'.
    if (key.IsEmpty()) return Fragment("([Unique]='' OR [Unique] IS NULL)");
    return Fragment::Format("[Unique]='%s'", key);
}

struct Record {
    double fileDate = 0;
    std::optional<long long> size;
    std::optional<CString> hash;
};

// A NULL size or hash becomes an empty optional. A record without a hash sends Evaluate to the
// time-only comparison, and a record without a size makes it read the content.
Record ReadRecord(const DataRecordset& row) {
    Record record;
    record.fileDate = row.GetDate("FileDate").GetOleDate();
    if (!row["FileSize"].IsNull()) record.size = static_cast<long long>(row.GetLong("FileSize"));
    if (!row["ContentHash"].IsNull()) record.hash = row.GetText("ContentHash");
    return record;
}

// What the file system says about a file.
struct Disk {
    enum class Status { Present, Missing, NoStatus } status = Status::Missing;
    double date = 0;        // modification time as an OLE date, to the nanosecond the file system keeps
    double wholeDate = 0;   // the same to the whole second, as records without hash hold it
    long long size = 0;
    bool regular = false; // a folder, pipe or device has no content to publish (and a pipe blocks a reader)
    bool racy = false;
};

timespec Now() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

Disk FromStatus(const struct stat& st, const timespec& now) {
    Disk disk;
    disk.status = Disk::Status::Present;
    disk.regular = S_ISREG(st.st_mode);
    // wholeDate drops the nanoseconds, and date adds them back as a fraction of a day. Example:
    // tv_nsec 500000000 adds 0.5/86400, about 5.8e-6 days.
    disk.wholeDate = COleDateTime(static_cast<std::time_t>(st.st_mtim.tv_sec)).GetOleDate();
    disk.date = disk.wholeDate + static_cast<double>(st.st_mtim.tv_nsec) / 86400e9;
    disk.size = static_cast<long long>(st.st_size);
    const double age = static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) +
                       static_cast<double>(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
    // Example: a file modified 1.5 s before now is racy, so WriteRecord stores its size as NULL
    // and the next check hashes it again.
    disk.racy = age < kRacySeconds;
    return disk;
}

Disk Failed(int error) {
    Disk disk;
    // ENOENT and ENOTDIR mean the path is not there (Missing). Other errors, such as EACCES, give
    // NoStatus, which Evaluate reports as Unreadable rather than New or Deleted.
    disk.status = (error == ENOENT || error == ENOTDIR) ? Disk::Status::Missing : Disk::Status::NoStatus;
    return disk;
}

Disk Examine(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return Failed(errno);
    return FromStatus(st, Now());
}

// The answer for one file; hash holds its content's hash when it was read.
struct Evaluation {
    FileState state = FileState::New;
    std::optional<CString> hash;
    bool recordCurrent = false; // the record holds this time, size and hash already
};

Evaluation Evaluate(const std::optional<Record>& record, const Disk& disk, const char* path,
                    std::uint64_t& contentReads) {
    Evaluation result;
    if (disk.status == Disk::Status::Missing) {
        // A missing file with a record was published and is now gone (Deleted). Without a record
        // it counts as New.
        result.state = record ? FileState::Deleted : FileState::New;
        return result;
    }
    if (disk.status == Disk::Status::NoStatus || !disk.regular) {
        result.state = FileState::Unreadable;
        return result;
    }
    // A regular file with no record is New, and no hash is read here.
    if (!record) return result; // New; the content is read when it is recorded
    if (!record->hash) {
        // Recorded before hashes were kept: the time decides, as it did then.
        const double seconds = std::floor(std::fabs(record->fileDate - disk.wholeDate) * 86400.0 + 0.5);
        result.state = seconds <= kToleranceSeconds ? FileState::Unchanged : FileState::Changed;
        return result;
    }
    // A hash text that does not parse is treated as a change, so recording the file replaces it.
    if (!Simple::IsHashText(record->hash->view())) {
        result.state = FileState::Changed;
        return result;
    }
    // A record written while racy has a NULL size and cannot pass this test, so its content is
    // read below.
    if (record->size && *record->size == disk.size && record->fileDate == disk.date) {
        result.state = FileState::Unchanged;
        result.recordCurrent = true;
        return result;
    }
    if (record->size && *record->size != disk.size) {
        // Another size is another content; the content is read when it is recorded.
        result.state = FileState::Changed;
        return result;
    }
    // Here the size matches (or the record has none) but the time differs. Only the content
    // decides: a file touched without new bytes stays Unchanged, and the hash is returned so the
    // record can be refreshed.
    CString hash;
    ++contentReads;
    if (!Simple::CalculateFileHash(path, hash)) {
        result.state = FileState::Unreadable;
        return result;
    }
    result.state = hash == *record->hash ? FileState::Unchanged : FileState::Changed;
    result.hash = hash;
    return result;
}

// Updates the row for path and key, or adds one if there is none; FilePath and Unique are set only
// on new rows.
void WriteRecord(Kavo::Data::DataConnection& db, const CString& relative, const CString& key, const Disk& disk,
                 const CString& hash) {
    DataRecordset row;
    row.OpenForUpdate(db, Sql::Format("SELECT * FROM [FileChange] WHERE [FilePath]='%s' AND %s", relative,
                                      KeyCondition(key)));
    if (row.Eof()) {
        row.AddNew();
        row["FilePath"] = relative;
        row["Unique"] = key;
    }
    // The date is stored with its nanosecond fraction so that an untouched file matches it exactly
    // on the next check.
    row["FileDate"] = disk.date;
    if (disk.racy)
        row["FileSize"] = Kavo::Data::DataField::Null();
    else
        row["FileSize"] = disk.size;
    row["ContentHash"] = hash;
    row.Update();
}

bool CalculateHash(const CString& path, CString& hash) { return Simple::CalculateFileHash(path.GetString(), hash); }

void DeleteRecord(Kavo::Data::DataConnection& db, const CString& relative, const CString& key) {
    db.Execute(Sql::Format("DELETE FROM [FileChange] WHERE [FilePath]='%s' AND %s", relative, KeyCondition(key)));
}

CString Lower(CString text) {
    text.MakeLower();
    return text;
}

} // namespace

WebFileChangeManager::WebFileChangeManager(WebProject* const web) : WebManagerBase(web) {}
WebFileChangeManager::~WebFileChangeManager() = default;

CString WebFileChangeManager::MakePathRelativeToWeb(const CString& path) const {
    if (!GetWeb()) throw Kavo::ApplicationException("The file change manager belongs to no web project.");
    // The relative path is lowercased so that table lookups and the folder scan, which lowercases
    // names the same way, agree regardless of letter case.
    return Lower(Filename(path).GetRelativePath(GetWeb()->Settings.get_BaseFolder()).GetPath());
}

void WebFileChangeManager::MarkFileAsChanged(const CString& path) { MarkFileAsChanged(path, CString()); }

// Records the file's current time, size and hash as published. A missing file returns without
// touching its record, and a file whose status cannot be read is reported through RaiseMessage.
void WebFileChangeManager::MarkFileAsChanged(const CString& path, const CString& key) {
    const Disk disk = Examine(path.GetString());
    if (disk.status == Disk::Status::Missing) return;
    if (disk.status == Disk::Status::NoStatus)
        RaiseMessage<Kavo::ApplicationException>(KtCommonWebTemplate::Resources::IDS_FILE_STATUS_FAILED, path);
    const CString relative = MakePathRelativeToWeb(path);
    auto& db = Connection(GetWeb());
    std::optional<Record> record;
    DataRecordset row = db.Execute(Sql::Format(
        "SELECT TOP 1 [FileDate], [FileSize], [ContentHash] FROM [FileChange] WHERE [FilePath]='%s' AND %s", relative,
        KeyCondition(key)));
    if (!row.Eof()) record = ReadRecord(row);
    row.Close();

    Evaluation evaluation = Evaluate(record, disk, path.GetString(), m_contentReads);
    // A current record is left alone unless the file is racy. In that case it is rewritten with a
    // NULL size so that the next check reads the content.
    if (evaluation.recordCurrent && !disk.racy) return;
    if (evaluation.state == FileState::Unreadable)
        throw Kavo::ApplicationException(CString("The file '" + path.str() + "' cannot be read."));
    // When Evaluate already hashed the file, that hash is reused. Files that are New or changed in
    // size are hashed here.
    if (!evaluation.hash) {
        CString hash;
        ++m_contentReads;
        if (!Simple::CalculateFileHash(path.GetString(), hash))
            throw Kavo::ApplicationException(CString("The file '" + path.str() + "' cannot be read."));
        evaluation.hash = hash;
    }
    WriteRecord(db, relative, key, disk, *evaluation.hash);
}

bool WebFileChangeManager::HasFileChanged(const CString& path) const { return HasFileChanged(path, CString()); }

bool WebFileChangeManager::HasFileChanged(const CString& path, const CString& key) const {
    return GetFileState(path, key) != FileState::Unchanged;
}

WebFileChangeManager::FileState WebFileChangeManager::GetFileState(const CString& path, const CString& key) const {
    const CString relative = MakePathRelativeToWeb(path);
    DataRecordset row = Connection(GetWeb()).Execute(Sql::Format(
        "SELECT TOP 1 [FileDate], [FileSize], [ContentHash] FROM [FileChange] WHERE [FilePath]='%s' AND %s", relative,
        KeyCondition(key)));
    // With no record the answer is New and the disk is not examined.
    if (row.Eof()) return FileState::New;
    const std::optional<Record> record = ReadRecord(row);
    row.Close();
    const Disk disk = Examine(path.GetString());
    // This method logs and does not throw. A missing file with a record is also logged, and
    // Evaluate then reports it as Deleted.
    if (disk.status != Disk::Status::Present)
        Gui::Abstractor::Log(LoadMessageText(KtCommonWebTemplate::Resources::IDS_FILE_STATUS_FAILED, path));
    const Evaluation evaluation = Evaluate(record, disk, path.GetString(), m_contentReads);
    if (disk.status == Disk::Status::Present && evaluation.state == FileState::Unreadable)
        Gui::Abstractor::Log(CString("The file '" + path.str() + "' cannot be read."));
    return evaluation.state;
}

void WebFileChangeManager::MarkAllFilesAsChanged() { Connection(GetWeb()).Execute("DELETE FROM [FileChange]"); }

void WebFileChangeManager::MarkAllFilesAsChanged(const CString& key) {
    Connection(GetWeb()).Execute(Sql::Format("DELETE FROM [FileChange] WHERE %s", KeyCondition(key)));
}

namespace {

struct Found {
    WebFileChangeManager::FileCheck check;
    Disk disk;
    Evaluation evaluation;
};

// The project's own files, when the output folder holds the project: its database and
// journals change with every record, and the temporary folder is no output.
struct Excluded {
    std::string databaseFolder;
    std::vector<std::string> databaseNames;
    std::string folder;
};

// Lower case as MakePathRelativeToWeb writes it; ASCII names without a detour.
void AppendLower(std::string& out, std::string_view name) {
    bool ascii = true;
    for (const char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        out += Lower(CString(name)).view();
        return;
    }
    for (const char c : name) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[noreturn]] void ThrowUnreadableFolder(const std::string& folder, int error) {
    throw Kavo::ApplicationException(
        CString("The folder '" + folder + "' cannot be read: " + std::generic_category().message(error)));
}

// Walks an output folder with readdir and fstatat (the names are looked up in their open
// folder, not path by path) and compares every file with the records of the key below it.
// Symbolic links to folders are not followed. A folder that cannot be read stops the walk:
// its files would otherwise count as deleted.
class FolderScan {
public:
    FolderScan(std::unordered_map<std::string, Record>& records, const Excluded& excluded, bool forRecording,
               std::uint64_t& contentReads)
        : m_records(records), m_excluded(excluded), m_forRecording(forRecording), m_contentReads(contentReads),
          m_now(Now()) {}

    // relative is one shared buffer: each entry truncates it back to length, appends its own name,
    // and the call restores length before returning. Example: "out/" plus "Img" plus "/" gives
    // "out/img/" for the subfolder.
    void Walk(const std::string& folder, std::string& relative) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) ThrowUnreadableFolder(folder, errno);
        const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
        const int fd = ::dirfd(dir);
        const bool databaseFolder = folder == m_excluded.databaseFolder;
        const std::size_t length = relative.size();
        // readdir returns null both at the end and on error; only an error changes errno, so it is
        // cleared first.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            relative.resize(length);
            AppendLower(relative, name);
            bool isFolder = entry->d_type == DT_DIR;
            // Some file systems report DT_UNKNOWN. The lstat-style fstatat then decides, so a
            // symbolic link to a folder is handled as a file entry and dropped at the folder check
            // below.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat own {};
                isFolder = ::fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode);
            }
            const std::string path = folder + "/" + entry->d_name;
            if (isFolder) {
                // The temporary folder is skipped together with everything below it.
                if (path != m_excluded.folder) {
                    relative += '/';
                    Walk(path, relative);
                }
                continue;
            }
            // Database files are skipped only in the database's own folder, by their exact
            // case-sensitive name.
            if (databaseFolder && std::find(m_excluded.databaseNames.begin(), m_excluded.databaseNames.end(), name) !=
                                      m_excluded.databaseNames.end())
                continue;
            struct stat st {};
            // Flag 0 follows symbolic links, so a link is judged by its target, and a dangling
            // link fails with ENOENT and becomes Missing.
            const Disk disk = ::fstatat(fd, entry->d_name, &st, 0) == 0 ? FromStatus(st, m_now) : Failed(errno);
            // A symbolic link to a folder is not followed.
            if (disk.status == Disk::Status::Present && S_ISDIR(st.st_mode)) continue;
            File(path, relative, disk);
            // File may hash content and change errno, so it is cleared again before the next
            // readdir.
            errno = 0;
        }
        if (errno != 0) ThrowUnreadableFolder(folder, errno);
        relative.resize(length);
    }

    std::vector<Found> found;

private:
    void File(const std::string& path, const std::string& relative, const Disk& disk) {
        std::optional<Record> record;
        // A matched record is taken out of the map. Whatever is left after the walk has no file
        // and is reported as Deleted.
        if (const auto known = m_records.find(relative); known != m_records.end()) {
            record = std::move(known->second);
            m_records.erase(known);
        }
        // A dangling symbolic link has a record to lose, never a file to publish.
        if (disk.status == Disk::Status::Missing && !record) return;
        Evaluation evaluation = Evaluate(record, disk, path.c_str(), m_contentReads);
        // Scanning for changes drops every Unchanged file. Scanning for recording keeps an
        // Unchanged file only when its record needs rewriting.
        if (evaluation.state == FileState::Unchanged &&
            (!m_forRecording || (evaluation.recordCurrent && !disk.racy)))
            return;
        Found entry;
        entry.check.Path = CString(path);
        entry.check.Relative = CString(relative);
        entry.check.State = evaluation.state;
        entry.disk = disk;
        entry.evaluation = std::move(evaluation);
        found.push_back(std::move(entry));
    }

    std::unordered_map<std::string, Record>& m_records;
    const Excluded& m_excluded;
    const bool m_forRecording;
    std::uint64_t& m_contentReads;
    const timespec m_now;
};

// Unchanged files are left out, but for recording those whose record is not current.
std::vector<Found> Scan(Kavo::Data::DataConnection& db, const Filename& folder, const CString& relativeFolder,
                        const CString& key, const Excluded& excluded, bool forRecording, std::uint64_t& contentReads) {
    // "out/" below the project, "" for the project folder itself.
    std::string prefix = relativeFolder.str();
    // Example: relativeFolder "out" gives prefix "out/", and "." (the project folder itself) gives
    // "".
    if (prefix == ".") prefix.clear();
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';

    std::unordered_map<std::string, Record> records;
    for (DataRecordset row = db.Execute(Sql::Format(
             "SELECT [FilePath], [FileDate], [FileSize], [ContentHash] FROM [FileChange] WHERE %s", KeyCondition(key)));
         !row.Eof(); row.MoveNext()) {
        CString path = row.GetText("FilePath");
        // Only records below the scanned folder are loaded. At the project root, paths starting
        // with "../" lie outside it and are skipped.
        if (path.view().substr(0, prefix.size()) != prefix) continue;
        if (prefix.empty() && path.view().substr(0, 3) == "../") continue;
        records.emplace(path.str(), ReadRecord(row));
    }

    FolderScan scan(records, excluded, forRecording, contentReads);
    std::string root = folder.GetPath().str();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string relative = prefix;
    scan.Walk(root, relative);
    std::vector<Found> found = std::move(scan.found);
    // Leftover records get no Path, only their relative path and the Deleted state.
    for (auto& [path, record] : records) {
        Found entry;
        entry.check.Relative = CString(path);
        entry.check.State = FileState::Deleted;
        entry.evaluation.state = FileState::Deleted;
        found.push_back(std::move(entry));
    }
    // Results are ordered by relative path, byte by byte.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.check.Relative.view() < b.check.Relative.view(); });
    return found;
}

Excluded ExcludedFiles(WebProject* web) {
    Excluded excluded;
    // Files are excluded by name in the database folder: for a database file D, the names are D,
    // D.migrated, web.mdb.migrated and web.server.migrated, each alone and with -wal, -shm and
    // -journal, which makes sixteen names.
    CString file = Connection(web).GetDatabaseFile();
    // A project on a server has its connection file there instead, password and all.
    if (file.IsEmpty()) file = WebManagerBase::MakeValidWebDatabasePath(web->Settings.get_BaseFolder().GetPath());
    const fs::path database = fs::path(file.str()).lexically_normal();
    excluded.databaseFolder = database.parent_path().string();
    // A migration sets the other form aside beside it (web.mdb.migrated, web.server.migrated):
    // a whole database, or a password, that must never be published either.
    for (const std::string& name : {database.filename().string(), database.filename().string() + ".migrated",
                                   std::string("web.mdb.migrated"), std::string("web.server.migrated")})
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) excluded.databaseNames.push_back(name + suffix);
    excluded.folder = fs::path(web->Settings.get_TempFolder().GetPath().str()).lexically_normal().string();
    while (excluded.folder.size() > 1 && excluded.folder.back() == '/') excluded.folder.pop_back();
    return excluded;
}

} // namespace

std::vector<WebFileChangeManager::FileCheck> WebFileChangeManager::GetChangedFiles(const Filename& folder,
                                                                                   const CString& key) const {
    // A relative folder is resolved against the project's base folder; nothing is recorded and
    // Unchanged files are dropped.
    const Filename absolute = folder.GetAbsolutePath(GetWeb() ? GetWeb()->Settings.get_BaseFolder() : Filename());
    std::vector<FileCheck> changes;
    for (Found& entry : Scan(Connection(GetWeb()), absolute, MakePathRelativeToWeb(absolute.GetPath()), key,
                             ExcludedFiles(GetWeb()), false, m_contentReads))
        if (entry.check.State != FileState::Unchanged) changes.push_back(std::move(entry.check));
    return changes;
}

std::vector<WebFileChangeManager::FileCheck> WebFileChangeManager::MarkFolderAsPublished(const Filename& folder,
                                                                                         const CString& key) {
    const Filename absolute = folder.GetAbsolutePath(GetWeb() ? GetWeb()->Settings.get_BaseFolder() : Filename());
    auto& db = Connection(GetWeb());
    // Every record deletion and write commits together. A throw from the scan or from any write
    // leaves the table as it was.
    auto transaction = db.BeginTransaction();
    std::vector<FileCheck> changes;
    for (Found& entry : Scan(db, absolute, MakePathRelativeToWeb(absolute.GetPath()), key, ExcludedFiles(GetWeb()), true,
                                       m_contentReads)) {
        if (entry.check.State == FileState::Deleted) DeleteRecord(db, entry.check.Relative, key);
        // A file is recorded only when it exists, could be read and its record is not already
        // current and stable.
        const bool record = entry.check.State != FileState::Deleted && entry.check.State != FileState::Unreadable &&
                            !(entry.evaluation.recordCurrent && !entry.disk.racy);
        if (record && !entry.evaluation.hash) {
            CString hash;
            ++m_contentReads;
            // If hashing fails the file is reported as Unreadable and no record is written, so the
            // next scan looks at it again.
            if (CalculateHash(entry.check.Path, hash))
                entry.evaluation.hash = hash;
            else
                entry.check.State = FileState::Unreadable;
        }
        if (record && entry.evaluation.hash) WriteRecord(db, entry.check.Relative, key, entry.disk, *entry.evaluation.hash);
        if (entry.check.State != FileState::Unchanged) changes.push_back(std::move(entry.check));
    }
    transaction.Commit();
    return changes;
}

} // namespace Common::Webbing
