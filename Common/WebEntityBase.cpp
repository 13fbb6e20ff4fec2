/*
 * Shared code of web project entities and managers: stamping the project's modification date,
 * row-version bookkeeping for optimistic concurrency, and finding web projects on disk. A store
 * opens a StoreTransaction, checks the row it reopened with CheckRowVersion, writes the next
 * version with StampRowVersion and then commits. Locating projects starts at
 * GetOpenableWebsPathList, whose ScanForWebs walks folders two levels deep and asks IsValidWebPath
 * about each subfolder.
 */
#include "Common/WebEntityBase.h"

#include "Framework/COleDateTime.h"
#include "Framework/FileFind.h"
#include "Kavo/Core/ShellLink.h"
#include "Kavo/Data/ConcurrencyException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/IO/Filename.h"

#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

void SetModifiedNow(WebProject* web) {
    if (web) web->put_ModifyDate(COleDateTime::GetCurrentTime());
}

// Lowercased, so two spellings of one folder that differ only in letter case compare equal.
CString ComparableFolder(const CString& path) {
    Kavo::IO::Filename folder(path);
    folder.SetBackslash(false);
    CString text = folder.GetPath();
    text.MakeLower();
    return text;
}

// Depth 0 scans the given folder and depth 1 its subfolders and link targets; deeper calls return
// at once.
void ScanForWebs(std::vector<CString>& list, const Kavo::IO::Filename& folder, int depth) {
    if (depth > 1) return;
    CFileFind finder;
    Kavo::IO::Filename pattern(folder);
    pattern.SetBackslash(true);
    // CFileFind needs FindNextFile before the first entry can be read. Its result says whether
    // another entry follows, so the last entry is still handled when more turns false.
    bool more = finder.FindFile(pattern + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        const CString entry = finder.GetFilePath();
        if (finder.IsSymbolicLink()) {
            // A link stands for a shell link: followed, never listed itself.
            if (finder.IsDirectory()) ScanForWebs(list, Kavo::IO::Filename(entry), depth + 1);
            continue;
        }
        if (!finder.IsDirectory()) {
            CString ext = Kavo::IO::Filename(entry).GetExt();
            if (ext.MakeLower() == ".lnk") {
                ShellLink link;
                if (link.Load(Kavo::IO::Filename(entry)) && link.GetPath().DirectoryExists())
                    ScanForWebs(list, link.GetPath(), depth + 1);
            }
            continue;
        }
        // Checked before recursing, but the recursion runs first, so project folders inside this
        // one are already in the list when it is checked.
        const bool candidate = WebManagerBase::IsValidWebPath(entry, nullptr);
        ScanForWebs(list, Kavo::IO::Filename(entry), depth + 1);
        if (!candidate) continue;
        // Example: for "Site/Web/web.mdb", the depth-1 scan lists Site's "Web" folder first. Site
        // then matches key + "/web" and is left out, so the project is listed once.
        const CString key = ComparableFolder(entry);
        const CString keyWeb = key + "/web";
        bool known = false;
        for (const CString& listed : list) {
            const CString other = ComparableFolder(listed);
            if (other == key || other == keyWeb) {
                known = true;
                break;
            }
        }
        if (!known) list.push_back(entry);
    }
}

} // namespace

void WebEntityBase::MarkWebAsModified() { SetModifiedNow(m_web); }

namespace {
constexpr const char* kRowVersionColumn = "RowVersion";
} // namespace

// Members initialise in declaration order, so the version and id are saved before the transaction
// begins.
WebEntityBase::StoreTransaction::StoreTransaction(WebEntityBase& entity, Kavo::Data::DataConnection& connection,
                                                  long* id)
    : m_entity(entity), m_savedVersion(entity.m_rowVersion), m_id(id), m_savedID(id ? *id : 0),
      m_transaction(connection.BeginTransaction()) {}

// Without Commit, for instance when the store threw, the saved version and id are written back.
WebEntityBase::StoreTransaction::~StoreTransaction() {
    if (m_committed) return;
    m_entity.m_rowVersion = m_savedVersion;
    if (m_id) *m_id = m_savedID;
}

// m_committed is set only after the commit returns, so a commit that throws still restores the
// saved values.
void WebEntityBase::StoreTransaction::Commit() {
    m_transaction.Commit();
    m_committed = true;
}

void WebEntityBase::LoadRowVersion(const Kavo::Data::DataRecordset& row) {
    m_rowVersion = row.HasField(kRowVersionColumn) ? row.GetLong(kRowVersionColumn) : NoRowVersion;
}

// An unknown version skips every check. A missing row raises with true and a differing version
// with false; a row without the column passes.
void WebEntityBase::CheckRowVersion(const Kavo::Data::DataRecordset& row, const char* kind, const CString& key) const {
    if (m_rowVersion == NoRowVersion) return;
    if (row.Eof()) throw Kavo::Data::ConcurrencyException(kind, key, true);
    if (row.HasField(kRowVersionColumn) && row.GetLong(kRowVersionColumn) != m_rowVersion)
        throw Kavo::Data::ConcurrencyException(kind, key, false);
}

// Example: a row holding 4 gets 5, and 5 is returned; a table without the column is left
// untouched.
long WebEntityBase::StampRowVersion(Kavo::Data::DataRecordset& row) {
    if (!row.HasField(kRowVersionColumn)) return NoRowVersion;
    const long next = row.GetLong(kRowVersionColumn) + 1; // a new row's NULL reads as 0
    row[kRowVersionColumn] = next;
    return next;
}

void WebManagerBase::MarkWebAsModified() { SetModifiedNow(m_web); }

// The first hit wins, so "web.server" beats "web.mdb" and the folder beats its "Web" subfolder. A
// missing or empty path returns false before any lookup.
bool WebManagerBase::IsValidWebPath(const CString& path, CString* const databasePath) {
    try {
        Kavo::IO::Filename folder(path);
        if (folder.IsEmpty() || !folder.DirectoryExists()) return false;
        // A connection file stands for the database it names on a server.
        static constexpr const char* names[] = {"web.server", "web.mdb", "Web/web.server", "Web/web.mdb"};
        // Names as written first: finding another spelling lists the folder, which holds
        // the whole built site.
        for (const char* name : names) {
            const Kavo::IO::Filename database = folder.Combine(Kavo::IO::Filename(name));
            if (database.FileExists()) {
                if (databasePath) *databasePath = database.GetPath();
                return true;
            }
        }
        for (const char* name : names) {
            const Kavo::IO::Filename database = Kavo::IO::Filename::FindChildNoCase(folder, name);
            if (!database.IsEmpty() && database.FileExists()) {
                if (databasePath) *databasePath = database.GetPath();
                return true;
            }
        }
    } catch (...) {
        // A path we cannot examine is no web project.
    }
    return false;
}

CString WebManagerBase::MakeValidWebDatabasePath(const CString& path) {
    try {
        Kavo::IO::Filename folder(path);
        // A path naming an existing file is replaced by its drive and folder before the check.
        if (folder.FileExists()) folder = folder.GetDriveAndDir();
        CString database;
        if (IsValidWebPath(folder.GetPath(), &database)) return database;
    } catch (...) {
    }
    return CString();
}

// The list is appended to, not cleared; paths already in it also count when duplicates are
// skipped.
void WebManagerBase::GetOpenableWebsPathList(std::vector<CString>& list, const CString& folder) {
    ScanForWebs(list, Kavo::IO::Filename(folder), 0);
}

} // namespace Common::Webbing
