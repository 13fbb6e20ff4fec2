#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace Common::Template {

// One area declaration of a page template text: <kt:grid type="area"> ... </kt:grid>.
// Offsets count bytes of the scanned text.
struct AreaMarkup {
    std::size_t Begin = 0; // the "<" of the opening tag
    std::size_t End = 0;   // just past "</kt:grid>"
    // Each <kt:param name="..." value="..."/> inside, in document order, as written.
    std::vector<std::pair<CString, CString>> Params;
};

// Every area declaration of text, left to right, exactly as the regular expression
// <kt:grid\s+type\s*=\s*"area"\s*>(.*?)</kt:grid> (dot matching line ends) finds them,
// and inside each the parameters that <kt:param\s+name\s*=\s*"([\w_-]+)"\s+value\s*=\s*"([^"]+)"\s*/>
// finds: tag names and "area" in this letter case, white space as Unicode defines it. One
// difference: a parameter name must be made of ASCII letters, digits, "_" and "-" (the
// expression also takes other letters; no parameter the templates use has such a name).
// Takes time linear in the length of text whatever it holds (a template with thousands of
// unclosed openings included) and needs no limit; bytes that are not UTF-8 are never
// white space.
KTWEB_API std::vector<AreaMarkup> ScanAreaMarkup(std::string_view text);

} // namespace Common::Template
