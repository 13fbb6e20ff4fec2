/*
 * Finds frameset pages and their frame sources without a full HTML parser. ForEachStartTag walks
 * the start tags of a text and passes each tag's lower-cased name and attribute list to a
 * callback, which can stop the walk by returning false. IsFrameset and GetFrames are two such
 * callbacks, and the file variants only read the bytes first with ReadFile. Frame sources go
 * through DecodeReferences, and GetFrameFilePath turns a source into a path with PercentDecode and
 * std::filesystem rules.
 */
#include "Kavo/Core/HtmlFrameHelper.h"

#include "Kavo/Exception.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text side is lower-cased, so prefix must already be lower case; false when prefix would
// run past the end.
bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    if (pos + prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[pos + i]) != prefix[i]) return false;
    return true;
}

std::size_t FindNoCase(std::string_view text, std::size_t pos, std::string_view lowerNeedle) {
    for (; pos + lowerNeedle.size() <= text.size(); ++pos)
        if (StartsWithNoCase(text, pos, lowerNeedle)) return pos;
    return std::string_view::npos;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes one to four bytes chosen by range; 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character references an attribute value is likely to hold; others stay as written.
std::string DecodeReferences(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        std::size_t end = value.find(';', i);
        // The ";" must lie within 10 characters of the "&"; otherwise only the "&" is copied and
        // the scan goes on with the next character, so the rest stays as written.
        if (end == std::string_view::npos || end - i > 10) {
            out += '&';
            continue;
        }
        std::string_view name = value.substr(i + 1, end - i - 1);
        std::string replacement;
        if (name == "amp") replacement = "&";
        else if (name == "lt") replacement = "<";
        else if (name == "gt") replacement = ">";
        else if (name == "quot") replacement = "\"";
        else if (name == "apos") replacement = "'";
        else if (name.size() > 1 && name[0] == '#') {
            // "#65" and "#x41" both give 65, written as "A".
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long code = 0;
            bool valid = !digits.empty();
            for (char c : digits) {
                int v = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                // Stopping once code passes 0x10FFFF keeps the next multiply from overflowing on
                // long digit runs.
                if (v < 0 || code > 0x10FFFF) {
                    valid = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            }
            // Zero, surrogates and values past 0x10FFFF give no replacement, so the reference is
            // copied like an unknown name.
            if (valid && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) AppendUtf8(replacement, code);
        }
        if (replacement.empty()) {
            out += '&';
            continue;
        }
        out += replacement;
        i = end;
    }
    return out;
}

// Walks the start tags of an HTML text, skipping comments, declarations, end tags and the
// contents of elements whose text is not markup.
template <typename OnTag>
void ForEachStartTag(std::string_view html, OnTag onTag) {
    std::size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string_view::npos) {
        // An unterminated comment ends the walk, since the rest of the text is comment.
        if (html.compare(pos, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", pos + 4);
            if (end == std::string_view::npos) return;
            pos = end + 3;
            continue;
        }
        // A start tag needs a letter right after "<". A "<" followed by "/", "!" or "?" is skipped
        // to its ">". Any other "<" is text, and the search resumes one byte later.
        if (pos + 1 >= html.size() || !IsAsciiLetter(html[pos + 1])) {
            // "</...>", "<!...>", "<?...>" or a stray "<".
            bool markup = pos + 1 < html.size() && (html[pos + 1] == '/' || html[pos + 1] == '!' || html[pos + 1] == '?');
            if (!markup) {
                ++pos;
                continue;
            }
            std::size_t end = html.find('>', pos);
            if (end == std::string_view::npos) return;
            pos = end + 1;
            continue;
        }
        // "<FRAME SRC=a.html>" gives the name "frame" and the attribute ("src", "a.html").
        std::size_t cursor = pos + 1;
        std::string name;
        while (cursor < html.size() && !IsSpace(html[cursor]) && html[cursor] != '>' && html[cursor] != '/')
            name += LowerAscii(html[cursor++]);

        // Attributes up to the closing ">", which may not stand inside a quoted value.
        std::vector<std::pair<std::string, std::string>> attributes;
        for (;;) {
            while (cursor < html.size() && (IsSpace(html[cursor]) || html[cursor] == '/')) ++cursor;
            if (cursor >= html.size() || html[cursor] == '>') break;
            std::string attrName;
            while (cursor < html.size() && !IsSpace(html[cursor]) && html[cursor] != '=' && html[cursor] != '>' &&
                   !(html[cursor] == '/' && cursor + 1 < html.size() && html[cursor + 1] == '>'))
                attrName += LowerAscii(html[cursor++]);
            while (cursor < html.size() && IsSpace(html[cursor])) ++cursor;
            std::string value;
            if (cursor < html.size() && html[cursor] == '=') {
                ++cursor;
                while (cursor < html.size() && IsSpace(html[cursor])) ++cursor;
                // A quoted value may hold ">" and blanks, and a missing closing quote takes the
                // rest of the text. An unquoted value stops at a blank or ">", so it keeps any
                // "/", as in src=a/b.html.
                if (cursor < html.size() && (html[cursor] == '"' || html[cursor] == '\'')) {
                    char quote = html[cursor++];
                    std::size_t end = html.find(quote, cursor);
                    if (end == std::string_view::npos) end = html.size();
                    value.assign(html.substr(cursor, end - cursor));
                    cursor = end + 1;
                } else {
                    while (cursor < html.size() && !IsSpace(html[cursor]) && html[cursor] != '>') value += html[cursor++];
                }
            }
            // A value without a name, as in "<frame =x>", is read past and dropped.
            if (!attrName.empty()) attributes.emplace_back(std::move(attrName), std::move(value));
        }
        // The callback sees the tag before any raw-text skip.
        if (!onTag(name, attributes)) return;
        pos = cursor < html.size() ? cursor + 1 : html.size();

        // These elements hold text, not tags, so the walk jumps to their end tag in any case;
        // without one the walk ends.
        if (name == "script" || name == "style" || name == "noframes" || name == "textarea" || name == "xmp") {
            std::size_t end = FindNoCase(html, pos, "</" + name);
            if (end == std::string_view::npos) return;
            pos = end;
        }
    }
}

// Reads raw bytes without newline translation; open or read failures raise Kavo::Exception naming
// the path.
std::string ReadFile(const CString& path) {
    std::ifstream file(path.GetString(), std::ios::binary);
    if (!file) throw Kavo::Exception("Cannot open the file \"%s\"", path);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw Kavo::Exception("Cannot read the file \"%s\"", path);
    return content;
}

// "a%20b" gives "a b"; a "%" without two hex digits after it stays as it is.
std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool HtmlFrameHelper::IsFrameset(const CString& html) {
    bool found = false;
    // Returning !found stops the walk at the first frameset tag.
    ForEachStartTag(html.view(), [&](const std::string& name, const auto&) {
        found = name == "frameset";
        return !found;
    });
    return found;
}

void HtmlFrameHelper::GetFrames(const CString& html, std::vector<CString>& frames) {
    // Emptied first, so a text without frames leaves no earlier results behind.
    frames.clear();
    ForEachStartTag(html.view(), [&](const std::string& name, const auto& attributes) {
        if (name != "frame") return true;
        for (const auto& [attrName, value] : attributes) {
            if (attrName != "src") continue;
            std::string src = DecodeReferences(value);
            // Trimmed of HTML blanks after decoding; an all-blank src adds nothing.
            std::size_t first = src.find_first_not_of(" \t\r\n\f");
            std::size_t last = src.find_last_not_of(" \t\r\n\f");
            if (first != std::string::npos) frames.emplace_back(src.substr(first, last - first + 1));
            break; // the first "src" counts, as browsers read it
        }
        return true;
    });
}

bool HtmlFrameHelper::IsFramesetFile(const CString& path) { return IsFrameset(CString(ReadFile(path))); }

void HtmlFrameHelper::GetFramesOfFile(const CString& path, std::vector<CString>& frames) {
    GetFrames(CString(ReadFile(path)), frames);
}

CString HtmlFrameHelper::GetFrameFilePath(const CString& framesetFile, const CString& src) {
    std::string source = src.str();
    for (char& c : source)
        if (c == '\\') c = '/';
    std::size_t cut = source.find_first_of("?#");
    if (cut != std::string::npos) source.erase(cut);

    // "http:", "file:" and drive letters: not a path beside the frameset.
    std::size_t colon = source.find(':');
    if (colon != std::string::npos && colon > 0 && IsAsciiLetter(source[0]) &&
        source.find('/') > colon)
        return src;

    // Decoding after the cut keeps an encoded "%3F" as part of the file name.
    source = PercentDecode(source);
    std::filesystem::path frame(source);
    if (frame.is_absolute()) return CString(frame.lexically_normal().string());
    std::string base = framesetFile.str();
    for (char& c : base)
        if (c == '\\') c = '/';
    std::filesystem::path folder = std::filesystem::path(base).parent_path();
    // Frameset "site\index.html" with src "../img/f.html" gives "img/f.html".
    return CString((folder / frame).lexically_normal().string());
}
