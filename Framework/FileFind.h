#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Enumerates the entries of one folder that match a file-name pattern.
//
//     CFileFind finder;
//     bool more = finder.FindFile("/site/*.*");
//     while (more) {
//         more = finder.FindNextFile(); // false when this is the last entry
//         if (finder.IsDots()) continue;
//         ...finder.GetFilePath()...
//     }
//
// The pattern is a folder and a file name that may hold "*" and "?"; "\" counts as a
// separator. "*.*" matches every entry, also names without a dot, and "." and ".." are
// reported as the original platform reports them. A pattern with wildcards matches
// letters in any case; a plain name must match exactly, as the file system does.
// Symbolic links appear as what they point to; a dangling link is a file of length 0.
// The list of names is read when FindFile runs. Not thread-safe per object.
class KTWEB_API CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search; a null or empty pattern means "*.*" in the current folder.
    // False when nothing matches or the folder cannot be read.
    bool FindFile(const char* pattern = nullptr);
    // Moves to the next entry; returns false when that entry is the last one (it is
    // still readable) or when there is none.
    bool FindNextFile();
    void Close();

    // About the current entry (empty, 0 or false before the first FindNextFile).
    CString GetFileName() const;  // name with extension
    CString GetFilePath() const;  // root + "/" + name
    CString GetFileTitle() const; // name without its extension
    CString GetRoot() const;      // the searched folder, without trailing separator (except "/")
    bool IsDirectory() const;
    bool IsDots() const; // "." or ".."
    bool IsHidden() const; // a name starting with a dot, other than the dots
    // The entry is a symbolic link (reported as its target); recursive walks use this
    // to keep out of link cycles.
    bool IsSymbolicLink() const;
    std::uint64_t GetLength() const;
    bool GetLastWriteTime(COleDateTime& time) const; // local time
    bool GetLastWriteTime(std::time_t& time) const;

private:
    struct Info {
        bool loaded = false;
        bool exists = false;
        bool directory = false;
        bool link = false;
        std::uint64_t size = 0;
        std::time_t mtime = 0;
    };
    const Info& Current() const;

    std::string m_root;
    std::vector<std::string> m_names;
    std::size_t m_next = 0; // index of the entry the next FindNextFile moves to
    mutable Info m_info;
};
