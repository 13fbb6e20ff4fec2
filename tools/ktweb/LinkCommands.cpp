// ktweb commands on assets and object links: listing assets, adding text assets, setting
// an article's value, and checking that every "oid://" link in the page items' values
// resolves.
#include "Commands.h"
#include "OpenedProject.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Web/Generator/SiteBuilder.h"
#include "Web/WebArticle.h"
#include "Web/WebAsset.h"
#include "Web/WebAssetCategory.h"
#include "Web/WebAssetManager.h"
#include "Web/WebDatabase.h"
#include "Web/WebFileAsset.h"
#include "Web/WebFolderAsset.h"
#include "Web/WebFormAsset.h"
#include "Web/WebHelper.h"
#include "Web/WebImageAsset.h"
#include "Web/WebPage.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebTextAsset.h"

#include <algorithm>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Ktweb {
namespace {

using Common::Webbing::WebAsset;
using Common::Webbing::WebAssetManager;
using Common::Webbing::WebHelper;
using Common::Webbing::WebPageItem;
using Common::Webbing::WebProject;

// As WithProject (WithProjectChange for a changing command), for commands that need the
// page, page item and asset managers.
int WithLinkProject(int argc, char** argv, int minArgs, int maxArgs, const char* usage, bool changing,
                    const ProjectBody& body) {
    // Wraps body so that it runs only when all three managers exist; otherwise it returns 1 with
    // the command name from argv[1]. The by-reference capture is used only during this call.
    const ProjectBody checked = [&](OpenedProject& project) {
        if (!project.web.PageManager || !project.web.PageItemManager || !project.web.AssetManager) {
            std::fprintf(stderr, "ktweb %s: the project has no page, page item or asset manager\n", argv[1]);
            return 1;
        }
        return body(project);
    };
    // changing chooses WithProjectChange over WithProject; both get the same checked body.
    return changing ? WithProjectChange(argc, argv, minArgs, maxArgs, usage, checked)
                    : WithProject(argc, argv, minArgs, maxArgs, usage, checked);
}

// One asset line: name, object id and category, and what else there is to say of it.
struct AssetLine {
    CString name;
    CString objectID;
    // Matched against category ids in PrintAssetGroup and looked up in the name map for assets
    // left over.
    long categoryID;
    CString detail;
};

// Overloads are chosen by the static type of the list's elements: only a list of image assets gets
// a detail; every other kind gets an empty one.
CString Detail(const Common::Webbing::WebAsset&) { return CString(); }
// The leading space lets the detail follow the category directly in the printed line.
CString Detail(const Common::Webbing::WebImageAsset& image) { return " " + DescribeImageFile(image); }

template <typename List> std::vector<AssetLine> Lines(const List& assets) {
    std::vector<AssetLine> lines;
    for (const auto& asset : assets)
        lines.push_back({asset->get_Name(), asset->get_ObjectID(), asset->get_CategoryID(), Detail(*asset)});
    // Some lists come ordered by value; a listing reads best by name.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const AssetLine& a, const AssetLine& b) { return a.name.CompareNoCase(b.name) < 0; });
    return lines;
}

// Prints the title with its count, then each category of this type with its matching assets, then
// the remaining assets with their category name or "(none)".
void PrintAssetGroup(const char* title, WebAsset::AssetTypeEnum type, const std::vector<AssetLine>& lines,
                     const WebAssetManager& assets, const std::map<long, CString>& categoryNames) {
    std::printf("%s (%zu)\n", title, lines.size());
    WebAssetManager::CategoryList categories;
    assets.GetAssetCategoriesByType(categories, type);
    // Each category with its assets, then those without a (known) category.
    std::vector<bool> printed(lines.size(), false);
    for (const auto& category : categories) {
        std::printf("  category %s\n", category->get_Name().GetString());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].categoryID != category->get_ID()) continue;
            std::printf("    %s [%s] category=%s%s\n", lines[i].name.GetString(), lines[i].objectID.GetString(),
                        category->get_Name().GetString(), lines[i].detail.GetString());
            printed[i] = true;
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (printed[i]) continue;
        // categoryNames covers the categories of every type, so an asset whose category belongs to
        // another type still shows that category's name; an id no category has shows "(none)".
        const auto known = categoryNames.find(lines[i].categoryID);
        std::printf("  %s [%s] category=%s%s\n", lines[i].name.GetString(), lines[i].objectID.GetString(),
                    known == categoryNames.end() ? "(none)" : known->second.GetString(), lines[i].detail.GetString());
    }
}

// Whether the link's target exists; a page link with a design title resolves by its page.
bool Resolves(const WebProject& web, const CString& link) {
    CString objectID;
    // DetectObjectType fills objectID from the link, and each kind is then checked with the lookup
    // that matches it.
    switch (WebHelper::DetectObjectType(link, objectID, nullptr)) {
    case WebHelper::ObjectTypePage: return !web.PageManager->GetPageByObjectID(objectID)->IsEmpty();
    case WebHelper::ObjectTypeProjectFolder: return !web.PageManager->GetProjectFolderByObjectID(objectID)->IsEmpty();
    case WebHelper::ObjectTypeArticle: return !web.PageItemManager->GetPageItemByObjectID(objectID)->IsEmpty();
    case WebHelper::ObjectTypeText: return !web.AssetManager->GetTextAssetByObjectID(objectID)->IsEmpty();
    case WebHelper::ObjectTypeForm: return !web.AssetManager->GetFormAssetByObjectID(objectID)->IsEmpty();
    case WebHelper::ObjectTypeImage: return !web.AssetManager->GetImageAssetByObjectID(objectID)->IsEmpty();
    case WebHelper::ObjectTypeFile: return !web.AssetManager->GetFileAssetByObjectID(objectID)->IsEmpty();
    case WebHelper::ObjectTypeFolder: {
        // A folder is found through the general asset lookup, and the type check rejects an asset
        // of another kind that has the same object id.
        const auto asset = web.AssetManager->GetAssetByObjectID(objectID);
        return !asset->IsEmpty() && asset->get_Type() == WebAsset::AssetTypeFolder;
    }
    // ObjectTypeNone, and any kind not listed above, counts as unresolved.
    default: return false;
    }
}

// Counts and prints the links of one value of an item.
struct LinkScanner {
    // Only a reference to the project is kept, so the project must outlive the scanner.
    explicit LinkScanner(const WebProject& project) : web(project) {}

    const WebProject& web;
    Kavo::Text::RegularExpressions::RegularExpression pattern{"oid://[^\\s\"'<>]+"};
    // With print false, Scan only counts and collects the broken links, as CollectBrokenLinks
    // needs.
    bool print = true;
    int links = 0;
    int broken = 0;
    // One text per broken link, holding the link, its outcome and its place, in the same form as
    // the printed line without the status.
    std::vector<std::string> brokenLines;

    void Scan(const WebPageItem& item, const CString& pageName, const CString& where, const CString& text) {
        Kavo::Text::RegularExpressions::RegularExpressionMatchList matches;
        pattern.Execute(text, matches);
        for (const auto& match : matches) {
            CString link = match->GetValue();
            bool ok = Resolves(web, link);
            // A link at the end of a sentence: the punctuation after it is not part of it,
            // unless the longer object id exists (ids may end in ".").
            if (!ok) {
                CString trimmed(link);
                trimmed.TrimRight(".,;:!?)");
                ok = Resolves(web, trimmed);
                link = trimmed;
            }
            // Every match counts, whether it resolves or not.
            ++links;
            CString outcome;
            if (ok) {
                const CString name = WebHelper::GetUserReadableObjectName(link, &web);
                // The readable name is added only when it differs from the link itself.
                if (name != link) outcome = " -> " + name;
            } else {
                CString objectID;
                ++broken;
                // Separates links of a kind that is not recognised from links of a known kind
                // whose target is missing.
                outcome = WebHelper::DetectObjectType(link, objectID, nullptr) == WebHelper::ObjectTypeNone
                              ? " (unknown kind)"
                              : " (target not found)";
            }
            CString place;
            // The place gives the item's kind, name and object id, the page name, and the field,
            // table, import or export that holds the link.
            place.Format("in %s '%s' [%s] on page '%s', %s", item.IsDatabase() ? "database" : "article", item.Name,
                         item.ObjectID, pageName, where);
            if (print)
                std::printf("%-7s %s%s  %s\n", ok ? "ok" : "BROKEN", link.GetString(), outcome.GetString(),
                            place.GetString());
            if (!ok) brokenLines.push_back((link + outcome + "  " + place).str());
        }
    }
};

} // namespace

int RunAssets(int argc, char** argv) {
    return WithLinkProject(argc, argv, 3, 3, "assets DIR", false, [](OpenedProject& project) {
        const WebAssetManager& assets = *project.web.AssetManager;
        WebAssetManager::CategoryList categories;
        assets.GetAllAssetCategories(categories);
        std::map<long, CString> categoryNames;
        // Maps the id of every category, whatever its type, to its name for the leftover assets in
        // each group.
        for (const auto& category : categories) categoryNames[category->get_ID()] = category->get_Name();

        WebAssetManager::FileAssetList files;
        assets.GetAllFileAssets(files);
        WebAssetManager::TextAssetList texts;
        assets.GetAllTextAssets(texts);
        WebAssetManager::FormAssetList forms;
        assets.GetAllFormAssets(forms);
        WebAssetManager::ImageAssetList images;
        assets.GetAllImageAssets(images);
        WebAssetManager::FolderAssetList folders;
        assets.GetAllFolderAssets(folders);

        PrintAssetGroup("file assets", WebAsset::AssetTypeFile, Lines(files), assets, categoryNames);
        PrintAssetGroup("text assets", WebAsset::AssetTypeText, Lines(texts), assets, categoryNames);
        PrintAssetGroup("form assets", WebAsset::AssetTypeForm, Lines(forms), assets, categoryNames);
        PrintAssetGroup("image assets", WebAsset::AssetTypeImage, Lines(images), assets, categoryNames);
        PrintAssetGroup("folder assets", WebAsset::AssetTypeFolder, Lines(folders), assets, categoryNames);
        // The total adds up all five lists, and "categor" takes "y" for exactly one category and
        // "ies" otherwise, including zero.
        std::printf("%zu asset(s) in %zu categor%s\n",
                    files.size() + texts.size() + forms.size() + images.size() + folders.size(), categories.size(),
                    categories.size() == 1 ? "y" : "ies");
        return 0;
    });
}

int RunAddTextAsset(int argc, char** argv) {
    return WithLinkProject(argc, argv, 5, 6, "add-text-asset DIR NAME TEXT [CATEGORY]", true,
                           [argc, argv](OpenedProject& project) {
        // Without a CATEGORY argument the asset gets category id 0.
        long categoryID = 0;
        CString addedCategory;
        if (argc == 6) {
            // The category is looked up by name among text categories only; when none exists it is
            // created and stored first, so its id can be given to the asset.
            auto category = project.web.AssetManager->GetAssetCategoryByName(argv[5], WebAsset::AssetTypeText);
            if (category->IsEmpty()) {
                category.reset(new Common::Webbing::WebAssetCategory(&project.web));
                category->put_Name(argv[5]);
                category->put_Type(WebAsset::AssetTypeText);
                category->Store();
                addedCategory = category->get_Name();
            }
            categoryID = category->get_ID();
        }
        Common::Webbing::WebTextAsset asset(&project.web);
        asset.put_Name(argv[3]);
        asset.put_Value(argv[4]);
        asset.put_CategoryID(categoryID);
        asset.Store();
        project.Commit();
        // This line is printed only when the category was created by this command.
        if (!addedCategory.IsEmpty()) std::printf("added text asset category %s\n", addedCategory.GetString());
        std::printf("added text asset %s [%s] -> %s\n", asset.get_Name().GetString(), asset.get_ObjectID().GetString(),
                    WebHelper::BuildObjectIDString(&asset).GetString());
        return 0;
    });
}

int RunSetItemValue(int argc, char** argv) {
    return WithLinkProject(argc, argv, 6, 6, "set-item-value DIR ITEM-OBJECT-ID FIELD VALUE", true,
                           [argv](OpenedProject& project) {
        const auto item = project.web.PageItemManager->GetPageItemByObjectID(argv[3]);
        auto* const article = dynamic_cast<Common::Webbing::WebArticle*>(item.get());
        if (item->IsEmpty() || !article) {
            std::fprintf(stderr, "ktweb set-item-value: no article with the object id '%s'\n", argv[3]);
            return 1;
        }
        // Sets or overwrites the value as a string; unlike add-row, the field name is not checked
        // against a style.
        article->Values[argv[4]] = _variant_t(argv[5]);
        article->Store();
        Common::Webbing::Generator::SiteBuilder::MarkPageForBuild(*article);
        project.Commit();
        std::printf("set %s of %s [%s]\n", argv[4], article->Name.GetString(), article->ObjectID.GetString());
        return 0;
    });
}

namespace {

// Every object link in the items' values, each checked by the scanner.
std::size_t ScanAllLinks(WebProject& web, LinkScanner& scanner) {
    Common::Webbing::WebPageItemManager::ItemList items;
    // The order by page, area, position and id makes the report follow each page's areas in
    // position order.
    web.PageItemManager->GetItemsBySql("SELECT * FROM PageItemView ORDER BY [PageID], [Area], [Position], [ID]",
                                       items, false);
    for (const auto& item : items) {
        const CString pageName = item->GetPage()->Name;
        if (const auto* article = dynamic_cast<const Common::Webbing::WebArticle*>(item.get())) {
            for (const auto& [name, value] : article->Values)
                scanner.Scan(*item, pageName, "field " + name, Kavo::Convert::ToString(value));
        } else if (const auto* database = dynamic_cast<const Common::Webbing::WebDatabase*>(item.get())) {
            // A database's whole field value XML is scanned as one text, reported as "table".
            scanner.Scan(*item, pageName, "table", database->get_FieldValuesXml());
        }
        // Import and export values are scanned for every item, article or database alike.
        for (const auto& [name, value] : item->ImportValues) scanner.Scan(*item, pageName, "import " + name, value);
        for (const auto& [name, value] : item->ExportValues) scanner.Scan(*item, pageName, "export " + name, value);
    }
    // Counts every item scanned, including those that hold no links.
    return items.size();
}

} // namespace

std::vector<std::string> CollectBrokenLinks(OpenedProject& project) {
    // A missing manager yields an empty list, the same result as a project with no broken links.
    if (!project.web.PageManager || !project.web.PageItemManager || !project.web.AssetManager) return {};
    LinkScanner scanner{project.web};
    scanner.print = false;
    ScanAllLinks(project.web, scanner);
    return scanner.brokenLines;
}

int RunLinks(int argc, char** argv) {
    return WithLinkProject(argc, argv, 3, 3, "links DIR", false, [](OpenedProject& project) {
        LinkScanner scanner{project.web};
        const std::size_t items = ScanAllLinks(project.web, scanner);
        // Every link has been printed by the time this summary appears, and the exit code is 0
        // even when some links are broken.
        std::printf("%d link(s) in %zu page item(s), %d broken\n", scanner.links, items, scanner.broken);
        return 0;
    });
}

} // namespace Ktweb
