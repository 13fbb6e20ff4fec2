#pragma once

#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"

// A link to another file or folder, as the folder scans meet them.
//
// Symbolic links take the place of the original platform's shell links: Load of a
// symbolic link (whatever its name) reads where it points. A regular file whose
// extension is ".lnk" (any letter case) is read as a text link instead: its first line
// holds the target path ("\" allowed; a relative path counts from the link's folder;
// a UTF-8 byte order mark and surrounding blanks are ignored). Binary shell links of
// the original platform cannot be read and make Load fail.
//
// GetPath is absolute. When the target exists, every link on the way is resolved
// (chains of links end at the real file or folder, so a folder scan can compare paths
// to guard against cycles); a missing target is reported with "." and ".." resolved
// on the text. Not thread-safe per object.
class KTWEB_API ShellLink {
public:
    ShellLink() = default;

    // Reads the link file. False, with an empty path, when file is not a link, cannot be
    // read, holds no target, or its links lead in a circle. Never throws.
    bool Load(const Kavo::IO::Filename& file);

    // The target of the last successful Load; empty before.
    const Kavo::IO::Filename& GetPath() const { return m_path; }

private:
    Kavo::IO::Filename m_path;
};
