#pragma once

#include "Common/IGenericCache.h"
#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"
#include "Web/WebAsset.h"
#include "Web/WebPageManager.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <memory>
#include <vector>

namespace Common::Webbing {

class WebProject;
class WebAssetCategory;
class WebTextAsset;
class WebFileAsset;
class WebImageAsset;
class WebFormAsset;
class WebFolderAsset;

// The query side of the assets of one web project (owned by it): lists of assets and
// categories by type and category, single assets by id, object id, name, file name,
// path or backpack pair, counts, the distinct values the user interface offers, the
// object-id rules, and where asset files lie on disk, with moving file assets between
// folders below the project's files folder.
//
// Lookups that find nothing give empty objects (IsEmpty()), never null, except the
// backpack lookups when the cached asset is of the other class. Every text value goes
// into SQL quoted, so names and object ids holding quotes are found like any other.
// Relative folders typed by users never lead out of the files folder: empty, ".", ".."
// and drive segments are dropped, and "\" counts as a separator.
//
// Errors: database failures pass through; file operations raise Kavo::IO::IOException
// (a move whose file is missing changes no row).
//
// Files are deleted, moved and folders made or renamed only where the real path (the
// folders' symbolic links resolved) lies in the project's media folder: a symbolic link
// inside it cannot lead those operations out of the project.
//
// The optional cache (single lookups by id, object id, name, file name and backpack
// pair) is used only while switched on and allowed by the application setting
// "disableInternalCaching". Misses are not cached; nothing invalidates it but
// ClearCache. Single-threaded.
class KTWEB_API WebAssetManager : public WebManagerBase, public GenericCacheBase {
public:
    using AssetPtr = boost::shared_ptr<WebAsset>;
    using CategoryPtr = boost::shared_ptr<WebAssetCategory>;
    using TextAssetPtr = boost::shared_ptr<WebTextAsset>;
    using FileAssetPtr = boost::shared_ptr<WebFileAsset>;
    using ImageAssetPtr = boost::shared_ptr<WebImageAsset>;
    using FormAssetPtr = boost::shared_ptr<WebFormAsset>;
    using FolderAssetPtr = boost::shared_ptr<WebFolderAsset>;
    using CategoryList = std::list<CategoryPtr>;
    using TextAssetList = std::list<TextAssetPtr>;
    using FileAssetList = std::list<FileAssetPtr>;
    using ImageAssetList = std::list<ImageAssetPtr>;
    using FormAssetList = std::list<FormAssetPtr>;
    using FolderAssetList = std::list<FolderAssetPtr>;

    explicit WebAssetManager(WebProject* const web);
    ~WebAssetManager() override;
    WebAssetManager(const WebAssetManager&) = delete;
    WebAssetManager& operator=(const WebAssetManager&) = delete;

    // Categories. Names compare case-sensitively.
    CategoryPtr GetAssetCategoryByID(long id) const;
    CategoryPtr GetAssetCategoryByName(const CString& name, WebAsset::AssetTypeEnum type) const;
    void GetAllAssetCategories(CategoryList& list) const;             // by type, then name
    void GetAssetCategoriesByType(CategoryList& list, WebAsset::AssetTypeEnum type) const;
    int CountAssetsInCategory(const WebAssetCategory* const category) const;
    // The name of the category of link assets: message 6263 ("URL").
    static CString GetLinkAssetCategoryName();

    // Single lookups, cached.
    TextAssetPtr GetTextAssetByID(long id) const;
    FileAssetPtr GetFileAssetByID(long id) const;
    ImageAssetPtr GetImageAssetByID(long id) const;
    FormAssetPtr GetFormAssetByID(long id) const;
    TextAssetPtr GetTextAssetByObjectID(const CString& objectID) const;
    FileAssetPtr GetFileAssetByObjectID(const CString& objectID) const;
    ImageAssetPtr GetImageAssetByObjectID(const CString& objectID) const;
    FormAssetPtr GetFormAssetByObjectID(const CString& objectID) const;
    FormAssetPtr GetFormAssetByName(const CString& name) const;
    // An empty name gives an empty asset without a query.
    ImageAssetPtr GetImageAssetByFileName(const CString& fileName) const;
    // The pair's asset; null when the cached asset under the key is of the other class.
    ImageAssetPtr GetImageAssetByBackpackInfoKey(const CString& key) const;
    FileAssetPtr GetFileAssetByBackpackInfoKey(const CString& key) const;
    ImageAssetPtr GetImageAssetByBackpackInfoKeyValue(const CString& key, const CString& value) const;
    FileAssetPtr GetFileAssetByBackpackInfoKeyValue(const CString& key, const CString& value) const;
    // Not cached. By the name and extension of the path only.
    ImageAssetPtr GetImageAssetByPath(const CString& path) const;
    // Not cached. The file asset with that file name whose relative folder is the
    // path's folder below the files folder; empty for a path outside the files folder.
    FileAssetPtr GetFileAssetByPath(const CString& path) const;
    // Any type, as its own class; a plain empty WebAsset when nothing (or a form
    // without its "Form" row) has the object id. Not cached.
    AssetPtr GetAssetByObjectID(const CString& objectID) const;

    // Lists; each empties its list first.
    void GetTextAssetsByCategoryID(TextAssetList& list, long categoryID) const;  // by name
    void GetImageAssetsByCategoryID(ImageAssetList& list, long categoryID) const; // by name
    void GetAllTextAssets(TextAssetList& list) const;   // by value
    void GetAllFileAssets(FileAssetList& list) const;   // by value
    void GetAllImageAssets(ImageAssetList& list) const; // by value
    void GetAllFormAssets(FormAssetList& list) const;   // by value
    void GetAllFolderAssets(FolderAssetList& list) const; // by name
    // The file assets whose relative folder is folder (as given); an empty folder
    // lists those directly in the files folder.
    void GetFileAssetsByFolder(FileAssetList& list, const CString& folder) const;
    void GetAllImageAssetIDs(std::list<long>& list) const;
    void GetAllFileAssetIDs(std::list<long>& list) const;
    void GetAllDynamicallyLinkedFileAssetIDs(std::list<long>& list) const;
    void GetAllFileAssetNamesAndObjectIDs(std::list<MiniContainer2>& list) const;
    // The text assets of the link category.
    void GetAllLinkAssetNamesAndObjectIDs(std::list<MiniContainer2>& list) const;
    // Folder labels entered for assets (any type), each once, without NULL and "/".
    void GetDistinctEnteredFileFolderNames(std::vector<CString>& list) const;
    void GetAllFormNames(std::vector<CString>& list) const;
    void GetDistinctEnteredFormEMailAddresses(std::vector<CString>& list) const;
    // The script URLs of forms that have an e-mail address.
    void GetDistinctEnteredFormEMailScripts(std::vector<CString>& list) const;

    // Object ids, unique over all asset types: the valid form of the name, then with
    // "_01" to "_10" appended, then a GUID string (also for a name without valid form).
    bool IsAssetObjectIDInUse(const CString& objectID, long excludeID) const;
    CString GenerateAssetObjectID(const CString& name, long excludeID) const;

    // Files on disk.
    // The images folder and the image's file name.
    Kavo::IO::Filename GetImageAssetFilePath(const WebImageAsset* const asset) const;
    // The files folder with the relative folder below it, without trailing separator.
    Kavo::IO::Filename GetFileAssetFilePath(const CString& relativeFolder) const;
    // SourceFolderAbsolute for a dynamically linked file, else its folder below the
    // files folder; then the file name.
    Kavo::IO::Filename GetFileAssetFilePath(const WebFileAsset* const asset) const;
    // The folder below the files folder ("/" separators, none at the ends); for a
    // folder outside the files folder its last component.
    CString GetFileAssetRelativeFolder(const CString& folderPath) const;
    // One search pattern ("<folder>/*.*") per folder of the files folder, the files
    // folder itself first, depth first.
    std::list<CString> GetRelativeFileAssetFolders() const;
    // Moves the asset's file into the folder below the files folder (created when
    // missing) and stores the new folder. A dynamically linked file stays where it is
    // and only the folder is stored. Raises Kavo::IO::IOException, changing nothing,
    // when the file is missing or another file of that name is in the way.
    void MoveFileAssetFromFolderToFolder(WebFileAsset* const asset, const CString& newRelativeFolder);
    // Appends the full path of every file the folder asset admits: the files of folder
    // (of the asset's effective source folder when folder is empty), with subfolders
    // when the asset includes them, that no exclude rule and, when there are include
    // rules, some include rule matches. A missing folder adds nothing.
    void GetAllDynamicFolderPathes(WebFolderAsset* const asset, std::list<CString>& list, const CString& folder) const;
    // Has no effect.
    void MoveFileAssetsFolderToFolder(const CString& oldFolder, const CString& newFolder);
    // Gives every file asset in oldFolder, or in a folder below it, the same place
    // below newFolder, in one transaction; with renameOnDisk the folder is renamed
    // first. Folders compare as literal texts, whole segments, case-sensitively.
    void ChangeFileAssetsRelativeFolder(const CString& oldFolder, const CString& newFolder, bool renameOnDisk) const;

    // The real path of an entry of the media folder that is to be deleted, moved, made
    // or renamed: the symbolic links of its folders resolved and, with followLast, of the
    // entry itself (unlink and rename act on a link itself, not on what it names).
    // Raises Kavo::IO::IOException (operation not permitted), naming operation and both
    // paths, when the real path lies outside the project's media folder.
    Kavo::IO::Filename GetRealMediaPath(const Kavo::IO::Filename& path, bool followLast, const char* operation) const;

    // Cache.
    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace Common::Webbing
