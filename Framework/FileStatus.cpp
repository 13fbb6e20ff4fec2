/*
 * Answers a status query for one path by combining stat, an optional birth-time query and access,
 * then builds the absolute name. The result is assembled in a local and moved into status only on
 * success, and any exception becomes false.
 */
#include "Framework/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

bool CFile::GetStatus(const char* path, CFileStatus& status) noexcept {
    try {
        if (path == nullptr || *path == '\0') return false;
        std::string text(path);
        std::replace(text.begin(), text.end(), '\\', '/');

        struct stat st {};
        if (::stat(text.c_str(), &st) != 0) return false;

        CFileStatus result;
        result.m_mtime = st.st_mtime;
        result.m_atime = st.st_atime;
        result.m_ctime = st.st_ctime;
#if defined(STATX_BTIME)
        // The birth time, where the file system records one.
        struct statx sx {};
        // The mask is checked because a file system without birth times leaves stx_btime unset;
        // m_ctime then keeps st_ctime.
        if (::statx(AT_FDCWD, text.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
            result.m_ctime = static_cast<std::time_t>(sx.stx_btime.tv_sec);
#endif
        const bool directory = S_ISDIR(st.st_mode);
        result.m_size = directory ? 0 : static_cast<std::uint64_t>(st.st_size);
        unsigned char attribute = directory ? CFile::directory : CFile::normal;
        // readOnly reflects whether this process may write, as access() judges it, not the mode
        // bits alone.
        if (::access(text.c_str(), W_OK) != 0) attribute |= CFile::readOnly;

        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(text), ec);
        if (ec) return false;
        full = full.lexically_normal();
        std::string fullText = full.string();
        while (fullText.size() > 1 && fullText.back() == '/') fullText.pop_back();
        const std::string name = std::filesystem::path(fullText).filename().string();
        // Judged on the normalised last component, so "/home/u/.cache/" counts as hidden while "."
        // does not.
        if (name.size() > 1 && name.front() == '.' && name != "..") attribute |= CFile::hidden;

        result.m_attribute = attribute;
        result.m_szFullName = CString(std::move(fullText));
        status = std::move(result);
        return true;
    } catch (...) {
        return false;
    }
}
