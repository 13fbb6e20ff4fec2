#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <map>

namespace Common::Webbing {

// The picture file types of web projects: which types the image library reads, and the
// type used on the web for each ("jpg", "gif" or "png"). The table is built once, on
// first use, from a fixed list of candidate names of which only those the image library
// reads are kept; building it is thread-safe. All members are static.
class KTWEB_API ImageHelper {
public:
    ImageHelper() = delete;

    // ".jpg", ".gif" or ".png" for a type name with or without leading dots, in any letter
    // case; ".jpg" for a type not in the table.
    static CString GetBestWebTypeForFileType(const CString& type);
    // "*.bmp;*.gif;..." with every type of the table in name order.
    static CString GetImageFileTypesFilter();
    // True when the type ("jpg", ".JPG" or "*.jpg") is a whole entry of the table.
    static bool IsValidImageFileType(const CString& type);
    // True when some file (not in subfolders) of folder has a type of the table.
    static bool AreSupportedImageFilesInFolder(const CString& folder);
    // Lower-case type name to its web type.
    static const std::map<CString, CString>& GetImageTypesMap();

private:
    static std::map<CString, CString> BuildImageTypesMap();
};

} // namespace Common::Webbing
