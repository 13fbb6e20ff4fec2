/*
 * Implements the read-only commands info, tree and build-list and the changing commands add-folder
 * and add-page. Each one hands a lambda to WithProject or WithProjectChange, so opening the
 * project, argument checks, error reporting and the transaction are handled in one place. Json
 * quotes text for the JSON form of info. The changing commands store one new entity and commit
 * before printing, so a printed object id names a committed row.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Kavo/Net/HttpProxy.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebPublishingServer.h"
#include "Web/WebSettings.h"
#include "Web/WebSettingsTemplateLink.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <string>

namespace Ktweb {
namespace {

using Common::Webbing::WebPage;
using Common::Webbing::WebPageManager;
using Common::Webbing::WebProject;

} // namespace

std::string Json(const CString& text) {
    std::string out = "\"";
    for (const char c : text.view()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast keeps bytes from 0x80 upward out of this branch on platforms where char is
            // signed.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

namespace {

const char* YesNo(bool value) { return value ? "true" : "false"; }

// Prints one aligned line per setting; the proxy address appears only when the proxy is in use,
// and each publishing server gets its own indented line.
void PrintInfoText(const WebProject& web) {
    const auto& s = web.Settings;
    std::printf("title:               %s\n", s.get_Title().GetString());
    std::printf("project folder:      %s\n", s.get_BaseFolder().GetString());
    std::printf("database:            %s\n", DescribeProjectDatabase(s.get_BaseFolder().GetPath()).GetString());
    std::printf("media folder:        %s\n", s.get_MediaFolder().GetString());
    std::printf("images folder:       %s\n", s.get_MediaImagesFolder().GetString());
    std::printf("files folder:        %s\n", s.get_MediaFilesFolder().GetString());
    std::printf("output folder:       %s\n", s.get_OutputBaseFolder().GetString());
    std::printf("temp folder:         %s\n", s.get_TempFolder().GetString());
    std::printf("start page file:     %s\n", s.get_StartpageFilename().GetString());
    std::printf("www address:         %s\n", s.get_WwwAddress().GetString());
    std::printf("workflow enabled:    %s\n", YesNo(s.get_WorkflowEnabled()));
    std::printf("user management off: %s\n", YesNo(s.get_UserManagementDisabled()));
    std::printf("use render cache:    %s\n", YesNo(s.get_UseRenderCache()));
    std::printf("use http proxy:      %s\n", YesNo(s.get_UseHttpProxy()));
    if (s.get_UseHttpProxy())
        std::printf("http proxy:          %s\n", s.get_HttpProxy().ToString().GetString());
    std::printf("publishing servers:  %zu\n", s.get_PublishingServers().size());
    for (const auto& server : s.get_PublishingServers())
        std::printf("  %s (folder %s, user %s)\n", server->get_Name().GetString(), server->get_Folder().GetString(),
                    server->get_Username().GetString());
    std::printf("template links:      %zu\n", s.get_TemplateLinks().size());
    PrintTemplateLinks(s);
    std::printf("attributes:          %zu\n", s.get_Attributes().size());
    std::printf("modified:            %s\n", web.get_ModifyDate().Format().GetString());
}

// Unlike the text form, this gives only the count of template links and leaves out the attribute
// count and the proxy address.
void PrintInfoJson(const WebProject& web) {
    const auto& s = web.Settings;
    std::printf("{\n");
    std::printf("  \"title\": %s,\n", Json(s.get_Title()).c_str());
    std::printf("  \"database\": %s,\n", Json(DescribeProjectDatabase(s.get_BaseFolder().GetPath())).c_str());
    std::printf("  \"folders\": {\"project\": %s, \"media\": %s, \"images\": %s, \"files\": %s, \"output\": %s, \"temp\": %s},\n",
                Json(s.get_BaseFolder().GetPath()).c_str(), Json(s.get_MediaFolder().GetPath()).c_str(),
                Json(s.get_MediaImagesFolder().GetPath()).c_str(), Json(s.get_MediaFilesFolder().GetPath()).c_str(),
                Json(s.get_OutputBaseFolder().GetPath()).c_str(), Json(s.get_TempFolder().GetPath()).c_str());
    std::printf("  \"options\": {\"startpageFilename\": %s, \"wwwAddress\": %s, \"workflowEnabled\": %s, "
                "\"userManagementDisabled\": %s, \"useRenderCache\": %s, \"useHttpProxy\": %s},\n",
                Json(s.get_StartpageFilename()).c_str(), Json(s.get_WwwAddress()).c_str(), YesNo(s.get_WorkflowEnabled()),
                YesNo(s.get_UserManagementDisabled()), YesNo(s.get_UseRenderCache()), YesNo(s.get_UseHttpProxy()));
    std::printf("  \"publishingServers\": [");
    // first keeps the separating comma off the first array entry.
    bool first = true;
    for (const auto& server : s.get_PublishingServers()) {
        std::printf("%s{\"name\": %s, \"folder\": %s, \"username\": %s}", first ? "" : ", ",
                    Json(server->get_Name()).c_str(), Json(server->get_Folder()).c_str(),
                    Json(server->get_Username()).c_str());
        first = false;
    }
    std::printf("],\n");
    std::printf("  \"templateLinks\": %zu,\n", s.get_TemplateLinks().size());
    std::printf("  \"modified\": %s\n", Json(web.get_ModifyDate().Format()).c_str());
    std::printf("}\n");
}

// Prints page and its subtree depth-first, indenting two spaces per level, so a page at depth 2
// starts with four spaces.
void PrintPage(WebPageManager& pages, const WebPage& page, int depth) {
    // One page without a template file must not hide the rest of the tree.
    CString path;
    try {
        // Project folders are printed without an output path.
        if (!page.IsProjectFolder()) path = pages.GetVirtualPagePath(&page, nullptr);
    } catch (const std::exception& e) {
        path = CString("(no output path: ") + e.what() + ")";
    }
    // The arrow appears only when a path was found or an error text was put in its place.
    std::printf("%*s%s [%s] build=%ld%s%s\n", depth * 2, "", page.Name.GetString(), page.ObjectID.GetString(),
                page.BuildState, path.IsEmpty() ? "" : " -> ", path.GetString());
    std::list<boost::shared_ptr<WebPage>> children;
    page.GetChildPages(children, false, false);
    for (const auto& child : children) PrintPage(pages, *child, depth + 1);
}

} // namespace

int RunInfo(int argc, char** argv) {
    // --json is accepted only as the fourth argument; any other fourth argument gets the usage
    // here, and more than four arguments are rejected by WithProject's count check.
    const bool json = argc == 4 && std::strcmp(argv[3], "--json") == 0;
    if (argc == 4 && !json) {
        std::fprintf(stderr, "usage: ktweb info DIR [--json]\n");
        return 2;
    }
    return WithProject(argc, argv, 3, 4, "info DIR [--json]", [json](OpenedProject& project) {
        if (json) PrintInfoJson(project.web);
        else PrintInfoText(project.web);
        return 0;
    });
}

int RunTree(int argc, char** argv) {
    return WithProject(argc, argv, 3, 3, "tree DIR", [](OpenedProject& project) {
        WebPageManager::FolderList folders;
        project.Pages().GetProjectFolders(folders, false, false);
        if (folders.empty()) std::printf("(no project folders)\n");
        // Each project folder starts its own tree at depth 0.
        for (const auto& folder : folders) PrintPage(project.Pages(), *folder, 0);
        return 0;
    });
}

int RunBuildList(int argc, char** argv) {
    return WithProject(argc, argv, 3, 3, "build-list DIR", [](OpenedProject& project) {
        WebPageManager::PageList pages;
        project.Pages().GetAllActivePages(pages, true);
        // GetVirtualPagePath is called without a try here, so one failing page ends the whole
        // command with exit code 1, unlike in tree.
        for (const auto& page : pages)
            std::printf("%s [%s] -> %s\n", page->Name.GetString(), page->ObjectID.GetString(),
                        project.Pages().GetVirtualPagePath(page.get(), nullptr).GetString());
        std::printf("%zu page(s) to build\n", pages.size());
        return 0;
    });
}

int RunAddFolder(int argc, char** argv) {
    return WithProjectChange(argc, argv, 4, 4, "add-folder DIR NAME", [argv](OpenedProject& project) {
        Common::Webbing::WebProjectFolder folder(&project.web);
        // NAME serves as both the name and the title.
        folder.Name = argv[3];
        folder.Title = argv[3];
        folder.Active = true;
        folder.Visible = true;
        folder.BuildState = WebPage::BuildStateNeedsBuild;
        folder.Validate(-1);
        folder.Store();
        project.Commit();
        std::printf("added project folder %s [%s]\n", folder.Name.GetString(), folder.ObjectID.GetString());
        return 0;
    });
}

int RunAddPage(int argc, char** argv) {
    return WithProjectChange(argc, argv, 5, 5, "add-page DIR PARENT-OBJECT-ID NAME", [argv](OpenedProject& project) {
        // argv[3] may be the object id of a page or of a project folder; both are looked up the
        // same way.
        const auto parent = project.Pages().GetPageByObjectID(argv[3]);
        // A null or empty result means no match, and the non-zero return leaves the transaction
        // uncommitted with nothing stored.
        if (!parent || parent->IsEmpty()) {
            std::fprintf(stderr, "ktweb add-page: no page or project folder with the object id '%s'\n", argv[3]);
            return 1;
        }
        WebPage page(parent.get());
        page.Name = argv[4];
        page.Title = argv[4];
        page.Active = true;
        page.Visible = true;
        page.BuildState = WebPage::BuildStateNeedsBuild;
        // The new page goes after its last sibling: if the siblings are at positions 1 to 3, it
        // gets 4.
        page.Position = project.Pages().GetHighestChildPagePosition(parent.get()) + 1;
        page.Validate(-1);
        page.Store();
        project.Commit();
        std::printf("added page %s [%s] below %s\n", page.Name.GetString(), page.ObjectID.GetString(), argv[3]);
        return 0;
    });
}

} // namespace Ktweb
