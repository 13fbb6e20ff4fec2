#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/Generator/ItemMarkup.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Common::Template {
class GridTemplate;
class HtmlGridDefinition;
struct GridMarkup;
class TemplateProject;
} // namespace Common::Template

namespace Kavo::IO {
class Filename;
}

namespace Common::Webbing {
class WebArticle;
class WebDatabase;
class WebPage;
class WebPageItem;
class WebProject;
} // namespace Common::Webbing

namespace Common::Webbing::Generator {

struct PreparedText; // a page template's text made ready for rendering many pages

// What one build did. Problems hold "file:line: message" for template markup that could
// not be read (each once) and one line per page that could not be built; BrokenLinks one line per
// object link whose target does not exist, naming page, item and field.
struct BuildReport {
    int PagesToBuild = 0;   // page files: pages to build times designs
    int PagesBuilt = 0;     // rendered and written, or found unchanged on disk
    int PagesWritten = 0;   // files whose content changed
    int PagesFailed = 0;    // no page template, or a failure while rendering
    int PagesSkipped = 0;   // active pages that did not need building
    int PagesForChanges = 0; // of those, taken only because other pages or assets changed
    int FilesCopied = 0;    // images and files whose copy in the output folder changed
    std::vector<CString> Problems;
    std::vector<CString> BrokenLinks;
};

// Turns the pages of a loaded web project into files below its output folder, through
// the primary template project (and every other active linked one, into its link's
// subfolder): each kt:grid of the page template replaced by its
// rendering (area grids by the page's active items through their item templates, a
// database's rows through its row template and the grid template named after its style,
// navigation grids by the pages of their level), field values as display text with
// object links made relative URLs (images and files copied below the output folder into
// "images" and "files/FOLDER" on first use), "#attribute(NAME)" placeholders filled. A file is
// written only when its content differs, then recorded in the publish store and the file
// change records, and the page is marked built. Nothing is written outside the output folder.
// Single-threaded; must not outlive the web project.
class KTWEB_API SiteBuilder {
public:
    // The kinds of the builder's rows in the publish store ("Publishing"), one per
    // output path relative to the output folder, written when the file is written.
    enum OutputTypeEnum { OutputTypePage = 1, OutputTypeFile = 2 };

    explicit SiteBuilder(WebProject& web);

    // Builds the pages whose build state asks for it or that are always built; with all,
    // every active page. When the page tree or the assets changed since the last build
    // (see SiteStamp), or no build stored its stamp yet, every page as with all. A page
    // that fails is reported and the others still build.
    // progress (when given) is called after each page with the pages done and to do.
    // Raises Kavo::ApplicationException when the web has no primary template project.
    BuildReport Build(bool all, const std::function<void(int done, int total)>& progress = {});

    // Marks the page that shows item as one to build (build state), so that a build
    // without "all" writes it again; the host calls it after it changed the item. Stores
    // the page only when its state changes.
    static void MarkPageForBuild(const WebPageItem& item);

    // The finished text of one page through the primary design, without writing it. Raises the registry's error when the page has no
    // page template file.
    CString RenderPage(WebPage& page, BuildReport& report);

    // Steps of a build without its writing: the pages a build would take (every active page
    // with all), each rendered through the primary design and handed to each with its
    // output path below the output folder. Pages that fail are counted and reported as by
    // Build. The caches of the web project and the template registry are on meanwhile.
    void RenderPages(bool all, const std::function<void(WebPage& page, const CString& relative, const CString& text)>& each,
                     BuildReport& report);

private:
    friend class GridRenderers;

    // RenderPage into out, whose room is kept: a build renders every page into one buffer.
    void RenderPage(WebPage& page, BuildReport& report, CString& out);
    // text (a page template, or one of its frames, read from file) rendered for page.
    // prepared: made of text beforehand (a page template read once per build).
    CString RenderText(WebPage& page, const std::string& text, const CString& file, BuildReport& report,
                       const PreparedText* prepared = nullptr);
    // The same into out, which is emptied first.
    void RenderText(std::string& out, WebPage& page, const std::string& text, const CString& file,
                    BuildReport& report, const PreparedText* prepared = nullptr);
    CString RenderGrid(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    // The area grid's rendering appended to out.
    void RenderArea(std::string& out, WebPage& page, const Common::Template::HtmlGridDefinition& grid,
                    BuildReport& report);
    CString RenderDatabase(WebPage& page, WebDatabase& database, const CString& itemTemplateName, BuildReport& report);
    CString RenderNavigation(WebPage& page, const Common::Template::HtmlGridDefinition& grid, BuildReport& report);
    // The article through its item template appended to out.
    void RenderArticle(std::string& out, WebPage& page, WebArticle& article, const CString& itemTemplateName,
                       BuildReport& report);
    // Cells in rows of the grid's column count, wrapped by the grid template's codes.
    CString Arrange(const std::vector<CString>& cells, const Common::Template::HtmlGridDefinition& grid,
                    int gridTemplateType) const;
    // Rows wrapped by the codes of the grid template (start, rows of both kinds in turn,
    // separators, end; the empty code when there are none), each cell in the cell codes
    // when cellCodes; without a grid template the cells run together.
    CString ArrangeRows(const std::vector<std::vector<CString>>& rows, const CString& gridTemplateName,
                        int gridTemplateType, bool cellCodes) const;
    // ArrangeRows over views of the cells, which are not copied.
    CString ArrangeSpans(const std::vector<std::span<const CString>>& rows, const CString& gridTemplateName,
                         int gridTemplateType, bool cellCodes) const;
    // The object links in text as URLs relative to page; broken ones reported with where.
    CString ResolveLinks(const CString& text, WebPage& page, const CString& where, BuildReport& report);
    // One object link as a URL relative to page; empty when its target does not exist.
    // asWritten: a kind without a file of its own, which stays as written.
    CString ResolveLink(const CString& link, WebPage& page, BuildReport& report, bool& asWritten);
    // Copies source to folder/name below the output folder (once per build, and only when
    // the copy differs) and gives its URL relative to the page; empty when there is no file.
    CString CopyAsset(const Kavo::IO::Filename& source, const CString& folder, BuildReport& report);
    void Report(BuildReport& report, const CString& file, const std::vector<MarkupProblem>& problems) const;
    // An item template with its scanned markup; during a build each is looked up and
    // scanned once.
    struct ScannedItemTemplate;
    std::shared_ptr<const ScannedItemTemplate> FindItemTemplate(const CString& name, int type, const CString& style);
    // Adds to pages the parents of theirs whose template (in any of designs) shows an
    // overview of children (a file in childFiles, or a frameset); gives how many.
    int AddOverviewParents(std::list<boost::shared_ptr<WebPage>>& pages,
                           const std::vector<boost::shared_ptr<Common::Template::TemplateProject>>& designs,
                           const std::set<std::string>& childFiles);
    // The grid template of that name and type; during a build each is looked up once.
    boost::shared_ptr<Common::Template::GridTemplate> FindGridTemplate(const CString& name, int type) const;

    WebProject& m_web;
    boost::shared_ptr<Common::Template::TemplateProject> m_template;
    CString m_templateFile; // of the page being rendered
    CString m_pageRelative; // its output file below the output folder
    std::set<std::string> m_copied;
    std::vector<std::pair<CString, std::string>> m_frames; // of the page being rendered: path, text
    // Kept while a build runs (see CacheScope in the source): read page templates with
    // their grid elements by file, and the entries of navigation grids by parent page.
    struct BuildMemo;
    std::shared_ptr<BuildMemo> m_memo;
};

} // namespace Common::Webbing::Generator
