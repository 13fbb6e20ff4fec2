/*
 * Carries out the disk operations with POSIX calls and std::filesystem. CopyToTemporary builds a
 * complete, synced temporary copy in dst's folder, and Publish puts it in place with one rename.
 * MoveFile renames directly and uses the same copy only across file systems. FileDescriptor and
 * TemporaryFile close descriptors and delete the temporary file on any throw until Release or Keep
 * hands them on. RenameFolder creates missing parents and removes them again on failure, while
 * GenerateUniqueDstFilePath only queries names.
 */
#include "Kavo/Core/FileHelper.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Kavo::IO::Filename;
using Kavo::IO::IOException;
namespace fs = std::filesystem;

namespace {

// Captures errno at the moment of the call, so it must run before any other system call can change
// errno.
std::error_code LastError() { return std::error_code(errno, std::generic_category()); }
std::error_code Error(std::errc code) { return std::make_error_code(code); }

// The text the system calls get: no trailing separator except the root.
std::string Os(const Filename& path) {
    std::string text = path.GetPath().str();
    // Example: "/a/b/" becomes "/a/b", while "/" stays as it is.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string FolderOf(const Filename& path) {
    // An empty folder part becomes ".", the current folder, so the temporary file still lands
    // beside dst.
    Filename folder = Filename(Os(path).c_str()).GetDriveAndDir(Filename::WithoutBackslash);
    return folder.IsEmpty() ? std::string(".") : folder.GetPath().str();
}

// Two paths are the same file when device and inode match, which also catches hard links and,
// through stat, symbolic links.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Owns a descriptor and closes it on scope exit unless Release has handed it on; -1 means none.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { if (m_fd >= 0) ::close(m_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { int fd = m_fd; m_fd = -1; return fd; }
private:
    int m_fd;
};

// Removes a temporary file unless it was handed on.
class TemporaryFile {
public:
    // Owns a path and unlinks it on destruction; Keep empties the path so the file survives.
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile() { if (!m_path.empty()) ::unlink(m_path.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return m_path; }
    void Keep() { m_path.clear(); }
private:
    std::string m_path;
};

// Loops because write may store fewer bytes than asked, and retries after EINTR; any other error
// returns false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A complete copy of src (bytes, permissions, times) in a new temporary file of folder.
std::string CopyToTemporary(const Filename& src, const Filename& dst, const std::string& folder) {
    // The temporary file lives in dst's folder, so the later rename stays on one file system and
    // replaces dst in one step.
    FileDescriptor in(::open(Os(src).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
    if (S_ISDIR(info.st_mode))
        throw IOException(Error(std::errc::is_a_directory), "Cannot copy the file '%s' to '%s'", src, dst);

    std::string pattern = folder + "/.ktweb-copy-XXXXXX";
    // mkstemp replaces the XXXXXX in pattern in place, so afterwards pattern holds the real name;
    // the file starts with owner read and write only, until fchmod below.
    FileDescriptor out(::mkstemp(pattern.data()));
    if (out.Get() < 0) throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
    // From here on, any throw removes the partial copy.
    TemporaryFile temporary(pattern);

    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 writes nothing and only then breaks out at end of file. On a read error
        // WriteAll is skipped, so errno still holds the read's error.
        if (got < 0 || !WriteAll(out.Get(), buffer, static_cast<std::size_t>(got > 0 ? got : 0)))
            throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
        if (got == 0) break;
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    // Copies the permission bits, including set-user-ID, set-group-ID and sticky, plus the access
    // and modification times; fsync puts the bytes on disk before the file is published.
    if (::fchmod(out.Get(), info.st_mode & 07777) != 0 || ::futimens(out.Get(), times) != 0 || ::fsync(out.Get()) != 0)
        throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
    // close is checked because it can report a failed write; only after it succeeds is the file
    // kept.
    if (::close(out.Release()) != 0) throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
    temporary.Keep();
    return pattern;
}

// Puts the finished temporary file in place of dst; with noReplace an existing dst wins.
void Publish(const std::string& temporaryPath, const Filename& src, const Filename& dst, bool noReplace) {
    // Wraps the path again, so a failed publish deletes the temporary file.
    TemporaryFile temporary(temporaryPath);
    const std::string target = Os(dst);
    if (!noReplace) {
        if (::rename(temporary.Path().c_str(), target.c_str()) != 0)
            throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
        temporary.Keep();
        return;
    }
    // RENAME_NOREPLACE fails with EEXIST when dst exists, so a dst that appeared after the
    // caller's check is not overwritten.
    if (::renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        temporary.Keep();
        return;
    }
    // EINVAL and ENOSYS mean the file system or kernel cannot rename without replacing; other
    // errors, EEXIST among them, are final. After link succeeds the temporary is not kept, so its
    // destructor drops the temporary name and only dst remains.
    if (errno != EINVAL && errno != ENOSYS)
        throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
    // The file system cannot rename without replacing: a hard link fails on an existing name too.
    if (::link(temporary.Path().c_str(), target.c_str()) != 0)
        throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
}

} // namespace

void FileHelper::CopyFile(const Filename& src, const Filename& dst, bool failIfExists) {
    struct stat from {};
    // stat follows symbolic links, so src and dst are judged by what they point to.
    if (::stat(Os(src).c_str(), &from) != 0) throw IOException(LastError(), "Cannot copy the file '%s' to '%s'", src, dst);
    if (S_ISDIR(from.st_mode))
        throw IOException(Error(std::errc::is_a_directory), "Cannot copy the file '%s' to '%s'", src, dst);
    struct stat to {};
    if (::stat(Os(dst).c_str(), &to) == 0) {
        if (S_ISDIR(to.st_mode))
            throw IOException(Error(std::errc::is_a_directory), "Cannot copy the file '%s' to '%s'", src, dst);
        // failIfExists is tested before the same-file check, so copying a file onto itself with
        // failIfExists set raises file_exists.
        if (failIfExists) throw IOException(Error(std::errc::file_exists), "Cannot copy the file '%s' to '%s'", src, dst);
        if (SameFile(from, to)) return;
    }
    // failIfExists becomes noReplace, so the final step also refuses a dst that appeared after the
    // stat above.
    Publish(CopyToTemporary(src, dst, FolderOf(dst)), src, dst, failIfExists);
}

void FileHelper::MoveFile(const Filename& src, const Filename& dst) {
    struct stat from {};
    // lstat looks at src itself, so a symbolic link src counts as a file, not as the folder it may
    // point to.
    if (::lstat(Os(src).c_str(), &from) != 0) throw IOException(LastError(), "Cannot move the file '%s' to '%s'", src, dst);
    if (S_ISDIR(from.st_mode))
        throw IOException(Error(std::errc::is_a_directory), "Cannot move the file '%s' to '%s'", src, dst);
    struct stat to {};
    if (::stat(Os(dst).c_str(), &to) == 0 && S_ISDIR(to.st_mode))
        throw IOException(Error(std::errc::is_a_directory), "Cannot move the file '%s' to '%s'", src, dst);
    // Within one file system, rename moves the file in one step, replacing dst; only EXDEV, a
    // different file system, leads to the copy below.
    if (::rename(Os(src).c_str(), Os(dst).c_str()) == 0) return;
    if (errno != EXDEV) throw IOException(LastError(), "Cannot move the file '%s' to '%s'", src, dst);

    // Another file system: copy beside dst, then drop src, then put the copy in place.
    TemporaryFile temporary(CopyToTemporary(src, dst, FolderOf(dst)));
    // src is removed before the copy takes dst's name. If that last rename fails, src is already
    // gone, so the temporary copy is kept and its path is put in the message.
    if (::unlink(Os(src).c_str()) != 0) throw IOException(LastError(), "Cannot move the file '%s' to '%s'", src, dst);
    if (::rename(temporary.Path().c_str(), Os(dst).c_str()) != 0) {
        const std::error_code error = LastError();
        const CString kept(temporary.Path());
        temporary.Keep();
        throw IOException(error, "Cannot move the file '%s' to '%s' (its content is kept in '%s')", src, dst, kept);
    }
    temporary.Keep();
}

void FileHelper::RenameFolder(const Filename& oldPath, const Filename& newPath) {
    const std::string from = Os(oldPath);
    const std::string to = Os(newPath);
    std::error_code error;
    // is_directory follows symbolic links; if it reports an error, that error is raised, otherwise
    // not_a_directory.
    if (!fs::is_directory(from, error))
        throw IOException(error ? error : Error(std::errc::not_a_directory), "Cannot rename the folder '%s' to '%s'",
                          oldPath, newPath);
    struct stat existing {};
    // An existing newPath is accepted only when it is the same inode as oldPath, as after a
    // letter-case-only rename on a case-insensitive file system.
    if (::lstat(to.c_str(), &existing) == 0) {
        struct stat self {};
        if (::lstat(from.c_str(), &self) != 0 || !SameFile(self, existing))
            throw IOException(Error(std::errc::file_exists), "Cannot rename the folder '%s' to '%s'", oldPath, newPath);
    }

    // Missing parents of the new path are created and, when the move fails, removed again.
    std::vector<std::string> missing;
    // Collects the missing parents, outermost first, as mkdir needs them. For newPath /a/x/y/z
    // with only /a existing, missing becomes [/a/x, /a/x/y].
    for (Filename parent = Filename(to.c_str()).GetParentPath(); !parent.IsEmpty() && !parent.DirectoryExists();
         parent = parent.GetParentPath())
        missing.insert(missing.begin(), Os(parent));
    std::vector<std::string> created;
    auto undo = [&created]() {
        // Removes the created folders innermost first; rmdir removes only empty folders, and its
        // errors are ignored.
        for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
    };
    for (const std::string& folder : missing) {
        if (::mkdir(folder.c_str(), 0777) != 0) {
            const std::error_code failed = LastError();
            undo();
            throw IOException(failed, "Cannot rename the folder '%s' to '%s'", oldPath, newPath);
        }
        created.push_back(folder);
    }

    if (::rename(from.c_str(), to.c_str()) == 0) return;
    if (errno != EXDEV) {
        const std::error_code failed = LastError();
        undo();
        throw IOException(failed, "Cannot rename the folder '%s' to '%s'", oldPath, newPath);
    }

    // Another file system: copy the whole tree beside the new path, then swap it in.
    const std::string temporary = to + ".ktweb-move";
    // The tree is copied next to newPath, with symbolic links copied as links. On any failure that
    // copy and the created parents are removed, and oldPath is untouched.
    fs::copy(from, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error && ::rename(temporary.c_str(), to.c_str()) != 0) error = LastError();
    if (error) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        undo();
        throw IOException(error, "Cannot rename the folder '%s' to '%s'", oldPath, newPath);
    }
    // oldPath is removed only after the copy is in place; a failure here leaves both trees and
    // raises its own message.
    fs::remove_all(from, error);
    if (error)
        throw IOException(error, "The folder '%s' was copied to '%s' but could not be removed", oldPath, newPath);
}

Filename FileHelper::GenerateUniqueDstFilePath(const Filename& srcPath, const Filename& dstFolder,
                                               const CString& dstNameAndExt) {
    const Filename name = dstNameAndExt.IsEmpty() ? Filename(srcPath.GetNameAndExt()) : Filename(dstNameAndExt);
    // When dstNameAndExt is empty, srcPath's name and extension are used; a result with no name
    // raises.
    if (name.GetNameAndExt().IsEmpty())
        throw IOException("Cannot make a destination file name for '%s': there is no file name.", srcPath);
    const Filename source = srcPath.GetUnwindPath();
    const CString stem = name.GetDriveAndDirAndName();
    const CString ext = name.GetExt();
    // relative is name, or name with a counter, below dstFolder.
    auto taken = [&](const Filename& relative) {
        // A candidate is taken when, combined with dstFolder and unwound, it equals srcPath
        // unwound, or when FindChildNoCase finds it in dstFolder in any letter case.
        return dstFolder.Combine(relative).GetUnwindPath() == source ||
               !Filename::FindChildNoCase(dstFolder, relative).IsEmpty();
    };
    if (!taken(name)) return dstFolder.Combine(name);
    // Counters run from 1 to 9999; when every one is taken, the search raises.
    for (int counter = 1; counter < 10000; ++counter) {
        CString numbered;
        // %02d pads to two digits, so counter 1 gives "photo_01.jpg" and 100 gives
        // "photo_100.jpg"; the stem keeps any folder part of the name.
        numbered.Format("%s_%02d%s", stem, counter, ext);
        if (!taken(Filename(numbered))) return dstFolder.Combine(Filename(numbered));
    }
    throw IOException("Cannot find a free file name for '%s' in the folder '%s'.", name, dstFolder);
}
