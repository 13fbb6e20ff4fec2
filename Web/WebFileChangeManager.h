#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"

#include <cstdint>
#include <vector>

namespace Common::Webbing {

class WebProject;

// Remembers, per file of the project and per publishing target key (which may be empty),
// the state a file had when it was last recorded, in the "FileChange" table of web.mdb,
// and answers whether it has changed since. Paths are kept relative to the project
// folder and in lower case, so a moved project keeps its records and paths differing
// only in letter case share one. Records of different keys never mix, also with an
// empty key.
//
// A file counts as changed when its content differs from the recorded one (SHA-256).
// Its modification time and size only decide whether the content must be read again:
// a file whose time and size are as recorded is not read at all, and one that was
// touched or copied without a change of content still counts as unchanged. A file
// recorded within two seconds of its last modification gets no size in its record, so
// that a rewrite in the same instant is still found by reading it. Records written before
// hashes were kept (no hash) are compared by time, within 5 seconds; a record whose hash
// is malformed counts as changed.
//
// Nothing is cached; every answer reads the table. Single-threaded.
class KTWEB_API WebFileChangeManager : public WebManagerBase {
public:
    enum class FileState {
        Unchanged,
        Changed,
        New,       // no record for the path and key
        Deleted,   // a record, but the file is gone
        Unreadable // its status or its content cannot be read
    };

    // One file the folder check found; Relative is the record's key (lower case,
    // relative to the project folder), Path the file on disk (empty for a deleted one).
    struct FileCheck {
        CString Path;
        CString Relative;
        FileState State = FileState::New;
    };

    explicit WebFileChangeManager(WebProject* const web);
    ~WebFileChangeManager() override;

    // Records the file's current state under the key, so that it counts as unchanged until
    // it is modified again. Nothing happens for a missing file. Raises
    // Kavo::ApplicationException (message 6238) when its status cannot be read, and
    // another when its content cannot be; the table is then unchanged.
    void MarkFileAsChanged(const CString& path);
    void MarkFileAsChanged(const CString& path, const CString& key);
    // True unless the file's content is as recorded under the key (also for a file
    // without record, a missing one and one that cannot be read; a status that cannot be
    // read is written to the host's log target, message 6238).
    bool HasFileChanged(const CString& path) const;
    bool HasFileChanged(const CString& path, const CString& key) const;
    // The answer of HasFileChanged in detail.
    FileState GetFileState(const CString& path, const CString& key) const;
    // Forgets every record (every file then counts as changed), or those of one key.
    void MarkAllFilesAsChanged();
    void MarkAllFilesAsChanged(const CString& key);

    // The files of folder (and its subfolders; symbolic links to folders are not
    // followed) that are new, changed or unreadable under the key, and the recorded
    // files below folder that are gone, ordered by Relative. Unchanged files are left out,
    // and so are the project's database (with its journals) and temporary folder, for an
    // output folder that holds the project.
    std::vector<FileCheck> GetChangedFiles(const Kavo::IO::Filename& folder, const CString& key) const;
    // Records what GetChangedFiles reports, in one transaction, and returns that list:
    // new and changed files are recorded, the records of deleted ones removed; records
    // written before hashes were kept get one. Unreadable files keep their record.
    std::vector<FileCheck> MarkFolderAsPublished(const Kavo::IO::Filename& folder, const CString& key);

    // Files whose content was read to answer or record, since construction (for checks
    // and benchmarks: a file whose time and size are as recorded is never read).
    std::uint64_t GetContentReads() const { return m_contentReads; }

private:
    CString MakePathRelativeToWeb(const CString& path) const;

    mutable std::uint64_t m_contentReads = 0;
};

} // namespace Common::Webbing
