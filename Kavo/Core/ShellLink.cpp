/*
 * Resolves a link file to an absolute target path. Load takes a symbolic link's stored target, or
 * the first text line of a regular ".lnk" file read by ReadTextTarget. It then resolves the target
 * against the link's folder and canonicalizes it when the target exists. m_path is cleared first,
 * so every failure leaves it empty.
 */
#include "Kavo/Core/ShellLink.h"

#include "Framework/TextCase.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

using Kavo::IO::Filename;
namespace fs = std::filesystem;

namespace {

// Long enough for any path; a binary shell link fails the text test long before.
constexpr std::size_t MaxLinkTextBytes = 4096;

bool ReadTextTarget(const fs::path& file, std::string& target) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text(MaxLinkTextBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    // A control byte other than tab on the first line marks the file as binary.
    for (unsigned char ch : text)
        if (ch < 0x20 && ch != '\t') return false; // binary content, not a path
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) return false;
    target = text.substr(first, last - first + 1);
    return true;
}

} // namespace

bool ShellLink::Load(const Filename& file) {
    m_path = Filename();
    Filename link(file);
    link.SetBackslash(false);
    if (link.IsEmpty()) return false;
    const fs::path native(link.GetString());

    std::error_code error;
    // symlink_status does not follow the link, so a link is seen as itself; the error_code
    // overloads keep Load from throwing.
    const fs::file_status status = fs::symlink_status(native, error);
    if (error) return false;
    std::string target;
    if (fs::is_symlink(status)) {
        target = fs::read_symlink(native, error).string();
        if (error || target.empty()) return false;
    } else if (fs::is_regular_file(status) && Framework::CompareNoCase(link.GetExt().view(), ".lnk") == 0) {
        if (!ReadTextTarget(native, target)) return false;
    } else {
        return false;
    }

    Filename folder = link.GetDriveAndDir(Filename::WithoutBackslash);
    // A relative link folder gets the current directory in front, so the target resolves to an
    // absolute path.
    if (!folder.IsAbsolute()) {
        const fs::path current = fs::current_path(error);
        if (error) return false;
        folder = Filename(current.string().c_str()).Combine(folder);
    }
    Filename resolved = Filename(target.c_str()).GetAbsolutePath(folder);

    const fs::path nativeTarget(resolved.GetString());
    const bool exists = fs::exists(nativeTarget, error);
    if (error) return false; // a circle of links, or an unreadable folder on the way
    // A missing target keeps its textual form.
    if (exists) {
        const fs::path canonical = fs::canonical(nativeTarget, error);
        if (error) return false;
        resolved = Filename(canonical.string().c_str());
    }
    m_path = resolved;
    return true;
}
