#include "Web/Generator/SiteBuilder.h"

#include "Kavo/Convert.h"
#include "Kavo/Exception.h"
#include "Kavo/Core/HtmlFrameHelper.h"
#include "Kavo/IO/Filename.h"
#include "Template/GridMarkup.h"
#include "Template/MarkupCursor.h"
#include "Template/GridTemplate.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectSettings.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/Generator/GridRenderers.h"
#include "Web/Generator/OutputFiles.h"
#include "Web/Generator/SiteStamp.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebAssetManager.h"
#include "Web/WebFileAsset.h"
#include "Web/WebImageAsset.h"
#include "Web/WebAttributeManager.h"
#include "Web/WebDatabase.h"
#include "Web/WebDatabaseItem.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebFileChangeManager.h"
#include "Web/WebHelper.h"
#include "Web/WebPage.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebPublishStoreItemBase.h"
#include "Web/WebPublishStoreManagerBase.h"
#include "Web/WebSettingsTemplateLink.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

namespace Common::Webbing::Generator {

using Common::Template::GridTemplate;
using Common::Template::HtmlGridDefinition;
using Common::Template::ItemTemplate;

using namespace Detail;

namespace {

// What a template's markup sees of one article or database row on one page.
class ItemValues : public IItemMarkupValues {
public:
    using ValueMap = std::map<CString, _variant_t>;
    ItemValues(const ValueMap& values, boost::shared_ptr<WebStyleBase> style, CString itemName, COleDateTime date,
               WebPage& page, std::function<CString(const CString&, const CString&)> links)
        : m_values(values), m_style(std::move(style)), m_itemName(std::move(itemName)), m_date(date), m_page(page),
          m_links(std::move(links)) {}

    bool GetFieldText(const CString& name, CString& text, bool& isMarkup) const override {
        const auto field = m_style ? m_style->GetFieldByName(name) : nullptr;
        const auto value = m_values.find(name);
        if (!field && value == m_values.end()) return false;
        if (value == m_values.end()) {
            text.Empty();
        } else {
            // Image and URL fields hold a link: the page needs its address, not the
            // readable name their display text gives.
            const bool link = field && (field->get_FieldType() == WebGenericStyleFieldDefinitionBase::FieldTypeImageSelect ||
                                        field->get_FieldType() == WebGenericStyleFieldDefinitionBase::FieldTypeUrlSelect);
            text = field && !link ? field->FormatString(value->second) : Kavo::Convert::ToString(value->second);
            text = m_links(text, name);
        }
        // Only the simple-HTML field holds markup; every other text is shown as written.
        isMarkup = field &&
                   field->get_FieldType() == WebGenericStyleFieldDefinitionBase::FieldTypeTextMultiLineRelative;
        return true;
    }
    bool GetFieldLabel(const CString& name, CString& label) const override {
        const auto field = m_style ? m_style->GetFieldByName(name) : nullptr;
        if (!field) return false;
        label = field->Label.IsEmpty() ? field->Name : field->Label;
        return true;
    }
    CString GetPageName() const override { return m_page.Name; }
    CString GetPageUrl() const override { return ""; }
    CString GetItemName() const override { return m_itemName; }
    COleDateTime GetDate() const override { return m_date; }

private:
    const ValueMap& m_values;
    boost::shared_ptr<WebStyleBase> m_style;
    CString m_itemName;
    COleDateTime m_date;
    WebPage& m_page;
    std::function<CString(const CString&, const CString&)> m_links;
};

// What a template's markup sees of one page: the page shown (a navigation entry, or the
// page being written) with its URL relative to the page being written.
class PageValues : public IItemMarkupValues {
public:
    PageValues(const WebPage& page, CString url) : m_page(page), m_url(std::move(url)) {}
    bool GetFieldText(const CString&, CString&, bool&) const override { return false; }
    bool GetFieldLabel(const CString&, CString&) const override { return false; }
    CString GetPageName() const override { return m_page.Name; }
    CString GetPageUrl() const override { return m_url; }
    CString GetItemName() const override { return m_page.Name; }
    COleDateTime GetDate() const override { return m_page.DateChanged; }

private:
    const WebPage& m_page;
    CString m_url;
};

// A memo key of the design, a number and names, without formatting: it is made for every
// item and grid of every page.
std::string MemoKey(const void* design, long number, std::string_view name, std::string_view more = {}) {
    std::string key;
    key.reserve(sizeof design + sizeof number + name.size() + more.size() + 2);
    key.append(reinterpret_cast<const char*>(&design), sizeof design);
    key.append(reinterpret_cast<const char*>(&number), sizeof number);
    key.append(name).append(1, '\x1f').append(more);
    return key;
}

// Whether text holds "oid://". Field values are long and seldom hold one; ':' is rare in
// text, so it is looked for first.
bool HasObjectLink(std::string_view text) {
    for (std::size_t at = text.find(':', 3); at != std::string_view::npos; at = text.find(':', at + 1))
        if (text.compare(at - 3, 6, "oid://") == 0) return true;
    return false;
}

// From this many pages to build on, a build reads every page row in one statement.
constexpr std::size_t kPagesToCacheAll = 50;

bool IsNavigation(HtmlGridDefinition::GridTypeEnum type) {
    return type == HtmlGridDefinition::GridTypeMenu || type == HtmlGridDefinition::GridTypeXMenu ||
           type == HtmlGridDefinition::GridTypeToc || type == HtmlGridDefinition::GridTypeTopMenuItem ||
           type == HtmlGridDefinition::GridTypePath;
}

// Switches the caches of the web project and of the template registry on for one build
// and empties them afterwards: the build stores pages, and what a cache kept of them would
// be older than the tables once the build is over.
class CacheScope {
public:
    explicit CacheScope(WebProject& web)
        : m_web(web), m_registry(web.GetTemplateProjectsManager()), m_webWasOn(web.IsCacheActive()),
          m_registryWasOn(m_registry && m_registry->IsCacheActive()) {
        if (!m_webWasOn) m_web.SetCacheActive(true);
        if (m_registry && !m_registryWasOn) m_registry->SetCacheActive(true);
    }
    ~CacheScope() {
        if (!m_webWasOn) m_web.SetCacheActive(false);
        m_web.ClearCache();
        if (m_registry) {
            if (!m_registryWasOn) m_registry->SetCacheActive(false);
            m_registry->ClearCache();
        }
    }
    CacheScope(const CacheScope&) = delete;
    CacheScope& operator=(const CacheScope&) = delete;

private:
    WebProject& m_web;
    Common::Template::TemplateProjectsManager* m_registry;
    bool m_webWasOn, m_registryWasOn;
};

} // namespace

struct SiteBuilder::ScannedItemTemplate {
    Common::Template::ItemTemplateManager::ItemTemplatePtr itemTemplate;
    ItemMarkupScan scan;
};

struct SiteBuilder::BuildMemo {
    // By design, type, name (and style): designs hold templates of the same names.
    std::unordered_map<std::string, std::shared_ptr<const ScannedItemTemplate>> itemTemplates;
    std::unordered_map<std::string, Common::Template::GridTemplateManager::GridTemplatePtr> gridTemplates;
    struct PageTemplate {
        bool exists = false;
        bool mayBeFrameset = false; // the quick look of GridRenderers::MayBeFrameset, once per file
        std::string text;
        std::vector<Common::Template::GridMarkup> grids;
    };
    std::map<std::string, PageTemplate> templates; // by file
    std::unordered_map<std::string, Kavo::IO::Filename> templateFiles; // by design, parent page, page's template name
    std::map<long, WebPageManager::PageList> siblings; // by parent page id
    // A sibling menu's entries as the other pages of one output folder show them: the
    // relative URL depends on the folders, not on which of those pages links.
    struct NavigationEntry {
        bool filled = false;
        bool shareable = false; // false: the link depends on the linking page's file name
        bool failed = false;
        CString target; // the output path it leads to (empty for a target URL)
        CString text;   // the cell, or the problem when it failed
        std::vector<MarkupProblem> problems;
    };
    std::unordered_map<std::string, std::vector<NavigationEntry>> navigation; // by design, parent, template, folder
    // The pages of the build in turn; their items are listed a chunk of pages at a time.
    std::vector<WebPage*> order;
    std::unordered_map<long, std::size_t> position;
    std::set<long> listed; // the pages of the current chunk
    std::map<long, WebPageItemManager::ItemList> items;

    void Take(const WebPageManager::PageList& pages) {
        for (const auto& page : pages) {
            position.emplace(page->ID, order.size());
            order.push_back(page.get());
        }
    }
};

SiteBuilder::SiteBuilder(WebProject& web) : m_web(web) {}

BuildReport SiteBuilder::Build(bool all, const std::function<void(int done, int total)>& progress) {
    const auto primary = m_web.GetPrimaryTemplate();
    if (!primary) throw Kavo::ApplicationException("The web project has no primary template project.");
    auto* const registry = m_web.GetTemplateProjectsManager();

    const CacheScope caches(m_web);
    m_memo = std::make_shared<BuildMemo>();
    const std::shared_ptr<void> forget(nullptr, [this](void*) { m_memo.reset(); });
    BuildReport report;
    // The primary design first, then the other active linked ones, each into its subfolder.
    std::vector<boost::shared_ptr<Common::Template::TemplateProject>> designs{primary};
    for (const auto& link : m_web.Settings.get_TemplateLinks()) {
        if (!link->get_IsActive()) continue;
        try {
            const auto design = registry->GetTemplateByFolder(link->get_TemplateFolder().GetString(), true);
            if (design && design.get() != primary.get()) designs.push_back(design);
        } catch (const std::exception& error) {
            report.Problems.push_back(CString(fmt::format("design \"{}\" left out: {}",
                                                          link->get_TemplateFolder().GetString(), error.what())));
        }
    }

    // Pages show others and link to assets: when those changed since the last build (or
    // it is unknown), every page is rendered again; only changed files are written.
    const SiteStamp stamp(m_web);
    const bool renew = !all && !stamp.IsStored();
    WebPageManager::PageList pages;
    // Menus, folders and URLs ask for parents and siblings: with every page or more than a
    // few to build, every page row is read at once instead of one statement each.
    if (all || renew) m_web.PageManager->CacheAllPages();
    m_web.PageManager->GetAllActivePages(pages, !all && !renew);
    if (pages.size() >= kPagesToCacheAll) m_web.PageManager->CacheAllPages();
    m_memo->Take(pages);
    report.PagesToBuild = static_cast<int>(pages.size() * designs.size());
    if (renew) report.PagesForChanges = stamp.CountUnmarked(pages) * static_cast<int>(designs.size());
    if (!all) {
        // Their ids are enough to count them; loading every page would cost as much as the build.
        std::list<long> active;
        m_web.PageManager->GetAllPageIDs(active, false, false);
        report.PagesSkipped = static_cast<int>(active.size() - std::min(active.size(), pages.size()));
    }

    Kavo::IO::Filename outputBase = m_web.Settings.get_OutputBaseFolder();
    outputBase.SetBackslash(false);
    WebFileChangeManager changes(&m_web);
    int done = 0;
    for (const auto& page : pages) {
        bool built = true;
        for (const auto& design : designs) {
            m_template = design;
            try {
                const CString text = RenderPage(*page, report);
                const CString relative = registry->GetRelativePageFileName(page.get(), design.get()).GetPath();
                if (!StaysBelow(relative.GetString()))
                    throw Kavo::ApplicationException("its output file \"%s\" lies outside the output folder",
                                                     relative.GetString());
                const std::filesystem::path output =
                    std::filesystem::path(outputBase.GetString()) / std::filesystem::path(relative.GetString());
                if (WriteIfChanged(output, std::string_view(text.GetString(), text.GetLength()))) {
                    ++report.PagesWritten;
                    OutputStore(&m_web).Record(relative, Kavo::IO::Filename(m_templateFile).GetNameAndExt(),
                                               page->ObjectID, OutputTypePage);
                }
                changes.MarkFileAsChanged(CString(output.string()));
                GridRenderers(*this).WriteFrames(*page, m_frames, changes, report);
                ++report.PagesBuilt;
            } catch (const std::exception& error) {
                built = false;
                ++report.PagesFailed;
                report.Problems.push_back(CString(fmt::format("page '{}' [{}]{}: {}", page->Name.GetString(),
                                                              page->ObjectID.GetString(),
                                                              design == primary ? "" : " in design " +
                                                                  std::string(design->GetSettings().BaseFolder.GetString()),
                                                              error.what())));
            }
            if (progress) progress(++done, report.PagesToBuild);
        }
        if (built) MarkPageBuilt(m_web, *page);
    }
    m_template = primary;
    stamp.Store();
    // Every page of a template meets its problems again: each is told once.
    std::set<std::string> seen;
    std::vector<CString> problems;
    for (auto& problem : report.Problems)
        if (seen.insert(problem.GetString()).second) problems.push_back(std::move(problem));
    report.Problems = std::move(problems);
    return report;
}

void SiteBuilder::RenderPages(bool all,
                              const std::function<void(WebPage& page, const CString& relative, const CString& text)>& each,
                              BuildReport& report) {
    const CacheScope caches(m_web);
    m_memo = std::make_shared<BuildMemo>();
    const std::shared_ptr<void> forget(nullptr, [this](void*) { m_memo.reset(); });
    m_template = m_web.GetPrimaryTemplate();
    if (!m_template) throw Kavo::ApplicationException("The web project has no primary template project.");
    WebPageManager::PageList pages;
    if (all) m_web.PageManager->CacheAllPages();
    m_web.PageManager->GetAllActivePages(pages, !all);
    if (pages.size() >= kPagesToCacheAll) m_web.PageManager->CacheAllPages();
    m_memo->Take(pages);
    report.PagesToBuild += static_cast<int>(pages.size());
    const std::size_t firstProblem = report.Problems.size();
    for (const auto& page : pages) {
        try {
            const CString text = RenderPage(*page, report);
            ++report.PagesBuilt;
            if (each) each(*page, m_pageRelative, text);
        } catch (const std::exception& error) {
            ++report.PagesFailed;
            report.Problems.push_back(CString(
                fmt::format("page '{}' [{}]: {}", page->Name.GetString(), page->ObjectID.GetString(), error.what())));
        }
    }
    std::set<std::string> seen;
    std::vector<CString> problems(report.Problems.begin(), report.Problems.begin() + firstProblem);
    for (auto it = report.Problems.begin() + firstProblem; it != report.Problems.end(); ++it)
        if (seen.insert(it->GetString()).second) problems.push_back(std::move(*it));
    report.Problems = std::move(problems);
}

void SiteBuilder::MarkPageForBuild(const WebPageItem& item) {
    const auto page = item.GetPage();
    if (!page || page->IsEmpty() || page->BuildState == WebPage::BuildStateNeedsBuild) return;
    page->BuildState = WebPage::BuildStateNeedsBuild;
    page->Store();
}

CString SiteBuilder::RenderPage(WebPage& page, BuildReport& report) {
    if (!m_template) m_template = m_web.GetPrimaryTemplate();
    if (!m_template) throw Kavo::ApplicationException("The web project has no primary template project.");
    // The file depends on the page's template name, or else its project folder's, and so
    // is the same for the pages of one parent: during a build it is looked up once for them.
    std::string fileKey;
    Kavo::IO::Filename file;
    if (m_memo) {
        fileKey = MemoKey(m_template.get(), page.ParentPageID, page.Template.view());
        if (const auto found = m_memo->templateFiles.find(fileKey); found != m_memo->templateFiles.end())
            file = found->second;
    }
    if (file.IsEmpty()) {
        file = m_web.GetTemplateProjectsManager()->GetPageTemplateFileName(&page, m_template.get());
        if (m_memo) m_memo->templateFiles.emplace(std::move(fileKey), file);
    }
    m_templateFile = file.GetPath();
    m_pageRelative = m_web.GetTemplateProjectsManager()->GetRelativePageFileName(&page, m_template.get()).GetPath();
    // During a build each page template is read and scanned once.
    BuildMemo::PageTemplate read;
    BuildMemo::PageTemplate* pageTemplate = &read;
    if (m_memo) {
        const auto [found, added] = m_memo->templates.try_emplace(file.GetString());
        pageTemplate = &found->second;
        if (added) {
            found->second.text = ReadFile(std::filesystem::path(file.GetString()), found->second.exists);
            found->second.grids = Common::Template::ScanGridMarkup(found->second.text);
            found->second.mayBeFrameset = GridRenderers::MayBeFrameset(found->second.text);
        }
    } else {
        read.text = ReadFile(std::filesystem::path(file.GetString()), read.exists);
        if (read.exists) read.grids = Common::Template::ScanGridMarkup(read.text);
        read.mayBeFrameset = GridRenderers::MayBeFrameset(read.text);
    }
    if (!pageTemplate->exists) throw Kavo::ApplicationException("cannot read \"%s\"", file.GetString());
    const std::string& text = pageTemplate->text;
    m_frames.clear();
    // A frameset's frame sources change per page, so its text is scanned again.
    if (pageTemplate->mayBeFrameset && HtmlFrameHelper::IsFrameset(CString(text)))
        return RenderText(page, GridRenderers(*this).RenderFrames(page, text, report, m_frames), m_templateFile, report);
    return RenderText(page, text, m_templateFile, report, &pageTemplate->grids);
}

CString SiteBuilder::RenderText(WebPage& page, const std::string& text, const CString& file, BuildReport& report,
                                const std::vector<Common::Template::GridMarkup>* scanned) {
    const CString pageUrl = m_web.PageManager->GetRelativeVirtualPageUrlFromTo(&page, &page, m_template.get(),
                                                                                m_template.get());
    const PageValues self(page, pageUrl);
    std::vector<Common::Template::GridMarkup> scannedHere;
    if (!scanned) scannedHere = Common::Template::ScanGridMarkup(text);
    const auto& grids = scanned ? *scanned : scannedHere;
    std::string out;
    out.reserve(text.size() * 2);
    std::vector<MarkupProblem> problems;
    // Lines are asked for at growing offsets only, so counting them stays one pass.
    std::size_t countedTo = 0;
    int line = 1;
    const auto lineAt = [&](std::size_t offset) {
        for (; countedTo < offset && countedTo < text.size(); ++countedTo)
            if (text[countedTo] == '\n') ++line;
        return line;
    };
    // The text between grids may name the page too; a kt:grid that does not match is
    // left out up to its ">" and reported.
    const auto plain = [&](std::size_t from, std::size_t to) {
        const int base = lineAt(from) - 1;
        std::string_view part(text.data() + from, to - from);
        std::string kept;
        std::size_t pos = 0, at;
        while ((at = part.find(Common::Template::Markup::GridOpen, pos)) != std::string_view::npos) {
            kept.append(part.substr(pos, at - pos));
            problems.push_back({lineAt(from + at), "a <kt:grid> that is not well-formed"});
            const std::size_t close = part.find('>', at);
            pos = close == std::string_view::npos ? part.size() : close + 1;
        }
        kept.append(part.substr(pos));
        std::vector<MarkupProblem> own;
        out += RenderItemMarkup(kept, self, &own).GetString();
        for (auto& problem : own) problems.push_back({problem.Line + base, problem.Message});
    };
    std::size_t copied = 0;
    for (const auto& markup : grids) {
        plain(copied, markup.Begin);
        copied = markup.End;
        HtmlGridDefinition grid;
        grid.GridType = HtmlGridDefinition::GetGridTypeByString(markup.Type.GetString());
        grid.Name = markup.Name;
        for (const auto& [name, value] : markup.Params) grid.SetParameter(name.GetString(), value);
        if (grid.GridType == HtmlGridDefinition::GridTypeUnknown) {
            CString rendered;
            if (GridRenderers(*this).Render(page, grid, markup.Type.GetString(), report, rendered)) {
                out += rendered.GetString();
                continue;
            }
            problems.push_back({lineAt(markup.Begin),
                                CString(fmt::format("grid '{}' has the unknown type \"{}\"", grid.Name.GetString(),
                                                    markup.Type.GetString()))});
            continue;
        }
        out += RenderGrid(page, grid, report).GetString();
    }
    plain(copied, text.size());
    Report(report, file, problems);
    return m_web.AttributeManager->ReplaceAttributePlaceholders(CString(std::move(out)), &page);
}

void SiteBuilder::Report(BuildReport& report, const CString& file, const std::vector<MarkupProblem>& problems) const {
    for (const auto& problem : problems)
        report.Problems.push_back(
            CString(fmt::format("{}:{}: {}", file.GetString(), problem.Line, problem.Message.GetString())));
}

std::shared_ptr<const SiteBuilder::ScannedItemTemplate> SiteBuilder::FindItemTemplate(const CString& name, int type,
                                                                                      const CString& style) {
    std::string key;
    if (m_memo) {
        key = MemoKey(m_template.get(), type, name.view(), style.view());
        const auto found = m_memo->itemTemplates.find(key);
        if (found != m_memo->itemTemplates.end()) return found->second;
    }
    auto scanned = std::make_shared<ScannedItemTemplate>();
    scanned->itemTemplate = m_template->GetItemTemplateManager()->GetItemTemplate(
        name, static_cast<ItemTemplate::TypeEnum>(type), style);
    if (!scanned->itemTemplate->IsEmpty()) scanned->scan = ScanItemMarkup(scanned->itemTemplate->TextCode.GetString());
    if (m_memo) m_memo->itemTemplates.emplace(std::move(key), scanned);
    return scanned;
}

CString SiteBuilder::RenderGrid(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    if (grid.GridType == HtmlGridDefinition::GridTypeArea) return RenderArea(page, grid, report);
    if (CString rendered; GridRenderers(*this).Render(page, grid, "", report, rendered)) return rendered;
    if (IsNavigation(grid.GridType)) return RenderNavigation(page, grid, report);
    if (grid.GridType == HtmlGridDefinition::GridTypeDatabase) {
        // The page's active databases of that name (or of the area the grid names).
        WebPageItemManager::DatabaseList databases;
        m_web.PageItemManager->GetPageDatabases(&page, databases);
        std::string out;
        for (const auto& database : databases) {
            const bool named = grid.AreaName.IsEmpty() ? database->Name.CompareNoCase(grid.Name) == 0
                                                       : database->Area.CompareNoCase(grid.AreaName) == 0;
            if (named && m_web.PageItemManager->IsItemActive(database.get()))
                out += RenderDatabase(page, *database, grid.ItemTemplateName, report).GetString();
        }
        return CString(std::move(out));
    }
    return "";
}

CString SiteBuilder::RenderArea(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    const CString area = grid.AreaName.IsEmpty() ? grid.Name : grid.AreaName;
    WebPageItemManager::ItemList own;
    const WebPageItemManager::ItemList* listed = &own;
    const auto place = m_memo ? m_memo->position.find(page.ID) : std::unordered_map<long, std::size_t>::iterator();
    if (m_memo && place != m_memo->position.end()) {
        if (!m_memo->listed.count(page.ID)) {
            // This page and the ones after it, listed in one go.
            constexpr std::size_t chunk = 200;
            const std::size_t at = place->second, count = std::min(chunk, m_memo->order.size() - at);
            const auto first = m_memo->order.begin() + static_cast<std::ptrdiff_t>(at);
            const std::vector<WebPage*> ahead(first, first + static_cast<std::ptrdiff_t>(count));
            m_web.PageItemManager->GetPageItemsOfPages(ahead, m_memo->items,
                                                       WebPageItemManager::ListedTexts::WithoutIndex);
            m_memo->listed.clear();
            for (WebPage* const each : ahead) m_memo->listed.insert(each->ID);
        }
        const auto found = m_memo->items.find(page.ID);
        if (found != m_memo->items.end()) listed = &found->second;
    } else {
        m_web.PageItemManager->GetPageItems(&page, own);
    }
    const WebPageItemManager::ItemList& items = *listed;
    std::vector<CString> cells;
    for (const auto& item : items) {
        if (item->Area.CompareNoCase(area) != 0 || !m_web.PageItemManager->IsItemActive(item.get())) continue;
        if (auto* const article = dynamic_cast<WebArticle*>(item.get()))
            cells.push_back(RenderArticle(page, *article, grid.ItemTemplateName, report));
        else if (auto* const database = dynamic_cast<WebDatabase*>(item.get()))
            cells.push_back(RenderDatabase(page, *database, grid.ItemTemplateName, report));
    }
    return Arrange(cells, grid, GridTemplate::TypeArea);
}

CString SiteBuilder::RenderArticle(WebPage& page, WebArticle& article, const CString& itemTemplateName,
                                   BuildReport& report) {
    const CString name = itemTemplateName.IsEmpty() ? article.ItemTemplateName : itemTemplateName;
    const auto scanned = FindItemTemplate(name, ItemTemplate::TypeArticle, article.ArticleStyleName);
    const auto& itemTemplate = scanned->itemTemplate;
    const auto file = [&] {
        return CString(fmt::format("item template '{}' ({})", name.GetString(), article.ArticleStyleName.GetString()));
    };
    if (itemTemplate->IsEmpty()) {
        report.Problems.push_back(CString(fmt::format("page '{}', article '{}': no {}", page.Name.GetString(),
                                                      article.Name.GetString(), file().GetString())));
        return "";
    }
    const ItemValues values(article.Values, article.GetStyle(), article.Name, article.DateChanged, page,
                            [&](const CString& text, const CString& field) {
        // Most values hold no object link: no need to name where they are.
        if (!HasObjectLink(text.view())) return text;
        return ResolveLinks(text, page,
                            CString(fmt::format("on page '{}', article '{}' [{}], field {}", page.Name.GetString(),
                                                article.Name.GetString(), article.ObjectID.GetString(),
                                                field.GetString())),
                            report);
    });
    std::vector<MarkupProblem> problems;
    const CString text = RenderItemMarkup(itemTemplate->TextCode.GetString(), scanned->scan, values, &problems);
    if (!problems.empty()) Report(report, file(), problems);
    return text;
}

CString SiteBuilder::RenderDatabase(WebPage& page, WebDatabase& database, const CString& itemTemplateName,
                                    BuildReport& report) {
    // The rows wrapped by the grid template named after the database's style: each row
    // through the row template ("standard" unless the grid names one), which writes the
    // whole row, or else each field as one cell in the grid template's cell codes.
    const CString name = itemTemplateName.IsEmpty() ? CString("standard") : itemTemplateName;
    auto* const templates = m_template->GetItemTemplateManager();
    auto rowTemplate = templates->GetItemTemplate(name, ItemTemplate::TypeDatabase, database.DatabaseStyleName);
    if (rowTemplate->IsEmpty()) rowTemplate = templates->GetItemTemplate(name, ItemTemplate::TypeDatabase, "-");
    const boost::shared_ptr<WebStyleBase> style = database.GetStyle();
    std::vector<std::vector<CString>> rows;
    for (const auto& row : database.get_Items()) {
        const ItemValues values(row->Values, style, database.Name, database.DateChanged, page,
                                [&](const CString& text, const CString& field) {
            if (!HasObjectLink(text.view())) return text;
            return ResolveLinks(text, page,
                                CString(fmt::format("on page '{}', database '{}' [{}], field {}", page.Name.GetString(),
                                                    database.Name.GetString(), database.ObjectID.GetString(),
                                                    field.GetString())),
                                report);
        });
        rows.emplace_back();
        if (rowTemplate->IsEmpty()) {
            // Without a row template every field of the style is one cell.
            for (long i = 0; style && style->GetField(i); ++i) {
                CString text;
                bool isMarkup = false;
                values.GetFieldText(style->GetField(i)->Name, text, isMarkup);
                rows.back().push_back(isMarkup ? text : EscapeHtml(text.GetString()));
            }
            continue;
        }
        std::vector<MarkupProblem> problems;
        rows.back().push_back(RenderItemMarkup(rowTemplate->TextCode.GetString(), values, &problems));
        Report(report, CString(fmt::format("item template '{}' (database)", name.GetString())), problems);
    }
    return ArrangeRows(rows, database.get_GridTemplateName(), GridTemplate::TypeDatabase, rowTemplate->IsEmpty());
}

CString SiteBuilder::RenderNavigation(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    WebPageManager::PageList own;
    const WebPageManager::PageList* found = &own;
    if (grid.Level > 0) {
        m_web.PageManager->GetPagesForLevel(own, page.GetProjectFolder().get(), page.ID, grid.Level);
    } else if (m_memo && m_memo->siblings.count(page.ParentPageID)) {
        // Siblings share their menu: asked for once per parent during a build.
        found = &m_memo->siblings[page.ParentPageID];
    } else {
        if (page.IsParentPageAProjectFolder())
            m_web.PageManager->GetGlobalPages(own, page.GetProjectFolder().get(), true, true);
        else
            page.GetParentPage()->GetChildPages(own, true, true);
        if (m_memo) found = &(m_memo->siblings[page.ParentPageID] = std::move(own));
    }
    const WebPageManager::PageList& pages = *found;
    // The templates of the page itself and of the others, looked up once for all entries.
    const auto nameOf = [&](bool current) {
        const CString& name = current ? grid.ItemTemplateActiveName : grid.ItemTemplateInactiveName;
        return name.IsEmpty() ? grid.ItemTemplateBaseName : name; // ItemTemplateName may be the other variant
    };
    const CString names[2] = {nameOf(false), nameOf(true)};
    const std::shared_ptr<const ScannedItemTemplate> itemTemplates[2] = {
        FindItemTemplate(names[0], ItemTemplate::TypeNavigation, "-"),
        FindItemTemplate(names[1], ItemTemplate::TypeNavigation, "-")};
    // One entry as this page shows it: its cell, or false with the problem that left it out.
    const auto render = [&](const WebPage& entry, bool current, CString& text, std::vector<MarkupProblem>& problems) {
        CString url;
        try {
            url = m_web.PageManager->GetRelativeVirtualPageUrlFromTo(&page, &entry, m_template.get(), m_template.get());
        } catch (const std::exception& error) {
            // A page without a page template has no output file to lead to.
            text = CString(fmt::format("navigation entry '{}' left out: {}", entry.Name.GetString(), error.what()));
            return false;
        }
        const PageValues values(entry, url);
        const auto& scanned = *itemTemplates[current ? 1 : 0];
        if (scanned.itemTemplate->IsEmpty()) {
            // Without a template an entry is a plain link.
            text = RenderItemMarkup("<a href=\"<kt:page-url/>\"><kt:page-name/></a>", values, nullptr);
            return true;
        }
        text = RenderItemMarkup(scanned.itemTemplate->TextCode.GetString(), scanned.scan, values, &problems);
        return true;
    };
    std::vector<CString> cells;
    const auto take = [&](bool current, bool ok, const CString& text, const std::vector<MarkupProblem>& problems) {
        if (!ok) {
            report.Problems.push_back(text);
            return;
        }
        cells.push_back(text);
        if (!problems.empty())
            Report(report, CString(fmt::format("item template '{}' (navigation)", names[current ? 1 : 0].GetString())),
                   problems);
    };
    // The sibling menu during a build: the other entries are rendered once per output
    // folder of the pages of one parent. A page whose own path fails takes the long way,
    // where each entry reports it.
    CString source;
    std::vector<BuildMemo::NavigationEntry>* shared = nullptr;
    if (m_memo && found != &own) {
        try {
            source = m_web.PageManager->GetVirtualPagePath(&page, m_template.get());
            const std::string_view folder = source.view().substr(0, source.view().rfind('/') + 1);
            auto& entries = m_memo->navigation[MemoKey(m_template.get(), page.ParentPageID, names[0].view(), folder)];
            entries.resize(pages.size());
            shared = &entries;
        } catch (const std::exception&) {
            shared = nullptr;
        }
    }
    // The relative path leaves the folders alone only when the target lies in or at
    // the linking page's own file name (a folder named like it, or the same file).
    const auto dependsOnName = [&](const CString& target) {
        return target.view().starts_with(source.view()) &&
               (target.GetLength() == source.GetLength() || target[source.GetLength()] == '/');
    };
    std::size_t index = 0;
    for (const auto& entry : pages) {
        const bool current = entry->ID == page.ID;
        BuildMemo::NavigationEntry* memo = shared && !current ? &(*shared)[index] : nullptr;
        ++index;
        if (memo && memo->filled && memo->shareable && !(entry->TargetUrl.IsEmpty() && dependsOnName(memo->target))) {
            take(false, !memo->failed, memo->text, memo->problems);
            continue;
        }
        CString text;
        std::vector<MarkupProblem> problems;
        const bool ok = render(*entry, current, text, problems);
        take(current, ok, text, problems);
        if (!memo || memo->filled) continue;
        memo->filled = true;
        memo->failed = !ok;
        memo->text = text;
        memo->problems = std::move(problems);
        if (!entry->TargetUrl.IsEmpty()) {
            memo->shareable = true;
            continue;
        }
        try {
            memo->target = m_web.PageManager->GetVirtualPageLinkTarget(&page, entry.get(), m_template.get(),
                                                                       m_template.get());
            memo->shareable = !dependsOnName(memo->target);
        } catch (const std::exception&) {
            // The target itself has no output file: the same problem for every page here.
            memo->shareable = !ok;
        }
    }
    return Arrange(cells, grid, GridTemplate::TypeNavigation);
}

CString SiteBuilder::Arrange(const std::vector<CString>& cells, const HtmlGridDefinition& grid,
                             int gridTemplateType) const {
    const std::size_t columns = grid.Cols > 0 ? static_cast<std::size_t>(grid.Cols) : 1;
    std::vector<std::span<const CString>> rows;
    for (std::size_t first = 0; first < cells.size(); first += columns)
        rows.emplace_back(cells.data() + first, std::min(columns, cells.size() - first));
    return ArrangeSpans(rows, grid.GridTemplateName, gridTemplateType, true);
}

CString SiteBuilder::ArrangeRows(const std::vector<std::vector<CString>>& rows, const CString& gridTemplateName,
                                 int gridTemplateType, bool cellCodes) const {
    const std::vector<std::span<const CString>> spans(rows.begin(), rows.end());
    return ArrangeSpans(spans, gridTemplateName, gridTemplateType, cellCodes);
}

CString SiteBuilder::ArrangeSpans(const std::vector<std::span<const CString>>& rows, const CString& gridTemplateName,
                                  int gridTemplateType, bool cellCodes) const {
    Common::Template::GridTemplateManager::GridTemplatePtr frame;
    std::string key;
    if (m_memo) {
        key = MemoKey(m_template.get(), gridTemplateType, gridTemplateName.view());
        if (const auto found = m_memo->gridTemplates.find(key); found != m_memo->gridTemplates.end()) frame = found->second;
    }
    if (!frame) {
        frame = m_template->GetGridTemplateManager()->GetGridTemplate(gridTemplateName,
                                                                     static_cast<GridTemplate::TypeEnum>(gridTemplateType));
        if (m_memo) m_memo->gridTemplates.emplace(std::move(key), frame);
    }
    std::string out;
    if (frame->IsEmpty()) {
        for (const auto& row : rows)
            for (const auto& cell : row) out += cell.GetString();
        return CString(std::move(out));
    }
    if (rows.empty()) return frame->EmptyGridCode;
    out += frame->StartCode.GetString();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Rows of both kinds take turns: the first kind, the second, the first...
        const bool second = row % 2 == 1;
        if (row > 0) out += frame->RowSeparatorCode.GetString();
        out += (second ? frame->Row2StartCode : frame->Row1StartCode).GetString();
        for (std::size_t i = 0; i < rows[row].size(); ++i) {
            if (i > 0 && cellCodes) out += frame->ColumnSeparatorCode.GetString();
            if (cellCodes) out += frame->ColumnStartCode.GetString();
            out += rows[row][i].GetString();
            if (cellCodes) out += frame->ColumnEndCode.GetString();
        }
        out += (second ? frame->Row2EndCode : frame->Row1EndCode).GetString();
    }
    out += frame->EndCode.GetString();
    return CString(std::move(out));
}

CString SiteBuilder::ResolveLinks(const CString& text, WebPage& page, const CString& where, BuildReport& report) {
    static constexpr std::string_view Scheme = "oid://";
    const std::string_view in(text.GetString(), text.GetLength());
    std::string out;
    std::size_t pos = 0, at;
    while ((at = in.find(Scheme, pos)) != std::string_view::npos) {
        out.append(in.substr(pos, at - pos));
        std::size_t end = at + Scheme.size();
        while (end < in.size() && std::string_view("\"'<> \t\r\n").find(in[end]) == std::string_view::npos) ++end;
        CString link(in.substr(at, end - at));
        bool asWritten = false;
        CString resolved = ResolveLink(link, page, report, asWritten);
        if (resolved.IsEmpty() && !asWritten) {
            // A link at the end of a sentence: the punctuation after it is not part of it,
            // unless the longer object id exists (as "ktweb links" reads it).
            std::size_t cut = end;
            while (cut > at + Scheme.size() && std::string_view(".,;:!?)").find(in[cut - 1]) != std::string_view::npos)
                --cut;
            if (cut < end) {
                end = cut;
                link = CString(in.substr(at, end - at));
                resolved = ResolveLink(link, page, report, asWritten);
            }
        }
        pos = end;
        if (asWritten) {
            // Other kinds have no file of their own: their links stay as written.
            out.append(link.GetString());
            continue;
        }
        if (resolved.IsEmpty()) {
            report.BrokenLinks.push_back(link + " (target not found)  " + where);
            out += "#";
        } else {
            out += resolved.GetString();
        }
    }
    out.append(in.substr(pos));
    return CString(std::move(out));
}

CString SiteBuilder::ResolveLink(const CString& link, WebPage& page, BuildReport& report, bool& asWritten) {
    CString objectID;
    CString resolved;
    try {
        const auto type = WebHelper::DetectObjectType(link, objectID, nullptr);
        switch (type) {
        case WebHelper::ObjectTypePage: {
            const auto target = m_web.PageManager->GetPageByObjectID(objectID);
            if (target && !target->IsEmpty())
                resolved = m_web.PageManager->GetRelativeVirtualPageUrlFromTo(&page, target.get(), m_template.get(),
                                                                               m_template.get());
            break;
        }
        case WebHelper::ObjectTypeArticle: {
            const auto item = m_web.PageItemManager->GetPageItemByObjectID(objectID);
            if (!item->IsEmpty()) {
                const auto target = item->GetPage();
                if (target && !target->IsEmpty())
                    resolved = m_web.PageManager->GetRelativeVirtualPageUrlFromTo(&page, target.get(), m_template.get(),
                                                                                   m_template.get()) +
                               "#" + item->ObjectID;
            }
            break;
        }
        case WebHelper::ObjectTypeImage: {
            const auto image = m_web.AssetManager->GetImageAssetByObjectID(objectID);
            if (image && !image->IsEmpty())
                resolved = CopyAsset(m_web.AssetManager->GetImageAssetFilePath(image.get()), "images", report);
            break;
        }
        case WebHelper::ObjectTypeFile: {
            const auto asset = m_web.AssetManager->GetFileAssetByObjectID(objectID);
            if (asset && !asset->IsEmpty()) {
                const Kavo::IO::Filename path = m_web.AssetManager->GetFileAssetFilePath(asset.get());
                CString folder = m_web.AssetManager->GetFileAssetRelativeFolder(
                    path.GetDriveAndDir(Kavo::IO::Filename::WithoutBackslash).GetPath());
                resolved = CopyAsset(path, folder.IsEmpty() ? CString("files") : "files/" + folder, report);
            }
            break;
        }
        case WebHelper::ObjectTypeText:
        case WebHelper::ObjectTypeForm:
        case WebHelper::ObjectTypeFolder:
            resolved = GridRenderers(*this).ResolveAssetLink(type, objectID, report);
            break;
        default:
            asWritten = true;
            break;
        }
    } catch (const std::exception&) {
        // A target without an output file (no page template) is as good as missing.
        resolved.Empty();
    }
    return resolved;
}

CString SiteBuilder::CopyAsset(const Kavo::IO::Filename& source, const CString& folder, BuildReport& report) {
    const CString relative = folder + "/" + source.GetNameAndExt();
    // Names come from the project's tables: one that would climb out is no link.
    if (!StaysBelow(relative.GetString()) || source.GetNameAndExt().IsEmpty()) return "";
    bool exists = false;
    const std::string bytes = ReadFile(std::filesystem::path(source.GetString()), exists);
    if (!exists || !source.FileExists()) return "";
    if (m_copied.insert(relative.GetString()).second) {
        Kavo::IO::Filename outputBase = m_web.Settings.get_OutputBaseFolder();
        outputBase.SetBackslash(false);
        const std::filesystem::path target =
            std::filesystem::path(outputBase.GetString()) / std::filesystem::path(relative.GetString());
        if (WriteIfChanged(target, bytes)) {
            ++report.FilesCopied;
            OutputStore(&m_web).Record(relative, "", source.GetNameAndExt(), OutputTypeFile);
        }
        WebFileChangeManager(&m_web).MarkFileAsChanged(CString(target.string()));
    }
    // Up from the page's folder to the output folder, then down to the copy.
    std::string url = UpToOutput(m_pageRelative.GetString());
    return CString(url + UrlPath(relative.GetString()));
}

} // namespace Common::Webbing::Generator
