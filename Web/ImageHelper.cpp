/*
 * Builds a table from picture type names to the extension each is published under, and answers
 * lookups against it. The table comes from a fixed candidate list filtered once by the types the
 * image library can read, and is then shared by every query. Lookups lower-case the given name and
 * strip its leading dots, so ".TIF" and "tif" find the same entry. The folder check applies the
 * same test to each file's extension.
 */
#include "Web/ImageHelper.h"

#include "Kavo/Drawing/Image/Image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Common::Webbing {
namespace {

// A type name as the image library lists it, paired with the extension its pictures are published
// under.
struct Candidate {
    const char* name;
    const char* webType;
};

// The types a web project may hold as pictures, and how each is published.
constexpr Candidate kCandidates[] = {
    {"gif", "gif"}, {"gif87", "gif"}, {"ico", "png"}, {"png", "png"},
    {"bmp", "jpg"}, {"cgm", "jpg"}, {"cmyk", "jpg"}, {"dcm", "jpg"}, {"dcx", "jpg"}, {"dib", "jpg"},
    {"dpx", "jpg"}, {"eps", "jpg"}, {"eps2", "jpg"}, {"epsf", "jpg"}, {"epsi", "jpg"}, {"ept", "jpg"},
    {"fax", "jpg"}, {"fig", "jpg"}, {"fits", "jpg"}, {"fpx", "jpg"}, {"gplt", "jpg"}, {"gradient", "jpg"},
    {"granite", "jpg"}, {"gray", "jpg"}, {"hdf", "jpg"}, {"histogram", "jpg"}, {"hpgl", "jpg"}, {"icc", "jpg"},
    {"ilbm", "jpg"}, {"iptc", "jpg"}, {"jbig", "jpg"}, {"jp2", "jpg"}, {"jpc", "jpg"}, {"jpg", "jpg"},
    {"jpeg", "jpg"}, {"labe", "jpg"}, {"map", "jpg"}, {"man", "jpg"}, {"miff", "jpg"}, {"mng", "jpg"},
    {"mpeg", "jpg"}, {"m2v", "jpg"}, {"mpc", "jpg"}, {"mtv", "jpg"}, {"mvg", "jpg"}, {"netscape", "jpg"},
    {"null", "jpg"}, {"otb", "jpg"}, {"pbm", "jpg"}, {"pcd", "jpg"}, {"pcds", "jpg"}, {"pcl", "jpg"},
    {"pcx", "jpg"}, {"pgm", "jpg"}, {"pict", "jpg"}, {"pix", "jpg"}, {"plasma", "jpg"}, {"pnm", "jpg"},
    {"ppm", "jpg"}, {"preview", "jpg"}, {"print", "jpg"}, {"ps", "jpg"}, {"psd", "jpg"}, {"ps2", "jpg"},
    {"ps3", "jpg"}, {"ptif", "jpg"}, {"pwp", "jpg"}, {"p7", "jpg"}, {"rad", "jpg"}, {"rgb", "jpg"},
    {"rgba", "jpg"}, {"rla", "jpg"}, {"rle", "jpg"}, {"scan", "jpg"}, {"sct", "jpg"}, {"sfw", "jpg"},
    {"sgi", "jpg"}, {"shtml", "jpg"}, {"stegano", "jpg"}, {"sun", "jpg"}, {"svg", "jpg"}, {"tga", "jpg"},
    {"tiff", "jpg"}, {"tif", "jpg"}, {"tile", "jpg"}, {"tim", "jpg"}, {"ttf", "jpg"}, {"uil", "jpg"},
    {"uyvy", "jpg"}, {"vicar", "jpg"}, {"vid", "jpg"}, {"viff", "jpg"}, {"wbmp", "jpg"}, {"win", "jpg"},
    {"wpg", "jpg"}, {"wmf", "jpg"}, {"x", "jpg"}, {"xc", "jpg"}, {"xbm", "jpg"}, {"xpm", "jpg"},
    {"xwd", "jpg"}, {"yuv", "jpg"},
};
// Keeps the candidate count fixed at 102, so adding or removing an entry also needs this number
// changed.
static_assert(std::size(kCandidates) == 102);

// "jpg" of "jpg", ".JPG" or "*.jpg".
CString TypeName(const CString& type) {
    CString name = type;
    name.TrimLeft("*.");
    name.MakeLower();
    return name;
}

} // namespace

// A candidate is kept only if the library's list holds an equal name. If "bmp" is readable but
// "cgm" is not, the map gets bmp→jpg and no cgm entry. The map sorts its keys, so the candidates'
// order does not matter.
std::map<CString, CString> ImageHelper::BuildImageTypesMap() {
    const std::vector<CString> readable = Kavo::Drawing::Image::Image::GetSupportedReadableFileTypesList();
    std::map<CString, CString> map;
    for (const Candidate& candidate : kCandidates)
        if (std::find(readable.begin(), readable.end(), CString(candidate.name)) != readable.end())
            map.emplace(candidate.name, candidate.webType);
    return map;
}

const std::map<CString, CString>& ImageHelper::GetImageTypesMap() {
    // Initialised once on first call, so readable types the library gains later are not picked up.
    static const std::map<CString, CString> map = BuildImageTypesMap();
    return map;
}

CString ImageHelper::GetBestWebTypeForFileType(const CString& type) {
    CString name = type;
    name.TrimLeft('.');
    name.MakeLower();
    const auto& map = GetImageTypesMap();
    const auto found = map.find(name);
    // ".TIFF" becomes "tiff" and returns ".jpg". An unknown "xyz" also returns ".jpg", so use
    // IsValidImageFileType to tell the two cases apart.
    return "." + (found == map.end() ? CString("jpg") : found->second);
}

CString ImageHelper::GetImageFileTypesFilter() {
    CString filter;
    for (const auto& [name, webType] : GetImageTypesMap()) {
        if (!filter.IsEmpty()) filter += ";";
        filter += "*." + name;
    }
    return filter;
}

bool ImageHelper::IsValidImageFileType(const CString& type) {
    const CString name = TypeName(type);
    // A bare "." or "*." trims to an empty name, which is refused without a lookup.
    return !name.IsEmpty() && GetImageTypesMap().count(name) > 0;
}

bool ImageHelper::AreSupportedImageFilesInFolder(const CString& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // With the error_code overloads, a missing or unreadable folder, or a failed step, ends the
    // loop and returns false instead of throwing.
    for (fs::directory_iterator it(fs::path(folder.str()), error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (it->is_directory(entryError)) continue;
        const std::string ext = it->path().extension().string();
        // extension() keeps the dot (".png"). Names with no extension give "", and names ending in
        // a dot give ".", so both are skipped.
        if (ext.size() > 1 && IsValidImageFileType(CString(ext))) return true;
    }
    return false;
}

} // namespace Common::Webbing
