/*
 * Maps the enumeration values of grid, item and text templates to their stored texts and back. It
 * uses three fixed tables indexed by value. Both directions skip index 0, so value 0 and the empty
 * text map to each other.
 */
#include "Template/TemplateProjectHelper.h"

#include <array>

namespace Common::Template {
namespace {

// Index = enumeration value; index 0 is the empty text of "none".
constexpr std::array<const char*, 7> GridTypeTexts = {"", "Area", "Navigation", "Overview", "Toc", "Database", "Formular"};
constexpr std::array<const char*, 7> ItemTypeTexts = {"", "Article", "Navigation", "Overview", "Toc", "Database", "Formular"};
constexpr std::array<const char*, 3> TextTypeTexts = {"", "Sitesearch", "Form"};

// A value below 1 or past the table gives the empty text. With the grid table, 6 gives "Formular"
// and 7 gives "".
template <std::size_t N> CString TextOf(const std::array<const char*, N>& texts, int value) {
    if (value < 1 || static_cast<std::size_t>(value) >= N) return CString();
    return CString(texts[static_cast<std::size_t>(value)]);
}

// Searches linearly from index 1 for an exact, case-sensitive match. In the grid table "Toc" gives
// 4 and "toc" gives 0.
template <std::size_t N> int ValueOf(const std::array<const char*, N>& texts, const CString& text) {
    if (text.IsEmpty()) return 0;
    for (std::size_t i = 1; i < N; ++i)
        if (text == texts[i]) return static_cast<int>(i);
    return 0;
}

} // namespace

CString TemplateProjectHelper::GetStringByGridType(GridTemplate::TypeEnum type) { return TextOf(GridTypeTexts, type); }

GridTemplate::TypeEnum TemplateProjectHelper::GetGridTypeByString(const CString& text) {
    return static_cast<GridTemplate::TypeEnum>(ValueOf(GridTypeTexts, text));
}

CString TemplateProjectHelper::GetStringByItemType(ItemTemplate::TypeEnum type) { return TextOf(ItemTypeTexts, type); }

ItemTemplate::TypeEnum TemplateProjectHelper::GetItemTypeByString(const CString& text) {
    return static_cast<ItemTemplate::TypeEnum>(ValueOf(ItemTypeTexts, text));
}

CString TemplateProjectHelper::GetStringByTextType(TextTemplate::TypeEnum type) { return TextOf(TextTypeTexts, type); }

TextTemplate::TypeEnum TemplateProjectHelper::GetTextTypeByString(const CString& text) {
    return static_cast<TextTemplate::TypeEnum>(ValueOf(TextTypeTexts, text));
}

} // namespace Common::Template
