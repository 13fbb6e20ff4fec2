/*
 * Lists article and database styles with their field definitions (styles), and creates a new style
 * with fields given on the command line (add-style). add-style checks its arguments before opening
 * the project. Then, in one transaction, it rejects a name already used by a style of the same
 * kind, stores each field and finally stores the style under its name.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Web/WebArticleStyle.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebProject.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace Ktweb {
namespace {

using Common::Webbing::WebArticleStyle;
using Common::Webbing::WebDatabaseStyle;
using Common::Webbing::WebStyleBase;
using FieldDef = Common::Webbing::WebGenericStyleFieldDefinitionBase;

// Prints one indented line per field: name, type as its XML attribute text, label, whether it is
// required, and the default.
void PrintFields(const WebStyleBase& style) {
    if (style.FieldDefs.empty()) std::printf("    (no fields)\n");
    for (const auto& field : style.FieldDefs) {
        const CString type = FieldDef::FieldTypeToXmlAttributeString(field->get_FieldType());
        std::printf("    %-16s %-24s label=\"%s\" required=%s default=\"%s\"\n", field->Name.GetString(),
                    type.GetString(), field->Label.GetString(), field->Required ? "yes" : "no",
                    field->DefaultValue.GetString());
    }
}

// One field from "NAME:TYPE[:LABEL[:DEFAULT]]"; a "*" after NAME makes it required.
// Returns false (with a message) for a bad text.
bool AddField(WebStyleBase& style, const std::string& text, long position) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // At most three colons split the text, so the default may itself contain colons:
    // "title*:text-singleline:Title:a:b" gives the parts title*, text-singleline, Title and a:b.
    for (std::size_t colon; parts.size() < 3 && (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    // A text with no colon gives one part and is rejected.
    if (parts.size() < 2) {
        std::fprintf(stderr, "ktweb add-style: '%s' is not NAME:TYPE[:LABEL[:DEFAULT]]\n", text.c_str());
        return false;
    }
    std::string name = parts[0];
    const bool required = !name.empty() && name.back() == '*';
    if (required) name.pop_back();
    // A null field from Create is reported as an unknown type.
    const auto field = FieldDef::Create(FieldDef::XmlAttributeStringToFieldType(parts[1].c_str()), &style);
    if (!field) {
        std::fprintf(stderr,
                     "ktweb add-style: unknown field type '%s' (text-singleline, text-multiline, "
                     "text-multiline-br, text-multiline-relative, datetime, list, image-select, url-select, "
                     "infotext, line, custom)\n",
                     parts[1].c_str());
        return false;
    }
    field->Name = name.c_str();
    // An empty or missing LABEL falls back to the name without its star.
    field->Label = parts.size() > 2 && !parts[2].empty() ? CString(parts[2]) : CString(name);
    if (parts.size() > 3) field->DefaultValue = parts[3].c_str();
    field->Required = required;
    // Positions start at 1 and follow the order of the arguments.
    field->Position = position;
    field->Validate(-1);
    field->Store();
    return true;
}

} // namespace

int RunStyles(int argc, char** argv) {
    return WithProject(argc, argv, 3, 3, "styles DIR", [](OpenedProject& project) {
        const auto& manager = *project.web.GetPageItemManager();
        std::list<boost::shared_ptr<WebArticleStyle>> articleStyles;
        manager.GetAllArticleStyles(articleStyles, WebArticleStyle::KindAll);
        std::list<boost::shared_ptr<WebDatabaseStyle>> databaseStyles;
        manager.GetAllDatabaseStyles(databaseStyles);

        for (const auto& style : articleStyles) {
            std::printf("article style %s (kind %d%s%s)\n", style->Name.GetString(), static_cast<int>(style->Kind),
                        style->IsUserSelectable ? ", selectable" : "",
                        manager.IsArticleStyleUsed(style->Name) ? ", used" : "");
            PrintFields(*style);
        }
        for (const auto& style : databaseStyles) {
            // A database style without SortBy is shown as sorted by its first field.
            CString sort = style->SortBy.IsEmpty() ? CString("first field") : style->SortBy;
            if (style->SortDescending) sort += " descending";
            std::printf("database style %s (sorted by %s%s%s)\n", style->Name.GetString(), sort.GetString(),
                        style->IsUserSelectable ? ", selectable" : "",
                        manager.IsDatabaseStyleUsed(style->Name) ? ", used" : "");
            PrintFields(*style);
        }
        std::printf("%zu article style(s), %zu database style(s)\n", articleStyles.size(), databaseStyles.size());
        return 0;
    });
}

int RunAddStyle(int argc, char** argv) {
    const char* const usage = "usage: ktweb add-style DIR NAME [--database [--sort FIELD] [--descending]] "
                              "NAME[*]:TYPE[:LABEL[:DEFAULT]]...\n";
    // NAME must be present and non-empty; fields are optional, so a style may have none.
    if (argc < 4 || argv[3][0] == '\0') {
        std::fputs(usage, stderr);
        return 2;
    }
    bool database = false, descending = false;
    const char* sortBy = "";
    std::vector<std::string> fields;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--database") == 0) {
            database = true;
        } else if (std::strcmp(argv[i], "--descending") == 0) {
            descending = true;
        } else if (std::strcmp(argv[i], "--sort") == 0 && i + 1 < argc) {
            sortBy = argv[++i];
        } else if (argv[i][0] == '-') {
            std::fputs(usage, stderr);
            return 2;
        } else {
            fields.push_back(argv[i]);
        }
    }
    // Sorting applies only to database styles, so --sort or --descending without --database is a
    // usage error.
    if (!database && (descending || *sortBy)) {
        std::fputs(usage, stderr);
        return 2;
    }
    return ChangeProject(argv, [&](OpenedProject& project) {
        const auto& manager = *project.web.GetPageItemManager();
        const CString name(argv[3]);
        boost::shared_ptr<WebStyleBase> style;
        if (database) {
            // Only a style of the same kind is looked for here.
            if (!manager.GetDatabaseStyleByName(name)->IsEmpty()) {
                std::fprintf(stderr, "ktweb add-style: there is a database style named '%s'\n", argv[3]);
                return 1;
            }
            auto databaseStyle = boost::shared_ptr<WebDatabaseStyle>(new WebDatabaseStyle(&project.web));
            databaseStyle->SortBy = sortBy;
            databaseStyle->SortDescending = descending;
            style = databaseStyle;
        } else {
            if (!manager.GetArticleStyleByName(name)->IsEmpty()) {
                std::fprintf(stderr, "ktweb add-style: there is an article style named '%s'\n", argv[3]);
                return 1;
            }
            style.reset(new WebArticleStyle(&project.web));
        }
        // A bad field returns 2, which leaves the transaction uncommitted, so fields already
        // stored are undone with it.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!AddField(*style, fields[i], static_cast<long>(i + 1))) return 2;
        // The casts match the type created above for the same database flag.
        if (database)
            static_cast<WebDatabaseStyle&>(*style).Store(name);
        else
            static_cast<WebArticleStyle&>(*style).Store(name);
        project.Commit();
        std::printf("added %s style %s with %ld field(s)\n", database ? "database" : "article", argv[3],
                    style->GetFieldCount());
        return 0;
    });
}

} // namespace Ktweb
