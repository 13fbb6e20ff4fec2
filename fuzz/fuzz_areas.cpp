// kt:grid area scanning. Properties: the scan finishes (libFuzzer's time limit catches a
// slow one); every area it finds is a piece of the input that opens with the area tag and
// ends with the closing tag, in order and without overlap; its parameters lie inside it;
// and on UTF-8 text it finds exactly what the regular expressions of the area markup find.
// The same text as a page template file goes through TemplateProject::GetAreaInfos, whose
// area names must be pieces of the text.
#include "FuzzCheck.h"
#include "FuzzTempFolder.h"

#include "Common/ProjectCreation.h"
#include "Framework/Utf8.h"
#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Template/AreaMarkup.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageAreaInfo.h"

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

using Common::Template::AreaMarkup;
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

void CheckShape(std::string_view text, const std::vector<AreaMarkup>& areas) {
    std::size_t previousEnd = 0;
    for (const AreaMarkup& area : areas) {
        Check(area.Begin >= previousEnd && area.Begin < area.End && area.End <= text.size(), "areas in order");
        const std::string_view markup = text.substr(area.Begin, area.End - area.Begin);
        Check(markup.substr(0, 8) == "<kt:grid", "an area opens with <kt:grid", markup);
        Check(markup.size() >= 18 && markup.substr(markup.size() - 10) == "</kt:grid>", "an area ends with </kt:grid>");
        for (const auto& [name, value] : area.Params) {
            Check(!name.IsEmpty() && !value.IsEmpty(), "parameter name and value are not empty");
            Check(markup.find(name.view()) != std::string_view::npos, "parameter name inside its area");
            Check(markup.find(value.view()) != std::string_view::npos, "parameter value inside its area");
        }
        previousEnd = area.End;
    }
}

void CompareWithExpressions(std::string_view text, const std::vector<AreaMarkup>& areas) {
    static const RegularExpression areaPattern(CString(R"re(<kt:grid\s+type\s*=\s*"area"\s*>(.*?)</kt:grid>)re"), "s");
    static const RegularExpression paramPattern(
        CString(R"re(<kt:param\s+name\s*=\s*"([\w_-]+)"\s+value\s*=\s*"([^"]+)"\s*/>)re"), "s");
    RegularExpressionMatchList expected;
    areaPattern.Execute(CString(text), expected);
    Check(expected.size() == areas.size(), "as many areas as the expression finds");
    for (std::size_t i = 0; i < areas.size(); ++i) {
        Check(areas[i].Begin == static_cast<std::size_t>(expected[i]->GetIndex()), "area begins where the expression's");
        Check(areas[i].End == static_cast<std::size_t>(expected[i]->GetIndex() + expected[i]->GetLength()),
              "area ends where the expression's");
        RegularExpressionMatchList params;
        paramPattern.Execute(expected[i]->GetSubMatch(0), params);
        std::size_t found = 0;
        for (const auto& param : params) {
            if (!IsAsciiName(param->GetSubMatch(0))) continue;
            Check(found < areas[i].Params.size(), "every parameter the expression finds");
            Check(areas[i].Params[found].first == param->GetSubMatch(0), "parameter name as the expression's");
            Check(areas[i].Params[found].second == param->GetSubMatch(1), "parameter value as the expression's");
            ++found;
        }
        Check(found == areas[i].Params.size(), "no parameter the expression does not find");
    }
}

// A template project whose page template file each input is written to.
struct TemplateSite {
    TemplateSite() : folder((FuzzCheck::TempFolder() / "Design").string()) {
        Common::ProjectCreation::CreateTemplateProject(CString(folder));
        project.Load(folder.c_str());
    }
    std::string folder;
    Common::Template::TemplateProjectsManager registry;
    Common::Template::TemplateProject project{nullptr, &registry};
};

void ScanAsTemplateFile(std::string_view text) {
    static TemplateSite site;
    {
        std::ofstream out(site.folder + "/templates/page.htm", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    Common::Webbing::WebPage page(static_cast<Common::Webbing::WebProject*>(nullptr));
    page.ID = 1;
    page.Template = "page";
    std::map<CString, Common::Webbing::WebPageAreaInfo> areas;
    CString names;
    FuzzCheck::Refusable([&] { names = site.project.GetAreaInfos(&page, areas); });
    // Text that is not UTF-8 is read as windows-1252 and so changes; UTF-8 text stays as it is.
    if (!Framework::IsValidUtf8(text) || text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") return;
    for (const auto& [name, info] : areas) {
        Check(name == info.AreaName, "areas are keyed by their name");
        Check(text.find(name.view()) != std::string_view::npos, "an area name is a piece of the template");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<AreaMarkup> areas = Common::Template::ScanAreaMarkup(text);
    CheckShape(text, areas);
    if (size <= kCompareLimit && Framework::IsValidUtf8(text)) CompareWithExpressions(text, areas);
    ScanAsTemplateFile(text);
    return 0;
}
