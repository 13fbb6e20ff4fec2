#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstdint>
#include <ctime>

// What the file system says about one file or folder.
struct KTWEB_API CFileStatus {
    std::time_t m_ctime = 0; // creation time (status change time where the file system keeps none)
    std::time_t m_mtime = 0; // last modification
    std::time_t m_atime = 0; // last access
    std::uint64_t m_size = 0; // bytes; 0 for folders
    unsigned char m_attribute = 0; // CFile::Attribute flags
    CString m_szFullName; // absolute path with "/" separators
};

// File operations of the host framework; only the status query is needed.
class KTWEB_API CFile {
public:
    enum Attribute : unsigned char {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02, // the name starts with a dot
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };

    // Fills `status` for `path` (backslashes are taken as separators; symbolic links are
    // followed). False, with `status` untouched, when the file does not exist or cannot
    // be examined; never throws.
    static bool GetStatus(const char* path, CFileStatus& status) noexcept;
};
