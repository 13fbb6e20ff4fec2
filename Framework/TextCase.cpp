/*
 * Changes the letter case of UTF-8 text one code point at a time and compares texts
 * case-insensitively. Lower and Upper are small range tables shared by the conversions and the
 * comparison; Convert decodes each character, maps it when it lies below 0x180 and re-encodes it,
 * copying everything else byte for byte.
 */
#include "Framework/TextCase.h"

#include "Framework/Utf8.h"

#include <cstdint>

namespace Framework {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

char32_t Decode(std::string_view text, std::size_t pos, std::size_t& length) {
    char32_t cp;
    return DecodeUtf8(text, pos, cp, length) ? cp : kInvalid;
}

char32_t Lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // In these runs capitals and small letters alternate, so 0x100 lowers to 0x101; 0x178 is the
    // one pair that maps back below 0x100.
    if (c >= 0x100 && c <= 0x137 && (c % 2 == 0)) return c + 1;
    if (c >= 0x139 && c <= 0x148 && (c % 2 == 1)) return c + 1;
    if (c >= 0x14A && c <= 0x177 && (c % 2 == 0)) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E && (c % 2 == 1)) return c + 1;
    return c;
}

char32_t Upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x101 && c <= 0x137 && (c % 2 == 1)) return c - 1;
    if (c >= 0x13A && c <= 0x148 && (c % 2 == 0)) return c - 1;
    if (c >= 0x14B && c <= 0x177 && (c % 2 == 1)) return c - 1;
    if (c >= 0x17A && c <= 0x17E && (c % 2 == 0)) return c - 1;
    return c;
}

template <typename Map> std::string Convert(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[pos]);
        if (b0 < 0x80) {
            out += static_cast<char>(map(b0));
            ++pos;
            continue;
        }
        std::size_t length = 1;
        const char32_t cp = Decode(text, pos, length);
        // A malformed byte has length 1 and is copied alone, so decoding resumes at the next byte.
        if (cp == kInvalid || cp >= 0x180) out.append(text.substr(pos, length));
        else AppendUtf8(out, map(cp));
        pos += length;
    }
    return out;
}

} // namespace

std::string ToLowerText(std::string_view text) { return Convert(text, Lower); }
std::string ToUpperText(std::string_view text) { return Convert(text, Upper); }

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        char32_t la, lb;
        std::size_t na = 1, nb = 1;
        // An undecodable byte becomes 0x110000 plus the byte, above every code point, so it sorts
        // last and never equals a real character.
        if (ca < 0x80) la = Lower(ca); else { la = Decode(a, i, na); if (la == kInvalid) la = 0x110000 + ca; else la = Lower(la); }
        if (cb < 0x80) lb = Lower(cb); else { lb = Decode(b, j, nb); if (lb == kInvalid) lb = 0x110000 + cb; else lb = Lower(lb); }
        if (la != lb) return la < lb ? -1 : 1;
        i += na;
        j += nb;
    }
    // With equal prefixes the longer text is greater.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

} // namespace Framework
