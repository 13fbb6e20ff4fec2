#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"

// Copying, moving and renaming on the disk. Every operation either completes or leaves
// the disk as it was, and raises Kavo::IO::IOException naming the paths and the
// operating system's reason when it cannot complete. All operations are static;
// they are safe to call from several threads on different files.
class KTWEB_API FileHelper {
public:
    FileHelper() = delete;

    // Copies the file src to dst with its permissions and modification time. An existing
    // dst is replaced, unless failIfExists is set, which raises instead. The bytes go to a
    // temporary file beside dst first, so dst is never seen half-written. Copying a file
    // onto itself does nothing. A missing src, a src or dst that is a folder, or a missing
    // destination folder raise.
    static void CopyFile(const Kavo::IO::Filename& src, const Kavo::IO::Filename& dst, bool failIfExists);

    // Moves the file src to dst, replacing an existing file dst. Across file systems the
    // file is copied first and src removed only when the copy is complete. A missing src,
    // a src or dst that is a folder, or a missing destination folder raise.
    static void MoveFile(const Kavo::IO::Filename& src, const Kavo::IO::Filename& dst);

    // Renames (moves) the folder oldPath with its contents to newPath, creating the
    // missing parents of newPath. Raises when oldPath is not a folder or newPath already
    // exists (folders are never merged); parents created for the move are removed again.
    // A change of letter case only is allowed.
    static void RenameFolder(const Kavo::IO::Filename& oldPath, const Kavo::IO::Filename& newPath);

    // A path in dstFolder for a copy of srcPath that no entry uses yet: dstFolder and
    // dstNameAndExt (the name and extension of srcPath when dstNameAndExt is empty), or,
    // when that is taken, the name followed by "_" and a two-digit counter from 01 before
    // the extension ("photo.jpg", "photo_01.jpg", "photo_02.jpg", ...). A name counts as
    // taken when srcPath itself has it or an entry of dstFolder has it in any letter case
    // (the site may be published to a server that ignores case). Nothing is created.
    // Raises when there is no name to start from or no free name is found.
    static Kavo::IO::Filename GenerateUniqueDstFilePath(const Kavo::IO::Filename& srcPath,
                                                        const Kavo::IO::Filename& dstFolder,
                                                        const CString& dstNameAndExt);
};
