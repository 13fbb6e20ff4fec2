/*
 * Encodes and decodes single UTF-8 characters; IsValidUtf8 walks a text with DecodeUtf8, whose
 * length of at least 1 always advances the loop, and accepts an empty text.
 */
#include "Framework/Utf8.h"

namespace Framework {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool DecodeUtf8(std::string_view text, std::size_t pos, char32_t& cp, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // pos must lie inside text, as the lead byte is read unchecked.
    const unsigned char lead = byte(pos);
    length = 1;
    cp = lead;
    if (lead < 0x80) return true;
    std::size_t count;
    char32_t min;
    // Leads 0xC0 and 0xC1 could only start overlong forms and are rejected here; min catches the
    // longer overlong ones. For "\xC3\xA4" cp becomes (0x03 << 6) | 0x24 = 0xE4 with length 2.
    if (lead >= 0xC2 && lead <= 0xDF) { count = 2; min = 0x80; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { count = 3; min = 0x800; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { count = 4; min = 0x10000; cp = lead & 0x07; }
    else return false;
    if (pos + count > text.size()) return false;
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // length stays 1 on every failure, so callers skip one byte.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    length = count;
    return true;
}

bool IsValidUtf8(std::string_view text) {
    char32_t cp;
    std::size_t length;
    for (std::size_t pos = 0; pos < text.size(); pos += length)
        if (!DecodeUtf8(text, pos, cp, length)) return false;
    return true;
}

} // namespace Framework
