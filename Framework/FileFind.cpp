/*
 * Lists the entries of one folder that match a pattern, and then walks them with a cursor.
 * FindFile splits the pattern into folder and name, resolves the folder and collects every
 * matching name at once through the glob helpers. FindNextFile moves m_next along that list, and
 * the getters read the entry just before it. File details are fetched lazily by Current, cached in
 * m_info and dropped on every move, so the list does not follow later changes on disk.
 */
#include "Framework/FileFind.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "*" and "?" glob, letters compared in any case (the original platform's file names are).
bool GlobMatch(std::string_view pattern, std::string_view name) {
    // Glob with one backtrack point: on a mismatch the last '*' takes one more name character and
    // matching resumes after it. For "a*c" against "abbc" the star takes "b", then "bb", before
    // "c" meets "c".
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// "name.*" also matches "name" itself, so "*.*" matches every entry.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (GlobMatch(pattern, name)) return true;
    // Without this fallback "*.*" would need a dot and miss "readme"; retrying with "*" lets it
    // match. A name holding a dot never takes this path.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::string JoinPath(const std::string& root, const std::string& name) {
    if (!root.empty() && root.back() == '/') return root + name;
    return root + "/" + name;
}

} // namespace

bool CFileFind::FindFile(const char* pattern) {
    Close();
    std::string text = pattern && *pattern ? pattern : "*.*";
    std::replace(text.begin(), text.end(), '\\', '/');

    const std::size_t slash = text.rfind('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string(1, '.')
                               : slash == 0                ? std::string(1, '/')
                                                           : text.substr(0, slash);
    if (name.empty()) return false;

    std::error_code ec;
    fs::path root(folder);
    // Only a relative folder is made absolute and normalised; an absolute one is kept as written
    // apart from trailing separators.
    if (root.is_relative()) {
        root = fs::absolute(root, ec);
        if (ec) return false;
        root = root.lexically_normal();
    }
    m_root = root.string();
    while (m_root.size() > 1 && m_root.back() == '/') m_root.pop_back();

    if (name.find_first_of("*?") == std::string::npos) {
        // A plain name is looked up as the file system spells it.
        if (fs::exists(fs::symlink_status(fs::path(JoinPath(m_root, name)), ec))) m_names.push_back(name);
    } else {
        if (!fs::is_directory(fs::path(m_root), ec)) return false;
        // The directory iterator does not yield "." and "..", so they are added first whenever the
        // pattern matches them, as "*" and "*.*" do.
        for (const char* dots : {".", ".."})
            if (WildcardMatch(name, dots)) m_names.emplace_back(dots);
        fs::directory_iterator it(fs::path(m_root), fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string entry = it->path().filename().string();
            if (WildcardMatch(name, entry)) m_names.push_back(std::move(entry));
        }
        // An error partway through the listing discards what was collected rather than returning a
        // partial list.
        if (ec) {
            m_names.clear();
            return false;
        }
    }
    return !m_names.empty();
}

bool CFileFind::FindNextFile() {
    // m_next is one past the current entry: with three names the calls return true, true, false,
    // and a fourth returns false with the last entry still current.
    if (m_next >= m_names.size()) return false;
    ++m_next;
    m_info = Info{};
    return m_next < m_names.size();
}

void CFileFind::Close() {
    m_root.clear();
    m_names.clear();
    m_next = 0;
    m_info = Info{};
}

const CFileFind::Info& CFileFind::Current() const {
    // Before the first FindNextFile, or once loaded, the cache is returned as is; an entry gone
    // since FindFile stays all false and zero.
    if (m_info.loaded || m_next == 0) return m_info;
    m_info.loaded = true;
    const std::string path = JoinPath(m_root, m_names[m_next - 1]);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return m_info; // gone since FindFile
    m_info.exists = true;
    m_info.link = S_ISLNK(st.st_mode);
    // A dangling link keeps its own status: a file with nothing in it.
    m_info.mtime = st.st_mtime;
    // For a link, stat reads the target; if that fails the entry stays a non-directory of size 0
    // with the link's own time.
    if (m_info.link && ::stat(path.c_str(), &st) != 0) return m_info;
    m_info.directory = S_ISDIR(st.st_mode);
    m_info.size = m_info.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    m_info.mtime = st.st_mtime;
    return m_info;
}

CString CFileFind::GetFileName() const { return m_next == 0 ? CString() : CString(m_names[m_next - 1]); }

CString CFileFind::GetFilePath() const {
    return m_next == 0 ? CString() : CString(JoinPath(m_root, m_names[m_next - 1]));
}

CString CFileFind::GetFileTitle() const {
    if (m_next == 0) return CString();
    const std::string& name = m_names[m_next - 1];
    if (name == "." || name == "..") return CString(name);
    const std::size_t dot = name.rfind('.');
    // A leading dot is not an extension, so ".profile" keeps its whole name, while "a.tar.gz"
    // gives "a.tar".
    return CString(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}

CString CFileFind::GetRoot() const { return CString(m_root); }

bool CFileFind::IsDirectory() const { return Current().directory; }

bool CFileFind::IsSymbolicLink() const { return Current().link; }

bool CFileFind::IsDots() const {
    if (m_next == 0) return false;
    const std::string& name = m_names[m_next - 1];
    return name == "." || name == "..";
}

bool CFileFind::IsHidden() const {
    if (m_next == 0 || IsDots()) return false;
    return m_names[m_next - 1].front() == '.';
}

std::uint64_t CFileFind::GetLength() const { return Current().size; }

bool CFileFind::GetLastWriteTime(std::time_t& time) const {
    const Info& info = Current();
    if (!info.exists) return false;
    time = info.mtime;
    return true;
}

bool CFileFind::GetLastWriteTime(COleDateTime& time) const {
    std::time_t t = 0;
    if (!GetLastWriteTime(t)) return false;
    time = COleDateTime(t);
    return true;
}
