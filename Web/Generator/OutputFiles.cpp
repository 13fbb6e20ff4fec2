/*
 * Helpers for writing the generator's output folder: reading a file, writing only when its bytes
 * differ, checking that a relative path stays below its base, and turning a relative path into a
 * URL path. WriteIfChanged compares through ReadFile, and UpToOutput followed by UrlPath makes a
 * link from a page's folder up to the output folder and down to a file.
 */
#include "Web/Generator/OutputFiles.h"

#include "Kavo/Exception.h"
#include "Web/WebPublishStoreItemBase.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace Common::Webbing::Generator::Detail {

std::string ReadFile(const std::filesystem::path& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    // An unopenable file sets exists to false, and the returned text is then empty.
    exists = static_cast<bool>(in);
    std::ostringstream text;
    if (exists) text << in.rdbuf();
    return text.str();
}

bool WriteIfChanged(const std::filesystem::path& path, std::string_view bytes) {
    bool exists = false;
    // A missing file also reads as "", so exists is checked too: otherwise empty bytes would never
    // create the file.
    if (ReadFile(path, exists) == bytes && exists) return false;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so a failed write or flush shows in out's state before the check below.
    out.close();
    if (!out) throw Kavo::ApplicationException("cannot write \"%s\"", path.string().c_str());
    return true;
}

bool StaysBelow(const std::string& relative) {
    const std::filesystem::path path(relative);
    if (relative.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

std::string UrlPath(std::string_view path) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, space, DEL and the listed characters become %XX, e.g. a space becomes
        // "%20"; bytes from 0x80 up stay as they are.
        if (byte <= 0x20 || byte == 0x7F || std::string_view("\"'<>#%?\\").find(c) != std::string_view::npos)
            out += fmt::format("%{:02X}", byte);
        else
            out += c;
    }
    return out;
}

std::string UpToOutput(std::string_view relative) {
    std::string up;
    // "a/b/page.html" gives "../../"; only '/' counts, never a backslash.
    for (const char c : relative)
        if (c == '/') up += "../";
    return up;
}

void OutputStore::Record(const CString& relativePath, const CString& templateName, const CString& objectName,
                         long type) {
    WebPublishStoreItemBase item(GetWeb());
    item.PathName = relativePath;
    item.TemplateName = templateName;
    item.ObjectName = objectName;
    item.Type = type;
    item.Date = COleDateTime::GetCurrentTime();
    StoreSingleItem(&item, LoadByPath);
}

} // namespace Common::Webbing::Generator::Detail
