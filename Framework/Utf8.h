#pragma once

#include "Framework/Export.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Framework {

// Decodes one UTF-8 character at text[pos]. A malformed sequence (overlong, surrogate,
// cut short, beyond U+10FFFF) yields false with length 1 and cp the lead byte.
KTWEB_API bool DecodeUtf8(std::string_view text, std::size_t pos, char32_t& cp, std::size_t& length);
// Appends the UTF-8 form of a code point.
KTWEB_API void AppendUtf8(std::string& out, char32_t cp);
KTWEB_API bool IsValidUtf8(std::string_view text);

} // namespace Framework
