#pragma once

#include "Framework/Export.h"

#include <string>
#include <string_view>

namespace Framework {

// Letter case of UTF-8 text. Folds ASCII, Latin-1 and Latin Extended-A letters
// (umlauts, accents); other characters and malformed bytes pass unchanged.
KTWEB_API std::string ToLowerText(std::string_view text);
KTWEB_API std::string ToUpperText(std::string_view text);

// Case-insensitive three-way comparison on the folded texts (<0, 0, >0).
KTWEB_API int CompareNoCase(std::string_view a, std::string_view b);

} // namespace Framework
