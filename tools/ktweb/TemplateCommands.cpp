/*
 * Implements the ktweb commands that read and change template projects: showing a template
 * project's settings, page templates, areas and item templates, linking a template project to a
 * web project, and storing a new item template. RunTemplateInfo and RunAddItemTemplate open the
 * template through their own TemplateProjectsManager and turn any std::exception into a message on
 * standard error and exit code 1. RunLinkTemplate works inside ChangeProject on an OpenedProject
 * and, on success, ends with Store and Commit. Usage errors return 2 before any project is opened.
 * IsTemplateFolder lets main route "info" here, and PrintTemplateLinks prints one line per link of
 * a web project's settings.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Common/WebEntityBase.h"
#include "Kavo/IO/Filename.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectHelper.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageAreaInfo.h"
#include "Web/WebProject.h"
#include "Web/WebSettings.h"
#include "Web/WebSettingsTemplateLink.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <vector>

namespace Ktweb {
namespace {

using Common::Template::ItemTemplate;
using Common::Template::TemplateProject;
using Common::Template::TemplateProjectHelper;
using Common::Template::TemplateProjectsManager;

// Spells a flag as the words used in PrintTemplateLinks' output, as in primary=true.
const char* YesNo(bool value) { return value ? "true" : "false"; }

// The areas of one page template file, found as for a page that names it.
void PrintAreas(TemplateProject& project, const CString& templateName) {
    // A page with no web project only carries the template name, since GetAreaInfos takes a page
    // and reports the areas of the template that page names; the page is local and goes away when
    // this function returns.
    Common::Webbing::WebPage page(static_cast<Common::Webbing::WebProject*>(nullptr));
    page.Template = templateName;
    // Keyed by area name, so the areas print in the map's key order.
    std::map<CString, Common::Webbing::WebPageAreaInfo> areas;
    project.GetAreaInfos(&page, areas);
    for (const auto& [name, area] : areas) {
        CString styles;
        // Joins the allowed article styles with ", ": styles A and B give "A, B". An area whose
        // list is empty is printed as accepting every article style.
        for (const CString& style : area.ValidArticleStyles) styles += (styles.IsEmpty() ? "" : ", ") + style;
        std::printf("    area %s: %s%s\n", name.GetString(), styles.IsEmpty() ? "every article style" : styles.GetString(),
                    area.IsFrameset ? " (frameset)" : "");
    }
    // A template without areas still gets a line under its file name, so it is not mistaken for
    // missing output.
    if (areas.empty()) std::printf("    (no areas)\n");
}

} // namespace

// True only for a valid template path that is not also a valid web path; main uses it to send
// "info" to RunTemplateInfo.
bool IsTemplateFolder(const char* folder) {
    // A folder that is both stays a web project for "info".
    return TemplateProjectsManager::IsValidTemplatePath(folder) &&
           !Common::Webbing::WebManagerBase::IsValidWebPath(folder, nullptr);
}

// Prints the template project's settings, then its page template files each with their areas, then
// its item templates type by type, and last whatever PrintGridTagTextTemplates prints. Returns 0,
// or 1 with the message on standard error when any step throws.
int RunTemplateInfo(const char* folder) {
    try {
        TemplateProjectsManager registry;
        const auto project = registry.GetTemplateByFolder(folder, true);
        const auto& settings = project->GetSettings();
        std::printf("template project:    %s\n", settings.get_Title().GetString());
        std::printf("id:                  %ld\n", project->get_ID());
        std::printf("description:         %s\n", settings.Description.GetString());
        std::printf("project folder:      %s\n", settings.BaseFolder.GetString());
        std::printf("templates folder:    %s\n", settings.TemplatesFolder.GetString());
        std::printf("media folder:        %s\n", settings.MediaFolder.GetString());

        std::vector<CString> files;
        // Each file name is cut to its name part with Filename::GetName before PrintAreas uses it
        // as the template name.
        registry.GetTemplateFileNames(files, project.get(), false);
        std::printf("page templates:      %zu\n", files.size());
        for (const CString& file : files) {
            std::printf("  %s\n", file.GetString());
            PrintAreas(*project, Kavo::IO::Filename(file).GetName());
        }

        std::vector<CString> types;
        // Item templates are gathered type by type: each distinct type string is turned back into
        // an item type with GetItemTypeByString for the lookup.
        project->GetItemTemplateManager()->GetDistinctTypes(types);
        std::size_t count = 0;
        for (const CString& type : types) {
            Common::Template::ItemTemplateManager::ItemTemplateList templates;
            project->GetItemTemplateManager()->GetItemTemplatesByType(templates,
                                                                      TemplateProjectHelper::GetItemTypeByString(type));
            for (const auto& item : templates) {
                // The heading prints once, just before the first item template, so a project with
                // none gets only the single "item templates: 0" line below.
                if (count++ == 0) std::printf("item templates:\n");
                std::printf("  %s (%s, style %s)\n", item->Name.GetString(),
                            type.IsEmpty() ? "no type" : type.GetString(), item->ArticleStyleName.GetString());
            }
        }
        if (count == 0) std::printf("item templates:      0\n");
        PrintGridTagTextTemplates(*project);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb info: %s\n", e.what());
        return 1;
    }
}

// Links a template project to a web project. Following the usage text, argv[2] is the web folder
// and argv[3] the template folder, and an optional fifth argument must be exactly --primary.
// Returns 2 on a usage error, 1 when the template is already linked, 0 after storing the link.
int RunLinkTemplate(int argc, char** argv) {
    const bool primary = argc == 5 && std::strcmp(argv[4], "--primary") == 0;
    // "ktweb link-template W T" has argc 4; argc 5 with anything other than --primary falls to the
    // usage message, as does any other count.
    if (argc < 4 || argc > 5 || (argc == 5 && !primary)) {
        std::fprintf(stderr, "usage: ktweb link-template WEB-DIR TEMPLATE-DIR [--primary]\n");
        return 2;
    }
    return ChangeProject(argv, [&](OpenedProject& opened) {
        auto& settings = opened.web.Settings;
        // Opening it first checks the folder and gives the link its id.
        // A relative folder on the command line counts from the current folder.
        const Kavo::IO::Filename templateFolder =
            Kavo::IO::Filename(argv[3])
                .GetAbsolutePath(Kavo::IO::Filename(std::filesystem::current_path().string().c_str()))
                .SetBackslash(false);
        // The folder was made absolute first: run in /work/web, ../tpl becomes /work/tpl, so the
        // same template is found whichever form was typed.
        const auto project = opened.templates.GetTemplateByFolder(templateFolder.GetString(), true);
        // A template that LookupTemplateLink already finds is refused before anything is changed,
        // so this command never adds a second link for it.
        if (settings.LookupTemplateLink(project, false)) {
            std::fprintf(stderr, "ktweb link-template: '%s' is already linked\n", templateFolder.GetString());
            return 1;
        }
        auto link = boost::make_shared<Common::Webbing::WebSettingsTemplateLink>(&settings);
        link->put_SymbolicName(project->GetSettings().get_Title());
        // Stored relative to the web project, so the two folders can move together.
        link->put_RawTemplateFolder(templateFolder.GetRelativePath(settings.get_BaseFolder()).GetPath());
        // Only a non-primary link gets an output folder name made from the template's title; a
        // primary link is given none here.
        if (!primary)
            link->put_RawOutputBaseFolder(
                Common::Webbing::WebSettingsTemplateLink::MakeOutputFolderName(project->GetSettings().get_Title()));
        settings.get_TemplateLinks().push_back(link);
        if (primary) link->put_Primary(true);
        link->SetupFolders();
        // The settings are stored and then the opened project committed; the early return for a
        // duplicate link happens before either call.
        settings.Store();
        opened.Commit();
        // Prints the values the link reports through its getters, not the raw relative folder put
        // above.
        std::printf("linked %s (id %ld)%s\n", link->get_SymbolicName().GetString(), link->get_TemplateID(),
                    primary ? " as primary template" : "");
        std::printf("  template folder %s\n", link->get_TemplateFolder().GetString());
        std::printf("  output folder   %s\n", link->get_OutputBaseFolder().GetString());
        return 0;
    });
}

// Stores a new item template in a template project. A trailing "--text CODE" pair is removed
// first, so the remaining count alone decides between NAME TYPE and NAME TYPE STYLE.
int RunAddItemTemplate(int argc, char** argv) {
    // --text CODE at the end sets the template's markup.
    const char* text = nullptr;
    // At least 7 arguments are needed so the pair comes after NAME and TYPE: "ktweb
    // add-item-template T N Article --text X" has argc 7 and becomes 5; with a style, 8 becomes 6.
    if (argc >= 7 && std::strcmp(argv[argc - 2], "--text") == 0) {
        text = argv[argc - 1];
        argc -= 2;
    }
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: ktweb add-item-template TEMPLATE-DIR NAME TYPE [ARTICLE-STYLE] [--text CODE]\n");
        return 2;
    }
    const auto type = TemplateProjectHelper::GetItemTypeByString(argv[4]);
    // A TypeNone result is treated as an unknown type word and refused with 2 before the project
    // is opened.
    if (type == ItemTemplate::TypeNone) {
        std::fprintf(stderr, "ktweb add-item-template: unknown type '%s' (Article, Navigation, Overview, Toc, "
                             "Database, Formular)\n", argv[4]);
        return 2;
    }
    try {
        TemplateProjectsManager registry;
        const auto project = registry.GetTemplateByFolder(argv[2], true);
        // The item template is built against the opened project and written by Store; without a
        // STYLE argument ArticleStyleName is left as the constructor set it.
        ItemTemplate item(project.get());
        item.Name = argv[3];
        item.Type = type;
        if (argc == 6) item.ArticleStyleName = argv[5];
        // Without --text the markup is a default one that wraps #field(Text) in a div.
        item.TextCode = text ? text : "<div class=\"item\">#field(Text)</div>";
        item.Store();
        std::printf("added item template %s (%s, style %s)\n", item.Name.GetString(), argv[4],
                    item.ArticleStyleName.GetString());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb add-item-template: %s\n", e.what());
        return 1;
    }
}

// One line per link, in the list's order, with the flags as true or false; nothing prints when
// there are no links.
void PrintTemplateLinks(const Common::Webbing::WebSettings& settings) {
    for (const auto& link : settings.get_TemplateLinks())
        std::printf("  %s [id %ld] primary=%s active=%s folder %s -> %s\n", link->get_SymbolicName().GetString(),
                    link->get_TemplateID(), YesNo(link->get_Primary()), YesNo(link->get_IsActive()),
                    link->get_TemplateFolder().GetString(), link->get_OutputBaseFolder().GetString());
}

} // namespace Ktweb
