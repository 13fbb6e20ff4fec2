#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace Common::Template {

// One grid element of a page template text:
//   <kt:grid type="TYPE">NAME <kt:param name="..." value="..."/> ... </kt:grid>
// Offsets count bytes of the scanned text.
struct GridMarkup {
    std::size_t Begin = 0; // the "<" of the opening tag
    std::size_t End = 0;   // just past "</kt:grid>"
    CString Type;          // the type attribute as written
    CString Name;          // the text up to the first "<" after the opening tag, trimmed
    // Each <kt:param name="..." value="..."/> of the body, in document order, as written.
    std::vector<std::pair<CString, CString>> Params;
};

// Every grid element of text, left to right, exactly as the regular expression
// <kt:grid\s+type\s*=\s*"([\w_ ]+)"\s*>\s*([^<]+)\s*(.*?)</kt:grid> (dot matching line
// ends) finds them, with the parameters as ScanAreaMarkup finds them in the body (group 3).
// So an element needs a name text of at least one character before its first tag, and
// ends at the nearest closing tag (grids do not nest). White space and \w are those of
// Unicode; bytes that are not UTF-8 are neither. Takes time linear in the length of text
// whatever it holds.
KTWEB_API std::vector<GridMarkup> ScanGridMarkup(std::string_view text);

} // namespace Common::Template
