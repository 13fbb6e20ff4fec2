#include "Template/GridMarkup.h"

#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Template/MarkupCursor.h"

namespace Common::Template {
namespace {

using Markup::Cursor;
using Markup::GridClose;
using Markup::GridOpen;

bool IsAsciiTypeChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
}

// [\w_ ]+ for a type text holding letters beyond ASCII: rare enough to leave to PCRE2.
bool IsUnicodeTypeText(std::string_view type) {
    thread_local const Kavo::Text::RegularExpressions::RegularExpression pattern("^[\\w_ ]+$");
    try {
        return pattern.Test(CString(type));
    } catch (const Kavo::Text::RegularExpressions::RegularExpressionException&) {
        return false; // not UTF-8
    }
}

// <kt:grid\s+type\s*=\s*"([\w_ ]+)"\s*> at pos: the position after it, or npos.
std::size_t MatchOpening(std::string_view text, std::size_t pos, std::string_view& type) {
    Cursor at(text, pos);
    if (!at.Literal(GridOpen) || !at.Space() || !at.Literal("type") || !at.Assignment()) return std::string_view::npos;
    const std::size_t start = at.Pos();
    std::size_t end = start;
    bool ascii = true;
    for (; end < text.size(); ++end) {
        const auto c = static_cast<unsigned char>(text[end]);
        if (c >= 0x80) ascii = false;
        else if (!IsAsciiTypeChar(c)) break;
    }
    type = text.substr(start, end - start);
    if (type.empty() || end == text.size() || text[end] != '"') return std::string_view::npos;
    if (!ascii && !IsUnicodeTypeText(type)) return std::string_view::npos;
    Cursor rest(text, end + 1);
    rest.SkipSpace();
    return rest.Literal(">") ? rest.Pos() : std::string_view::npos;
}

// The name text without the white space around it.
std::string_view Trim(std::string_view text) {
    Cursor at(text, 0);
    at.SkipSpace();
    const std::size_t first = at.Pos();
    std::size_t end = first; // just past the last character that is not white space
    for (std::size_t pos = first; pos < text.size();) {
        Cursor space(text, pos);
        if (space.Space()) {
            pos = space.Pos();
            continue;
        }
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
        end = pos;
    }
    return text.substr(first, end - first);
}

} // namespace

std::vector<GridMarkup> ScanGridMarkup(std::string_view text) {
    std::vector<GridMarkup> grids;
    std::size_t pos = 0;
    while ((pos = text.find(GridOpen, pos)) != std::string_view::npos) {
        std::string_view type;
        const std::size_t nameBegin = MatchOpening(text, pos, type);
        if (nameBegin == std::string_view::npos) {
            ++pos;
            continue;
        }
        // The name runs to the next "<"; nothing after the text's last "<" can be closed.
        const std::size_t bodyBegin = text.find('<', nameBegin);
        if (bodyBegin == std::string_view::npos) break;
        if (bodyBegin == nameBegin) {
            ++pos;
            continue;
        }
        // The nearest closing tag ends the grid. Without one no later opening can be
        // closed either: this is where a backtracking search turns quadratic.
        const std::size_t bodyEnd = text.find(GridClose, bodyBegin);
        if (bodyEnd == std::string_view::npos) break;
        GridMarkup& grid = grids.emplace_back();
        grid.Begin = pos;
        grid.End = bodyEnd + GridClose.size();
        grid.Type = CString(type);
        grid.Name = CString(Trim(text.substr(nameBegin, bodyBegin - nameBegin)));
        Markup::ScanParams(text.substr(bodyBegin, bodyEnd - bodyBegin), grid.Params);
        pos = grid.End;
    }
    return grids;
}

} // namespace Common::Template
