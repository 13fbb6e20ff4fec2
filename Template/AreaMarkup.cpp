#include "Template/AreaMarkup.h"

#include "Template/MarkupCursor.h"

namespace Common::Template {
namespace {

using Markup::Cursor;
using Markup::GridClose;
using Markup::GridOpen;

// <kt:grid\s+type\s*=\s*"area"\s*> at pos: the position after it, or npos.
std::size_t MatchAreaOpening(std::string_view text, std::size_t pos) {
    Cursor at(text, pos);
    if (!at.Literal(GridOpen) || !at.Space() || !at.Literal("type") || !at.Assignment() || !at.Literal("area\""))
        return std::string_view::npos;
    at.SkipSpace();
    return at.Literal(">") ? at.Pos() : std::string_view::npos;
}

} // namespace

std::vector<AreaMarkup> ScanAreaMarkup(std::string_view text) {
    std::vector<AreaMarkup> areas;
    std::size_t pos = 0;
    while ((pos = text.find(GridOpen, pos)) != std::string_view::npos) {
        const std::size_t innerBegin = MatchAreaOpening(text, pos);
        if (innerBegin == std::string_view::npos) {
            ++pos;
            continue;
        }
        // The nearest closing tag ends the area. Without one no later opening can be
        // closed either: this is where a backtracking search turns quadratic.
        const std::size_t innerEnd = text.find(GridClose, innerBegin);
        if (innerEnd == std::string_view::npos) break;
        AreaMarkup& area = areas.emplace_back();
        area.Begin = pos;
        area.End = innerEnd + GridClose.size();
        Markup::ScanParams(text.substr(innerBegin, innerEnd - innerBegin), area.Params);
        pos = area.End;
    }
    return areas;
}

} // namespace Common::Template
