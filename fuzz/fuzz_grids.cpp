// kt:grid scanning. Properties: the scan finishes (libFuzzer's time limit catches a slow
// one); every grid it finds is a piece of the input that opens with the grid tag and ends
// with the closing tag, in order and without overlap, its name and parameters inside it;
// and on UTF-8 text it finds exactly what the regular expressions of the grid markup find.
// The same text as a page template file goes through TemplateProject::GetGridDefinitions,
// which refuses nothing but what its reading refuses, and whose names are pieces of the text.
#include "FuzzCheck.h"
#include "FuzzTempFolder.h"

#include "Common/ProjectCreation.h"
#include "Framework/Utf8.h"
#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Template/GridMarkup.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/TemplateProject.h"

#include <fstream>
#include <string>
#include <string_view>

namespace {

using Common::Template::GridMarkup;
using Kavo::Text::RegularExpressions::RegularExpression;
using Kavo::Text::RegularExpressions::RegularExpressionMatchList;
using FuzzCheck::Check;

// Texts up to this size are also matched by the regular expressions, well inside their limits.
constexpr std::size_t kCompareLimit = 16 * 1024;

bool IsAsciiName(const CString& name) {
    for (const char c : name.view())
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

void CheckShape(std::string_view text, const std::vector<GridMarkup>& grids) {
    std::size_t previousEnd = 0;
    for (const GridMarkup& grid : grids) {
        Check(grid.Begin >= previousEnd && grid.Begin < grid.End && grid.End <= text.size(), "grids in order");
        const std::string_view markup = text.substr(grid.Begin, grid.End - grid.Begin);
        Check(markup.substr(0, 8) == "<kt:grid", "a grid opens with <kt:grid", markup);
        Check(markup.substr(markup.size() - 10) == "</kt:grid>", "a grid ends with </kt:grid>");
        Check(!grid.Type.IsEmpty() && markup.find(grid.Type.view()) != std::string_view::npos, "type inside its grid");
        Check(markup.find(grid.Name.view()) != std::string_view::npos, "name inside its grid");
        Check(grid.Name.view().find('<') == std::string_view::npos, "a name holds no tag");
        for (const auto& [name, value] : grid.Params) {
            Check(!name.IsEmpty() && !value.IsEmpty(), "parameter name and value are not empty");
            Check(markup.find(value.view()) != std::string_view::npos, "parameter value inside its grid");
        }
        previousEnd = grid.End;
    }
}

// Trailing white space as \s knows it (ASCII is enough to compare: the scan trims the
// Unicode spaces too, and a name ending in one is then compared after the ASCII trim).
std::string_view TrimRightAscii(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.remove_suffix(1);
    return text;
}

void CompareWithExpressions(std::string_view text, const std::vector<GridMarkup>& grids) {
    static const RegularExpression gridPattern(
        CString(R"re(<kt:grid\s+type\s*=\s*"([\w_ ]+)"\s*>\s*([^<]+)\s*(.*?)</kt:grid>)re"), "s");
    static const RegularExpression paramPattern(
        CString(R"re(<kt:param\s+name\s*=\s*"([\w_-]+)"\s+value\s*=\s*"([^"]+)"\s*/>)re"), "s");
    RegularExpressionMatchList expected;
    gridPattern.Execute(CString(text), expected);
    Check(expected.size() == grids.size(), "as many grids as the expression finds");
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const auto& match = *expected[i];
        Check(grids[i].Begin == static_cast<std::size_t>(match.GetIndex()), "grid begins where the expression's");
        Check(grids[i].End == static_cast<std::size_t>(match.GetIndex() + match.GetLength()),
              "grid ends where the expression's");
        Check(grids[i].Type == match.GetSubMatch(0), "type as the expression's");
        const std::string_view name = grids[i].Name.view();
        const std::string_view expectedName = TrimRightAscii(match.GetSubMatch(1).view());
        Check(expectedName.substr(0, name.size()) == name && expectedName.size() >= name.size(),
              "name as the expression's", name);
        RegularExpressionMatchList params;
        paramPattern.Execute(match.GetSubMatch(2), params);
        std::size_t found = 0;
        for (const auto& param : params) {
            if (!IsAsciiName(param->GetSubMatch(0))) continue;
            Check(found < grids[i].Params.size(), "every parameter the expression finds");
            Check(grids[i].Params[found].first == param->GetSubMatch(0), "parameter name as the expression's");
            Check(grids[i].Params[found].second == param->GetSubMatch(1), "parameter value as the expression's");
            ++found;
        }
        Check(found == grids[i].Params.size(), "no parameter the expression does not find");
    }
}

// A template project whose page template file each input is written to.
struct TemplateSite {
    TemplateSite() : folder((FuzzCheck::TempFolder() / "Design").string()) {
        Common::ProjectCreation::CreateTemplateProject(CString(folder));
    }
    std::string folder;
};

void ScanAsTemplateFile(std::string_view text) {
    static TemplateSite site;
    const std::string file = site.folder + "/templates/page.htm";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    Common::Template::TemplateProject::GridDefinitionList grids;
    FuzzCheck::Refusable([&] { Common::Template::TemplateProject::GetGridDefinitions(CString(file), grids); });
    // Text that is not UTF-8 is read as windows-1252 and so changes; UTF-8 text stays as it is.
    if (!Framework::IsValidUtf8(text) || text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") return;
    for (const auto& grid : grids) {
        Check(grid->FileName == "page.htm", "the file name of the template");
        Check(text.find(grid->Name.view()) != std::string_view::npos, "a grid name is a piece of the template");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<GridMarkup> grids = Common::Template::ScanGridMarkup(text);
    CheckShape(text, grids);
    if (size <= kCompareLimit && Framework::IsValidUtf8(text)) CompareWithExpressions(text, grids);
    ScanAsTemplateFile(text);
    return 0;
}
