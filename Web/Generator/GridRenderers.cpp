/*
 * Renders the grids that the site generator fills itself into HTML for one page: top menu, path,
 * table of contents, data grid, overview and form. Each entry or row is wrapped in an
 * IItemMarkupValues adaptor (EntryValues, RowValues or FormElementValues), filled in through an
 * item template by RenderItemMarkup, or given default markup when no template exists. The cells
 * are then laid out by the SiteBuilder's Arrange or ArrangeRows. Links to text, form and folder
 * assets publish their files once per build, and the builder's m_copied set records what has been
 * written. Frameset templates have their local frame files rendered and written next to the page.
 */
#include "Web/Generator/GridRenderers.h"

#include "Kavo/Convert.h"
#include "Kavo/Core/HtmlFrameHelper.h"
#include "Kavo/Exception.h"
#include "Kavo/IO/Filename.h"
#include "Template/GridTemplate.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectHelper.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/Generator/OutputFiles.h"
#include "Web/Generator/SiteBuilder.h"
#include "Web/WebArticle.h"
#include "Web/WebAssetCategory.h"
#include "Web/WebAssetManager.h"
#include "Web/WebDatabase.h"
#include "Web/WebDatabaseItem.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebFileChangeManager.h"
#include "Web/WebFolderAsset.h"
#include "Web/WebFormAsset.h"
#include "Web/WebFormAssetElement.h"
#include "Web/WebPage.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebPublishStoreItemBase.h"
#include "Web/WebPublishStoreManagerBase.h"
#include "Web/WebStyleBase.h"
#include "Web/WebTextAsset.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <set>
#include <sstream>

namespace Common::Webbing::Generator {

using Common::Template::GridTemplate;
using Common::Template::HtmlGridDefinition;
using Common::Template::ItemTemplate;

using namespace Detail;

namespace {

namespace fs = std::filesystem;

// Used by RenderEntry when no item template of the wanted name exists. It is a plain link to the
// page, labelled with the page's name.
constexpr std::string_view DefaultEntryMarkup = "<a href=\"<kt:page-url/>\"><kt:page-name/></a>";

// A URL taken from stored text, safe inside a quoted attribute: bytes that would end the
// attribute or the tag are escaped, everything else stays (so "?", "#" and "%" keep their sense).
std::string SafeUrl(std::string_view url) {
    // For example, "a b\"c" becomes "a%20b%22c". Space and control bytes, DEL, quotes, angle
    // brackets and the backslash are percent-encoded, and every other byte is copied as is.
    std::string out;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || std::string_view("\"'<>\\").find(c) != std::string_view::npos)
            out += fmt::format("%{:02X}", byte);
        else
            out += c;
    }
    return out;
}

// An object id as a file name: letters, digits, "-", "_" and "." kept, others "_".
std::string FileNameOf(std::string_view objectID) {
    std::string name;
    for (const char c : objectID) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        name += keep ? c : '_';
    }
    // A leading "_" keeps the name from being empty or starting with a dot. For example, ".."
    // gives "_.." and "a/b" gives "a_b".
    if (name.empty() || name[0] == '.') name.insert(0, "_");
    return name;
}

using LinkResolver = GridRenderers::LinkResolver;


// The display text of one field value, as pages show it: image and URL fields give the
// address of their link, others their display text; object links resolved.
bool FieldText(const std::map<CString, _variant_t>& values, const boost::shared_ptr<WebStyleBase>& style,
               const CString& name, const LinkResolver& links, CString& text, bool& isMarkup) {
    // The style may be missing, and a value may exist without a style field or the reverse. Only
    // when both are missing is the name unknown (false).
    const auto field = style ? style->GetFieldByName(name) : nullptr;
    const auto value = values.find(name);
    if (!field && value == values.end()) return false;
    text.Empty();
    if (value != values.end()) {
        const bool link = field && (field->get_FieldType() == WebGenericStyleFieldDefinitionBase::FieldTypeImageSelect ||
                                    field->get_FieldType() == WebGenericStyleFieldDefinitionBase::FieldTypeUrlSelect);
        // Image and URL fields pass their raw text, so the resolver sees the address. Other styled
        // fields are formatted by their field definition first. The field name goes to the
        // resolver for its report.
        text = links(field && !link ? field->FormatString(value->second) : Kavo::Convert::ToString(value->second), name);
    }
    // Only multi-line relative text fields count as markup. A value without a style field is plain
    // text.
    isMarkup = field && field->get_FieldType() == WebGenericStyleFieldDefinitionBase::FieldTypeTextMultiLineRelative;
    return true;
}

// One page as an entry of a page grid: its name and URL, and the fields of an article
// that stands for it (an overview's teaser), if any.
class EntryValues : public IItemMarkupValues {
public:
    EntryValues(const WebPage& page, CString url, WebArticle* article, LinkResolver links)
        : m_page(page), m_url(std::move(url)), m_article(article), m_links(std::move(links)) {
        // The style is looked up once per entry and reused for every field and label the template
        // asks for.
        if (m_article) m_style = m_article->GetStyle();
    }
    bool GetFieldText(const CString& name, CString& text, bool& isMarkup) const override {
        // The links resolver is only reached through this call, that is, only when an article
        // exists.
        if (m_article) return FieldText(m_article->Values, m_style, name, m_links, text, isMarkup);
        // A page without an article has its fields empty; that is no fault of the template.
        text.Empty();
        isMarkup = false;
        return true;
    }
    bool GetFieldLabel(const CString& name, CString& label) const override {
        const auto field = m_style ? m_style->GetFieldByName(name) : nullptr;
        if (!field) return false;
        // A field without a label of its own is labelled by its name.
        label = field->Label.IsEmpty() ? field->Name : field->Label;
        return true;
    }
    CString GetPageName() const override { return m_page.Name; }
    CString GetPageUrl() const override { return m_url; }
    // With a teaser article, the item name and date are the article's. Otherwise they are the
    // page's.
    CString GetItemName() const override { return m_article ? m_article->Name : m_page.Name; }
    COleDateTime GetDate() const override { return m_article ? m_article->DateChanged : m_page.DateChanged; }

private:
    const WebPage& m_page;
    CString m_url;
    WebArticle* m_article;
    boost::shared_ptr<WebStyleBase> m_style;
    LinkResolver m_links;
};

// One database row of a data grid.
class RowValues : public IItemMarkupValues {
public:
    // values, database and page are held by reference, so they must outlive this object.
    // RenderData builds one for each row, inside the loop over that row.
    RowValues(const std::map<CString, _variant_t>& values, boost::shared_ptr<WebStyleBase> style,
              const WebDatabase& database, const WebPage& page, CString pageUrl, LinkResolver links)
        : m_values(values), m_style(std::move(style)), m_database(database), m_page(page),
          m_pageUrl(std::move(pageUrl)), m_links(std::move(links)) {}
    bool GetFieldText(const CString& name, CString& text, bool& isMarkup) const override {
        return FieldText(m_values, m_style, name, m_links, text, isMarkup);
    }
    bool GetFieldLabel(const CString& name, CString& label) const override {
        const auto field = m_style ? m_style->GetFieldByName(name) : nullptr;
        if (!field) return false;
        label = field->Label.IsEmpty() ? field->Name : field->Label;
        return true;
    }
    CString GetPageName() const override { return m_page.Name; }
    CString GetPageUrl() const override { return m_pageUrl; }
    // Every row of a database reports the database's name and change date, not anything of its
    // own.
    CString GetItemName() const override { return m_database.Name; }
    COleDateTime GetDate() const override { return m_database.DateChanged; }

private:
    // This is a reference into the database row. It is not copied.
    const std::map<CString, _variant_t>& m_values;
    boost::shared_ptr<WebStyleBase> m_style;
    const WebDatabase& m_database;
    const WebPage& m_page;
    CString m_pageUrl;
    LinkResolver m_links;
};

// One element of a form. Its fields: "name", "label" (the name), "value", "default-value",
// "type" (textbox, list, radio, checkbox, text, description, separator), "required"
// ("required" or empty) and "control", the element's own HTML control.
class FormElementValues : public IItemMarkupValues {
public:
    FormElementValues(const WebFormAssetElement& element, const WebFormAsset& form, CString control)
        : m_element(element), m_form(form), m_control(std::move(control)) {}
    bool GetFieldText(const CString& name, CString& text, bool& isMarkup) const override {
        isMarkup = false;
        // Only "control" is marked as markup, because it is HTML built by FormControl. Every other
        // field is plain text.
        if (name == "name" || name == "label") text = m_element.get_Name();
        else if (name == "value") text = m_element.get_Value();
        else if (name == "default-value") text = m_element.get_DefaultValue();
        else if (name == "type") text = TypeText(m_element.get_FieldType());
        else if (name == "required") text = m_element.get_IsRequired() ? "required" : "";
        else if (name == "control") {
            text = m_control;
            isMarkup = true;
        } else
            return false;
        return true;
    }
    // Each known field is labelled by its own name. The list of names matches that of
    // GetFieldText.
    bool GetFieldLabel(const CString& name, CString& label) const override {
        if (name != "name" && name != "label" && name != "value" && name != "default-value" && name != "type" &&
            name != "required" && name != "control")
            return false;
        label = name;
        return true;
    }
    CString GetPageName() const override { return m_form.get_Name(); }
    // Form elements have no page address.
    CString GetPageUrl() const override { return ""; }
    CString GetItemName() const override { return m_element.get_Name(); }
    COleDateTime GetDate() const override { return COleDateTime(); }

    // Maps the element type to the "type" field's text. Any other value gives an empty string.
    static const char* TypeText(long type) {
        switch (type) {
        case WebFormAssetElement::FieldTypeTextbox: return "textbox";
        case WebFormAssetElement::FieldTypeList: return "list";
        case WebFormAssetElement::FieldTypeRadiobutton: return "radio";
        case WebFormAssetElement::FieldTypeCheckbox: return "checkbox";
        case WebFormAssetElement::FieldTypeAdditionalText: return "text";
        case WebFormAssetElement::FieldTypeDescription: return "description";
        case WebFormAssetElement::FieldTypeSeparator: return "separator";
        default: return "";
        }
    }

private:
    const WebFormAssetElement& m_element;
    const WebFormAsset& m_form;
    CString m_control;
};

std::string Escaped(const CString& text) { return EscapeHtml(text.GetString()).GetString(); }

// The HTML control of one form element; its label is part of it where it has one.
// Ids are the form's object id and the element's number, so two forms on a page keep theirs apart.
std::string FormControl(const WebFormAssetElement& element, const std::string& formID) {
    const std::string name = Escaped(element.get_Name());
    // For example, form id "f1" and element 7 give "f1-7". The label's for attribute points at
    // this id.
    const std::string id = fmt::format("{}-{}", formID, element.get_ID());
    const std::string required = element.get_IsRequired() ? " required" : "";
    const std::string label = fmt::format("<label for=\"{}\">{}</label>", id, name);
    switch (element.get_FieldType()) {
    case WebFormAssetElement::FieldTypeTextbox:
        // Multi-line text boxes default to 50 columns and 4 rows when width or height is not
        // positive. Single-line ones default to size 50.
        if (element.get_IsMultiline())
            return fmt::format("{} <textarea id=\"{}\" name=\"{}\" cols=\"{}\" rows=\"{}\"{}>{}</textarea>", label, id,
                               name, element.get_Width() > 0 ? element.get_Width() : 50,
                               element.get_Height() > 0 ? element.get_Height() : 4, required,
                               Escaped(element.get_DefaultValue()));
        return fmt::format("{} <input type=\"text\" id=\"{}\" name=\"{}\" size=\"{}\" value=\"{}\"{}>", label, id, name,
                           element.get_Width() > 0 ? element.get_Width() : 50, Escaped(element.get_DefaultValue()),
                           required);
    case WebFormAssetElement::FieldTypeList: {
        std::string options;
        // An option is preselected when its text equals the default value exactly.
        for (const auto& value : element.get_Values())
            options += fmt::format("<option{}>{}</option>", value == element.get_DefaultValue() ? " selected" : "",
                                   Escaped(value));
        return fmt::format("{} <select id=\"{}\" name=\"{}\"{}>{}</select>", label, id, name, required, options);
    }
    case WebFormAssetElement::FieldTypeRadiobutton: {
        std::string buttons;
        // Radio buttons share the element's name and have no id. Each sits in its own label, and
        // the group is titled by a span with the element name.
        for (const auto& value : element.get_Values())
            buttons += fmt::format(" <label><input type=\"radio\" name=\"{}\" value=\"{}\"{}{}> {}</label>", name,
                                   Escaped(value), value == element.get_DefaultValue() ? " checked" : "", required,
                                   Escaped(value));
        return fmt::format("<span>{}</span>{}", name, buttons);
    }
    case WebFormAssetElement::FieldTypeCheckbox: {
        // The box is checked when the default value is non-empty and converts to true. It submits
        // "yes" when the element has no value, and its label follows the input.
        const bool checked = !element.get_DefaultValue().IsEmpty() &&
                             Kavo::Convert::ToBoolean(_variant_t(element.get_DefaultValue()));
        return fmt::format("<input type=\"checkbox\" id=\"{}\" name=\"{}\" value=\"{}\"{}{}> {}", id, name,
                           element.get_Value().IsEmpty() ? std::string("yes") : Escaped(element.get_Value()),
                           checked ? " checked" : "", required, label);
    }
    // Additional text and description show the element's value, or its name when the value is
    // empty.
    case WebFormAssetElement::FieldTypeAdditionalText:
        return fmt::format("<span>{}</span>",
                           Escaped(element.get_Value().IsEmpty() ? element.get_Name() : element.get_Value()));
    case WebFormAssetElement::FieldTypeDescription:
        return fmt::format("<p>{}</p>",
                           Escaped(element.get_Value().IsEmpty() ? element.get_Name() : element.get_Value()));
    case WebFormAssetElement::FieldTypeSeparator:
        return "<hr>";
    default:
        return "";
    }
}

// Case-insensitive ASCII search.
std::size_t FindNoCase(std::string_view text, std::string_view lowerNeedle, std::size_t from) {
    // Only the text is folded to lower case, so the needle must already be lower case. A start
    // beyond the end gives npos.
    for (std::size_t at = from; at + lowerNeedle.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; same && i < lowerNeedle.size(); ++i) {
            char c = text[at + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == lowerNeedle[i];
        }
        if (same) return at;
    }
    return std::string_view::npos;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The src value of each <frame> tag of text: [begin, end) of the value as written.
std::vector<std::pair<std::size_t, std::size_t>> FrameSources(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> sources;
    std::size_t pos = 0;
    // Comments are skipped whole, so frame tags inside them are ignored. An unclosed comment or
    // tag ends the scan.
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        if (text.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", pos + 4);
            if (end == std::string_view::npos) break;
            pos = end + 3;
            continue;
        }
        const std::size_t tagEnd = text.find('>', pos);
        if (tagEnd == std::string_view::npos) break;
        // The character after "<frame" must be a blank, "/" or ">". For example, "<frameset" is
        // not taken, because "s" follows.
        const bool frame = FindNoCase(text, "<frame", pos) == pos && pos + 6 < text.size() &&
                           (IsSpace(text[pos + 6]) || text[pos + 6] == '/' || text[pos + 6] == '>');
        if (frame) {
            // The src attribute: a blank, "src", blanks, "=", blanks, then the value.
            for (std::size_t at = pos + 6; (at = FindNoCase(text, "src", at)) < tagEnd; at += 3) {
                // "src" must follow a blank, so an attribute such as "datasrc" does not count.
                if (!IsSpace(text[at - 1])) continue;
                std::size_t p = at + 3;
                while (p < tagEnd && IsSpace(text[p])) ++p;
                if (p >= tagEnd || text[p] != '=') continue;
                ++p;
                while (p < tagEnd && IsSpace(text[p])) ++p;
                // A "src =" with nothing after it inside the tag gives no value for this tag.
                if (p >= tagEnd) break;
                std::size_t begin = p, end;
                // A quoted value runs to the matching quote. If that quote lies past the tag's
                // end, the tag gives no value.
                if (text[p] == '"' || text[p] == '\'') {
                    begin = p + 1;
                    end = text.find(text[p], begin);
                    if (end == std::string_view::npos || end > tagEnd) break;
                } else {
                    // For example, an unquoted value in <frame src=a.html/> stops before the
                    // closing "/" and gives "a.html".
                    end = begin;
                    // Up to a blank or the end of the tag ("/>" included).
                    while (end < tagEnd && !IsSpace(text[end]) && !(text[end] == '/' && end + 1 == tagEnd)) ++end;
                }
                // Empty values are skipped. Only the first src of a tag is taken, because of the
                // break that follows.
                if (end > begin) sources.emplace_back(begin, end);
                break;
            }
        }
        // Scanning resumes after this tag whether or not a value was found.
        pos = tagEnd + 1;
    }
    return sources;
}

} // namespace

GridRenderers::GridRenderers(SiteBuilder& builder) : m_builder(builder) {}

// These are the type texts that Render handles for grids of unknown type.
bool GridRenderers::IsGeneratorGridType(std::string_view typeText) {
    return typeText == "overview" || typeText == "form";
}

// false means this class renders nothing for the grid, and the caller keeps it. Grids of unknown
// type are rendered only when their type text is "overview" or "form".
bool GridRenderers::Render(WebPage& page, const HtmlGridDefinition& grid, std::string_view typeText,
                           BuildReport& report, CString& out) {
    switch (grid.GridType) {
    case HtmlGridDefinition::GridTypeTopMenuItem: out = RenderTopMenu(page, grid, report); return true;
    case HtmlGridDefinition::GridTypePath: out = RenderPath(page, grid, report); return true;
    case HtmlGridDefinition::GridTypeToc: out = RenderToc(page, grid, report); return true;
    case HtmlGridDefinition::GridTypeData: out = RenderData(page, grid, report); return true;
    case HtmlGridDefinition::GridTypeUnknown:
        if (typeText == "overview") {
            out = RenderOverview(page, grid, report);
            return true;
        }
        if (typeText == "form") {
            out = RenderForm(page, grid, report);
            return true;
        }
        return false;
    default:
        return false;
    }
}

namespace {

enum class EntryState { Active, Open, Inactive };

// For example, an open entry without an open template but with an inactive one named "Off" uses
// "Off". Otherwise the state falls back to the base template name.
CString EntryTemplateName(const HtmlGridDefinition& grid, EntryState state) {
    const CString& own = state == EntryState::Active ? grid.ItemTemplateActiveName
                         : state == EntryState::Open ? grid.ItemTemplateOpenName
                                                     : grid.ItemTemplateInactiveName;
    if (!own.IsEmpty()) return own;
    // An open entry without a template of its own looks like the others.
    if (state == EntryState::Open && !grid.ItemTemplateInactiveName.IsEmpty()) return grid.ItemTemplateInactiveName;
    // Not ItemTemplateName: after a variant it names that variant's template.
    return grid.ItemTemplateBaseName;
}

} // namespace

namespace {

// The IDs of the pages above page on its way to the top of its tree.
std::set<long> Ancestors(WebProject& web, const WebPage& page) {
    // Empty or null steps and the page itself are left out, so only real ancestors are marked
    // open.
    WebPageManager::PageVector path;
    web.PageManager->GetPathToRootPages(path, page.GetProjectFolder().get(), page.ID);
    std::set<long> ids;
    for (const auto& step : path)
        if (step && !step->IsEmpty() && step->ID != page.ID) ids.insert(step->ID);
    return ids;
}

} // namespace

CString GridRenderers::RenderTopMenu(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    WebProject& web = m_builder.m_web;
    WebPageManager::PageList pages;
    const auto folder = page.GetProjectFolder();
    // A positive MenuNumber shows just the one global page at that position, if it exists.
    // Otherwise all global pages of the folder are shown.
    if (grid.MenuNumber > 0) {
        const auto one = web.PageManager->GetGlobalPageByPosition(folder.get(), grid.MenuNumber);
        if (one && !one->IsEmpty()) pages.push_back(one);
    } else {
        web.PageManager->GetGlobalPages(pages, folder.get(), true, true);
    }
    const std::set<long> above = Ancestors(web, page);
    std::vector<CString> cells;
    for (const auto& entry : pages) {
        // The current page is active, its ancestors are open, and any other page is inactive.
        const EntryState state = entry->ID == page.ID          ? EntryState::Active
                                 : above.count(entry->ID) != 0 ? EntryState::Open
                                                               : EntryState::Inactive;
        CString cell;
        // Entries whose URL cannot be computed are dropped, and RenderEntry has already reported
        // them.
        if (RenderEntry(page, *entry, EntryTemplateName(grid, state), ItemTemplate::TypeNavigation, nullptr, {},
                        report, cell))
            cells.push_back(cell);
    }
    return m_builder.Arrange(cells, grid, GridTemplate::TypeNavigation);
}

CString GridRenderers::RenderPath(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    WebProject& web = m_builder.m_web;
    WebPageManager::PageVector path;
    web.PageManager->GetPathToRootPages(path, page.GetProjectFolder().get(), page.ID);
    std::vector<CString> cells;
    std::set<long> seen;
    // The walk gives the page first: the breadcrumb starts at the top.
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        if (!*step || (*step)->IsEmpty() || !seen.insert((*step)->ID).second) continue;
        const bool current = (*step)->ID == page.ID;
        CString cell;
        if (RenderEntry(page, **step,
                        EntryTemplateName(grid, current ? EntryState::Active : EntryState::Inactive),
                        ItemTemplate::TypeNavigation, nullptr, {}, report, cell))
            cells.push_back(cell);
    }
    return m_builder.Arrange(cells, grid, GridTemplate::TypeNavigation);
}

CString GridRenderers::RenderToc(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    WebProject& web = m_builder.m_web;
    WebPageManager::PageList top;
    // A level above 1 starts from the pages of that level on the current page's path. Otherwise it
    // starts from the global pages.
    if (grid.Level > 1)
        web.PageManager->GetPagesForLevel(top, page.GetProjectFolder().get(), page.ID, grid.Level);
    else
        web.PageManager->GetGlobalPages(top, page.GetProjectFolder().get(), true, true);
    const std::set<long> above = Ancestors(web, page);
    // The set is shared by the whole recursion, so each page appears once in the table even when
    // it could be reached twice.
    std::set<long> seen; // a damaged tree may hold cycles
    // std::function is needed because the lambda calls itself for each entry's children.
    const std::function<CString(const WebPageManager::PageList&)> level = [&](const WebPageManager::PageList& pages) {
        std::vector<CString> cells;
        for (const auto& entry : pages) {
            if (!seen.insert(entry->ID).second) continue;
            const EntryState state = entry->ID == page.ID          ? EntryState::Active
                                     : above.count(entry->ID) != 0 ? EntryState::Open
                                                                   : EntryState::Inactive;
            CString cell;
            // An entry that cannot be rendered drops its whole subtree, because its children are
            // not visited.
            if (!RenderEntry(page, *entry, EntryTemplateName(grid, state),
                             ItemTemplate::TypeToc, nullptr, {}, report, cell))
                continue;
            WebPageManager::PageList children;
            entry->GetChildPages(children, true, true);
            // The children's grid is arranged separately and appended inside the parent's cell, so
            // nesting follows the tree.
            if (!children.empty()) cell += level(children);
            cells.push_back(cell);
        }
        return m_builder.Arrange(cells, grid, GridTemplate::TypeToc);
    };
    return level(top);
}

CString GridRenderers::RenderOverview(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    WebProject& web = m_builder.m_web;
    WebPageManager::PageList pages;
    // A positive level lists the pages of that level. Otherwise the current page's children are
    // listed.
    if (grid.Level > 0)
        web.PageManager->GetPagesForLevel(pages, page.GetProjectFolder().get(), page.ID, grid.Level);
    else
        page.GetChildPages(pages, true, true);
    std::vector<CString> cells;
    for (const auto& entry : pages) {
        // Rows caps the number of rendered cells. For example, with Rows 3, the fourth entry ends
        // the loop, while entries dropped by RenderEntry do not count.
        if (grid.Rows > 0 && static_cast<int>(cells.size()) >= grid.Rows) break;
        // The entry's first active article (of the grid's area when it names one) gives the fields.
        WebPageItemManager::ItemList items;
        web.PageItemManager->GetPageItems(entry.get(), items);
        boost::shared_ptr<WebPageItem> teaser;
        for (const auto& item : items) {
            if (!dynamic_cast<WebArticle*>(item.get()) || !web.PageItemManager->IsItemActive(item.get())) continue;
            if (!grid.AreaName.IsEmpty() && item->Area.CompareNoCase(grid.AreaName) != 0) continue;
            teaser = item;
            break;
        }
        // article is null when the entry has no active article, or none in the grid's area. The
        // entry is then shown without fields.
        auto* const article = dynamic_cast<WebArticle*>(teaser.get());
        // The resolver dereferences article. It is only called from EntryValues::GetFieldText when
        // an article is present.
        const auto links = [&](const CString& text, const CString& field) {
            return m_builder.ResolveLinks(
                text, page,
                CString(fmt::format("on page '{}', overview of '{}', article '{}' [{}], field {}",
                                    page.Name.GetString(), entry->Name.GetString(), article->Name.GetString(),
                                    article->ObjectID.GetString(), field.GetString())),
                report);
        };
        CString cell;
        if (RenderEntry(page, *entry, grid.ItemTemplateName, ItemTemplate::TypeOverview, article, links, report,
                        cell))
            cells.push_back(cell);
    }
    return m_builder.Arrange(cells, grid, GridTemplate::TypeOverview);
}

bool GridRenderers::RenderEntry(WebPage& page, WebPage& entry, const CString& templateName, int type,
                                WebArticle* article, const LinkResolver& links, BuildReport& report, CString& out) {
    WebProject& web = m_builder.m_web;
    Common::Template::TemplateProject& design = *m_builder.m_template;
    CString url;
    // The URL leads from the page being built to the entry, as both lie in the design's output.
    try {
        url = web.PageManager->GetRelativeVirtualPageUrlFromTo(&page, &entry, &design, &design);
    } catch (const std::exception& error) {
        // A page without a page template has no output file to lead to.
        report.Problems.push_back(
            CString(fmt::format("navigation entry '{}' left out: {}", entry.Name.GetString(), error.what())));
        return false;
    }
    const EntryValues values(entry, url, article, links);
    auto* const templates = design.GetItemTemplateManager();
    // An overview template may be made for the style of the article it shows.
    const auto kind = static_cast<ItemTemplate::TypeEnum>(type);
    // A template for the article's style is tried first, then the generic "-" one. Entries without
    // an article ask for "-" directly.
    auto itemTemplate = templates->GetItemTemplate(templateName, kind, article ? article->ArticleStyleName : "-");
    if (itemTemplate->IsEmpty() && article) itemTemplate = templates->GetItemTemplate(templateName, kind, "-");
    // With no template at all, the default link markup is used, and no problems are reported.
    if (itemTemplate->IsEmpty()) {
        out = RenderItemMarkup(DefaultEntryMarkup, values, nullptr);
        return true;
    }
    std::vector<MarkupProblem> problems;
    out = RenderItemMarkup(itemTemplate->TextCode.GetString(), values, &problems);
    const CString kindText = Common::Template::TemplateProjectHelper::GetStringByItemType(kind);
    // Problems are reported under the template's name and item type.
    m_builder.Report(report,
                     CString(fmt::format("item template '{}' ({})", templateName.GetString(), kindText.GetString())),
                     problems);
    return true;
}

CString GridRenderers::RenderData(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    WebProject& web = m_builder.m_web;
    WebPageItemManager::DatabaseList databases;
    web.PageItemManager->GetPageDatabases(&page, databases);
    // An unnamed row template means "standard".
    const CString rowTemplateName = grid.ItemTemplateName.IsEmpty() ? CString("standard") : grid.ItemTemplateName;
    auto* const templates = m_builder.m_template->GetItemTemplateManager();
    CString gridTemplateName = grid.GridTemplateName;
    CString pageUrl;
    // A page whose URL cannot be computed leaves pageUrl empty. Its rows are still rendered.
    try {
        pageUrl = web.PageManager->GetRelativeVirtualPageUrlFromTo(&page, &page, m_builder.m_template.get(),
                                                                   m_builder.m_template.get());
    } catch (const std::exception&) {
    }
    std::vector<std::vector<CString>> rows;
    bool wholeRows = true;
    for (const auto& database : databases) {
        if (!web.PageItemManager->IsItemActive(database.get())) continue;
        if (!grid.AreaName.IsEmpty() && database->Area.CompareNoCase(grid.AreaName) != 0) continue;
        // Without a grid template of its own, the grid takes that of the first database's style.
        if (gridTemplateName.IsEmpty()) gridTemplateName = database->get_GridTemplateName();
        // The database style's row template is tried first, then the generic "-" one.
        auto rowTemplate = templates->GetItemTemplate(rowTemplateName, ItemTemplate::TypeDatabase,
                                                      database->DatabaseStyleName);
        if (rowTemplate->IsEmpty())
            rowTemplate = templates->GetItemTemplate(rowTemplateName, ItemTemplate::TypeDatabase, "-");
        // wholeRows stays true only while every database so far has a row template. ArrangeRows
        // gets true when any database fell back to field cells or no row was produced.
        wholeRows = wholeRows && !rowTemplate->IsEmpty();
        const boost::shared_ptr<WebStyleBase> style = database->GetStyle();
        for (const auto& row : database->get_Items()) {
            // Rows caps the total across all databases. Once it is reached, every further database
            // breaks out on its first row.
            if (grid.Rows > 0 && static_cast<int>(rows.size()) >= grid.Rows) break;
            const RowValues values(row->Values, style, *database, page, pageUrl,
                                   [&](const CString& text, const CString& field) {
                return m_builder.ResolveLinks(
                    text, page,
                    CString(fmt::format("on page '{}', database '{}' [{}], field {}", page.Name.GetString(),
                                        database->Name.GetString(), database->ObjectID.GetString(),
                                        field.GetString())),
                    report);
            });
            // Each row starts as an empty cell list before it is filled, by a template or field by
            // field.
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
            // A templated row is one cell holding the whole rendered template.
            rows.back().push_back(RenderItemMarkup(rowTemplate->TextCode.GetString(), values, &problems));
            m_builder.Report(report, CString(fmt::format("item template '{}' (database)", rowTemplateName.GetString())),
                             problems);
        }
    }
    return m_builder.ArrangeRows(rows, gridTemplateName, GridTemplate::TypeDatabase, !wholeRows || rows.empty());
}

CString GridRenderers::RenderForm(WebPage& page, const HtmlGridDefinition& grid, BuildReport& report) {
    // A form grid's name names the form asset. A missing form is reported with the template file
    // and renders nothing.
    const auto form = m_builder.m_web.AssetManager->GetFormAssetByName(grid.Name);
    if (!form || form->IsEmpty()) {
        report.Problems.push_back(CString(fmt::format("{}: form grid '{}': there is no form of that name",
                                                      m_builder.m_templateFile.GetString(), grid.Name.GetString())));
        return "";
    }
    return RenderFormAsset(&page, *form, grid.ItemTemplateName, grid.GridTemplateName, report);
}

CString GridRenderers::RenderFormAsset(WebPage* page, WebFormAsset& form, const CString& itemTemplateName,
                                       const CString& gridTemplateName, BuildReport& report) {
    auto* const templates = m_builder.m_template->GetItemTemplateManager();
    // The "standard" template is used unless one is named. Forms always use the generic "-" style.
    const CString name = itemTemplateName.IsEmpty() ? CString("standard") : itemTemplateName;
    const auto itemTemplate = templates->GetItemTemplate(name, ItemTemplate::TypeFormular, "-");
    std::vector<CString> cells;
    std::vector<MarkupProblem> problems;
    for (const auto& element : form.get_Elements()) {
        // Ids are built from the form's object id made safe as a file name, so they stay valid
        // whatever the id holds.
        const std::string control = FormControl(*element, FileNameOf(form.get_ObjectID().GetString()));
        // Without an item template, each element is just its control.
        if (itemTemplate->IsEmpty()) {
            cells.push_back(CString(control));
            continue;
        }
        const FormElementValues values(*element, form, CString(control));
        std::vector<MarkupProblem> own;
        cells.push_back(RenderItemMarkup(itemTemplate->TextCode.GetString(), values, &own));
        // Problems from every element are gathered and reported once, after the loop.
        for (auto& problem : own) problems.push_back(std::move(problem));
    }
    m_builder.Report(report, CString(fmt::format("item template '{}' (form)", name.GetString())), problems);

    // Addresses that are object links lead where the page's links lead.
    const auto url = [&](const CString& text, const char* what) -> std::string {
        // Empty addresses give an empty string, so the hidden fields that get them are left out.
        if (text.IsEmpty()) return "";
        const CString where = CString(fmt::format("in form '{}' [{}], {}", form.get_Name().GetString(),
                                                  form.get_ObjectID().GetString(), what));
        // On a page, the page's own link resolution applies, and the result is made safe for the
        // attribute.
        if (page) return SafeUrl(m_builder.ResolveLinks(text, *page, where, report).GetString());
        // The form's own file lies one folder below the output folder.
        CString objectID;
        // A page link is turned into that page's file, prefixed with "../". The form page lies in
        // forms/, one folder below the output base.
        if (WebHelper::DetectObjectType(text, objectID, nullptr) == WebHelper::ObjectTypePage) {
            const auto target = m_builder.m_web.PageManager->GetPageByObjectID(objectID);
            try {
                if (target && !target->IsEmpty())
                    return "../" + UrlPath(m_builder.m_web.GetTemplateProjectsManager()
                                               ->GetRelativePageFileName(target.get(), m_builder.m_template.get())
                                               .GetPath()
                                               .GetString());
            } catch (const std::exception&) {
                // No page template, so no file: as broken as a missing page.
            }
            // A target that is missing, or that has no page file, is reported as a broken link,
            // and "#" takes its place.
            report.BrokenLinks.push_back(text + " (target not found)  " + where);
            return "#";
        }
        // Any other text is used as the address, escaped only where it would end the attribute.
        return SafeUrl(text.GetString());
    };
    // The layout carries only a grid template name: the caller's, or otherwise the form's own.
    HtmlGridDefinition layout;
    layout.GridTemplateName = gridTemplateName.IsEmpty() ? form.get_GridTemplateName() : gridTemplateName;
    std::string out = fmt::format("<form method=\"post\" action=\"{}\">", url(form.get_ActionUrl(), "script"));
    const auto hidden = [&](const char* field, const std::string& value) {
        // A hidden field is written only when its value is non-empty.
        if (!value.empty()) out += fmt::format("<input type=\"hidden\" name=\"{}\" value=\"{}\">", field, value);
    };
    hidden("subject", Escaped(form.get_EMailSubject()));
    hidden("success-url", url(form.get_SuccessPageUrl(), "success URL"));
    hidden("error-url", url(form.get_ErrorPageUrl(), "error URL"));
    out += m_builder.Arrange(cells, layout, GridTemplate::TypeFormular).GetString();
    out += "<input type=\"submit\"></form>";
    return CString(std::move(out));
}

CString GridRenderers::ResolveAssetLink(WebHelper::ObjectTypeEnum type, const CString& objectID,
                                        BuildReport& report) {
    WebProject& web = m_builder.m_web;
    std::string relative, bytes;
    CString objectName;
    // A text asset in the link category is itself an address, returned without publishing
    // anything. Other text assets are written to texts/<id>.txt.
    if (type == WebHelper::ObjectTypeText) {
        const auto text = web.AssetManager->GetTextAssetByObjectID(objectID);
        if (!text || text->IsEmpty()) return "";
        const auto category = text->GetAssetCategory();
        if (category && !category->IsEmpty() &&
            category->get_Name().CompareNoCase(WebAssetManager::GetLinkAssetCategoryName()) == 0)
            return CString(SafeUrl(text->get_Value().GetString()));
        relative = "texts/" + FileNameOf(text->get_ObjectID().GetString()) + ".txt";
        bytes = text->get_Value().GetString();
        objectName = text->get_ObjectID();
    } else if (type == WebHelper::ObjectTypeForm) {
        // A form asset becomes a page of its own under forms/. It is rendered with no page, so its
        // links are computed from forms/.
        const auto form = web.AssetManager->GetFormAssetByObjectID(objectID);
        if (!form || form->IsEmpty()) return "";
        relative = "forms/" + FileNameOf(form->get_ObjectID().GetString()) + ".html";
        // A page of its own, one folder down: links to pages lead up and over.
        const CString name = EscapeHtml(form->get_Name().GetString());
        bytes = fmt::format("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{}</title></head><body>\n{}\n"
                            "</body></html>\n",
                            name.GetString(),
                            RenderFormAsset(nullptr, *form, "", "", report).GetString());
        objectName = form->get_ObjectID();
    } else if (type == WebHelper::ObjectTypeFolder) {
        return ResolveFolderLink(objectID, report);
    } else {
        return "";
    }
    // A path that would leave the output folder gets no address and writes nothing.
    if (!StaysBelow(relative)) return "";
    // The file is written at most once per build, on the first link to it. Later links only get
    // its address.
    if (m_builder.m_copied.insert(relative).second) {
        Kavo::IO::Filename outputBase = web.Settings.get_OutputBaseFolder();
        outputBase.SetBackslash(false);
        const fs::path target = fs::path(outputBase.GetString()) / fs::path(relative);
        // Only a write that changed the file counts as copied and is recorded in the output store.
        if (WriteIfChanged(target, bytes)) {
            ++report.FilesCopied;
            OutputStore(&web).Record(CString(relative), "", objectName, SiteBuilder::OutputTypeFile);
        }
        // The file is marked changed whether or not its bytes differed.
        WebFileChangeManager(&web).MarkFileAsChanged(CString(target.string()));
    }
    // The address leads from the current page's folder up to the output base, then down to the
    // file.
    return CString(UpToOutput(m_builder.m_pageRelative.GetString()) + UrlPath(relative));
}

CString GridRenderers::ResolveFolderLink(const CString& objectID, BuildReport& report) {
    WebProject& web = m_builder.m_web;
    const auto asset = web.AssetManager->GetAssetByObjectID(objectID);
    auto* const folder = dynamic_cast<WebFolderAsset*>(asset.get());
    if (!folder || folder->IsEmpty()) return "";
    // Separators are normalised and outer slashes trimmed. For example, "\\pics\\big\\" becomes
    // "pics/big".
    std::string destination = folder->get_DestinationFolderRelative().GetString();
    for (char& c : destination)
        if (c == '\\') c = '/';
    while (!destination.empty() && destination.back() == '/') destination.pop_back();
    while (!destination.empty() && destination.front() == '/') destination.erase(0, 1);
    // A folder without a destination publishes to folders/<id>.
    if (destination.empty()) destination = "folders/" + FileNameOf(folder->get_ObjectID().GetString());
    if (!StaysBelow(destination)) return "";
    // The folder's files are published once per build, below the destination as they lie
    // below the source folder; the marker keeps later links from walking the folder again.
    if (m_builder.m_copied.insert("\n" + destination).second) {
        std::list<CString> files;
        web.AssetManager->GetAllDynamicFolderPathes(folder, files, "");
        const fs::path source = fs::path(folder->GetEffectiveSourceFolderAbsolute().GetString());
        for (const auto& file : files) {
            // Each file keeps its subfolder below the source. For example, source "C:/s" and file
            // "C:/s/a/b.png" give "pics/a" when the destination is "pics".
            const fs::path below = fs::path(file.GetString()).lexically_relative(source).parent_path();
            const std::string sub = below.empty() ? destination : destination + "/" + below.generic_string();
            if (!StaysBelow(sub)) continue;
            // The marker with a trailing newline records that at least one copy returned a path.
            // This is what gives the folder an address below.
            if (!m_builder.CopyAsset(Kavo::IO::Filename(file), CString(sub), report).IsEmpty())
                m_builder.m_copied.insert("\n" + destination + "\n");
        }
    }
    // A folder that published nothing has no address.
    if (m_builder.m_copied.count("\n" + destination + "\n") == 0) return "";
    // The trailing slash makes the address point at the folder itself.
    return CString(UpToOutput(m_builder.m_pageRelative.GetString()) + UrlPath(destination) + "/");
}

bool GridRenderers::MayBeFrameset(std::string_view text) {
    // Each "<" is checked for "<frameset" in any case, comments included. A true result only says
    // the tag appears somewhere, and RenderFrames does the real parse.
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
        if (FindNoCase(text.substr(at, 9), "<frameset", 0) == 0) return true;
    return false;
}

std::string GridRenderers::RenderFrames(WebPage& page, const std::string& text, BuildReport& report,
                                        std::vector<std::pair<CString, std::string>>& frames) {
    const CString framesetFile = m_builder.m_templateFile;
    const fs::path folder = fs::weakly_canonical(fs::path(framesetFile.GetString()).parent_path());
    const std::string pageRelative = m_builder.m_pageRelative.GetString();
    // For example, "news/index.html" gives the folder "news/" and the stem "index". A path without
    // "/" has an empty folder.
    const std::size_t slash = pageRelative.rfind('/');
    const std::string pageFolder = slash == std::string::npos ? "" : pageRelative.substr(0, slash + 1);
    std::string pageStem = pageRelative.substr(pageFolder.size());
    // A dot at position 0 is kept, so a name starting with a dot keeps its whole text as the stem.
    if (const std::size_t dot = pageStem.rfind('.'); dot != std::string::npos && dot > 0) pageStem.resize(dot);

    std::string out;
    std::size_t copied = 0;
    for (const auto& [begin, end] : FrameSources(text)) {
        const std::string src = text.substr(begin, end - begin);
        // Each src is resolved against the frameset file and made canonical, so ".." parts are
        // settled before the inside test.
        const fs::path file =
            fs::weakly_canonical(fs::path(HtmlFrameHelper::GetFrameFilePath(framesetFile, CString(src)).GetString()));
        // Only frames inside the template folder are the design's own.
        const fs::path inside = file.lexically_relative(folder);
        // A src holding ":" (a scheme or drive), leading outside the template folder, or naming no
        // regular file keeps its original text in the output.
        if (src.find(':') != std::string::npos || inside.empty() || *inside.begin() == ".." || !fs::is_regular_file(file))
            continue;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream frameText;
        frameText << in.rdbuf();
        // For example, "frames/top.html" flattens to "frames_top.html". With stem "index", the
        // frame becomes "index.frames_top.html" next to the page.
        std::string flat = inside.generic_string();
        for (char& c : flat)
            if (c == '/') c = '_';
        const std::string name = pageStem + "." + flat;
        // The frame is rendered as a template of the same page, and its output path is collected
        // for WriteFrames.
        const CString rendered = m_builder.RenderText(page, frameText.str(), CString(file.filename().string()), report);
        frames.emplace_back(CString(pageFolder + name), std::string(rendered.GetString(), rendered.GetLength()));
        // The text since the previous src is copied, and this src is replaced by the new file
        // name. The new file sits in the page's own folder, so no path is needed.
        out.append(text, copied, begin - copied);
        out += UrlPath(name);
        copied = end;
    }
    // Everything after the last rewritten src is copied unchanged.
    out.append(text, copied, std::string::npos);
    return out;
}

void GridRenderers::WriteFrames(WebPage& page, const std::vector<std::pair<CString, std::string>>& frames,
                                WebFileChangeManager& changes, BuildReport& report) {
    Kavo::IO::Filename outputBase = m_builder.m_web.Settings.get_OutputBaseFolder();
    outputBase.SetBackslash(false);
    for (const auto& [relative, text] : frames) {
        // A frame path leaving the output folder aborts the page with an exception instead of
        // being skipped.
        if (!StaysBelow(relative.GetString()))
            throw Kavo::ApplicationException("its frame file \"%s\" lies outside the output folder",
                                             relative.GetString());
        const fs::path output = fs::path(outputBase.GetString()) / fs::path(relative.GetString());
        // A changed frame file counts as a written page and is recorded with the template file's
        // name and the page's object id.
        if (WriteIfChanged(output, text)) {
            ++report.PagesWritten;
            OutputStore(&m_builder.m_web)
                .Record(relative, Kavo::IO::Filename(m_builder.m_templateFile).GetNameAndExt(), page.ObjectID,
                        SiteBuilder::OutputTypePage);
        }
        // Every frame file is marked changed, whether or not its bytes differed.
        changes.MarkFileAsChanged(CString(output.string()));
    }
}

} // namespace Common::Webbing::Generator
