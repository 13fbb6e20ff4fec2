/*
 * Finds, lists and reorganises the project's assets. Each query runs on the project connection and
 * returns new objects of the matching WebAsset subclass, and an empty object when nothing matches.
 * An optional cache, switched by SetCacheActive and allowed only when IsInternalCachingAllowed
 * held when the manager was built, keeps the objects handed out per lookup key, so callers share
 * them; entries stay until ClearCache. The file part maps file and image assets to paths under the
 * media folders. It confines relative folders and resolves real paths before any move or rename on
 * disk, and puts the disk back when storing the matching rows fails.
 */
#include "Web/WebAssetManager.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/FileHelper.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Gui/Abstractor.h"
#include "Kavo/IO/IOException.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Resources/ResourceIds.h"
#include "Web/WebAssetCategory.h"
#include "Web/WebFileAsset.h"
#include "Web/WebFolderAsset.h"
#include "Web/WebFormAsset.h"
#include "Web/WebImageAsset.h"
#include "Web/WebProject.h"
#include "Web/WebTextAsset.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace Common::Webbing {

using Kavo::Convert;
using Kavo::Data::DataConnection;
using Kavo::Data::DataRecordset;
using Kavo::IO::Filename;
namespace Sql = Kavo::Data::Sql;

namespace {

// The number of numbered suffixes, _01 to _10, that GenerateAssetObjectID tries before it falls
// back to a GUID.
constexpr int kObjectIDSuffixes = 10;
constexpr int kBackpackTypeAsset = WebProject::BackpackInfoTypeAsset;

// Throws ApplicationException when the manager has no project; every query below reaches the
// connection through it.
DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The asset manager belongs to no web project.");
    return web->Settings.get_Connection();
}

// Never returns null: a new empty T when the query finds nothing, else a T loaded from the first
// row; further rows are ignored.
template <typename T> boost::shared_ptr<T> LoadFirst(WebProject* web, const CString& sql) {
    DataRecordset rows = Connection(web).Execute(sql);
    boost::shared_ptr<T> asset(new T(web));
    if (!rows.Eof()) asset->Load(rows);
    return asset;
}

// A lookup through one cache map: a hit is the object handed out before; a miss is
// never cached, so a row added later is found.
template <typename T, typename Map, typename Key>
boost::shared_ptr<T> CachedLookup(bool cached, Map& map, const Key& key, WebProject* web, const CString& sql) {
    if (cached) {
        const auto found = map.find(key);
        // A hit returns the very object handed out before, so changes a caller makes to it are
        // seen by later callers of the same key.
        if (found != map.end()) return found->second;
    }
    boost::shared_ptr<T> asset = LoadFirst<T>(web, sql);
    if (cached && !asset->IsEmpty()) map[key] = asset;
    return asset;
}

template <typename T> void LoadList(WebProject* web, std::list<boost::shared_ptr<T>>& list, const CString& sql) {
    // The caller's list is cleared first; a query or Load that throws leaves it empty or holding
    // the rows read so far.
    list.clear();
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        boost::shared_ptr<T> asset(new T(web));
        asset->Load(rows);
        list.push_back(asset);
    }
}

void LoadIDs(WebProject* web, std::list<long>& list, const CString& sql) {
    list.clear();
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext())
        list.push_back(rows.GetLong("ID"));
}

// Takes column 0 of each row, converted to text, whatever that column is named.
void LoadTexts(WebProject* web, std::vector<CString>& list, const CString& sql) {
    list.clear();
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext())
        list.push_back(Convert::ToString(rows[0]));
}

// Each entry is the row's Name followed by its ObjectID.
void LoadNamesAndObjectIDs(WebProject* web, std::list<MiniContainer2>& list, const CString& sql) {
    list.clear();
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext())
        list.push_back({rows.GetText("Name"), rows.GetText("ObjectID")});
}

// A relative folder as typed or stored, made safe and uniform: "\" and "/" both
// separate, and empty, ".", ".." and drive ("c:") segments are dropped, so the folder
// stays below the files folder. Segments are joined by "/", none at the ends.
CString ConfineRelativeFolder(const CString& folder) {
    // Example: "\a\..\c:\b/./d/" becomes "/a/../c:/b/./d/", whose segments "", "a", "..", "c:",
    // "b", ".", "d" and "" leave "a/b/d"; ".." is dropped, not resolved against its parent.
    CString text = folder;
    text.Replace('\\', '/');
    CString result;
    int start = 0;
    // The <= takes the segment after the last separator, or the whole text when there is none; an
    // empty folder runs the loop once and returns empty.
    while (start <= text.GetLength()) {
        int end = text.Find('/', start);
        if (end < 0) end = text.GetLength();
        const CString segment = text.Mid(start, end - start);
        // Any two-character segment ending in ':' counts as a drive.
        const bool drive = segment.GetLength() == 2 && segment[1] == ':';
        if (!segment.IsEmpty() && segment != "." && segment != ".." && !drive) {
            if (!result.IsEmpty()) result += '/';
            result += segment;
        }
        start = end + 1;
    }
    return result;
}

// The name and extension of a stored file name; never a folder part, "." or "..".
CString SafeFileName(const CString& value) {
    const CString name = Filename(value).GetNameAndExt();
    // An empty result for "." or ".." leaves callers combining a folder with no file name.
    return name == "." || name == ".." ? CString() : name;
}

// True when path is folder itself or lies below it (whole segments), comparing
// letters without case; the rest after folder goes to rest.
bool IsInFolderNoCase(const CString& path, const CString& folder, CString& rest) {
    const int length = folder.GetLength();
    // Example: folder "/p/media/files" and path "/p/media/files/a/b" match with rest "a/b", while
    // "/p/media/files2" fails at the next test because '2' is no separator.
    if (path.GetLength() < length || path.Left(length).CompareNoCase(folder) != 0) return false;
    // The match must end on a segment boundary: a separator next in path, folder ending in one, or
    // an empty folder, which any path matches.
    if (path.GetLength() > length && path[length] != '/' && (length == 0 || folder[length - 1] != '/')) return false;
    rest = path.Mid(length);
    // Separators left at the ends after the cut are trimmed, so rest never starts with '/'.
    rest.Trim('/');
    return true;
}

// A key for two texts that keeps "a"+"bc" apart from "ab"+"c".
std::string PairKey(const CString& a, const CString& b) { return a.str() + '\x1f' + b.str(); }

} // namespace

// One map per lookup kind. The text keys are the looked-up strings as std::string, compared
// exactly, so a hit needs the same letters and case as before.
struct WebAssetManager::Cache {
    bool active = false;
    // Fixed when the manager is built; IsCacheActive needs both this and active.
    const bool allowed = IsInternalCachingAllowed();
    std::unordered_map<long, TextAssetPtr> textByID;
    std::unordered_map<std::string, TextAssetPtr> textByObjectID;
    std::unordered_map<long, FileAssetPtr> fileByID;
    std::unordered_map<std::string, FileAssetPtr> fileByObjectID;
    std::unordered_map<long, ImageAssetPtr> imageByID;
    std::unordered_map<std::string, ImageAssetPtr> imageByObjectID;
    std::unordered_map<std::string, ImageAssetPtr> imageByFileName;
    std::unordered_map<long, FormAssetPtr> formByID;
    std::unordered_map<std::string, FormAssetPtr> formByObjectID;
    std::unordered_map<std::string, FormAssetPtr> formByName;
    std::unordered_map<std::string, AssetPtr> byBackpackKey;
    std::unordered_map<std::string, AssetPtr> byBackpackKeyValue;

    void Clear() {
        textByID.clear();
        textByObjectID.clear();
        fileByID.clear();
        fileByObjectID.clear();
        imageByID.clear();
        imageByObjectID.clear();
        imageByFileName.clear();
        formByID.clear();
        formByObjectID.clear();
        formByName.clear();
        byBackpackKey.clear();
        byBackpackKeyValue.clear();
    }
};

// The cache is created with the manager, so every lookup can pass its maps even while caching is
// off.
WebAssetManager::WebAssetManager(WebProject* const web) : WebManagerBase(web), m_cache(std::make_unique<Cache>()) {}
WebAssetManager::~WebAssetManager() = default;

void WebAssetManager::ClearCache() { m_cache->Clear(); }
void WebAssetManager::SetCacheActive(bool active) { m_cache->active = active; }
bool WebAssetManager::IsCacheActive() const { return m_cache->active && m_cache->allowed; }

// ---- Categories ----

WebAssetManager::CategoryPtr WebAssetManager::GetAssetCategoryByID(long id) const {
    // Category lookups are never cached; each call queries again.
    return LoadFirst<WebAssetCategory>(GetWeb(), Sql::Format("SELECT * FROM AssetCategory WHERE ID=%d", id));
}

WebAssetManager::CategoryPtr WebAssetManager::GetAssetCategoryByName(const CString& name,
                                                                     WebAsset::AssetTypeEnum type) const {
    return LoadFirst<WebAssetCategory>(
        GetWeb(), Sql::Format("SELECT * FROM AssetCategory WHERE [Name]='%s' and [Type]=%d", name, type));
}

void WebAssetManager::GetAllAssetCategories(CategoryList& list) const {
    LoadList(GetWeb(), list, "SELECT * FROM [AssetCategory] ORDER BY [Type], [Name]");
}

void WebAssetManager::GetAssetCategoriesByType(CategoryList& list, WebAsset::AssetTypeEnum type) const {
    LoadList(GetWeb(), list, Sql::Format("SELECT * FROM AssetCategory WHERE [Type]=%d ORDER BY [Name]", type));
}

int WebAssetManager::CountAssetsInCategory(const WebAssetCategory* const category) const {
    // A null category counts as 0 without a query.
    if (!category) return 0;
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format(
        "SELECT COUNT(*) FROM Asset WHERE [Type]=%d AND CategoryID=%d", category->get_Type(), category->get_ID()));
    return rows.Eof() ? 0 : Convert::ToInt(rows[0]);
}

CString WebAssetManager::GetLinkAssetCategoryName() {
    return LoadMessageText(KtCommonWebTemplate::Resources::IDS_LINK_ASSET_CATEGORY);
}

// ---- Single lookups ----

WebAssetManager::TextAssetPtr WebAssetManager::GetTextAssetByID(long id) const {
    return CachedLookup<WebTextAsset>(IsCacheActive(), m_cache->textByID, id, GetWeb(),
                                      Sql::Format("SELECT * FROM Asset WHERE [ID]=%d AND [Type]=%d", id,
                                                  WebAsset::AssetTypeText));
}

WebAssetManager::FileAssetPtr WebAssetManager::GetFileAssetByID(long id) const {
    return CachedLookup<WebFileAsset>(IsCacheActive(), m_cache->fileByID, id, GetWeb(),
                                      Sql::Format("SELECT * FROM Asset WHERE [ID]=%d AND [Type]=%d", id,
                                                  WebAsset::AssetTypeFile));
}

WebAssetManager::ImageAssetPtr WebAssetManager::GetImageAssetByID(long id) const {
    return CachedLookup<WebImageAsset>(IsCacheActive(), m_cache->imageByID, id, GetWeb(),
                                       Sql::Format("SELECT * FROM Asset WHERE [ID]=%d AND [Type]=%d", id,
                                                   WebAsset::AssetTypeImage));
}

WebAssetManager::FormAssetPtr WebAssetManager::GetFormAssetByID(long id) const {
    // Forms are read from AssetFormView, which also carries the Form columns such as EMail and
    // ActionUrl. Here the row keeps "Asset.ID", which WebAsset::Load reads when there is no "ID".
    return CachedLookup<WebFormAsset>(IsCacheActive(), m_cache->formByID, id, GetWeb(),
                                      Sql::Format("SELECT * FROM AssetFormView WHERE Asset.ID=%d AND [Type]=%d", id,
                                                  WebAsset::AssetTypeForm));
}

WebAssetManager::TextAssetPtr WebAssetManager::GetTextAssetByObjectID(const CString& objectID) const {
    return CachedLookup<WebTextAsset>(IsCacheActive(), m_cache->textByObjectID, objectID.str(), GetWeb(),
                                      Sql::Format("SELECT * FROM Asset WHERE [ObjectID]='%s' AND [Type] = %d",
                                                  objectID, WebAsset::AssetTypeText));
}

WebAssetManager::FileAssetPtr WebAssetManager::GetFileAssetByObjectID(const CString& objectID) const {
    return CachedLookup<WebFileAsset>(IsCacheActive(), m_cache->fileByObjectID, objectID.str(), GetWeb(),
                                      Sql::Format("SELECT * FROM Asset WHERE [ObjectID]='%s' AND [Type] = %d",
                                                  objectID, WebAsset::AssetTypeFile));
}

WebAssetManager::ImageAssetPtr WebAssetManager::GetImageAssetByObjectID(const CString& objectID) const {
    return CachedLookup<WebImageAsset>(IsCacheActive(), m_cache->imageByObjectID, objectID.str(), GetWeb(),
                                       Sql::Format("SELECT * FROM Asset WHERE [ObjectID]='%s' AND [Type] = %d",
                                                   objectID, WebAsset::AssetTypeImage));
}

WebAssetManager::FormAssetPtr WebAssetManager::GetFormAssetByObjectID(const CString& objectID) const {
    // [Asset].[ID] AS [ID] gives the row an "ID" column, which WebAsset::Load prefers over
    // "Asset.ID".
    return CachedLookup<WebFormAsset>(
        IsCacheActive(), m_cache->formByObjectID, objectID.str(), GetWeb(),
        Sql::Format("SELECT [Asset].[ID] AS [ID],* FROM AssetFormView WHERE [ObjectID]='%s' AND [Type] = %d", objectID,
                    WebAsset::AssetTypeForm));
}

WebAssetManager::FormAssetPtr WebAssetManager::GetFormAssetByName(const CString& name) const {
    return CachedLookup<WebFormAsset>(
        IsCacheActive(), m_cache->formByName, name.str(), GetWeb(),
        Sql::Format("SELECT [Asset].[ID] AS [ID],* FROM AssetFormView WHERE [Name]='%s' AND [Type] = %d", name,
                    WebAsset::AssetTypeForm));
}

WebAssetManager::ImageAssetPtr WebAssetManager::GetImageAssetByFileName(const CString& fileName) const {
    // An empty file name gives an empty image without a query and is never cached.
    if (fileName.IsEmpty()) return ImageAssetPtr(new WebImageAsset(GetWeb()));
    return CachedLookup<WebImageAsset>(IsCacheActive(), m_cache->imageByFileName, fileName.str(), GetWeb(),
                                       Sql::Format("SELECT * FROM Asset WHERE [Value]='%s' AND [Type] = %d", fileName,
                                                   WebAsset::AssetTypeImage));
}

namespace {

// The backpack lookups share their maps between images and files: a hit of the other
// class answers null rather than an asset of the wrong class.
template <typename T>
boost::shared_ptr<T> BackpackLookup(bool cached, std::unordered_map<std::string, WebAssetManager::AssetPtr>& map,
                                    const std::string& key, WebProject* web, const CString& sql) {
    if (cached) {
        const auto found = map.find(key);
        if (found != map.end()) return boost::dynamic_pointer_cast<T>(found->second);
    }
    boost::shared_ptr<T> asset = LoadFirst<T>(web, sql);
    if (cached && !asset->IsEmpty()) map[key] = asset;
    return asset;
}

CString BackpackKeySql(const CString& key) {
    // Finds the asset whose backpack pair of asset type has this name.
    return Sql::Format("SELECT * FROM [Asset] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] WHERE [RefType]=%d AND "
                       "[Name]='%s')",
                       kBackpackTypeAsset, key);
}

CString BackpackKeyValueSql(const CString& key, const CString& value) {
    return Sql::Format("SELECT * FROM [Asset] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] \tWHERE [RefType]=%d AND "
                       "[Name]='%s' AND [Value]='%s')",
                       kBackpackTypeAsset, key, value);
}

} // namespace

WebAssetManager::ImageAssetPtr WebAssetManager::GetImageAssetByBackpackInfoKey(const CString& key) const {
    return BackpackLookup<WebImageAsset>(IsCacheActive(), m_cache->byBackpackKey, key.str(), GetWeb(), BackpackKeySql(key));
}

WebAssetManager::FileAssetPtr WebAssetManager::GetFileAssetByBackpackInfoKey(const CString& key) const {
    return BackpackLookup<WebFileAsset>(IsCacheActive(), m_cache->byBackpackKey, key.str(), GetWeb(), BackpackKeySql(key));
}

WebAssetManager::ImageAssetPtr WebAssetManager::GetImageAssetByBackpackInfoKeyValue(const CString& key,
                                                                                    const CString& value) const {
    return BackpackLookup<WebImageAsset>(IsCacheActive(), m_cache->byBackpackKeyValue, PairKey(key, value), GetWeb(),
                                         BackpackKeyValueSql(key, value));
}

WebAssetManager::FileAssetPtr WebAssetManager::GetFileAssetByBackpackInfoKeyValue(const CString& key,
                                                                                  const CString& value) const {
    return BackpackLookup<WebFileAsset>(IsCacheActive(), m_cache->byBackpackKeyValue, PairKey(key, value), GetWeb(),
                                        BackpackKeyValueSql(key, value));
}

// Never cached. Matched by name and extension only, so the folder part of path is ignored and the
// first image with that file name is returned.
WebAssetManager::ImageAssetPtr WebAssetManager::GetImageAssetByPath(const CString& path) const {
    return LoadFirst<WebImageAsset>(GetWeb(), Sql::Format("SELECT * FROM [Asset] WHERE [Value]='%s' AND [Type] = %d",
                                                          Filename(path).GetNameAndExt(), WebAsset::AssetTypeImage));
}

WebAssetManager::FileAssetPtr WebAssetManager::GetFileAssetByPath(const CString& path) const {
    // Only a file under the media files folder can match, because its relative folder must equal
    // the one the row stores.
    const Filename file(path);
    const CString name = file.GetNameAndExt();
    // Only a path inside the files folder can name a file asset's place there; cutting
    // the files folder's length off any other path would name an unrelated folder.
    CString relative;
    const CString folder = file.GetDriveAndDir(Filename::WithoutBackslash).GetUnwindPath().GetPath();
    // Example: with files folder F and path F/docs/a.pdf, name is "a.pdf" and relative is "docs";
    // a path outside F, or one without a file name, gives an empty asset.
    if (name.IsEmpty() || !IsInFolderNoCase(folder, GetWeb()->Settings.get_MediaFilesFolder().GetPath(), relative))
        return FileAssetPtr(new WebFileAsset(GetWeb()));
    relative = ConfineRelativeFolder(relative);

    // Stored folders may use either separator and have separators at the ends: compare
    // them in one form.
    DataRecordset rows = Connection(GetWeb()).Execute(Sql::Format(
        "SELECT * FROM [Asset] WHERE [Value]='%s' AND [Type] = %d", name, WebAsset::AssetTypeFile));
    // The rows with this file name are checked in query order; the first whose confined stored
    // folder equals relative, ignoring case, is loaded.
    for (; !rows.Eof(); rows.MoveNext()) {
        if (ConfineRelativeFolder(rows.GetText("SourceFolderRelative")).CompareNoCase(relative) != 0) continue;
        FileAssetPtr asset(new WebFileAsset(GetWeb()));
        asset->Load(rows);
        return asset;
    }
    return FileAssetPtr(new WebFileAsset(GetWeb()));
}

// The row is read once to learn its Type; the matching subclass is then loaded from that same row.
// Forms are read again from AssetFormView to get their Form columns.
WebAssetManager::AssetPtr WebAssetManager::GetAssetByObjectID(const CString& objectID) const {
    WebProject* const web = GetWeb();
    DataRecordset rows = Connection(web).Execute(Sql::Format("SELECT * FROM [Asset] WHERE [ObjectID]='%s'", objectID));
    if (rows.Eof()) return AssetPtr(new WebAsset(web));
    AssetPtr asset;
    switch (rows.GetLong("Type")) {
    case WebAsset::AssetTypeFile: asset.reset(new WebFileAsset(web)); break;
    case WebAsset::AssetTypeText: asset.reset(new WebTextAsset(web)); break;
    case WebAsset::AssetTypeImage: asset.reset(new WebImageAsset(web)); break;
    case WebAsset::AssetTypeFolder: asset.reset(new WebFolderAsset(web)); break;
    case WebAsset::AssetTypeForm: {
        DataRecordset form =
            Connection(web).Execute(Sql::Format("SELECT * FROM [AssetFormView] WHERE [ObjectID]='%s'", objectID));
        if (form.Eof()) return AssetPtr(new WebAsset(web));
        asset.reset(new WebFormAsset(web));
        asset->Load(form);
        return asset;
    }
    // An unknown type number gives the empty plain WebAsset.
    default: return AssetPtr(new WebAsset(web));
    }
    asset->Load(rows);
    return asset;
}

// ---- Lists ----

void WebAssetManager::GetTextAssetsByCategoryID(TextAssetList& list, long categoryID) const {
    LoadList(GetWeb(), list, Sql::Format("SELECT * FROM Asset WHERE [Type]=%d AND CategoryID=%d ORDER BY [Name]",
                                         WebAsset::AssetTypeText, categoryID));
}

void WebAssetManager::GetImageAssetsByCategoryID(ImageAssetList& list, long categoryID) const {
    LoadList(GetWeb(), list, Sql::Format("SELECT * FROM Asset WHERE [Type]=%d AND CategoryID=%d ORDER BY [Name]",
                                         WebAsset::AssetTypeImage, categoryID));
}

void WebAssetManager::GetAllTextAssets(TextAssetList& list) const {
    LoadList(GetWeb(), list, Sql::Format("SELECT * FROM Asset WHERE [Type]=%d ORDER BY Value", WebAsset::AssetTypeText));
}

void WebAssetManager::GetAllFileAssets(FileAssetList& list) const {
    LoadList(GetWeb(), list, Sql::Format("SELECT * FROM Asset WHERE [Type]=%d ORDER BY Value", WebAsset::AssetTypeFile));
}

void WebAssetManager::GetAllImageAssets(ImageAssetList& list) const {
    LoadList(GetWeb(), list, Sql::Format("SELECT * FROM Asset WHERE [Type]=%d ORDER BY Value", WebAsset::AssetTypeImage));
}

void WebAssetManager::GetAllFormAssets(FormAssetList& list) const {
    LoadList(GetWeb(), list,
             Sql::Format("SELECT * FROM [AssetFormView] WHERE [Type]=%d ORDER BY [Value]", WebAsset::AssetTypeForm));
}

void WebAssetManager::GetAllFolderAssets(FolderAssetList& list) const {
    LoadList(GetWeb(), list,
             Sql::Format("SELECT * FROM Asset WHERE [Type]=%d ORDER BY [Name]", WebAsset::AssetTypeFolder));
}

void WebAssetManager::GetFileAssetsByFolder(FileAssetList& list, const CString& folder) const {
    // An empty folder means the files folder itself, stored as NULL or ''; any other folder is
    // matched exactly as given, not confined.
    if (folder.IsEmpty())
        LoadList(GetWeb(), list,
                 Sql::Format("SELECT * FROM Asset WHERE [Type]=%d AND (SourceFolderRelative IS NULL OR "
                             "SourceFolderRelative='') ORDER BY [Name]",
                             WebAsset::AssetTypeFile));
    else
        LoadList(GetWeb(), list,
                 Sql::Format("SELECT * FROM Asset WHERE [Type]=%d AND SourceFolderRelative='%s' ORDER BY [Name]",
                             WebAsset::AssetTypeFile, folder));
}

void WebAssetManager::GetAllImageAssetIDs(std::list<long>& list) const {
    LoadIDs(GetWeb(), list, Sql::Format("SELECT ID FROM Asset WHERE [Type]=%d ORDER BY Value", WebAsset::AssetTypeImage));
}

void WebAssetManager::GetAllFileAssetIDs(std::list<long>& list) const {
    LoadIDs(GetWeb(), list, Sql::Format("SELECT ID FROM Asset WHERE [Type]=%d ORDER BY Value", WebAsset::AssetTypeFile));
}

void WebAssetManager::GetAllDynamicallyLinkedFileAssetIDs(std::list<long>& list) const {
    LoadIDs(GetWeb(), list,
            Sql::Format("SELECT ID FROM Asset WHERE [Type]=%d AND IsDynamicallyLinked=TRUE ORDER BY Value",
                        WebAsset::AssetTypeFile));
}

void WebAssetManager::GetAllFileAssetNamesAndObjectIDs(std::list<MiniContainer2>& list) const {
    LoadNamesAndObjectIDs(
        GetWeb(), list,
        Sql::Format("SELECT Name, ObjectID FROM Asset WHERE [Type]=%d ORDER BY Name", WebAsset::AssetTypeFile));
}

void WebAssetManager::GetAllLinkAssetNamesAndObjectIDs(std::list<MiniContainer2>& list) const {
    // IN and the type: a category of another type that bears the same name must neither
    // add its assets nor make the subquery ambiguous.
    LoadNamesAndObjectIDs(GetWeb(), list,
                          Sql::Format("SELECT Name, ObjectID FROM Asset WHERE [Type]=%d AND CategoryID IN (SELECT ID "
                                      "FROM AssetCategory WHERE Name='%s' AND [Type]=%d) ORDER BY Name",
                                      WebAsset::AssetTypeText, GetLinkAssetCategoryName(), WebAsset::AssetTypeText));
}

void WebAssetManager::GetDistinctEnteredFileFolderNames(std::vector<CString>& list) const {
    // Values of exactly "/" are left out of the list.
    LoadTexts(GetWeb(), list,
              "SELECT DISTINCT Value2 FROM Asset WHERE Value2 IS NOT NULL AND Value2<>'/' ORDER BY Value2");
}

void WebAssetManager::GetAllFormNames(std::vector<CString>& list) const {
    LoadTexts(GetWeb(), list, "SELECT [Name] FROM AssetFormView ORDER BY [Name]");
}

void WebAssetManager::GetDistinctEnteredFormEMailAddresses(std::vector<CString>& list) const {
    LoadTexts(GetWeb(), list, "SELECT DISTINCT EMail FROM AssetFormView WHERE EMail IS NOT NULL ORDER BY EMail");
}

void WebAssetManager::GetDistinctEnteredFormEMailScripts(std::vector<CString>& list) const {
    // Only forms that have an e-mail address contribute their action URL.
    LoadTexts(GetWeb(), list,
              "SELECT DISTINCT ActionUrl FROM AssetFormView WHERE EMail IS NOT NULL ORDER BY ActionUrl");
}

// ---- Object ids ----

bool WebAssetManager::IsAssetObjectIDInUse(const CString& objectID, long excludeID) const {
    // excludeID keeps one row out of the count; callers pass the asset's own ID so that its row
    // does not count against itself.
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT COUNT(*) FROM [Asset] WHERE [ObjectID]='%s' AND [ID]<>%d", objectID, excludeID));
    return !rows.Eof() && Convert::ToLong(rows[0]) > 0;
}

// Example: with the base taken and base_01 free, returns base_01; when the base and all ten
// suffixes are taken, or the base is empty, returns a GUID.
CString WebAssetManager::GenerateAssetObjectID(const CString& name, long excludeID) const {
    const CString base = ::StringHelper::MakeValidObjectID(name);
    if (!base.IsEmpty()) {
        if (!IsAssetObjectIDInUse(base, excludeID)) return base;
        for (int number = 1; number <= kObjectIDSuffixes; ++number) {
            CString candidate;
            candidate.Format("%s_%02d", base, number);
            if (!IsAssetObjectIDInUse(candidate, excludeID)) return candidate;
        }
    }
    return Kavo::Security::Cryptography::Simple::GetGuidString();
}

// ---- Files on disk ----

namespace {

namespace fs = std::filesystem;

// True when path is folder or lies below it, element by element.
bool IsWithin(const fs::path& path, const fs::path& folder) {
    // Compares path elements in order; path may go on past folder. Example: folder "/m" holds
    // "/m/a", but not "/m2/a", because the element "m2" differs from "m".
    auto element = path.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++element) {
        if (part->empty()) continue; // a trailing separator of folder
        if (element == path.end() || *element != *part) return false;
    }
    return true;
}

} // namespace

// Resolves path with symbolic links followed and checks that the result lies inside the real media
// folder. With followLast false only the parent is resolved and the last element keeps its name,
// so a link being moved or renamed is checked by its own place, not by its target.
// weakly_canonical also accepts a tail that does not exist yet, such as a destination.
Filename WebAssetManager::GetRealMediaPath(const Filename& path, bool followLast, const char* operation) const {
    Filename given(path);
    // The trailing separator is removed from both paths, so no empty last element reaches the
    // comparison.
    given.SetBackslash(false);
    Filename media(GetWeb()->Settings.get_MediaFolder());
    media.SetBackslash(false);
    std::error_code error;
    const fs::path realMedia = fs::weakly_canonical(fs::path(media.GetString()), error);
    fs::path real;
    if (!error) {
        const fs::path entry(given.GetString());
        real = followLast || !entry.has_parent_path() ? fs::weakly_canonical(entry, error)
                                                      : fs::weakly_canonical(entry.parent_path(), error) / entry.filename();
    }
    // The same error code covers a failure to resolve either the media folder or the given path.
    if (error)
        throw Kavo::IO::IOException(error, "Cannot %s '%s': its real path cannot be resolved", operation, given);
    // An empty path is refused whatever it resolves to.
    if (given.IsEmpty() || !IsWithin(real, realMedia))
        throw Kavo::IO::IOException(std::make_error_code(std::errc::operation_not_permitted),
                                    "Refused to %s '%s': its real path '%s' lies outside the project's media folder '%s'",
                                    operation, given, real.string(), realMedia.string());
    return Filename(CString(real.string()));
}

Filename WebAssetManager::GetImageAssetFilePath(const WebImageAsset* const asset) const {
    if (!asset) throw Kavo::ApplicationException("GetImageAssetFilePath: no image asset given.");
    // Images sit directly in the images folder; only the name and extension of the stored file
    // name are used.
    return GetWeb()->Settings.get_MediaImagesFolder().Combine(SafeFileName(asset->get_Filename()));
}

Filename WebAssetManager::GetFileAssetFilePath(const CString& relativeFolder) const {
    // The relative folder is confined first, so the result cannot climb above the files folder.
    Filename folder = GetWeb()->Settings.get_MediaFilesFolder().Combine(ConfineRelativeFolder(relativeFolder));
    folder.SetBackslash(false);
    return folder;
}

Filename WebAssetManager::GetFileAssetFilePath(const WebFileAsset* const asset) const {
    if (!asset) throw Kavo::ApplicationException("GetFileAssetFilePath: no file asset given.");
    // A dynamically linked asset's file lies in its absolute source folder; every other asset's
    // file lies in its confined relative folder under the files folder.
    const Filename folder = asset->get_IsDynamicallyLinked() ? Filename(asset->get_SourceFolderAbsolute())
                                                            : GetFileAssetFilePath(asset->get_SourceFolderRelative());
    return folder.Combine(SafeFileName(asset->get_Filename()));
}

// The path is unwound before the comparison. A folder outside the files folder gives only its last
// element, so "/other/docs" gives "docs".
CString WebAssetManager::GetFileAssetRelativeFolder(const CString& folderPath) const {
    Filename path = Filename(folderPath).GetUnwindPath();
    path.SetBackslash(false);
    CString relative;
    // Whole segments only: "/p/media/files2" is not inside "/p/media/files".
    if (IsInFolderNoCase(path.GetPath(), GetWeb()->Settings.get_MediaFilesFolder().GetPath(), relative)) return relative;
    return path.GetNameAndExt();
}

// Walks the files folder depth first, starting with the folder itself (relative ""), and returns
// one "*.*" pattern path per folder visited.
std::list<CString> WebAssetManager::GetRelativeFileAssetFolders() const {
    namespace fs = std::filesystem;
    std::list<CString> result;
    std::set<fs::path> visited; // symbolic links may lead back into the tree
    const Filename filesFolder = GetWeb()->Settings.get_MediaFilesFolder();

    std::vector<CString> pending{CString()};
    while (!pending.empty()) {
        const CString relative = pending.back();
        pending.pop_back();
        const Filename folder = GetFileAssetFilePath(relative);
        std::error_code error;
        const fs::path canonical = fs::canonical(fs::path(folder.GetString()), error);
        // A folder that cannot be resolved is skipped together with its subtree; canonical paths
        // already visited stop loops through links.
        if (error || !visited.insert(canonical).second) continue;
        result.push_back(folder.Combine("*.*").GetPath());

        std::vector<CString> children;
        for (fs::directory_iterator it(fs::path(folder.GetString()), error), end; !error && it != end; it.increment(error))
            if (std::error_code entryError; it->is_directory(entryError))
                children.push_back(GetFileAssetRelativeFolder(CString(it->path().string())));
        // Depth first in name order; the stack takes them in reverse.
        std::sort(children.begin(), children.end(), [](const CString& a, const CString& b) { return b < a; });
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return result;
}

void WebAssetManager::MoveFileAssetFromFolderToFolder(WebFileAsset* const asset, const CString& newRelativeFolder) {
    if (!asset) throw Kavo::ApplicationException("MoveFileAssetFromFolderToFolder: no file asset given.");
    const CString newFolder = ConfineRelativeFolder(newRelativeFolder);
    Filename source, destination;
    bool moved = false;
    // A linked asset's file stays where it is; only its row's relative folder changes below.
    if (!asset->get_IsDynamicallyLinked()) {
        source = GetFileAssetFilePath(asset);
        const Filename destinationFolder = GetFileAssetFilePath(newFolder);
        destination = destinationFolder.Combine(SafeFileName(asset->get_Filename()));
        if (!source.FileExists())
            throw Kavo::IO::IOException(std::make_error_code(std::errc::no_such_file_or_directory),
                                        "Cannot move the file of the asset '%s': '%s' is missing", asset->get_Name(),
                                        source);
        // When the file already sits at the destination, nothing moves and only the row is stored.
        if (source != destination) {
            // Another file of that name may belong to another asset: never overwrite it.
            if (destination.FileExists() || destination.DirectoryExists())
                throw Kavo::IO::IOException(std::make_error_code(std::errc::file_exists),
                                            "Cannot move the file '%s' to '%s'", source, destination);
            // Both ends as they really are: a link in a folder must not carry the move
            // out of the project.
            const Filename realSource = GetRealMediaPath(source, false, "move the file");
            const Filename realFolder = GetRealMediaPath(destinationFolder, true, "move a file into the folder");
            if (!realFolder.DirectoryExists()) realFolder.CreateDirectory(true);
            source = realSource;
            // The destination is rebuilt inside the resolved folder, so the move uses the real
            // paths that were checked.
            destination = realFolder.Combine(destination.GetNameAndExt());
            FileHelper::MoveFile(source, destination);
            moved = true;
        }
    }
    const CString oldFolder = asset->get_SourceFolderRelative();
    // newFolder is the confined form, so the row stores folders in the same form that
    // GetFileAssetFilePath reads.
    asset->put_SourceFolderRelative(newFolder);
    try {
        asset->Store();
    } catch (...) {
        // The row still names the old folder: the file goes back there.
        asset->put_SourceFolderRelative(oldFolder);
        if (moved) {
            try {
                // A failure to move the file back is swallowed, so the caller receives the store
                // error.
                FileHelper::MoveFile(destination, source);
            } catch (...) {
            }
        }
        throw;
    }
}

void WebAssetManager::MoveFileAssetsFolderToFolder(const CString&, const CString&) {}

void WebAssetManager::ChangeFileAssetsRelativeFolder(const CString& oldFolder, const CString& newFolder,
                                                     bool renameOnDisk) const {
    const CString from = ConfineRelativeFolder(oldFolder);
    const CString to = ConfineRelativeFolder(newFolder);
    // "" stands for the files folder itself, which this method refuses to move.
    if (from.IsEmpty())
        throw Kavo::ApplicationException("ChangeFileAssetsRelativeFolder: the files folder itself cannot be moved.");
    // Compared after confining, so "a\b" and "/a/b/" count as the same folder and nothing happens.
    if (from == to) return;

    Filename fromPath = GetFileAssetFilePath(from);
    Filename toPath = GetFileAssetFilePath(to);
    if (renameOnDisk) {
        // followLast is false, so a folder that is itself a link is renamed in place, not its
        // target.
        fromPath = GetRealMediaPath(fromPath, false, "rename the folder");
        toPath = GetRealMediaPath(toPath, false, "rename a folder to");
        FileHelper::RenameFolder(fromPath, toPath);
    }
    try {
        auto& connection = Connection(GetWeb());
        auto transaction = connection.BeginTransaction();
        // The last segment holds no separator, so it is found whichever separator the
        // rows use; the exact test on whole segments follows on each row.
        const int slash = from.ReverseFind('/');
        const CString lastSegment = slash >= 0 ? from.Mid(slash + 1) : from;
        std::vector<FileAssetPtr> changed;
        // The segment passes through LikeLiteral for the ESCAPE '!' clause. From "docs/old", the
        // query finds every folder containing "old", including "docs/older".
        for (DataRecordset rows = connection.Execute(Sql::Format(
                 "SELECT * FROM Asset WHERE [Type]=%d AND SourceFolderRelative LIKE '%%%s%%' ESCAPE '!' ORDER BY [Name]",
                 WebAsset::AssetTypeFile, Kavo::Data::Sql::LikeLiteral(lastSegment.view())));
             !rows.Eof(); rows.MoveNext()) {
            const CString folder = ConfineRelativeFolder(rows.GetText("SourceFolderRelative"));
            // Example: from "docs/old" keeps "docs/old/x", whose first 9 characters are
            // "docs/old/", but drops "docs/older", whose first 9 are "docs/olde".
            if (folder != from && folder.Left(from.GetLength() + 1) != from + "/") continue;
            // With to "archive", "docs/old/x" becomes "archive/x".
            CString moved = to + folder.Mid(from.GetLength());
            // With to "", "/x" becomes "x", so a move to the files folder leaves no leading
            // separator.
            moved.Trim('/');
            FileAssetPtr asset(new WebFileAsset(GetWeb()));
            asset->Load(rows);
            asset->put_SourceFolderRelative(moved);
            changed.push_back(asset);
        }
        // Stored after the reading ends: rows changed under an open cursor may be met again.
        for (const FileAssetPtr& asset : changed) asset->Store();
        transaction.Commit();
    } catch (...) {
        // The rows still name the old folder: so should the disk.
        if (renameOnDisk) {
            try {
                // A failure to rename the folder back is swallowed, so the caller receives the
                // original error.
                FileHelper::RenameFolder(toPath, fromPath);
            } catch (...) {
            }
        }
        throw;
    }
}

// Appends to list without clearing it. It collects the files under folder, or under the asset's
// effective source folder when folder is empty, that pass the rules: a file matching an exclude
// rule is dropped, and when include rules exist a file must match one of them.
void WebAssetManager::GetAllDynamicFolderPathes(WebFolderAsset* const asset, std::list<CString>& list,
                                                const CString& folder) const {
    namespace fs = std::filesystem;
    using Kavo::Text::RegularExpressions::RegularExpression;
    // A null asset adds nothing.
    if (!asset) return;

    // Each rule's pattern is compiled once per walk.
    struct Rule {
        bool regex;
        CString text;
        RegularExpression expression;
    };
    const auto makeRules = [asset](const WebFolderAsset::ItemList& items, const char* kind) {
        std::vector<Rule> rules;
        for (const auto& item : items) {
            if (!item) continue;
            CString text = item->Value;
            // Rule texts are lowercased, and the paths they are tested against are lowercased too,
            // so plain rules match regardless of letter case.
            text.MakeLower();
            const bool regex = item->MatchKind == WebFolderAsset::IncludeExcludeItem::MatchKindRegex;
            rules.push_back({regex, text, RegularExpression()});
            if (!regex) continue;
            // Compiled before the walk, so that a bad rule is reported by its own text.
            try {
                rules.back().expression = RegularExpression(text, item->RegexFlags);
                rules.back().expression.Compile();
            } catch (const Kavo::Text::RegularExpressions::RegularExpressionException& error) {
                // The original message is kept inside a new one that names the rule kind, its
                // flags and the asset.
                throw Kavo::Text::RegularExpressions::RegularExpressionException(
                    item->Value, CString(fmt::format("invalid {} rule (flags \"{}\") of the folder asset '{}': {}", kind,
                                                     item->RegexFlags.view(), asset->get_Name().view(),
                                                     error.GetMessage().view())));
            }
        }
        return rules;
    };
    const std::vector<Rule> excludes = makeRules(asset->get_ExcludeItems(), "exclude");
    const std::vector<Rule> includes = makeRules(asset->get_IncludeItems(), "include");
    const auto matches = [](const std::vector<Rule>& rules, const CString& path) {
        for (const Rule& rule : rules)
            if (rule.regex ? rule.expression.Test(path) : path.Find(rule.text) >= 0) return true;
        return false;
    };

    std::set<fs::path> visited;
    const auto walk = [&](const auto& self, const CString& directory) -> void {
        if (directory.IsEmpty()) return;
        std::error_code error;
        const fs::path canonical = fs::canonical(fs::path(directory.GetString()), error);
        // Skips paths that cannot be resolved, that are not directories, or that were already
        // reached through a link.
        if (error || !fs::is_directory(canonical, error) || !visited.insert(canonical).second) return;
        for (fs::directory_iterator it(fs::path(directory.GetString()), error), end; !error && it != end;
             it.increment(error)) {
            // Lets the user interface handle its pending events at each entry while the walk goes
            // on.
            Gui::Abstractor::ProcessPendingEvents();
            const CString path(it->path().string());
            std::error_code entryError; // an unreadable entry must not end the walk
            if (it->is_directory(entryError)) {
                // Subfolders are entered only when the asset includes them; folders themselves are
                // never added to the list.
                if (asset->get_IncludeSubfolders()) self(self, path);
                continue;
            }
            CString lower = path;
            lower.MakeLower();
            if (matches(excludes, lower)) continue;
            if (!includes.empty() && !matches(includes, lower)) continue;
            // The path is added with its original letter case, not the lowercased form used for
            // matching.
            list.push_back(path);
        }
    };
    // The walk starts on the caller's folder when one is given; an empty start folder adds
    // nothing.
    walk(walk, folder.IsEmpty() ? asset->GetEffectiveSourceFolderAbsolute() : folder);
}

} // namespace Common::Webbing
