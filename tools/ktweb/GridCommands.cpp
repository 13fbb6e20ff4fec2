/*
 * Implements the ktweb commands on the grids of a template project. "grids" prints, for each page
 * template file, the grid definitions read from it as a text table. "add-grid-template" builds a
 * GridTemplate from command-line options and stores it. PrintGridTagTextTemplates lists the
 * project's grid, tag and text templates grouped by type. Each run function opens the project
 * through a fresh TemplateProjectsManager by folder, then returns 2 for a usage error, 1 for a
 * failure caught as std::exception, and 0 on success. The helpers in the anonymous namespace build
 * table cells by joining labelled pieces that are not empty.
 */
#include "Commands.h"

#include "Kavo/IO/Filename.h"
#include "Template/GridTemplate.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/TagTemplate.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectHelper.h"
#include "Template/TemplateProjectsManager.h"
#include "Template/TextTemplate.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace Ktweb {
namespace {

using Common::Template::GridTemplate;
using Common::Template::HtmlGridDefinition;
using Common::Template::TemplateProject;
using Common::Template::TemplateProjectHelper;
using Common::Template::TemplateProjectsManager;

// An empty type prints as "no type", so the parentheses in a listing line are never blank.
const char* TypeOrNone(const CString& type) { return type.IsEmpty() ? "no type" : type.GetString(); }

// "a, b" from the non-empty pieces.
CString Join(const std::vector<CString>& pieces) {
    CString text;
    for (const CString& piece : pieces)
        if (!piece.IsEmpty()) text += (text.IsEmpty() ? "" : ", ") + piece;
    return text;
}

CString Labelled(const char* label, const CString& value) {
    // An empty value gives an empty piece, which Join then drops; for example, Labelled("area",
    // "Main") gives "area Main" and Labelled("area", "") gives "".
    return value.IsEmpty() ? CString() : CString(label) + " " + value;
}

CString Number(int value) {
    CString text;
    text.Format("%d", value);
    return text;
}

// The item templates of a grid: those by navigation state when it names any (the general
// one then only holds the last of them), otherwise the general one.
CString ItemTemplates(const HtmlGridDefinition& grid) {
    const CString states =
        Join({Labelled("active", grid.ItemTemplateActiveName), Labelled("inactive", grid.ItemTemplateInactiveName),
              Labelled("open", grid.ItemTemplateOpenName)});
    return states.IsEmpty() ? grid.ItemTemplateName : states;
}

// What the grid shows: its area and styles, its menu level and number, its filter and sort.
CString Content(const HtmlGridDefinition& grid) {
    // A Level or MenuNumber of zero counts as unset and is left out; for example, Level 2 with
    // MenuNumber 0 adds only "level 2".
    return Join({Labelled("area", grid.AreaName), Labelled("styles", grid.ValidArticleStyle),
                 grid.Level ? Labelled("level", Number(grid.Level)) : CString(),
                 grid.MenuNumber ? Labelled("menu", Number(grid.MenuNumber)) : CString(),
                 Labelled("filter", grid.Filter), Labelled("sort", grid.Sort)});
}

// Prints the file's name and extension as a heading, then one table row per grid definition read
// from that file, or "(no grids)" when it has none.
void PrintGrids(const CString& file) {
    TemplateProject::GridDefinitionList grids;
    TemplateProject::GetGridDefinitions(file, grids);
    std::printf("%s\n", Kavo::IO::Filename(file).GetNameAndExt().GetString());
    if (grids.empty()) {
        std::printf("  (no grids)\n");
        return;
    }
    std::vector<std::vector<CString>> rows;
    for (const auto& grid : grids) {
        // A grid type that has no string name shows as "(unknown)" rather than as an empty cell.
        const CString type = HtmlGridDefinition::GetStringByGridType(grid->GridType);
        rows.push_back({grid->Name, type.IsEmpty() ? CString("(unknown)") : type, grid->GridTemplateName,
                        ItemTemplates(*grid), Number(grid->Rows), Number(grid->Cols), Content(*grid)});
    }
    // The seven header names match the seven cells pushed for each row above, so the two must
    // change together.
    PrintTextTable({"Name", "Type", "Grid template", "Item templates", "Rows", "Cols", "Content"}, rows, "  ", 40);
}

// The value after option i, moving i past it; false when there is none.
bool TakeValue(int argc, char** argv, int& i, CString& value) {
    // For an option given last with no value, i stays where it was and false tells the caller to
    // print the usage.
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

// One usage text serves the argument-count check and every unknown or incomplete option.
constexpr const char* AddGridTemplateUsage =
    "usage: ktweb add-grid-template TEMPLATE-DIR NAME TYPE [--start CODE] [--end CODE] [--row START END]\n"
    "       [--cell START END] [--separator CODE] [--empty CODE]\n";

} // namespace

// Prints three sections in turn, each with one line per template for every distinct type its
// manager reports. A section's heading is printed just before its first template; a section with
// no templates prints only a count line of 0.
void PrintGridTagTextTemplates(TemplateProject& project) {
    std::vector<CString> types;
    std::size_t count = 0;
    auto& grids = *project.GetGridTemplateManager();
    grids.GetDistinctTypes(types);
    for (const CString& type : types) {
        Common::Template::GridTemplateManager::GridTemplateList list;
        // Grid templates are looked up by enum value, so the type string is turned back into a
        // grid type; tag and text templates take the string as it is.
        grids.GetGridTemplatesByType(list, TemplateProjectHelper::GetGridTypeByString(type));
        for (const auto& grid : list) {
            // count++ == 0 holds only for the first template of the section, even when that
            // template comes under a later type, so the heading prints once.
            if (count++ == 0) std::printf("grid templates:\n");
            std::printf("  %s (%s)\n", grid->Name.GetString(), TypeOrNone(type));
        }
    }
    if (count == 0) std::printf("grid templates:      0\n");

    // Resetting count makes each section's heading and its zero line depend only on that section's
    // own templates.
    count = 0;
    auto& tags = *project.GetTagTemplateManager();
    tags.GetDistinctTypes(types);
    for (const CString& type : types) {
        Common::Template::TagTemplateManager::TagTemplateList list;
        tags.GetTagTemplatesByType(list, type);
        for (const auto& tag : list) {
            if (count++ == 0) std::printf("tag templates:\n");
            std::printf("  %s (%s)\n", tag->Name.GetString(), TypeOrNone(type));
        }
    }
    if (count == 0) std::printf("tag templates:       0\n");

    count = 0;
    auto& texts = *project.GetTextTemplateManager();
    texts.GetDistinctTypes(types);
    for (const CString& type : types) {
        Common::Template::TextTemplateManager::TextTemplateList list;
        texts.GetTextTemplatesByType(list, type);
        for (const auto& text : list) {
            if (count++ == 0) std::printf("text templates:\n");
            std::printf("  %s (%s)\n", text->Name.GetString(), TypeOrNone(type));
        }
    }
    if (count == 0) std::printf("text templates:      0\n");
}

int RunGrids(int argc, char** argv) {
    // argv[2] is the template directory and argv[3], when given, names one file, so only 3 or 4
    // arguments are accepted.
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: ktweb grids TEMPLATE-DIR [FILE]\n");
        return 2;
    }
    try {
        TemplateProjectsManager registry;
        const auto project = registry.GetTemplateByFolder(argv[2], true);
        std::vector<CString> files;
        // These names are later combined with the project's templates folder, so they are taken
        // relative to it.
        registry.GetTemplateFileNames(files, project.get(), false);
        if (argc == 4) {
            // Only a page template file of the project: FILE names one, it is no path.
            const CString wanted(argv[3]);
            std::vector<CString> chosen;
            for (const CString& file : files)
                if (file == wanted || Kavo::IO::Filename(file).GetName() == wanted) chosen.push_back(file);
            if (chosen.empty()) {
                std::fprintf(stderr, "ktweb grids: '%s' is no page template file of the project\n", argv[3]);
                return 1;
            }
            // Only the matching files remain for printing.
            files = chosen;
        }
        const Kavo::IO::Filename folder(project->GetSettings().TemplatesFolder);
        for (const CString& file : files) PrintGrids(folder.Combine(file).GetPath());
        // When the project has no page template files this line is all the output, and the exit
        // code is still 0.
        if (files.empty()) std::printf("(no page template files)\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb grids: %s\n", e.what());
        return 1;
    }
}

int RunAddGridTemplate(int argc, char** argv) {
    // argv[2] is the directory, argv[3] the name and argv[4] the type; options start at argv[5].
    if (argc < 5) {
        std::fputs(AddGridTemplateUsage, stderr);
        return 2;
    }
    const auto type = TemplateProjectHelper::GetGridTypeByString(argv[4]);
    // The type and then the name are checked before the project is opened, so bad input never
    // reaches the project.
    if (type == GridTemplate::TypeNone) {
        std::fprintf(stderr, "ktweb add-grid-template: unknown type '%s' (Area, Navigation, Overview, Toc, "
                             "Database, Formular)\n", argv[4]);
        return 2;
    }
    if (*argv[3] == '\0') {
        std::fprintf(stderr, "ktweb add-grid-template: the name must not be empty\n");
        return 2;
    }
    try {
        TemplateProjectsManager registry;
        const auto project = registry.GetTemplateByFolder(argv[2], true);
        GridTemplate grid(project.get());
        grid.Name = argv[3];
        grid.Type = type;
        // Options may come in any order; a repeated option overwrites the value given earlier.
        for (int i = 5; i < argc; ++i) {
            const char* option = argv[i];
            bool ok = true;
            if (std::strcmp(option, "--start") == 0) ok = TakeValue(argc, argv, i, grid.StartCode);
            else if (std::strcmp(option, "--end") == 0) ok = TakeValue(argc, argv, i, grid.EndCode);
            else if (std::strcmp(option, "--separator") == 0) ok = TakeValue(argc, argv, i, grid.ColumnSeparatorCode);
            else if (std::strcmp(option, "--empty") == 0) ok = TakeValue(argc, argv, i, grid.EmptyGridCode);
            else if (std::strcmp(option, "--row") == 0) {
                // Both kinds of row alike; a renderer may still tell them apart.
                ok = TakeValue(argc, argv, i, grid.Row1StartCode) && TakeValue(argc, argv, i, grid.Row1EndCode);
                // Row2 mirrors Row1, so a later --row replaces both kinds of row together.
                grid.Row2StartCode = grid.Row1StartCode;
                grid.Row2EndCode = grid.Row1EndCode;
            } else if (std::strcmp(option, "--cell") == 0) {
                // --cell needs two values; with only one after it, ok turns false and the usage is
                // printed.
                ok = TakeValue(argc, argv, i, grid.ColumnStartCode) && TakeValue(argc, argv, i, grid.ColumnEndCode);
            } else {
                // Any unknown option rejects the whole command before anything is stored.
                ok = false;
            }
            if (!ok) {
                std::fputs(AddGridTemplateUsage, stderr);
                return 2;
            }
        }
        // The lookup runs before Store, since afterwards it would always find the template. It
        // matches name and type together, so the same name under another type counts as added.
        const bool existed = !project->GetGridTemplateManager()->GetGridTemplate(grid.Name, type)->IsEmpty();
        grid.Store();
        std::printf("%s grid template %s (%s)\n", existed ? "replaced" : "added", grid.Name.GetString(), argv[4]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb add-grid-template: %s\n", e.what());
        return 1;
    }
}

} // namespace Ktweb
