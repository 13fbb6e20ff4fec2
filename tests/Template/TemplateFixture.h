#pragma once

// Real template project folders in a temporary folder, for the template project tests.
#include "Kavo/IO/TempFolder.h"

#include "Common/ProjectCreation.h"

#include <filesystem>
#include <string>

namespace TemplateTest {

namespace fs = std::filesystem;

// A page template that declares the areas "main" (every style) and "side" (two styles).
inline const char* TwoAreaPage() {
    return "<html><body>\n"
           "<kt:grid type=\"area\">\n"
           "  <kt:param name=\"area-name\" value=\"main\"/>\n"
           "  <kt:param name=\"valid-articlestyle\" value=\"*\"/>\n"
           "</kt:grid>\n"
           "<kt:grid type=\"area\"><kt:param name=\"area-name\" value=\"side\"/>"
           "<kt:param name=\"valid-articlestyle\" value=\"News;Teaser\"/></kt:grid>\n"
           "</body></html>\n";
}

// Template project folders below one temporary folder. The first one, "Designs/Blue",
// is made at construction; Add makes more.
class TemplateFolders {
public:
    TemplateFolders() : folder(Add("Designs/Blue")) {}

    // A new, empty template project at relative; returns its folder.
    std::string Add(const std::string& relative) const {
        const std::string path = temp(relative);
        Common::ProjectCreation::CreateTemplateProject(CString(path));
        return path;
    }
    // Writes a file into the "templates" folder of project (the first one by default).
    std::string WriteTemplateFile(const std::string& name, const std::string& content,
                                  const std::string& project = "") const {
        const std::string base = project.empty() ? folder : project;
        const fs::path file = fs::path(base) / "templates" / name;
        return temp.Write(fs::relative(file, temp.Path()).string(), content);
    }

    TempFolder temp;
    std::string folder;
};

} // namespace TemplateTest
