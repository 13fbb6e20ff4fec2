/*
 * Implements the ktweb commands on page items. "items" lists a page's items grouped by area,
 * "add-item" creates an article or database item at the end of an area, "item" prints one
 * article's fields or one database's rows, and "add-row" appends a row to a database. Reading
 * commands run their lambda through WithProject; changing ones run it through ChangeProject or
 * WithProjectChange. Each changing command stores its objects, marks the page for building with
 * SiteBuilder and calls Commit last. Pages are found by their numeric id or their object id
 * through FindPage.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Kavo/Convert.h"
#include "Web/Generator/SiteBuilder.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"
#include "Web/WebDatabase.h"
#include "Web/WebDatabaseItem.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebPage.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Ktweb {
namespace {

using Common::Webbing::WebPage;
using Common::Webbing::WebPageItem;
using Common::Webbing::WebProject;

// A page by its id (all digits) or its object id; empty when there is none.
boost::shared_ptr<WebPage> FindPage(WebProject& web, const char* text) {
    // Empty text does not count as digits, so it goes to the object id lookup; "12" is looked up
    // as id 12, while "12a" is looked up as an object id.
    bool digits = *text != '\0';
    for (const char* c = text; *c; ++c) digits = digits && *c >= '0' && *c <= '9';
    if (digits) return web.PageManager->GetPageByID(std::atoi(text));
    return web.PageManager->GetPageByObjectID(text);
}

} // namespace

int RunItems(int argc, char** argv) {
    // Minimum and maximum are both 4, so argv[3] is always there and names the page.
    return WithProject(argc, argv, 4, 4, "items DIR PAGE", [argv](OpenedProject& project) {
        const auto page = FindPage(project.web, argv[3]);
        if (page->IsEmpty()) {
            std::fprintf(stderr, "ktweb items: no page with the id or object id '%s'\n", argv[3]);
            return 1;
        }
        std::list<boost::shared_ptr<WebPageItem>> items;
        page->GetItems(items, false);
        // By area name, each in position order as listed.
        std::map<CString, std::vector<boost::shared_ptr<WebPageItem>>> byArea;
        // Items with an empty area collect under the empty key, which prints as "(none)"; std::map
        // keeps the areas sorted by name.
        for (const auto& item : items) byArea[item->Area].push_back(item);

        std::printf("%s [%s]\n", page->Name.GetString(), page->ObjectID.GetString());
        const auto& manager = *project.web.GetPageItemManager();
        for (const auto& [area, list] : byArea) {
            std::printf("  area %s\n", area.IsEmpty() ? "(none)" : area.GetString());
            for (const auto& item : list)
                std::printf("    %s [%s] %s position=%ld %s\n", item->Name.GetString(), item->ObjectID.GetString(),
                            item->IsArticle() ? "article" : "database", item->Position,
                            manager.IsItemActive(item.get()) ? "active" : "inactive");
        }
        // The total counts the items of every area together.
        std::printf("%zu item(s)\n", items.size());
        return 0;
    });
}

int RunAddItem(int argc, char** argv) {
    // argv[3] is the page, argv[4] the area and argv[5] the name; the flags from argv[6] are
    // parsed before the project is opened, so a bad flag leaves it untouched.
    const char* const usage = "usage: ktweb add-item DIR PAGE AREA NAME [--database] [--style STYLE] [--draft]\n";
    if (argc < 6) {
        std::fputs(usage, stderr);
        return 2;
    }
    bool database = false, draft = false;
    const char* style = nullptr;
    for (int i = 6; i < argc; ++i) {
        if (std::strcmp(argv[i], "--database") == 0) {
            database = true;
        } else if (std::strcmp(argv[i], "--draft") == 0) {
            draft = true;
        } else if (std::strcmp(argv[i], "--style") == 0 && i + 1 < argc) {
            style = argv[++i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    return ChangeProject(argv, [&](OpenedProject& project) {
        const auto page = FindPage(project.web, argv[3]);
        // A project folder found by the id is rejected with the same message as a missing page.
        if (page->IsEmpty() || page->IsProjectFolder()) {
            std::fprintf(stderr, "ktweb add-item: no page with the id or object id '%s'\n", argv[3]);
            return 1;
        }
        const auto& manager = *project.web.GetPageItemManager();
        boost::shared_ptr<WebPageItem> item;
        if (database) {
            auto table = boost::shared_ptr<Common::Webbing::WebDatabase>(new Common::Webbing::WebDatabase(page.get()));
            // Without --style, databases get "Table" and articles get "Text"; the style name is
            // not checked against the project here.
            table->DatabaseStyleName = style ? style : "Table";
            item = table;
        } else {
            auto article = boost::shared_ptr<Common::Webbing::WebArticle>(new Common::Webbing::WebArticle(page.get()));
            article->ArticleStyleName = style ? style : "Text";
            item = article;
        }
        item->PageID = page->ID;
        item->Area = argv[4];
        item->Name = argv[5];
        // One above the highest position in this page's area puts the item last; for example, a
        // highest position of 3 gives 4.
        item->Position = manager.GetHighestPageItemPosition(page.get(), item->Area) + 1;
        item->ObjectID = manager.GeneratePageItemObjectID(item->Name, 0);
        // A draft stays in the first workflow state, which is not active while the
        // project's workflow option is on.
        item->WorkflowState = draft ? WebPage::WorkflowStateInitial : WebPage::WorkflowStateReleased;
        item->Validate(-1);
        item->Store();
        // Commit is called last, after the item is stored and its page is marked for building.
        Common::Webbing::Generator::SiteBuilder::MarkPageForBuild(*item);
        project.Commit();
        std::printf("added %s %s [%s] to area %s of %s\n", database ? "database" : "article", item->Name.GetString(),
                    item->ObjectID.GetString(), item->Area.GetString(), page->ObjectID.GetString());
        return 0;
    });
}


namespace {

// A value's display text, its later lines indented under the first.
std::string Indented(const CString& text, int indent) {
    // A carriage return is dropped so that CRLF counts as a single break, and every line feed is
    // followed by indent spaces; for example, "a\r\nb" with 4 gives "a\n    b".
    std::string out;
    for (const char c : text.view()) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out.append(static_cast<std::size_t>(indent), ' ');
    }
    return out;
}

// Prints a heading with the name, object id and style, then the fields the style defines, then
// stored values the style does not name.
void PrintArticle(const Common::Webbing::WebArticle& article) {
    const auto style = article.GetStyle();
    std::printf("article %s [%s], style %s\n", article.Name.GetString(), article.ObjectID.GetString(),
                article.ArticleStyleName.IsEmpty() ? "(none)" : article.ArticleStyleName.GetString());
    std::set<CString> shown;
    // The style's fields in their order, each with its label and display text.
    if (style && !style->IsEmpty()) {
        for (const auto& field : style->FieldDefs) {
            const auto value = article.Values.find(field->Name);
            // A field with no stored value is formatted from an empty variant, so it still gets a
            // line.
            const _variant_t stored = value == article.Values.end() ? _variant_t() : value->second;
            CString label = field->Label.IsEmpty() ? field->Name : field->Label;
            // A label that differs from the name shows as "name (label)"; a missing label, or one
            // equal to the name, shows the name alone.
            if (label != field->Name) label = field->Name + " (" + label + ")";
            std::printf("  %s: %s\n", label.GetString(), Indented(field->FormatString(stored), 4).c_str());
            // Recording the name lets the loop below skip values already printed under the style.
            shown.insert(field->Name);
        }
    }
    // Values of fields the style does not have are kept; they show as stored.
    for (const auto& [name, value] : article.Values) {
        if (shown.count(name)) continue;
        std::printf("  %s (not in the style): %s\n", name.GetString(),
                    Indented(Kavo::Convert::ToString(value), 4).c_str());
    }
}

// The rows as a table: a column per field of the style, cells as display texts, in the
// style's sort order.
void PrintDatabase(Common::Webbing::WebDatabase& database) {
    std::printf("database %s [%s], style %s\n", database.Name.GetString(), database.ObjectID.GetString(),
                database.DatabaseStyleName.IsEmpty() ? "(none)" : database.DatabaseStyleName.GetString());
    const auto style = database.GetStyle();
    auto& rows = database.get_Items();
    std::vector<CString> header{"row"};
    // Without a style the header holds only "row", so the loop below adds no cells and each line
    // shows just the row id.
    if (style && !style->IsEmpty())
        for (const auto& field : style->FieldDefs) header.push_back(field->Label.IsEmpty() ? field->Name : field->Label);
    std::vector<std::vector<CString>> cells;
    for (const auto& row : rows) {
        std::vector<CString> line{CString(std::to_string(row->ID))};
        // column + 1 < header.size() leaves out the "row" column, so display column i fills header
        // entry i + 1; for example, 3 fields give a header of size 4 and columns 0 to 2.
        for (std::size_t column = 0; column + 1 < header.size(); ++column) {
            CString text = Kavo::Convert::ToString(row->GetColumnDisplayText(static_cast<int>(column)));
            // Line feeds become spaces so that each row stays on one table line.
            text.Replace("\n", " ");
            line.push_back(text);
        }
        cells.push_back(std::move(line));
    }
    PrintTextTable(header, cells, "  ", 0);
    std::printf("  %zu row(s)\n", rows.size());
}

} // namespace

int RunItem(int argc, char** argv) {
    return WithProject(argc, argv, 4, 4, "item DIR OBJECTID", [argv](OpenedProject& project) {
        const auto item = project.web.PageItemManager->GetPageItemByObjectID(argv[3]);
        if (item->IsEmpty()) {
            std::fprintf(stderr, "ktweb item: no page item with the object id '%s'\n", argv[3]);
            return 1;
        }
        const auto page = item->GetPage();
        // An article is tried first, then a database; an item of any other kind prints only the
        // page line below.
        if (const auto* article = dynamic_cast<const Common::Webbing::WebArticle*>(item.get())) {
            PrintArticle(*article);
        } else if (auto* database = dynamic_cast<Common::Webbing::WebDatabase*>(item.get())) {
            PrintDatabase(*database);
        }
        std::printf("on page %s [%s], area %s, position %ld\n", page->Name.GetString(), page->ObjectID.GetString(),
                    item->Area.GetString(), item->Position);
        return 0;
    });
}

int RunAddRow(int argc, char** argv) {
    // Between 5 and 1000 arguments: argv[3] is the database's object id, and at least one
    // FIELD=VALUE follows from argv[4].
    return WithProjectChange(argc, argv, 5, 1000, "add-row DIR OBJECTID FIELD=VALUE...", [argc, argv](OpenedProject& project) {
        const auto item = project.web.PageItemManager->GetPageItemByObjectID(argv[3]);
        auto* const database = dynamic_cast<Common::Webbing::WebDatabase*>(item.get());
        // An item that exists but is not a database gets the same message as a missing one.
        if (item->IsEmpty() || !database) {
            std::fprintf(stderr, "ktweb add-row: no database with the object id '%s'\n", argv[3]);
            return 1;
        }
        const auto style = database->GetStyle();
        const auto row = Common::Webbing::WebDatabaseItem::Create(database);
        // The style's defaults are filled in first, so the given values overwrite them and fields
        // not named keep their defaults.
        project.web.PageItemManager->FillDefaultValuesFromStyle(row.get());
        for (int i = 4; i < argc; ++i) {
            const char* equals = std::strchr(argv[i], '=');
            // Only the first "=" splits the argument, so "a=b=c" sets field a to "b=c" and "a="
            // sets it to an empty string; a missing "=" or an empty field name is rejected.
            if (!equals || equals == argv[i]) {
                std::fprintf(stderr, "ktweb add-row: '%s' is not FIELD=VALUE\n", argv[i]);
                return 2;
            }
            const CString field(std::string_view(argv[i], static_cast<std::size_t>(equals - argv[i])));
            // Any field name is accepted when there is no style or the style is empty. A rejection
            // returns before any Store call below.
            if (style && !style->IsEmpty() && !style->GetFieldByName(field)) {
                std::fprintf(stderr, "ktweb add-row: the style %s has no field '%s'\n", style->Name.GetString(),
                             field.GetString());
                return 1;
            }
            // Every value is stored as a string variant, whatever type the field has.
            row->Values[field] = _variant_t(CString(equals + 1));
        }
        // The row is stored, then the database, then the page is marked for building, and Commit
        // comes last.
        row->Store();
        database->Store();
        Common::Webbing::Generator::SiteBuilder::MarkPageForBuild(*database);
        project.Commit();
        std::printf("added row %ld to %s [%s]\n", row->ID, database->Name.GetString(), database->ObjectID.GetString());
        return 0;
    });
}

} // namespace Ktweb
