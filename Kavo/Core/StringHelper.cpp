/*
 * Text helpers over UTF-8 CStrings. They check and build object ids, identifiers, file names and
 * URL parts, and strip HTML tags and character references. They also format file sizes, read text
 * files with encoding detection, and count, cut and repair UTF-8. HtmlEntities builds its shared
 * name table once and only reads it afterwards. ReplaceInvalidUtf8 calls FindInvalidUtf8
 * repeatedly, each time on the text after the last bad byte.
 */
#include "Kavo/Core/StringHelper.h"

#include "Framework/Utf8.h"

#include "Framework/TextCase.h"
#include "Kavo/Exception.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

using Kavo::IO::Filename;
using Kavo::IO::IOException;

namespace {

using Framework::AppendUtf8;
using Framework::DecodeUtf8;
using Framework::IsValidUtf8;

bool IsAsciiLetter(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool IsAsciiDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }
bool IsHexDigit(unsigned char ch) {
    return IsAsciiDigit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

// Latin letters as plain ASCII: U+00C0..U+00FF, then U+0100..U+017F one base letter each.
constexpr const char* Latin1Letters[64] = {
    "A", "A", "A", "A", "Ae", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "Oe", nullptr, "O", "U", "U", "U", "Ue", "Y", "Th", "ss",
    "a", "a", "a", "a", "ae", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "oe", nullptr, "o", "u", "u", "u", "ue", "y", "th", "y",
};
// Indexed by code point minus 0x100, one character per code point.
constexpr std::string_view LatinExtendedALetters =
    "AaAaAaCcCcCcCcDd" "DdEeEeEeEeEeGgGg" "GgGgHhHhIiIiIiIi" "Ii..JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo" "Oo..RrRrRrSsSsSs" "SsTtTtTtUuUuUuUu" "UuUuWwYyYZzZzZzs";

// The ASCII form of a Latin letter, or an empty view for anything else.
std::string_view TransliterateLatin(char32_t cp) {
    // A null entry in Latin1Letters gives an empty view, so that character is treated as no
    // letter.
    if (cp >= 0xC0 && cp <= 0xFF) {
        const char* letters = Latin1Letters[cp - 0xC0];
        return letters ? std::string_view(letters) : std::string_view();
    }
    // Checked before the U+0100..U+017F range, so these code points in that range get these forms
    // instead of a single table character.
    switch (cp) {
    case 0x132: return "IJ";
    case 0x133: return "ij";
    case 0x152: return "OE";
    case 0x153: return "oe";
    case 0x218: return "S";
    case 0x219: return "s";
    case 0x21A: return "T";
    case 0x21B: return "t";
    case 0x1E9E: return "SS";
    default: break;
    }
    // The view points into the static table, so it stays valid after return.
    if (cp >= 0x100 && cp <= 0x17F) return LatinExtendedALetters.substr(cp - 0x100, 1);
    return {};
}

// The blanks MakeValidObjectID reads as word breaks: ASCII space, 0x09..0x0D and a set of Unicode
// spaces.
bool IsBlank(char32_t cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200B) ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

// Only the combining diacritical marks block.
bool IsCombiningMark(char32_t cp) { return cp >= 0x300 && cp <= 0x36F; }

const std::unordered_map<std::string_view, char32_t>& HtmlEntities() {
    // Built once on first call; C++ initializes the static once even with concurrent callers. Keys
    // are string_views, so every key must outlive the map: literals, static arrays and the static
    // upper array.
    static const std::unordered_map<std::string_view, char32_t> entities = [] {
        std::unordered_map<std::string_view, char32_t> map = {
            {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
            {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
            {"fnof", 402}, {"circ", 710}, {"tilde", 732}, {"ensp", 8194}, {"emsp", 8195},
            {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206}, {"rlm", 8207},
            {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
            {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225},
            {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243},
            {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260}, {"euro", 8364},
            {"trade", 8482}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595},
            {"harr", 8596}, {"minus", 8722}, {"infin", 8734}, {"asymp", 8776}, {"ne", 8800},
            {"le", 8804}, {"ge", 8805}, {"sigmaf", 962},
        };
        static constexpr std::string_view latin1[96] = {
            "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect",
            "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr",
            "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
            "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest",
            "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil",
            "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml",
            "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times",
            "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig",
            "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil",
            "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml",
            "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide",
            "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
        };
        // Names follow code point order, "nbsp" at 160 up to "yuml" at 255.
        for (char32_t i = 0; i < 96; ++i) map.emplace(latin1[i], 160 + i);
        // Greek letters; U+03A2 is unassigned and final sigma is listed above.
        static constexpr std::string_view greek[25] = {
            "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
            "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "", "sigma",
            "tau", "upsilon", "phi", "chi", "psi", "omega",
        };
        // Static because the map keeps views into these strings; a local array would leave those
        // keys dangling.
        static std::string upper[25];
        for (char32_t i = 0; i < 25; ++i) {
            if (greek[i].empty()) continue;
            upper[i] = std::string(greek[i]);
            // "alpha" maps to 945 and "Alpha" to 913.
            upper[i][0] = static_cast<char>(upper[i][0] - 'a' + 'A');
            map.emplace(greek[i], 945 + i);
            map.emplace(upper[i], 913 + i);
        }
        return map;
    }();
    return entities;
}

bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (pos + prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char ch = text[pos + i];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != prefix[i]) return false;
    }
    return true;
}

// The position of the ">" that closes the tag opened at pos, skipping quoted attribute
// values; npos when the tag is never closed.
std::size_t TagEnd(std::string_view html, std::size_t pos) {
    // afterEquals tells whether the last non-blank character outside quotes was "=", so only a
    // value opens a quote. In <a title='x>y'> the quoted ">" is skipped. In <p don't> the
    // apostrophe is text, and the ">" closes the tag.
    char quote = 0;
    bool afterEquals = false;
    for (std::size_t i = pos + 1; i < html.size(); ++i) {
        const char ch = html[i];
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '>') {
            return i;
        } else if ((ch == '"' || ch == '\'') && afterEquals) {
            quote = ch; // only a value may be quoted, so an apostrophe in a bare word is text
        }
        // An opening quote has already set quote, and a closing one makes ch the quote itself, so
        // in both cases the flag ends false.
        if (!quote && ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') afterEquals = ch == '=';
    }
    return std::string_view::npos;
}

// The element name of the tag at pos ("<script ...>" -> "script"), in lower case.
std::string TagName(std::string_view html, std::size_t pos) {
    // "<h1 ...>" gives "h1"; "</b>" gives "" because "/" stops the name.
    std::string name;
    for (std::size_t i = pos + 1; i < html.size(); ++i) {
        char ch = html[i];
        if (!IsAsciiLetter(static_cast<unsigned char>(ch)) && !IsAsciiDigit(static_cast<unsigned char>(ch))) break;
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        name += ch;
    }
    return name;
}

constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 are copied, 0x80..0x9F go through Windows1252High, and 0xA0..0xFF become the
// code point of the same value.
std::string FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char ch : bytes) {
        if (ch < 0x80) out += static_cast<char>(ch);
        else if (ch < 0xA0) AppendUtf8(out, Windows1252High[ch - 0x80]);
        else AppendUtf8(out, ch);
    }
    return out;
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    // A trailing odd byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD; // a lone surrogate
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace

// First character a letter, digit or "_"; later ones may also be "-" or "."; empty is invalid.
bool StringHelper::IsValidObjectID(const CString& id) {
    const std::string& text = id.str();
    if (text.empty()) return false;
    const auto first = static_cast<unsigned char>(text.front());
    if (!IsAsciiLetter(first) && !IsAsciiDigit(first) && first != '_') return false;
    for (unsigned char ch : text)
        if (!IsAsciiLetter(ch) && !IsAsciiDigit(ch) && ch != '_' && ch != '-' && ch != '.') return false;
    return true;
}

// Copies ASCII letters, digits and "_", transliterates Latin letters, and turns blanks and other
// characters into one "_" between words: "Hello, world!" gives "Hello_world".
CString StringHelper::MakeValidObjectID(const CString& name) {
    const std::string_view text = name.view();
    std::string id;
    bool separate = false; // a word break is pending
    bool anyVisible = false;
    const auto append = [&](std::string_view part) {
        // A pending break adds "_" only when the id is non-empty and neither its end nor the new
        // part is "_", so a break never leads the id or doubles an "_".
        if (separate && !id.empty() && id.back() != '_' && part != "_") id += '_';
        separate = false;
        id += part;
    };
    char32_t cp;
    std::size_t length;
    for (std::size_t pos = 0; pos < text.size(); pos += length) {
        const bool valid = DecodeUtf8(text, pos, cp, length);
        if (valid && IsBlank(cp)) {
            separate = true;
            continue;
        }
        anyVisible = true;
        // An undecodable sequence counts as visible and breaks a word.
        if (!valid) {
            separate = true;
        } else if (cp < 0x80 && (IsAsciiLetter(static_cast<unsigned char>(cp)) || IsAsciiDigit(static_cast<unsigned char>(cp)) || cp == '_')) {
            append(std::string_view(&text[pos], 1));
        } else if (cp == '-' || cp == '.') {
            if (!id.empty()) append(std::string_view(&text[pos], 1)); // never at the start
        } else if (IsCombiningMark(cp)) {
            // an accent written after its letter: the letter already stands
        } else if (std::string_view latin = TransliterateLatin(cp); !latin.empty()) {
            append(latin);
        } else {
            separate = true;
        }
    }
    // "!!" keeps nothing and becomes "x21x21"; blank-only input stays empty.
    if (id.empty() && anyVisible) {
        // Nothing survived: spell the characters as hex codes, so the id is not empty.
        for (std::size_t pos = 0; pos < text.size(); pos += length) {
            const bool valid = DecodeUtf8(text, pos, cp, length);
            if (valid && IsBlank(cp)) continue;
            // Invalid sequences show the raw byte at pos.
            id += fmt::format("x{:x}", static_cast<std::uint32_t>(valid ? cp : static_cast<unsigned char>(text[pos])));
        }
    }
    return CString(std::move(id));
}

// Letter or "_" first, then letters, digits and "_" only; unlike object ids, "-" and "." fail.
bool StringHelper::IsValidIdentifier(const CString& text) {
    const std::string& s = text.str();
    if (s.empty()) return false;
    if (!IsAsciiLetter(static_cast<unsigned char>(s.front())) && s.front() != '_') return false;
    for (unsigned char ch : s)
        if (!IsAsciiLetter(ch) && !IsAsciiDigit(ch) && ch != '_') return false;
    return true;
}

// Characters in extraAllowed skip every check. Empty text passes, and bytes at or above 0x80 pass,
// so UTF-8 names are accepted.
bool StringHelper::IsValidFileName(const CString& text, const char* extraAllowed) {
    const std::string_view extra = extraAllowed ? extraAllowed : "";
    for (unsigned char ch : text.view()) {
        if (extra.find(static_cast<char>(ch)) != std::string_view::npos) continue;
        // ch < 0x20 is tested first, so strchr never sees 0, which would match its terminator.
        if (ch < 0x20 || ch == 0x7F || std::strchr("\\/:*?\"<>|", ch)) return false;
    }
    return true;
}

// Bytes at or above 0x80 pass unchecked; "%" needs two hex digits, so "%4" at the end fails.
bool StringHelper::IsValidUrlParamString(const CString& text) {
    const std::string_view s = text.view();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto ch = static_cast<unsigned char>(s[i]);
        if (ch >= 0x80 || IsAsciiLetter(ch) || IsAsciiDigit(ch)) continue;
        if (ch == '%') {
            if (i + 2 >= s.size() || !IsHexDigit(static_cast<unsigned char>(s[i + 1])) ||
                !IsHexDigit(static_cast<unsigned char>(s[i + 2])))
                return false;
            i += 2;
            continue;
        }
        // strchr finds the terminator for 0, so the extra test rejects a NUL byte.
        if (!std::strchr("-._~!$&'()*+,;=:@/?", ch) || ch == 0) return false;
    }
    return true;
}

// After Trim, keeps valid "%XX" escapes and printable ASCII and encodes every other byte as
// upper-case "%XX", one per byte of a multi-byte character. "a b\c?x y" becomes "a%20b/c?x%20y".
CString StringHelper::GetWellFormedUrl(const CString& url) {
    CString trimmed(url);
    trimmed.Trim();
    const std::string_view s = trimmed.view();
    std::string out;
    out.reserve(s.size());
    bool inQuery = false;
    bool inFragment = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto ch = static_cast<unsigned char>(s[i]);
        if (ch == '%' && i + 2 < s.size() && IsHexDigit(static_cast<unsigned char>(s[i + 1])) &&
            IsHexDigit(static_cast<unsigned char>(s[i + 2]))) {
            out.append(s.substr(i, 3));
            i += 2;
            continue;
        }
        // Only the first "#" starts the fragment; later ones become "%23".
        if (ch == '#') {
            if (inFragment) out += "%23";
            else out += '#';
            inFragment = true;
            continue;
        }
        // A "?" opens the query only before the fragment; from then on "\" is encoded as "%5C"
        // instead of turned into "/".
        if (ch == '?' && !inFragment) inQuery = true;
        if (ch == '\\' && !inQuery && !inFragment) {
            out += '/';
            continue;
        }
        // A "%" without two hex digits fails this test and is encoded as "%25".
        if (ch < 0x80 && ch > 0x20 && ch != 0x7F && ch != '%' && !std::strchr("\"<>\\^`{|}", ch)) {
            out += static_cast<char>(ch);
            continue;
        }
        out += fmt::format("%{:02X}", ch);
    }
    return CString(std::move(out));
}

// Removes tags and comments and keeps text and character references.
CString StringHelper::StripHtmlTags(const CString& html) {
    const std::string_view s = html.view();
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            out += s[i++];
            continue;
        }
        if (s.compare(i, 4, "<!--") == 0) {
            const std::size_t end = s.find("-->", i + 4);
            // An unterminated comment drops the rest of the text.
            i = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (!IsAsciiLetter(next) && next != '/' && next != '!' && next != '?') {
            out += s[i++]; // "a < b": not a tag
            continue;
        }
        const std::size_t end = TagEnd(s, i);
        if (end == std::string_view::npos) {
            out.append(s.substr(i)); // never closed: keep it rather than lose the rest
            break;
        }
        const std::string name = TagName(s, i);
        // "<script ... />" has no content to skip.
        const bool selfClosing = end > i && s[end - 1] == '/';
        i = end + 1;
        // Content up to "</script" or "</style" in any case is dropped with the end tag; without
        // an end tag the rest of the text is dropped.
        if ((name == "script" || name == "style") && !selfClosing) {
            // Their content is code, not text.
            const std::string closing = "/" + name;
            std::size_t close = i;
            while (close < s.size() && !(s[close] == '<' && StartsWithNoCase(s, close + 1, closing))) ++close;
            if (close >= s.size()) break;
            const std::size_t closeEnd = TagEnd(s, close);
            i = closeEnd == std::string_view::npos ? s.size() : closeEnd + 1;
        }
    }
    return CString(std::move(out));
}

// Decodes numeric and named references into UTF-8. Names match HtmlEntities with case, so "&Auml;"
// and "&auml;" differ. Anything unknown keeps its "&" and is copied as written.
CString StringHelper::StripHtmlEntities(const CString& html) {
    const std::string_view s = html.view();
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const std::size_t semicolon = s.find(';', i + 1);
        // A ";" more than 33 characters past the "&" does not end a reference.
        if (semicolon == std::string_view::npos || semicolon - i > 33) {
            out += '&';
            continue;
        }
        const std::string_view name = s.substr(i + 1, semicolon - i - 1);
        char32_t cp = 0;
        bool known = false;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            // At most eight digits, so cp fits in 32 bits before the range check. "&#65;" and
            // "&#x41;" both give "A"; zero, surrogates and values past 0x10FFFF stay as written.
            known = !digits.empty() && digits.size() <= 8;
            for (char d : digits) {
                const auto ch = static_cast<unsigned char>(d);
                if (hex ? !IsHexDigit(ch) : !IsAsciiDigit(ch)) { known = false; break; }
                const char32_t value = IsAsciiDigit(ch) ? ch - '0' : (ch | 0x20) - 'a' + 10;
                cp = cp * (hex ? 16 : 10) + value;
            }
            known = known && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        } else {
            const auto& entities = HtmlEntities();
            const auto found = entities.find(name);
            if (found != entities.end()) {
                cp = found->second;
                known = true;
            }
        }
        if (!known) {
            out += '&';
            continue;
        }
        // A non-breaking space comes out as a plain space.
        AppendUtf8(out, cp == 0xA0 ? U' ' : cp);
        i = semicolon;
    }
    return CString(std::move(out));
}

// NaN, infinities and negatives throw.
CString StringHelper::FormatFileSize(double kiloBytes) {
    if (!std::isfinite(kiloBytes) || kiloBytes < 0)
        throw Kavo::Exception("Cannot format the file size %s: it is not a size.", CString(fmt::format("{}", kiloBytes)));
    // Two decimals below 10, one below 100, none above, then trailing zeros and a bare point go.
    // 3.5 prints "3.50" and gives "3.5", 12.0 gives "12", and 150.4 gives "150".
    const int decimals = kiloBytes < 10 ? 2 : kiloBytes < 100 ? 1 : 0;
    std::string text = fmt::format("{:.{}f}", kiloBytes, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // 0.001 prints "0.00" and would read "0", so a positive size gets "0.01".
    if (text == "0" && kiloBytes > 0) text = "0.01";
    return CString(std::move(text));
}

// A UTF-8 mark is dropped, the UTF-16 marks select the byte order, and mark-free valid UTF-8 is
// kept. Anything else is read as Windows-1252.
CString StringHelper::ReadTextFile(const Filename& path) {
    std::error_code error;
    // Checked first, so a directory gets its own error; the error_code overload keeps this check
    // from throwing.
    if (std::filesystem::is_directory(path.GetString(), error))
        throw IOException(std::make_error_code(std::errc::is_a_directory), "Cannot read the text file '%s'", path);
    // Cleared so a stale value is not reported; when opening sets none, ENOENT stands in.
    errno = 0;
    std::ifstream in(path.GetString(), std::ios::binary);
    if (!in) {
        const int reason = errno ? errno : ENOENT;
        throw IOException(std::error_code(reason, std::generic_category()), "Cannot read the text file '%s'", path);
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IOException(std::make_error_code(std::errc::io_error), "Cannot read the text file '%s'", path);

    std::string_view view(bytes);
    if (view.substr(0, 3) == "\xEF\xBB\xBF") return CString(view.substr(3));
    if (view.substr(0, 2) == "\xFF\xFE") return CString(FromUtf16(view.substr(2), false));
    if (view.substr(0, 2) == "\xFE\xFF") return CString(FromUtf16(view.substr(2), true));
    if (IsValidUtf8(view)) return CString(std::move(bytes));
    return CString(FromWindows1252(view));
}

// Counts bytes that are not continuation bytes (10xxxxxx), so "aé" counts 2; an invalid lead byte
// still counts one.
long StringHelper::CountCharacters(std::string_view text) noexcept {
    long count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

CString StringHelper::LeftCharacters(const CString& text, long maxCharacters) {
    const std::string_view bytes = text.view();
    if (maxCharacters <= 0) return CString();
    // Characters never outnumber bytes, so text within the limit in bytes comes back whole.
    if (bytes.size() <= static_cast<std::size_t>(maxCharacters)) return text;
    long seen = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80) continue;
        // Cuts before the next lead byte and keeps the last character's continuation bytes:
        // "héllo" with 2 gives "hé".
        if (seen == maxCharacters) return CString(bytes.substr(0, i));
        ++seen;
    }
    return text;
}

std::size_t StringHelper::FindInvalidUtf8(std::string_view text) noexcept {
    // The high bit of each of eight bytes; a zero AND means eight ASCII bytes.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        // Runs of ASCII, eight bytes at a time.
        while (pos + 8 <= size) {
            std::uint64_t word;
            // memcpy reads the eight bytes with no alignment requirement.
            std::memcpy(&word, text.data() + pos, 8);
            if (word & kHighBits) break;
            pos += 8;
        }
        if (pos >= size) break;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t cp;
        std::size_t length;
        // The offset of the first sequence DecodeUtf8 rejects; npos for valid or empty text.
        if (!Framework::DecodeUtf8(text, pos, cp, length)) return pos;
        pos += length;
    }
    return std::string_view::npos;
}

// Each rejected start byte becomes one U+FFFD, and the scan resumes one byte later; text with no
// invalid bytes is copied unchanged.
CString StringHelper::ReplaceInvalidUtf8(std::string_view text) {
    std::size_t bad = FindInvalidUtf8(text);
    if (bad == std::string_view::npos) return CString(text);
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t pos = 0;
    while (bad != std::string_view::npos) {
        out.append(text.substr(pos, bad - pos));
        out += "\xEF\xBF\xBD"; // U+FFFD
        pos = bad + 1;
        const std::size_t next = FindInvalidUtf8(text.substr(pos));
        // The offset is relative to the substring, so pos is added back.
        bad = next == std::string_view::npos ? next : pos + next;
    }
    out.append(text.substr(pos));
    return CString(std::move(out));
}
