#pragma once

// The pieces of the kt:grid and kt:param markup, matched by hand the way the regular
// expressions of the markup match them. Internal to the template scanners.
#include "Framework/CString.h"
#include "Framework/Utf8.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace Common::Template::Markup {

inline constexpr std::string_view GridOpen = "<kt:grid";
inline constexpr std::string_view GridClose = "</kt:grid>";
inline constexpr std::string_view ParamOpen = "<kt:param";

// The characters PCRE2 takes for \s in Unicode mode: ASCII white space, the separators
// (Zs, Zl, Zp) and the other horizontal and vertical spaces.
inline bool IsUnicodeSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x180E:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

inline bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A cursor over the text that matches the pieces of one tag at a time. Every method
// either advances past what it matched and returns true, or returns false.
class Cursor {
public:
    Cursor(std::string_view text, std::size_t pos) : m_text(text), m_pos(pos) {}

    std::size_t Pos() const { return m_pos; }

    // \s*
    void SkipSpace() {
        while (m_pos < m_text.size()) {
            const auto lead = static_cast<unsigned char>(m_text[m_pos]);
            if (lead < 0x80) {
                if (!IsUnicodeSpace(lead)) return;
                ++m_pos;
                continue;
            }
            char32_t c;
            std::size_t length;
            if (!Framework::DecodeUtf8(m_text, m_pos, c, length) || !IsUnicodeSpace(c)) return;
            m_pos += length;
        }
    }
    // \s+
    bool Space() {
        const std::size_t start = m_pos;
        SkipSpace();
        return m_pos > start;
    }
    bool Literal(std::string_view literal) {
        if (m_text.substr(m_pos, literal.size()) != literal) return false;
        m_pos += literal.size();
        return true;
    }
    // \s*=\s*"
    bool Assignment() {
        SkipSpace();
        if (!Literal("=")) return false;
        SkipSpace();
        return Literal("\"");
    }
    // [\w_-]+" : the name without its closing quote.
    bool Name(std::string_view& name) {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos])) ++m_pos;
        name = m_text.substr(start, m_pos - start);
        return !name.empty() && Literal("\"");
    }
    // [^"]+" : the value without its closing quote.
    bool Value(std::string_view& value) {
        const std::size_t end = m_text.find('"', m_pos);
        if (end == std::string_view::npos || end == m_pos) return false;
        value = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos;
};

// <kt:param\s+name\s*=\s*"..."\s+value\s*=\s*"..."\s*/> at pos: the position after it, or npos.
inline std::size_t MatchParam(std::string_view text, std::size_t pos, std::string_view& name, std::string_view& value) {
    Cursor at(text, pos);
    if (!at.Literal(ParamOpen) || !at.Space() || !at.Literal("name") || !at.Assignment() || !at.Name(name) ||
        !at.Space() || !at.Literal("value") || !at.Assignment() || !at.Value(value))
        return std::string_view::npos;
    at.SkipSpace();
    return at.Literal("/>") ? at.Pos() : std::string_view::npos;
}

// Each tag attempt reads only its own tag's bytes (the value up to its quote at most), and
// a failed attempt moves on to the next "<", so both loops stay linear.
inline void ScanParams(std::string_view inner, std::vector<std::pair<CString, CString>>& params) {
    std::size_t pos = 0;
    while ((pos = inner.find(ParamOpen, pos)) != std::string_view::npos) {
        std::string_view name, value;
        const std::size_t end = MatchParam(inner, pos, name, value);
        if (end == std::string_view::npos) {
            ++pos;
            continue;
        }
        params.emplace_back(CString(name), CString(value));
        pos = end;
    }
}

} // namespace Common::Template::Markup
