/*
 * Converts between grid types and their attribute texts, reads numeric parameters leniently, and
 * sends each kt:param to its field. The text table is indexed by enum value, so its order must
 * match GridTypeEnum.
 */
#include "Template/HtmlGridDefinition.h"

#include <climits>
#include <iterator>

namespace Common::Template {
namespace {

// Entry i is the text of GridTypeEnum value i. Inserting or reordering entries changes which type
// each text maps to.
constexpr std::string_view GridTypeTexts[] = {"area", "toc", "menu", "topmenu_item", "xmenu", "path", "data", "database"};

// The six characters C isspace accepts in the default locale; this is narrower than the Unicode
// spaces the markup cursor skips.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

HtmlGridDefinition::GridTypeEnum HtmlGridDefinition::GetGridTypeByString(std::string_view text) {
    for (std::size_t i = 0; i < std::size(GridTypeTexts); ++i)
        if (GridTypeTexts[i] == text) return static_cast<GridTypeEnum>(i);
    return GridTypeUnknown;
}

CString HtmlGridDefinition::GetStringByGridType(GridTypeEnum type) {
    const auto index = static_cast<std::size_t>(type);
    // The type >= 0 test stops GridTypeUnknown (-1) from being cast to a huge index. The size
    // check rejects any other value out of range.
    return type >= 0 && index < std::size(GridTypeTexts) ? CString(GridTypeTexts[index]) : CString();
}

int HtmlGridDefinition::ParseNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    // Counted towards the negative end, which has room for INT_MIN.
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Subtracting keeps value at or below zero: "123" runs 0, -1, -12, -123.
        value = value * 10 - (text[pos] - '0');
        if (value < INT_MIN) {
            // Sets value one below INT_MIN and stops. The long long then never overflows, and both
            // ends clamp: "99999999999" gives INT_MIN with "-" and INT_MAX without.
            value = INT_MIN - 1LL;
            break;
        }
    }
    if (negative) return value < INT_MIN ? INT_MIN : static_cast<int>(value);
    // Negating -2147483648 would give INT_MAX + 1, so "2147483648" clamps to INT_MAX, while
    // "-2147483648" above stays exactly INT_MIN.
    return value < -static_cast<long long>(INT_MAX) ? INT_MAX : static_cast<int>(-value);
}

void HtmlGridDefinition::SetParameter(std::string_view name, const CString& value) {
    if (name == "grid-template") GridTemplateName = value;
    else if (name == "rows") Rows = ParseNumber(value.view());
    else if (name == "cols") Cols = ParseNumber(value.view());
    else if (name == "level") Level = ParseNumber(value.view());
    else if (name == "menu-number") MenuNumber = ParseNumber(value.view());
    else if (name == "item-template") ItemTemplateName = ItemTemplateBaseName = value;
    else if (name == "item-template-active") ItemTemplateName = ItemTemplateActiveName = value;
    else if (name == "item-template-inactive") ItemTemplateName = ItemTemplateInactiveName = value;
    else if (name == "item-template-open") ItemTemplateName = ItemTemplateOpenName = value;
    else if (name == "area-name") AreaName = value;
    else if (name == "valid-articlestyle") ValidArticleStyle = value;
    else if (name == "filter") Filter = value;
    else if (name == "sort") Sort = value;
}

} // namespace Common::Template
