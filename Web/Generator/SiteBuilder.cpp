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
#include "Web/WebGenericStyleFieldDefinitionCustom.h"
#include "Web/WebGenericStyleFieldDefinitionInfoText.h"
#include "Web/WebGenericStyleFieldDefinitionLine.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLine.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBr.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineRelative.h"
#include "Web/WebGenericStyleFieldDefinitionSingleLine.h"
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
#include <array>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <typeinfo>
#include <unordered_map>

namespace Common::Webbing::Generator {

using Common::Template::GridTemplate;
using Common::Template::HtmlGridDefinition;
using Common::Template::ItemTemplate;

using namespace Detail;

namespace {

// Whether text holds "oid://". Field values are long and seldom hold one; ':' is rare in
// text, so it is looked for first.
bool HasObjectLink(std::string_view text) {
    for (std::size_t at = text.find(':', 3); at != std::string_view::npos; at = text.find(':', at + 1))
        if (text.compare(at - 3, 6, "oid://") == 0) return true;
    return false;
}

// A style's field definitions as markup names them, each looked up once: the items
// shown through one item template share their style.
class StyleFields {
public:
    struct Field {
        CString name;
        WebStyleBase::FieldDefPtr definition; // null: the style has no field of that name
        // Image and URL fields hold a link: the page needs its address, not the readable
        // name their display text gives.
        bool link = false;
        bool markup = false;  // only the simple-HTML field holds markup
        bool ownText = false; // a text value is its own display text
    };

    explicit StyleFields(boost::shared_ptr<WebStyleBase> style) : m_style(std::move(style)) {}

    // The field of that name; valid until the next call.
    const Field& Find(const CString& name) {
        for (const Field& field : m_fields)
            if (field.name == name) return field;
        Field& field = m_fields.emplace_back();
        field.name = name;
        field.definition = m_style ? m_style->GetFieldByName(name) : nullptr;
        const auto type = field.definition ? field.definition->get_FieldType()
                                           : WebGenericStyleFieldDefinitionBase::FieldTypeUnknown;
        field.link = type == WebGenericStyleFieldDefinitionBase::FieldTypeImageSelect ||
                     type == WebGenericStyleFieldDefinitionBase::FieldTypeUrlSelect;
        field.markup = type == WebGenericStyleFieldDefinitionBase::FieldTypeTextMultiLineRelative;
        // Without a definition, and for links, the value's text is taken as it is; so it
        // is by the classes that keep the base's FormatString.
        const auto& kind = field.definition ? typeid(*field.definition) : typeid(void);
        field.ownText = !field.definition || field.link || kind == typeid(WebGenericStyleFieldDefinitionSingleLine) ||
                        kind == typeid(WebGenericStyleFieldDefinitionMultiLine) ||
                        kind == typeid(WebGenericStyleFieldDefinitionMultiLineBr) ||
                        kind == typeid(WebGenericStyleFieldDefinitionMultiLineRelative) ||
                        kind == typeid(WebGenericStyleFieldDefinitionInfoText) ||
                        kind == typeid(WebGenericStyleFieldDefinitionLine) ||
                        kind == typeid(WebGenericStyleFieldDefinitionCustom);
        return field;
    }

private:
    boost::shared_ptr<WebStyleBase> m_style;
    std::vector<Field> m_fields; // a few per template: a list beats a map
};

// What a template's markup sees of one article or database row on one page. links(text,
// field) makes the object links of a field's text relative URLs in place.
template <typename Links> class ItemValues : public IItemMarkupValues {
public:
    using ValueMap = std::map<CString, _variant_t>;
    ItemValues(const ValueMap& values, StyleFields& fields, const CString& itemName, COleDateTime date, WebPage& page,
               Links links)
        : m_values(values), m_fields(fields), m_itemName(itemName), m_date(date), m_page(page),
          m_links(std::move(links)) {}

    bool GetFieldText(const CString& name, CString& text, bool& isMarkup) const override {
        CString made;
        std::string_view view;
        if (!FieldText(name, made, view, isMarkup)) return false;
        text = view.data() == made.view().data() ? std::move(made) : CString(view);
        return true;
    }
    bool AppendFieldText(std::string& out, const CString& name) const override {
        CString made;
        std::string_view text;
        bool markup = false;
        if (!FieldText(name, made, text, markup)) return false;
        if (markup)
            out.append(text);
        else
            AppendEscapedHtml(out, text);
        return true;
    }
    bool GetFieldLabel(const CString& name, CString& label) const override {
        const auto& field = m_fields.Find(name).definition;
        if (!field) return false;
        label = field->Label.IsEmpty() ? field->Name : field->Label;
        return true;
    }
    CString GetPageName() const override { return m_page.Name; }
    CString GetPageUrl() const override { return ""; }
    CString GetItemName() const override { return m_itemName; }
    COleDateTime GetDate() const override { return m_date; }

private:
    // The field's display text: the stored text itself, in place, when it is its own
    // display text, else made in made. False when the item has no such field.
    bool FieldText(const CString& name, CString& made, std::string_view& text, bool& isMarkup) const {
        const StyleFields::Field& field = m_fields.Find(name);
        const auto value = FindValue(name);
        if (!field.definition && value == m_values.end()) return false;
        isMarkup = field.markup; // taken before links are resolved, which may look up fields
        text = {};
        if (value == m_values.end()) return true;
        if (field.ownText && value->second.GetType() == VT_BSTR) {
            text = value->second.GetString().view();
        } else {
            made = field.definition && !field.link ? field.definition->FormatString(value->second)
                                                   : Kavo::Convert::ToString(value->second);
            text = made.view();
        }
        // Most values hold no object link: no need to name where they are.
        if (HasObjectLink(text)) {
            if (text.data() != made.view().data()) made = CString(text);
            m_links(made, name);
            text = made.view();
        }
        return true;
    }

    // An item holds a few values: comparing their names' lengths first beats the
    // map's ordered comparisons.
    ValueMap::const_iterator FindValue(const CString& name) const {
        if (m_values.size() > 8) return m_values.find(name);
        for (auto value = m_values.begin(); value != m_values.end(); ++value)
            if (value->first == name) return value;
        return m_values.end();
    }

    const ValueMap& m_values;
    StyleFields& m_fields;
    const CString& m_itemName;
    COleDateTime m_date;
    WebPage& m_page;
    Links m_links;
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
void MemoKeyInto(std::string& key, const void* design, long number, std::string_view name,
                 std::string_view more = {}) {
    key.clear();
    key.append(reinterpret_cast<const char*>(&design), sizeof design);
    key.append(reinterpret_cast<const char*>(&number), sizeof number);
    key.append(name).append(1, '\x1f').append(more);
}

std::string MemoKey(const void* design, long number, std::string_view name, std::string_view more = {}) {
    std::string key;
    key.reserve(sizeof design + sizeof number + name.size() + more.size() + 2);
    MemoKeyInto(key, design, number, name, more);
    return key;
}

// Writes cells into out wrapped by a grid template's codes (start, rows of both kinds in
// turn, separators, end; the empty code when there are none), a row every columns cells,
// each cell in the cell codes; without a grid template the cells run together. Each cell
// is written between Begin and End, straight into out.
class GridWriter {
public:
    GridWriter(std::string& out, const GridTemplate& frame, std::size_t columns)
        : m_out(out), m_frame(frame), m_plain(frame.IsEmpty()), m_columns(columns ? columns : 1) {}

    void Begin() {
        if (m_plain) return;
        if (m_cells == 0) {
            Put(m_frame.StartCode);
            StartRow();
        } else if (m_inRow == m_columns) {
            EndRow();
            Put(m_frame.RowSeparatorCode);
            ++m_row;
            StartRow();
        } else {
            Put(m_frame.ColumnSeparatorCode);
        }
        Put(m_frame.ColumnStartCode);
    }
    void End() {
        ++m_cells;
        ++m_inRow;
        if (!m_plain) Put(m_frame.ColumnEndCode);
    }
    void Finish() {
        if (m_plain) return;
        if (m_cells == 0) {
            Put(m_frame.EmptyGridCode);
            return;
        }
        EndRow();
        Put(m_frame.EndCode);
    }

private:
    // Most codes of a grid template are empty: those cost nothing.
    void Put(const CString& code) {
        if (!code.IsEmpty()) m_out += code.view();
    }
    // Rows of both kinds take turns: the first kind, the second, the first...
    void StartRow() {
        Put(m_row % 2 == 1 ? m_frame.Row2StartCode : m_frame.Row1StartCode);
        m_inRow = 0;
    }
    void EndRow() { Put(m_row % 2 == 1 ? m_frame.Row2EndCode : m_frame.Row1EndCode); }

    std::string& m_out;
    const GridTemplate& m_frame;
    const bool m_plain;
    const std::size_t m_columns;
    std::size_t m_cells = 0, m_row = 0, m_inRow = 0;
};

// From this many pages to build on, a build reads every page row in one statement.
constexpr std::size_t kPagesToCacheAll = 50;

bool IsNavigation(HtmlGridDefinition::GridTypeEnum type) {
    return type == HtmlGridDefinition::GridTypeMenu || type == HtmlGridDefinition::GridTypeXMenu ||
           type == HtmlGridDefinition::GridTypeToc || type == HtmlGridDefinition::GridTypeTopMenuItem ||
           type == HtmlGridDefinition::GridTypePath;
}

// Where the designs' templates show other pages' articles: overview grids of a page's
// children (the files holding one, by their resolved paths) and of a level (which may
// show any page on any other).
struct OverviewUse {
    std::set<std::string> childFiles;
    bool anyLevel = false;
};

std::string ResolvedPath(const std::filesystem::path& file) {
    std::error_code ignored;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ignored);
    return (resolved.empty() ? file : resolved).string();
}

OverviewUse FindOverviews(const std::vector<boost::shared_ptr<Common::Template::TemplateProject>>& designs) {
    namespace fs = std::filesystem;
    OverviewUse use;
    for (const auto& design : designs) {
        Kavo::IO::Filename folder = design->GetSettings().TemplatesFolder;
        folder.SetBackslash(false);
        std::error_code error;
        fs::recursive_directory_iterator it(fs::path(folder.GetPath().GetString()),
                                            fs::directory_options::skip_permission_denied, error),
            end;
        for (; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            // Templates are small; anything large is no page template.
            if (!it->is_regular_file(ignored) || it->file_size(ignored) > (4u << 20)) continue;
            bool exists = false;
            const std::string text = ReadFile(it->path(), exists);
            if (text.find("overview") == std::string::npos) continue;
            for (const auto& markup : Common::Template::ScanGridMarkup(text)) {
                if (markup.Type != "overview") continue;
                HtmlGridDefinition grid;
                for (const auto& [name, value] : markup.Params) grid.SetParameter(name.GetString(), value);
                if (grid.Level > 0) use.anyLevel = true;
                else use.childFiles.insert(ResolvedPath(it->path()));
            }
        }
    }
    return use;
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

// A page template's text split at its grids, scanned once for every page it renders: the
// parts between the grids with their kt: markup, the grids' definitions, and the lines
// problems are reported on.
struct PreparedText {
    struct Part {
        std::string text; // with the kt:grid tags that are not well-formed left out
        ItemMarkupScan scan;
        int base = 0;                        // lines before the part
        std::vector<MarkupProblem> badGrids; // those kt:grid tags
    };
    struct Grid {
        HtmlGridDefinition definition;
        CString type; // as written
        int line = 0;
    };
    std::vector<Part> parts; // before each grid, and after the last
    std::vector<Grid> grids;
    bool usesPageUrl = false; // whether a part asks for the page's own URL
    mutable std::size_t lastSize = 0; // of the last page rendered: room to reserve for the next

    PreparedText(const std::string& text, const std::vector<Common::Template::GridMarkup>& markups) {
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
            Part& part = parts.emplace_back();
            part.base = lineAt(from) - 1;
            const std::string_view view(text.data() + from, to - from);
            std::size_t pos = 0, at;
            while ((at = view.find(Common::Template::Markup::GridOpen, pos)) != std::string_view::npos) {
                part.text.append(view.substr(pos, at - pos));
                part.badGrids.push_back({lineAt(from + at), "a <kt:grid> that is not well-formed"});
                const std::size_t close = view.find('>', at);
                pos = close == std::string_view::npos ? view.size() : close + 1;
            }
            part.text.append(view.substr(pos));
            part.scan = ScanItemMarkup(part.text);
            for (const ItemMarkup& element : part.scan.Elements)
                usesPageUrl = usesPageUrl || element.Kind == ItemMarkup::KindPageUrl;
        };
        std::size_t copied = 0;
        for (const auto& markup : markups) {
            plain(copied, markup.Begin);
            copied = markup.End;
            Grid& grid = grids.emplace_back();
            grid.definition.GridType = HtmlGridDefinition::GetGridTypeByString(markup.Type.GetString());
            grid.definition.Name = markup.Name;
            for (const auto& [name, value] : markup.Params) grid.definition.SetParameter(name.GetString(), value);
            grid.type = markup.Type;
            grid.line = lineAt(markup.Begin);
        }
        plain(copied, text.size());
    }
};

struct SiteBuilder::ScannedItemTemplate {
    Common::Template::ItemTemplateManager::ItemTemplatePtr itemTemplate;
    ItemMarkupScan scan;
    // An article template is looked up by its articles' style name: during a build they
    // share the style, whose fields are found once for all of them.
    mutable std::unique_ptr<StyleFields> articleFields;
};

struct SiteBuilder::BuildMemo {
    // By design, type, name (and style): designs hold templates of the same names.
    std::unordered_map<std::string, std::shared_ptr<const ScannedItemTemplate>> itemTemplates;
    std::unordered_map<std::string, Common::Template::GridTemplateManager::GridTemplatePtr> gridTemplates;
    std::string key; // the key being looked up, kept for its room
    // The templates asked for last: the items of a page and the pages of a build mostly
    // ask for the same few, so these spare building and hashing their keys.
    template <typename Found> struct Recent {
        const void* design = nullptr;
        int type = 0;
        CString name, style;
        Found found;
    };
    static constexpr std::size_t kRecent = 4;
    std::array<Recent<std::shared_ptr<const ScannedItemTemplate>>, kRecent> recentItems;
    std::array<Recent<Common::Template::GridTemplateManager::GridTemplatePtr>, kRecent> recentGrids;
    std::size_t nextItem = 0, nextGrid = 0;

    template <typename Found, std::size_t N>
    static const Found* FindRecent(const std::array<Recent<Found>, N>& recent, const void* design, int type,
                                   const CString& name, const CString& style) {
        for (const auto& each : recent)
            if (each.found && each.design == design && each.type == type && each.name == name && each.style == style)
                return &each.found;
        return nullptr;
    }
    template <typename Found, std::size_t N>
    static void Remember(std::array<Recent<Found>, N>& recent, std::size_t& next, const void* design, int type,
                         const CString& name, const CString& style, const Found& found) {
        recent[next] = {design, type, name, style, found};
        next = (next + 1) % N;
    }
    struct PageTemplate {
        bool exists = false;
        bool frameset = false;
        std::string text;
        std::unique_ptr<PreparedText> prepared; // when no frameset

        void Read(const std::string& file) {
            text = ReadFile(std::filesystem::path(file), exists);
            if (!exists) return;
            frameset = GridRenderers::MayBeFrameset(text) && HtmlFrameHelper::IsFrameset(CString(text));
            if (!frameset) prepared = std::make_unique<PreparedText>(text, Common::Template::ScanGridMarkup(text));
        }
    };
    std::map<std::string, PageTemplate, std::less<>> templates; // by file
    std::unordered_map<std::string, Kavo::IO::Filename> templateFiles; // by design and template name
    // The project folder of the pages of one parent: their template and menu ask for it.
    std::unordered_map<long, boost::shared_ptr<WebProjectFolder>> folders; // by parent page
    const boost::shared_ptr<WebProjectFolder>& FolderOf(const WebPage& page) {
        const auto [found, added] = folders.try_emplace(page.ParentPageID);
        if (added) {
            try {
                found->second = page.GetProjectFolder();
            } catch (...) {
                folders.erase(found); // the next page asks again, and is told the same
                throw;
            }
        }
        return found->second;
    }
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
    const SiteStamp stamp(m_web, designs);
    bool renew = !all && !stamp.IsStored();
    WebPageManager::PageList pages;
    // Menus, folders and URLs ask for parents and siblings: with every page or more than a
    // few to build, every page row is read at once instead of one statement each.
    if (all || renew) m_web.PageManager->CacheAllPages();
    m_web.PageManager->GetAllActivePages(pages, !all && !renew);
    int forOverviews = 0;
    if (!all && !renew && !pages.empty()) {
        // An edited article marks only its own page, but overviews show it elsewhere.
        const OverviewUse overviews = FindOverviews(designs);
        if (overviews.anyLevel) {
            renew = true;
            m_web.PageManager->CacheAllPages();
            m_web.PageManager->GetAllActivePages(pages, false);
        } else if (!overviews.childFiles.empty()) {
            forOverviews = AddOverviewParents(pages, designs, overviews.childFiles);
        }
    }
    if (pages.size() >= kPagesToCacheAll) m_web.PageManager->CacheAllPages();
    m_memo->Take(pages);
    report.PagesToBuild = static_cast<int>(pages.size() * designs.size());
    if (renew) report.PagesForChanges = stamp.CountUnmarked(pages) * static_cast<int>(designs.size());
    report.PagesForChanges += forOverviews * static_cast<int>(designs.size());
    if (!all) {
        // Counted, not loaded: loading every page would cost as much as the build.
        const auto count = static_cast<std::size_t>(m_web.PageManager->GetPageCount());
        report.PagesSkipped = static_cast<int>(count - std::min(count, pages.size()));
    }

    Kavo::IO::Filename outputBase = m_web.Settings.get_OutputBaseFolder();
    outputBase.SetBackslash(false);
    WebFileChangeManager changes(&m_web);
    int done = 0;
    CString text; // every page is rendered into the same room
    for (const auto& page : pages) {
        bool built = true;
        for (const auto& design : designs) {
            m_template = design;
            try {
                RenderPage(*page, report, text);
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

int SiteBuilder::AddOverviewParents(std::list<boost::shared_ptr<WebPage>>& pages,
                                    const std::vector<boost::shared_ptr<Common::Template::TemplateProject>>& designs,
                                    const std::set<std::string>& childFiles) {
    std::set<long> taken;
    for (const auto& page : pages) taken.insert(page->ID);
    // A template file is read once to tell a frameset, whose frames may hold the overview.
    std::map<std::string, bool> showsChildren;
    const auto shows = [&](const std::string& file) {
        const auto [found, added] = showsChildren.try_emplace(file, false);
        if (added) {
            bool exists = false;
            const std::string text = ReadFile(std::filesystem::path(file), exists);
            found->second = childFiles.count(ResolvedPath(file)) > 0 ||
                            (GridRenderers::MayBeFrameset(text) && HtmlFrameHelper::IsFrameset(CString(text)));
        }
        return found->second;
    };
    auto* const registry = m_web.GetTemplateProjectsManager();
    WebPageManager::PageList parents;
    for (const auto& page : pages) {
        if (page->IsProjectFolder() || page->IsParentPageAProjectFolder() || taken.count(page->ParentPageID)) continue;
        const boost::shared_ptr<WebPage> parent = page->GetParentPage();
        if (!parent || parent->IsEmpty() || !m_web.PageManager->IsPageActive(parent.get())) continue;
        bool needed = false;
        for (const auto& design : designs) {
            try {
                needed = needed || shows(registry->GetPageTemplateFileName(parent.get(), design.get()).GetString());
            } catch (const std::exception&) {
                // No template: the build reports the page when it comes to it, if at all.
            }
        }
        if (!needed) continue;
        taken.insert(parent->ID);
        parents.push_back(parent);
    }
    const int added = static_cast<int>(parents.size());
    pages.splice(pages.end(), parents);
    return added;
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
    CString text; // every page is rendered into the same room
    for (const auto& page : pages) {
        try {
            RenderPage(*page, report, text);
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
    CString text;
    RenderPage(page, report, text);
    return text;
}

void SiteBuilder::RenderPage(WebPage& page, BuildReport& report, CString& out) {
    if (!m_template) m_template = m_web.GetPrimaryTemplate();
    if (!m_template) throw Kavo::ApplicationException("The web project has no primary template project.");
    // The file depends on the page's template name, or else its project folder's (the same
    // for the pages of one parent), then "default": during a build the folder's name is
    // looked up once per parent and the file once per name.
    std::string fileKey;
    Kavo::IO::Filename looked;
    const Kavo::IO::Filename* file = &looked; // the memo's, else looked
    if (m_memo && !page.IsProjectFolder()) {
        const CString* name = &page.Template;
        if (name->IsEmpty()) {
            const auto& folder = m_memo->FolderOf(page);
            if (folder) name = &folder->Template;
        }
        MemoKeyInto(m_memo->key, m_template.get(), 0, name->IsEmpty() ? std::string_view("default") : name->view());
        if (const auto found = m_memo->templateFiles.find(m_memo->key); found != m_memo->templateFiles.end())
            file = &found->second;
        else
            fileKey = m_memo->key;
    }
    if (file->IsEmpty()) {
        looked = m_web.GetTemplateProjectsManager()->GetPageTemplateFileName(&page, m_template.get());
        if (!fileKey.empty()) file = &m_memo->templateFiles.emplace(std::move(fileKey), looked).first->second;
    }
    m_templateFile = file->GetPath();
    m_pageRelative = m_web.GetTemplateProjectsManager()->GetRelativePageFileName(&page, m_template.get()).GetPath();
    // During a build each page template is read and scanned once.
    BuildMemo::PageTemplate read;
    BuildMemo::PageTemplate* pageTemplate = &read;
    if (m_memo) {
        // Found by the path in place: most pages find their template read already.
        auto found = m_memo->templates.find(file->GetPath().view());
        const bool added = found == m_memo->templates.end();
        if (added) found = m_memo->templates.try_emplace(file->GetString()).first;
        pageTemplate = &found->second;
        if (added) {
            try {
                found->second.Read(file->GetString());
            } catch (...) {
                m_memo->templates.erase(found); // read again by the next page that needs it
                throw;
            }
        }
    } else {
        read.Read(file->GetString());
    }
    if (!pageTemplate->exists) throw Kavo::ApplicationException("cannot read \"%s\"", file->GetString());
    const std::string& text = pageTemplate->text;
    m_frames.clear();
    // A frameset's frame sources change per page, so its text is scanned again.
    if (pageTemplate->frameset)
        RenderText(out.str(), page, GridRenderers(*this).RenderFrames(page, text, report, m_frames), m_templateFile,
                   report);
    else
        RenderText(out.str(), page, text, m_templateFile, report, pageTemplate->prepared.get());
}

CString SiteBuilder::RenderText(WebPage& page, const std::string& text, const CString& file, BuildReport& report,
                                const PreparedText* prepared) {
    std::string out;
    RenderText(out, page, text, file, report, prepared);
    return CString(std::move(out));
}

void SiteBuilder::RenderText(std::string& out, WebPage& page, const std::string& text, const CString& file,
                             BuildReport& report, const PreparedText* prepared) {
    std::unique_ptr<PreparedText> preparedHere;
    if (!prepared) {
        preparedHere = std::make_unique<PreparedText>(text, Common::Template::ScanGridMarkup(text));
        prepared = preparedHere.get();
    }
    // The page's own URL only when the template asks for it.
    const PageValues self(page, prepared->usesPageUrl ? m_web.PageManager->GetRelativeVirtualPageUrlFromTo(
                                                            &page, &page, m_template.get(), m_template.get())
                                                      : CString());
    out.clear();
    // Pages of one template come out about as long as each other.
    out.reserve(std::max(prepared->lastSize + prepared->lastSize / 8, text.size() * 2));
    std::vector<MarkupProblem> problems;
    std::vector<MarkupProblem> own;
    const auto plain = [&](const PreparedText::Part& part) {
        // Problems are rare: the empty lists are not even walked.
        if (!part.badGrids.empty()) problems.insert(problems.end(), part.badGrids.begin(), part.badGrids.end());
        own.clear();
        AppendItemMarkup(out, part.text, part.scan, self, &own);
        for (auto& problem : own) problems.push_back({problem.Line + part.base, problem.Message});
    };
    for (std::size_t i = 0; i < prepared->grids.size(); ++i) {
        plain(prepared->parts[i]);
        const auto& [grid, type, line] = prepared->grids[i];
        if (grid.GridType == HtmlGridDefinition::GridTypeUnknown) {
            CString rendered;
            if (GridRenderers(*this).Render(page, grid, type.GetString(), report, rendered)) {
                out += rendered.view();
                continue;
            }
            problems.push_back({line, CString(fmt::format("grid '{}' has the unknown type \"{}\"",
                                                           grid.Name.GetString(), type.GetString()))});
            continue;
        }
        if (grid.GridType == HtmlGridDefinition::GridTypeArea)
            RenderArea(out, page, grid, report);
        else
            out += RenderGrid(page, grid, report).view();
    }
    plain(prepared->parts.back());
    if (!problems.empty()) Report(report, file, problems);
    m_web.AttributeManager->ReplaceAttributePlaceholders(out, &page);
    prepared->lastSize = out.size();
}

void SiteBuilder::Report(BuildReport& report, const CString& file, const std::vector<MarkupProblem>& problems) const {
    for (const auto& problem : problems)
        report.Problems.push_back(
            CString(fmt::format("{}:{}: {}", file.GetString(), problem.Line, problem.Message.GetString())));
}

std::shared_ptr<const SiteBuilder::ScannedItemTemplate> SiteBuilder::FindItemTemplate(const CString& name, int type,
                                                                                      const CString& style) {
    if (m_memo) {
        if (const auto* recent = BuildMemo::FindRecent(m_memo->recentItems, m_template.get(), type, name, style))
            return *recent;
        MemoKeyInto(m_memo->key, m_template.get(), type, name.view(), style.view());
        const auto found = m_memo->itemTemplates.find(m_memo->key);
        if (found != m_memo->itemTemplates.end()) {
            BuildMemo::Remember(m_memo->recentItems, m_memo->nextItem, m_template.get(), type, name, style,
                                found->second);
            return found->second;
        }
    }
    auto scanned = std::make_shared<ScannedItemTemplate>();
    scanned->itemTemplate = m_template->GetItemTemplateManager()->GetItemTemplate(
        name, static_cast<ItemTemplate::TypeEnum>(type), style);
    if (!scanned->itemTemplate->IsEmpty()) scanned->scan = ScanItemMarkup(scanned->itemTemplate->TextCode.GetString());
    if (m_memo) m_memo->itemTemplates.emplace(MemoKey(m_template.get(), type, name.view(), style.view()), scanned);
    return scanned;
}

Common::Template::GridTemplateManager::GridTemplatePtr SiteBuilder::FindGridTemplate(const CString& name,
                                                                                     int type) const {
    static const CString noStyle;
    if (m_memo) {
        if (const auto* recent = BuildMemo::FindRecent(m_memo->recentGrids, m_template.get(), type, name, noStyle))
            return *recent;
        MemoKeyInto(m_memo->key, m_template.get(), type, name.view());
        const auto found = m_memo->gridTemplates.find(m_memo->key);
        if (found != m_memo->gridTemplates.end()) {
            BuildMemo::Remember(m_memo->recentGrids, m_memo->nextGrid, m_template.get(), type, name, noStyle,
                                found->second);
            return found->second;
        }
    }
    auto frame = m_template->GetGridTemplateManager()->GetGridTemplate(name, static_cast<GridTemplate::TypeEnum>(type));
    if (m_memo) m_memo->gridTemplates.emplace(MemoKey(m_template.get(), type, name.view()), frame);
    return frame;
}

CString SiteBuilder::RenderGrid(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    if (grid.GridType == HtmlGridDefinition::GridTypeArea) {
        std::string out;
        RenderArea(out, page, grid, report);
        return CString(std::move(out));
    }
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

void SiteBuilder::RenderArea(std::string& out, WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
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
                                                       WebPageItemManager::ListedTexts::ForRendering);
            m_memo->listed.clear();
            for (WebPage* const each : ahead) m_memo->listed.insert(each->ID);
        }
        const auto found = m_memo->items.find(page.ID);
        if (found != m_memo->items.end()) listed = &found->second;
    } else {
        m_web.PageItemManager->GetPageItems(&page, own);
    }
    const WebPageItemManager::ItemList& items = *listed;
    const auto frame = FindGridTemplate(grid.GridTemplateName, GridTemplate::TypeArea);
    GridWriter cells(out, *frame, grid.Cols > 0 ? static_cast<std::size_t>(grid.Cols) : 1);
    for (const auto& item : items) {
        // Area names are mostly written alike: the exact match spares folding their case.
        if ((item->Area != area && item->Area.CompareNoCase(area) != 0) ||
            !m_web.PageItemManager->IsItemActive(item.get()))
            continue;
        // The kind an item is made with names its class.
        if (item->IsArticle()) {
            cells.Begin();
            RenderArticle(out, page, static_cast<WebArticle&>(*item), grid.ItemTemplateName, report);
            cells.End();
        } else if (item->IsDatabase()) {
            cells.Begin();
            out += RenderDatabase(page, static_cast<WebDatabase&>(*item), grid.ItemTemplateName, report).view();
            cells.End();
        }
    }
    cells.Finish();
}

void SiteBuilder::RenderArticle(std::string& out, WebPage& page, WebArticle& article,
                                const CString& itemTemplateName, BuildReport& report) {
    const CString& name = itemTemplateName.IsEmpty() ? article.ItemTemplateName : itemTemplateName;
    const auto scanned = FindItemTemplate(name, ItemTemplate::TypeArticle, article.ArticleStyleName);
    const auto& itemTemplate = scanned->itemTemplate;
    const auto file = [&] {
        return CString(fmt::format("item template '{}' ({})", name.GetString(), article.ArticleStyleName.GetString()));
    };
    if (itemTemplate->IsEmpty()) {
        report.Problems.push_back(CString(fmt::format("page '{}', article '{}': no {}", page.Name.GetString(),
                                                      article.Name.GetString(), file().GetString())));
        return;
    }
    std::optional<StyleFields> own;
    StyleFields* fields = nullptr;
    if (m_memo) {
        if (!scanned->articleFields) scanned->articleFields = std::make_unique<StyleFields>(article.GetStyle());
        fields = scanned->articleFields.get();
    } else {
        fields = &own.emplace(article.GetStyle());
    }
    const ItemValues values(article.Values, *fields, article.Name, article.DateChanged, page,
                            [&](CString& text, const CString& field) {
        text = ResolveLinks(text, page,
                            CString(fmt::format("on page '{}', article '{}' [{}], field {}", page.Name.GetString(),
                                                article.Name.GetString(), article.ObjectID.GetString(),
                                                field.GetString())),
                            report);
    });
    std::vector<MarkupProblem> problems;
    AppendItemMarkup(out, itemTemplate->TextCode.GetString(), scanned->scan, values, &problems);
    if (!problems.empty()) Report(report, file(), problems);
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
    StyleFields fields(style);
    std::vector<std::vector<CString>> rows;
    for (const auto& row : database.get_Items()) {
        const ItemValues values(row->Values, fields, database.Name, database.DateChanged, page,
                                [&](CString& text, const CString& field) {
            text = ResolveLinks(text, page,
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
    const WebPageManager::PageList* known = nullptr;
    if (m_memo && grid.Level <= 0)
        if (const auto memo = m_memo->siblings.find(page.ParentPageID); memo != m_memo->siblings.end())
            known = &memo->second;
    const auto folderOf = [&] { return m_memo ? m_memo->FolderOf(page) : page.GetProjectFolder(); };
    if (grid.Level > 0) {
        m_web.PageManager->GetPagesForLevel(own, folderOf().get(), page.ID, grid.Level);
    } else if (known) {
        // Siblings share their menu: asked for once per parent during a build.
        found = known;
    } else {
        // The parent is the project folder itself, as IsParentPageAProjectFolder tells.
        if (const auto folder = folderOf(); folder->ID == page.ParentPageID)
            m_web.PageManager->GetGlobalPages(own, folder.get(), true, true);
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
    cells.reserve(pages.size());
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
            MemoKeyInto(m_memo->key, m_template.get(), page.ParentPageID, names[0].view(), folder);
            auto found = m_memo->navigation.find(m_memo->key);
            if (found == m_memo->navigation.end()) found = m_memo->navigation.emplace(m_memo->key, pages.size()).first;
            auto& entries = found->second;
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
    const auto frame = FindGridTemplate(grid.GridTemplateName, gridTemplateType);
    std::string out;
    // Room for the cells and every code around them, so that the text grows once.
    std::size_t size = frame->StartCode.view().size() + frame->EndCode.view().size() +
                       frame->EmptyGridCode.view().size();
    const std::size_t perCell = frame->ColumnStartCode.view().size() + frame->ColumnEndCode.view().size() +
                                frame->ColumnSeparatorCode.view().size() + frame->RowSeparatorCode.view().size() +
                                std::max(frame->Row1StartCode.view().size() + frame->Row1EndCode.view().size(),
                                         frame->Row2StartCode.view().size() + frame->Row2EndCode.view().size());
    for (const CString& cell : cells) size += cell.view().size() + perCell;
    out.reserve(size);
    GridWriter writer(out, *frame, grid.Cols > 0 ? static_cast<std::size_t>(grid.Cols) : 1);
    for (const CString& cell : cells) {
        writer.Begin();
        out += cell.view();
        writer.End();
    }
    writer.Finish();
    return CString(std::move(out));
}

CString SiteBuilder::ArrangeRows(const std::vector<std::vector<CString>>& rows, const CString& gridTemplateName,
                                 int gridTemplateType, bool cellCodes) const {
    const std::vector<std::span<const CString>> spans(rows.begin(), rows.end());
    return ArrangeSpans(spans, gridTemplateName, gridTemplateType, cellCodes);
}

CString SiteBuilder::ArrangeSpans(const std::vector<std::span<const CString>>& rows, const CString& gridTemplateName,
                                  int gridTemplateType, bool cellCodes) const {
    const auto frame = FindGridTemplate(gridTemplateName, gridTemplateType);
    std::string out;
    if (frame->IsEmpty()) {
        for (const auto& row : rows)
            for (const auto& cell : row) out += cell.view();
        return CString(std::move(out));
    }
    if (rows.empty()) return frame->EmptyGridCode;
    out += frame->StartCode.view();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Rows of both kinds take turns: the first kind, the second, the first...
        const bool second = row % 2 == 1;
        if (row > 0) out += frame->RowSeparatorCode.view();
        out += (second ? frame->Row2StartCode : frame->Row1StartCode).view();
        for (std::size_t i = 0; i < rows[row].size(); ++i) {
            if (i > 0 && cellCodes) out += frame->ColumnSeparatorCode.view();
            if (cellCodes) out += frame->ColumnStartCode.view();
            out += rows[row][i].view();
            if (cellCodes) out += frame->ColumnEndCode.view();
        }
        out += (second ? frame->Row2EndCode : frame->Row1EndCode).view();
    }
    out += frame->EndCode.view();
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
