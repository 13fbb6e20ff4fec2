#pragma once

#include "Framework/CString.h"
#include "Web/WebHelper.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Template {
class HtmlGridDefinition;
}

namespace Common::Webbing {
class WebArticle;
class WebFormAsset;
class WebPage;
class WebFileChangeManager;
} // namespace Common::Webbing

namespace Common::Webbing::Generator {

class SiteBuilder;
struct BuildReport;

// The grids of a page template that show pages or content other than an area's items,
// rendered for one page through the builder's current design:
//   topmenu_item  the top-level pages of the page's tree ("menu-number" N: only the Nth)
//   path          the pages from the top of the tree down to the page (a breadcrumb)
//   toc           the tree below the level ("level", 1 when absent), nested, each list of
//                 children in the grid template's codes inside its parent's entry
//   overview      the child pages of the page (with "level": the pages of that level),
//                 each with the fields of its first active article
//   data          the rows of the page's active databases (of "area-name" when given)
//   form          the form asset named by the grid's name, element by element
// Navigation entries take "item-template-active" for the page itself, "item-template-open"
// for the pages on its path (toc, topmenu_item) and "item-template-inactive" for the
// others, each falling back to "item-template". "rows" (overview, data) caps the entries.
// Also writes the frames of frameset templates and the files that object links to texts and
// forms lead to. Lives for one call; single-threaded like its builder.
class GridRenderers {
public:
    // Gives text with its object links resolved; field names the field for reports.
    using LinkResolver = std::function<CString(const CString& text, const CString& field)>;

    explicit GridRenderers(SiteBuilder& builder);

    // The grid kinds the generator adds to the markup's own type texts; they reach the
    // builder as GridTypeUnknown with the type text beside.
    static bool IsGeneratorGridType(std::string_view typeText);

    // The rendering of grid on page, or false when this class does not render its kind.
    bool Render(WebPage& page, const Common::Template::HtmlGridDefinition& grid, std::string_view typeText,
                BuildReport& report, CString& out);

    // The URL (relative to the page being written) of the output file an object link to a
    // text, form or folder asset leads to, writing that file on first use; empty when the
    // asset does not exist. A text asset of the link category leads to the URL it holds; a
    // folder asset to its destination folder ("folders/OBJECTID" without one), below which
    // the files it admits are copied as they lie below its source folder.
    CString ResolveAssetLink(WebHelper::ObjectTypeEnum type, const CString& objectID, BuildReport& report);

    // False when text has no "<frameset" in any letter case: a quick test that spares most
    // pages the full frameset scan.
    static bool MayBeFrameset(std::string_view text);

    // A frameset template's text with each frame inside the template folder rendered for the
    // page and its src pointing at the frame's output file, which goes into frames (path
    // below the output folder, text). Frames outside the template folder or missing stay.
    std::string RenderFrames(WebPage& page, const std::string& text, BuildReport& report,
                             std::vector<std::pair<CString, std::string>>& frames);

    // Writes the frames RenderFrames gave, each only when its content differs, recording it
    // like a page. Counted as written pages.
    void WriteFrames(WebPage& page, const std::vector<std::pair<CString, std::string>>& frames,
                     WebFileChangeManager& changes, BuildReport& report);

private:
    // entry as one item of a page grid through the item template templateName of type (or a
    // plain link when there is none); false, and reported, when entry has no output file.
    bool RenderEntry(WebPage& page, WebPage& entry, const CString& templateName, int type, WebArticle* article,
                     const LinkResolver& links, BuildReport& report, CString& out);
    CString RenderTopMenu(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    CString RenderPath(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    CString RenderToc(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    CString RenderOverview(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    CString RenderData(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    CString RenderForm(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    // Copies the files a folder asset admits below its destination folder (once per build)
    // and gives that folder's URL; empty when the asset does not exist or admits no file.
    CString ResolveFolderLink(const CString& objectID, BuildReport& report);
    // The form's HTML, relative to the page being written.
    CString RenderFormAsset(WebPage* page, WebFormAsset& form, const CString& itemTemplateName,
                            const CString& gridTemplateName, BuildReport& report);

    SiteBuilder& m_builder;
};

} // namespace Common::Webbing::Generator
