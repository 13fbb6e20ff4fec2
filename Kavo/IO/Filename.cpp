/*
 * Implements Filename's text operations and its disk operations. Text given to the constructors
 * goes through Normalize, so the held path uses "/" with no doubled separators. The part queries
 * then work with rfind on that text, while GetUnwindPath, GetRelativePath and FindChildNoCase
 * split it into segments and rebuild it with Join. Disk calls go through NativePath and report
 * failures as IOException carrying the filesystem call's error code. Relative and absolute paths
 * are related only through FromCurrentFolder.
 */
#include "Kavo/IO/Filename.h"

#include "Framework/TextCase.h"

#include <dirent.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Kavo::IO {

namespace {

// "\" becomes "/" and runs of separators collapse into one.
std::string Normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\\') ch = '/';
        // Compares with the character already written, so "a\\/b" also becomes "a/b"; a leading
        // separator is kept.
        if (ch == '/' && !out.empty() && out.back() == '/') continue;
        out += ch;
    }
    return out;
}

std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The "<=" lets the text after the last separator be read; an empty path gives no segments.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Empty pieces are skipped, so "/a/b/" gives {"a", "b"} with no empty entries.
        if (end > start) segments.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return segments;
}

std::string Join(const std::vector<std::string>& segments, std::size_t first = 0) {
    std::string out;
    for (std::size_t i = first; i < segments.size(); ++i) {
        if (!out.empty()) out += '/';
        out += segments[i];
    }
    return out;
}

bool EndsWithSeparator(const std::string& path) { return !path.empty() && path.back() == '/'; }

// The path as the operating system calls want it: no trailing separator except the root.
fs::path NativePath(const std::string& path) {
    if (path.size() > 1 && path.back() == '/') return fs::path(path.substr(0, path.size() - 1));
    return fs::path(path);
}

bool IsMissing(const std::error_code& error) {
    // Both mean the entry is not there: a missing name, or a parent segment that is a file.
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// A relative path made absolute against the process's current folder.
Filename FromCurrentFolder(const Filename& path) {
    // An absolute path comes back as it is, without unwinding.
    if (path.IsAbsolute()) return path;
    std::error_code error;
    fs::path current = fs::current_path(error);
    if (error) throw IOException(error, "Cannot read the current folder to resolve '%s'", path);
    // GetAbsolutePath combines and unwinds: "a/../b" in "/home/u" gives "/home/u/b".
    return path.GetAbsolutePath(Filename(current.string().c_str()));
}

} // namespace

Filename::Filename(const char* path) : m_path(Normalize(path ? path : "")) {}
Filename::Filename(const CString& path) : m_path(Normalize(path.view())) {}

bool Filename::IsAbsolute() const { return !m_path.IsEmpty() && m_path.str().front() == '/'; }
bool Filename::HasBackslash() const { return EndsWithSeparator(m_path.str()); }

CString Filename::ForwardslashToBackslash() const { return ForwardslashToBackslash(m_path.GetString()); }

CString Filename::ForwardslashToBackslash(const char* text) {
    CString out(text);
    out.Replace('/', '\\');
    return out;
}

CString Filename::BackslashToForwardslash(const char* text) {
    CString out(text);
    out.Replace('\\', '/');
    return out;
}

bool Filename::FileExists() const {
    if (m_path.IsEmpty()) return false;
    std::error_code error;
    fs::file_status status = fs::status(NativePath(m_path.str()), error);
    // Follows links: a link to a file counts, a dangling link does not.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool Filename::DirectoryExists() const {
    if (m_path.IsEmpty()) return false;
    std::error_code error;
    return fs::is_directory(NativePath(m_path.str()), error);
}

Filename& Filename::SetBackslash(bool trailing) {
    std::string& path = m_path.str();
    if (trailing) {
        if (!path.empty() && path.back() != '/') path += '/';
    } else if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return *this;
}

Filename& Filename::SetBackslashFront(bool leading) {
    std::string& path = m_path.str();
    if (leading) {
        if (!path.empty() && path.front() != '/') path.insert(path.begin(), '/');
    } else if (!path.empty() && path.front() == '/') {
        path.erase(path.begin());
    }
    return *this;
}

Filename Filename::GetDriveAndDir(BackslashEnum backslash) const {
    const std::string& path = m_path.str();
    std::size_t last = path.rfind('/');
    if (last == std::string::npos) return Filename();
    // Keeps the separator, so "/a/b/c.txt" gives "/a/b/"; a path ending with a separator comes
    // back whole.
    Filename dir(std::string_view(path).substr(0, last + 1));
    // SetBackslash(false) never strips the root, so "/x" gives "/".
    if (backslash == WithoutBackslash) dir.SetBackslash(false);
    return dir;
}

Filename Filename::GetDriveAndDirAndName() const {
    CString ext = GetExt();
    // Removes exactly the extension's characters: "/a/b/c.txt" loses ".txt".
    return Filename(m_path.Left(m_path.GetLength() - ext.GetLength()));
}

CString Filename::GetNameAndExt() const {
    const std::string& path = m_path.str();
    std::size_t last = path.rfind('/');
    return CString(last == std::string::npos ? path : path.substr(last + 1));
}

CString Filename::GetName() const {
    CString name = GetNameAndExt();
    return name.Left(name.GetLength() - GetExt().GetLength());
}

CString Filename::GetExt() const {
    std::string name = GetNameAndExt().str();
    // Without this, rfind would find a dot and ".." would get the extension ".".
    if (name == "." || name == "..") return CString();
    std::size_t dot = name.rfind('.');
    // A dot at index 0 is a leading dot: ".htaccess" has no extension.
    if (dot == std::string::npos || dot == 0) return CString();
    return CString(name.substr(dot));
}

Filename Filename::GetParentPath() const {
    std::string path = m_path.str();
    // The size check leaves "/" alone, so its rfind finds index 0 and the parent is "/".
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    std::size_t last = path.rfind('/');
    if (last == std::string::npos) return Filename();
    if (last == 0) return Filename("/");
    return Filename(path.substr(0, last).c_str());
}

Filename Filename::GetUnwindPath() const {
    const std::string& path = m_path.str();
    if (path.empty()) return Filename();
    const bool absolute = path.front() == '/';
    std::vector<std::string> out;
    for (std::string& segment : Segments(path)) {
        if (segment == ".") continue;
        if (segment == "..") {
            // ".." cancels the previous real segment; with nothing to cancel it is dropped in an
            // absolute path and kept in a relative one. "a/../../b" gives "../b".
            if (!out.empty() && out.back() != "..") out.pop_back();
            else if (!absolute) out.push_back(segment);
            continue;
        }
        out.push_back(std::move(segment));
    }
    std::string result = (absolute ? "/" : "") + Join(out);
    // Checked after building, so a fully cancelled path gives "/" or "." without an added trailing
    // separator.
    if (out.empty()) return Filename(absolute ? "/" : ".");
    if (EndsWithSeparator(path)) result += '/';
    Filename unwound;
    // Assigned directly: the segments hold no separators, so the text is already normalised.
    unwound.m_path = CString(std::move(result));
    return unwound;
}

Filename Filename::GetRelativePath(const Filename& base) const {
    if (m_path.IsEmpty()) return Filename();
    // After unwinding, ".." can remain only at the start of a relative path.
    Filename path = GetUnwindPath();
    Filename folder = base.GetUnwindPath();
    // Mixed absolute and relative paths cannot be compared segment by segment, so both are
    // anchored to the current folder; this can throw.
    if (path.IsAbsolute() != folder.IsAbsolute()) {
        path = FromCurrentFolder(path);
        folder = FromCurrentFolder(folder);
    }
    // The second pass sees two absolute, unwound paths, which hold no "..", so it always returns.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<std::string> to = Segments(path.m_path.str());
        std::vector<std::string> from = Segments(folder.m_path.str());
        // Here "." means a path with no segments.
        if (path.m_path == ".") to.clear();
        if (folder.m_path == ".") from.clear();
        std::size_t common = 0;
        while (common < to.size() && common < from.size() && to[common] == from[common]) ++common;
        bool climbsAboveStart = false;
        for (std::size_t i = common; i < from.size(); ++i) climbsAboveStart |= from[i] == "..";
        if (climbsAboveStart) {
            // "a" relative to "../b" needs the name of the current folder.
            path = FromCurrentFolder(path);
            folder = FromCurrentFolder(folder);
            continue;
        }
        // One ".." per remaining base segment, then the rest of this path: to {p, out}, from {p,
        // web}, common 1 gives "../out".
        std::vector<std::string> result(from.size() - common, "..");
        result.insert(result.end(), to.begin() + static_cast<std::ptrdiff_t>(common), to.end());
        if (result.empty()) return Filename(".");
        std::string text = Join(result);
        // The root's own separator is not carried over: "/" relative to "/a" gives "..", not
        // "../".
        if (path.HasBackslash() && path.m_path != "/") text += '/';
        return Filename(text.c_str());
    }
    return path; // not reached: two absolute paths always relate
}

Filename Filename::GetAbsolutePath(const Filename& base) const {
    if (m_path.IsEmpty()) return base.GetUnwindPath();
    if (IsAbsolute()) return GetUnwindPath();
    // A relative base stays relative: "x/y" combined with "../z" unwinds to "x/z".
    return base.Combine(*this).GetUnwindPath();
}

Filename Filename::Combine(const Filename& part) const {
    if (part.IsEmpty()) return *this;
    if (IsEmpty()) return part;
    std::string_view rest = part.m_path.view();
    // After normalising there is at most one leading separator, so "/media" is appended as
    // "media".
    if (rest.front() == '/') rest.remove_prefix(1);
    if (rest.empty()) return *this;
    Filename joined;
    joined.m_path = m_path;
    // A separator is added only when this path lacks one, so the joint never has "//".
    if (!HasBackslash()) joined.m_path += '/';
    joined.m_path += rest;
    return joined;
}

Filename Filename::GetTempDir() {
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    if (error) throw IOException(error, "Cannot find the temporary folder");
    Filename folder(temp.string().c_str());
    // Removes a trailing separator the returned path may carry.
    folder.SetBackslash(false);
    return folder;
}

void Filename::CreateDirectory(bool recursive) const {
    if (m_path.IsEmpty()) throw IOException("Cannot create a folder: the path is empty.");
    const fs::path native = NativePath(m_path.str());
    std::error_code error;
    // The status error is not checked: a missing path is neither a folder nor existing, and the
    // create call below reports real failures.
    fs::file_status status = fs::status(native, error);
    if (fs::is_directory(status)) return;
    if (fs::exists(status))
        throw IOException(std::make_error_code(std::errc::file_exists), "Cannot create the folder '%s'", m_path);
    // Cleared so the check below sees only the create call's error.
    error.clear();
    if (recursive) fs::create_directories(native, error);
    else fs::create_directory(native, error);
    if (error) throw IOException(error, "Cannot create the folder '%s'", m_path);
}

bool Filename::DeleteFile() const {
    if (m_path.IsEmpty()) return false;
    const fs::path native = NativePath(m_path.str());
    std::error_code error;
    // symlink_status does not follow links, so a link is deleted itself and a dangling link still
    // counts as existing.
    fs::file_status status = fs::symlink_status(native, error);
    // A missing entry is not a failure; it reaches the false return below.
    if (error && !IsMissing(error)) throw IOException(error, "Cannot delete the file '%s'", m_path);
    if (!fs::exists(status)) return false;
    if (fs::is_directory(status))
        throw IOException(std::make_error_code(std::errc::is_a_directory), "Cannot delete the file '%s'", m_path);
    fs::remove(native, error);
    if (error) throw IOException(error, "Cannot delete the file '%s'", m_path);
    return true;
}

bool Filename::DeleteDirectory(bool recursive) const {
    if (m_path.IsEmpty()) return false;
    // "x/.." names x's parent: refuse it and the root rather than delete more than meant.
    const CString name = Filename(*this).SetBackslash(false).GetNameAndExt();
    // The name is read after dropping a trailing separator, so "x/../" is caught as well as
    // "x/..".
    if (GetUnwindPath().m_path == "/" || name == "." || name == "..")
        throw IOException("Refusing to delete the folder '%s'.", m_path);
    const fs::path native = NativePath(m_path.str());
    std::error_code error;
    fs::file_status status = fs::symlink_status(native, error);
    if (error && !IsMissing(error)) throw IOException(error, "Cannot delete the folder '%s'", m_path);
    if (!fs::exists(status)) return false;
    // The link is judged by its target: only a link to a folder is removed; a link to a file or a
    // dangling link raises not_a_directory.
    if (fs::is_symlink(status)) {
        // Remove the link only; never reach into the folder it points to.
        if (!fs::is_directory(native, error))
            throw IOException(std::make_error_code(std::errc::not_a_directory), "Cannot delete the folder '%s'", m_path);
        fs::remove(native, error);
    } else if (!fs::is_directory(status)) {
        throw IOException(std::make_error_code(std::errc::not_a_directory), "Cannot delete the folder '%s'", m_path);
    } else if (recursive) {
        // remove_all takes the contents too; the plain remove fails on a non-empty folder, which
        // surfaces as IOException below.
        fs::remove_all(native, error);
    } else {
        fs::remove(native, error);
    }
    if (error) throw IOException(error, "Cannot delete the folder '%s'", m_path);
    return true;
}

Filename Filename::FindChildNoCase(const Filename& folder, const char* name) {
    // name is normalised first, so "Web\\web.mdb" splits into two segments.
    std::vector<std::string> segments = Segments(Filename(name).m_path.str());
    if (segments.empty()) return Filename();
    Filename current = folder;
    for (const std::string& segment : segments) {
        Filename exact = current.Combine(Filename(segment.c_str()));
        std::error_code error;
        // An exact match, "." or ".." is taken without listing the folder; a dangling link counts
        // as an exact match.
        if (segment == "." || segment == ".." || fs::exists(fs::symlink_status(NativePath(exact.m_path.str()), error))) {
            current = exact;
            continue;
        }
        // An empty current path means the process's current folder.
        const fs::path where = current.IsEmpty() ? fs::path(".") : NativePath(current.m_path.str());
        // Read by hand: the folder may hold a whole built site, and a directory iterator
        // makes a path object per entry.
        DIR* dir = ::opendir(where.c_str());
        // An unreadable folder ends the search with an empty result.
        if (!dir) return Filename();
        std::string best;
        bool found = false;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            // Keeps the byte-wise smallest match, so the choice does not depend on the order
            // readdir returns.
            if (Framework::CompareNoCase(name, segment) == 0 && (!found || name < best)) {
                best.assign(name);
                found = true;
            }
        }
        ::closedir(dir);
        if (!found) return Filename();
        current = current.Combine(Filename(best.c_str()));
    }
    return current;
}

} // namespace Kavo::IO
