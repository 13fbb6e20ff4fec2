// The asset manager on a real project database and real files: lookups and the cache,
// backpack lookups, assets of every type by object id, lists, where files lie, moving
// files and renaming folders, and the file walk of folder assets.
#include "Web/Asset/AssetFixture.h"

#include "Kavo/Exception.h"
#include "Kavo/IO/IOException.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <vector>

using namespace AssetTest;
namespace Sql = Kavo::Data::Sql;

namespace {

// The fixture adds two helpers to AssetFixture for the manager tests.
class AssetManager : public AssetFixture {
protected:
    // Names are collected in the order the manager returned them, so the comparisons below also
    // check sort order.
    template <typename L> static std::vector<CString> Names(const L& list) {
        std::vector<CString> names;
        for (const auto& item : list) names.push_back(item->get_Name());
        return names;
    }
    // The action URL set here is what GetDistinctEnteredFormEMailScripts lists later. The email
    // address decides whether a form is counted there.
    boost::shared_ptr<WebFormAsset> StoredForm(const CString& name, const CString& email, const CString& script) {
        auto form = Make<WebFormAsset>(name);
        form->put_EMailAddress(email);
        form->put_ActionUrl(script);
        form->Store();
        return form;
    }
};

// ---- Lookups and cache ----

TEST_F(AssetManager, LookupsThatFindNothingGiveEmptyObjectsOfTheAskedClass) {
    // This one stored text gives several lookups a real row of the wrong type or name, which they
    // must refuse.
    Stored<WebTextAsset>("a text", "text1");
    auto& m = Assets();
    const std::vector<std::pair<const char*, std::function<boost::shared_ptr<WebEntityBase>()>>> lookups = {
        {"text by id", [&] { return m.GetTextAssetByID(999); }},
        {"file by id", [&] { return m.GetFileAssetByID(999); }},
        {"image by id", [&] { return m.GetImageAssetByID(999); }},
        {"form by id", [&] { return m.GetFormAssetByID(999); }},
        {"file by text's object id", [&] { return m.GetFileAssetByObjectID("text1"); }},
        {"image by object id", [&] { return m.GetImageAssetByObjectID("nope"); }},
        {"form by object id", [&] { return m.GetFormAssetByObjectID("text1"); }},
        {"form by name", [&] { return m.GetFormAssetByName("a text"); }},
        {"image by empty file name", [&] { return m.GetImageAssetByFileName(""); }},
        {"image by path", [&] { return m.GetImageAssetByPath("/x/none.png"); }},
        {"file by path", [&] { return m.GetFileAssetByPath(CString(FilesFolder() + "/none.pdf")); }},
        {"image by backpack key", [&] { return m.GetImageAssetByBackpackInfoKey("k"); }},
        {"file by backpack pair", [&] { return m.GetFileAssetByBackpackInfoKeyValue("k", "v"); }},
        {"category by id", [&] { return m.GetAssetCategoryByID(999); }},
        {"category by name", [&] { return m.GetAssetCategoryByName("none", WebAsset::AssetTypeImage); }},
        {"any by object id", [&] { return m.GetAssetByObjectID("nope"); }},
    };
    // The cache is on, so every miss also goes through the cached path.
    web.SetCacheActive(true);
    for (const auto& [what, lookup] : lookups) {
        const auto found = lookup();
        // ASSERT stops at the first null result, so the IsEmpty call never dereferences a null
        // pointer.
        ASSERT_NE(nullptr, found.get()) << what;
        EXPECT_TRUE(found->IsEmpty()) << what;
    }
    // A miss is not only empty: the dynamic casts show it is an object of the class that was asked
    // for.
    EXPECT_NE(nullptr, dynamic_cast<WebFileAsset*>(m.GetFileAssetByID(999).get()));
    EXPECT_NE(nullptr, dynamic_cast<WebFormAsset*>(m.GetFormAssetByName("x").get()));
}

TEST_F(AssetManager, CacheHandsOutTheSameObjectUntilClearedAndNeverKeepsAMiss) {
    auto image = Make<WebImageAsset>("photo");
    image->put_Filename("photo.jpg");
    image->Store();
    web.SetCacheActive(true);
    ASSERT_TRUE(Assets().IsCacheActive());

    auto first = Assets().GetImageAssetByID(image->get_ID());
    // While the cache is on, repeated hits give the very same object, so the raw pointers compare
    // equal.
    EXPECT_EQ(first.get(), Assets().GetImageAssetByID(image->get_ID()).get());
    EXPECT_EQ(first.get(), Assets().GetImageAssetByID(image->get_ID()).get());
    // A lookup by file name has its own cache entry, which is also reused.
    auto byName = Assets().GetImageAssetByFileName("photo.jpg");
    EXPECT_EQ(byName.get(), Assets().GetImageAssetByFileName("photo.jpg").get());

    // ClearCache drops the cached entries, so the next lookup loads a new object.
    web.ClearCache();
    EXPECT_NE(first.get(), Assets().GetImageAssetByID(image->get_ID()).get());

    // This miss must not be cached: once "later" is stored, the same lookup finds it.
    EXPECT_TRUE(Assets().GetTextAssetByObjectID("later")->IsEmpty());
    auto later = Stored<WebTextAsset>("later", "later");
    EXPECT_EQ(later->get_ID(), Assets().GetTextAssetByObjectID("later")->get_ID()) << "a miss is asked again";

    web.SetCacheActive(false);
    // With the cache off, each call builds a new object, so two calls give different pointers.
    EXPECT_NE(Assets().GetImageAssetByID(image->get_ID()).get(), Assets().GetImageAssetByID(image->get_ID()).get());
}

TEST_F(AssetManager, BackpackLookupsFindByKeyAndPairAndRefuseTheOtherClassFromTheCache) {
    auto image = Make<WebImageAsset>("photo");
    // The stored value contains a quote, and the key-and-value lookup must match it as written.
    image->get_BackpackInfos()["host.id"] = _variant_t(CString("it's 7"));
    image->Store();
    auto file = Make<WebFileAsset>("doc");
    file->get_BackpackInfos()["host.doc"] = _variant_t(CString("1"));
    file->Store();

    EXPECT_EQ(image->get_ID(), Assets().GetImageAssetByBackpackInfoKey("host.id")->get_ID());
    EXPECT_EQ(image->get_ID(), Assets().GetImageAssetByBackpackInfoKeyValue("host.id", "it's 7")->get_ID());
    // Only the exact value matches: "it's 8" finds nothing.
    EXPECT_TRUE(Assets().GetImageAssetByBackpackInfoKeyValue("host.id", "it's 8")->IsEmpty());
    EXPECT_EQ(file->get_ID(), Assets().GetFileAssetByBackpackInfoKey("host.doc")->get_ID());

    web.SetCacheActive(true);
    // This first image lookup caches the key "host.id" as an image.
    auto cached = Assets().GetImageAssetByBackpackInfoKey("host.id");
    EXPECT_EQ(cached.get(), Assets().GetImageAssetByBackpackInfoKey("host.id").get());
    // A file lookup by a key that is cached as an image gives a null pointer. It gives neither an
    // empty file nor the image.
    EXPECT_EQ(nullptr, Assets().GetFileAssetByBackpackInfoKey("host.id").get()) << "cached as an image";
    // The reverse case: a pair cached first as a file makes the image lookup by the same pair
    // return null.
    Assets().GetFileAssetByBackpackInfoKeyValue("host.doc", "1");
    EXPECT_EQ(nullptr, Assets().GetImageAssetByBackpackInfoKeyValue("host.doc", "1").get());
}

TEST_F(AssetManager, GetAssetByObjectIDMakesEachTypeItsOwnClass) {
    Stored<WebTextAsset>("t", "t");
    Stored<WebFileAsset>("f", "f");
    Stored<WebImageAsset>("i", "i");
    Stored<WebFolderAsset>("d", "d");
    // The form is stored through its own object so that Store also writes its Form row, which the
    // lookup needs.
    auto form = Make<WebFormAsset>("form", "form");
    form->put_EMailAddress("a@b.c");
    form->Store();

    struct Case {
        const char* objectID;
        WebAsset::AssetTypeEnum type;
        std::function<bool(WebAsset*)> isClass;
    };
    const std::vector<Case> cases = {
        {"t", WebAsset::AssetTypeText, [](WebAsset* a) { return dynamic_cast<WebTextAsset*>(a) != nullptr; }},
        {"f", WebAsset::AssetTypeFile, [](WebAsset* a) { return dynamic_cast<WebFileAsset*>(a) != nullptr; }},
        {"i", WebAsset::AssetTypeImage, [](WebAsset* a) { return dynamic_cast<WebImageAsset*>(a) != nullptr; }},
        {"d", WebAsset::AssetTypeFolder, [](WebAsset* a) { return dynamic_cast<WebFolderAsset*>(a) != nullptr; }},
        {"form", WebAsset::AssetTypeForm, [](WebAsset* a) { return dynamic_cast<WebFormAsset*>(a) != nullptr; }},
    };
    // For each object id, the test checks three things: the asset is found, it has the stored
    // type, and it has the matching concrete class.
    for (const Case& c : cases) {
        auto asset = Assets().GetAssetByObjectID(c.objectID);
        EXPECT_FALSE(asset->IsEmpty()) << c.objectID;
        EXPECT_EQ(c.type, asset->get_Type()) << c.objectID;
        EXPECT_TRUE(c.isClass(asset.get())) << c.objectID;
    }
    // The form comes back with its Form-table columns filled in, such as the email address.
    EXPECT_EQ("a@b.c", boost::dynamic_pointer_cast<WebFormAsset>(Assets().GetAssetByObjectID("form"))->get_EMailAddress());

    // A form without its Form row, and an unknown type: a plain empty asset.
    Db().Execute(Sql::Format("DELETE FROM Form WHERE ID=%d", form->get_ID()));
    Db().Execute("UPDATE Asset SET [Type]=9 WHERE ObjectID='t'");
    for (const char* objectID : {"form", "t"}) {
        auto asset = Assets().GetAssetByObjectID(objectID);
        EXPECT_TRUE(asset->IsEmpty()) << objectID;
        EXPECT_EQ(WebAsset::AssetTypeNone, asset->get_Type()) << objectID;
        EXPECT_EQ(nullptr, dynamic_cast<WebFormAsset*>(asset.get())) << objectID;
    }
}

// ---- Lists ----

TEST_F(AssetManager, ListsByTypeAndCategoryInTheirOrder) {
    auto photos = StoredCategory("Photos", WebAsset::AssetTypeImage);
    StoredCategory("Icons", WebAsset::AssetTypeImage);
    auto snippets = StoredCategory("Snippets", WebAsset::AssetTypeText);
    // Names are stored out of order. "a" gets file name z.png and "c" gets no category, so name
    // order, file name order and the category filter each give a different list.
    for (const char* name : {"b", "a", "c"}) {
        auto image = Make<WebImageAsset>(name);
        image->put_Filename(CString(name) == "a" ? "z.png" : CString(name) + ".png");
        image->put_CategoryID(CString(name) == "c" ? 0 : photos->get_ID());
        image->Store();
    }
    auto text = Make<WebTextAsset>("hello");
    text->put_CategoryID(snippets->get_ID());
    text->Store();

    WebAssetManager::CategoryList categories;
    Assets().GetAllAssetCategories(categories);
    // The text category comes before both image categories, and within one type the names are
    // sorted.
    EXPECT_EQ((std::vector<CString>{"Snippets", "Icons", "Photos"}), Names(categories)) << "by type, then name";
    Assets().GetAssetCategoriesByType(categories, WebAsset::AssetTypeImage);
    EXPECT_EQ((std::vector<CString>{"Icons", "Photos"}), Names(categories));

    WebAssetManager::ImageAssetList images;
    Assets().GetImageAssetsByCategoryID(images, photos->get_ID());
    // "c" has no category, so only "a" and "b" are in Photos, sorted by name.
    EXPECT_EQ((std::vector<CString>{"a", "b"}), Names(images)) << "by name";
    Assets().GetAllImageAssets(images);
    // The list is sorted by file name: b.png, c.png, z.png gives b, c, a.
    EXPECT_EQ((std::vector<CString>{"b", "c", "a"}), Names(images)) << "by file name";
    // The list starts with 42 to show it is emptied before filling: the result is 3 ids, not 4.
    std::list<long> ids{42};
    Assets().GetAllImageAssetIDs(ids);
    EXPECT_EQ(3u, ids.size());
    EXPECT_EQ(2, Assets().CountAssetsInCategory(photos.get()));

    WebAssetManager::TextAssetList texts;
    Assets().GetTextAssetsByCategoryID(texts, snippets->get_ID());
    EXPECT_EQ((std::vector<CString>{"hello"}), Names(texts));
    // texts still held "hello" from the call before. An image category's id finds no texts, and
    // the list ends up empty.
    Assets().GetTextAssetsByCategoryID(texts, photos->get_ID());
    EXPECT_TRUE(texts.empty()) << "lists are emptied first";
}

TEST_F(AssetManager, LinkAssetsAreTheTextsOfTheUrlCategory) {
    EXPECT_EQ("URL", WebAssetManager::GetLinkAssetCategoryName());
    auto links = StoredCategory("URL", WebAsset::AssetTypeText);
    // An image category also named URL, holding an image, must not count. Only texts in the text
    // category named URL are link assets.
    auto imagesNamedUrl = StoredCategory("URL", WebAsset::AssetTypeImage);
    auto home = Make<WebTextAsset>("Home", "home");
    home->put_Value("https://example.org/");
    home->put_CategoryID(links->get_ID());
    home->Store();
    auto picture = Make<WebImageAsset>("Picture");
    picture->put_CategoryID(imagesNamedUrl->get_ID());
    picture->Store();
    // A text with no category is left out as well.
    Stored<WebTextAsset>("Other");

    std::list<MiniContainer2> list;
    Assets().GetAllLinkAssetNamesAndObjectIDs(list);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("Home", list.front().Name);
    EXPECT_EQ("home", list.front().ObjectID);
}

TEST_F(AssetManager, FileListsFolderNamesAndFormValues) {
    auto root1 = Make<WebFileAsset>("in root");
    // "/" as Folder is left out of the distinct folder names below.
    root1->put_Folder("/");
    root1->Store();
    auto root2 = Make<WebFileAsset>("also root");
    root2->put_Folder("Docs");
    root2->Store();
    // Setting SourceFolderRelative to NULL shows that the root query treats NULL like an empty
    // folder.
    Db().Execute(Sql::Format("UPDATE Asset SET SourceFolderRelative=NULL WHERE ID=%d", root2->get_ID()));
    auto sub = Make<WebFileAsset>("in sub");
    sub->put_SourceFolderRelative("sub");
    sub->put_Folder("Docs");
    sub->put_IsDynamicallyLinked(true);
    sub->Store();
    // A text asset must not show up in any of the file lists.
    Stored<WebTextAsset>("no folder");

    WebAssetManager::FileAssetList files;
    Assets().GetFileAssetsByFolder(files, "");
    // Both root files are found, whether their folder is empty or NULL, sorted by name.
    EXPECT_EQ((std::vector<CString>{"also root", "in root"}), Names(files)) << "empty and NULL folders";
    Assets().GetFileAssetsByFolder(files, "sub");
    EXPECT_EQ((std::vector<CString>{"in sub"}), Names(files));

    std::vector<CString> names;
    // The text's Value2 is set to NULL, so the distinct-names query meets a NULL it must skip.
    Db().Execute("UPDATE Asset SET Value2=NULL WHERE Name='no folder'");
    Assets().GetDistinctEnteredFileFolderNames(names);
    // Both file assets with Folder "Docs" are listed once; the "/" and the NULL are not listed.
    EXPECT_EQ((std::vector<CString>{"Docs"}), names) << "without NULL and \"/\", each once";
    std::list<long> ids;
    Assets().GetAllDynamicallyLinkedFileAssetIDs(ids);
    // Only "in sub" is linked.
    EXPECT_EQ((std::list<long>{sub->get_ID()}), ids);
    std::list<MiniContainer2> pairs;
    Assets().GetAllFileAssetNamesAndObjectIDs(pairs);
    // The three file assets are counted; the text is not.
    EXPECT_EQ(3u, pairs.size());

    StoredForm("Order", "shop@example.org", "/cgi/order");
    StoredForm("Contact", "", "/cgi/contact");
    auto noMail = StoredForm("Poll", "x", "/cgi/poll");
    // Poll's address is set to NULL after Store, which the object's setter could not do.
    Db().Execute(Sql::Format("UPDATE Form SET EMail=NULL WHERE ID=%d", noMail->get_ID()));
    Assets().GetAllFormNames(names);
    EXPECT_EQ((std::vector<CString>{"Contact", "Order", "Poll"}), names);
    Assets().GetDistinctEnteredFormEMailAddresses(names);
    // Contact's empty address is kept and Poll's NULL is dropped. Sorting puts the empty string
    // first.
    EXPECT_EQ((std::vector<CString>{"", "shop@example.org"}), names);
    Assets().GetDistinctEnteredFormEMailScripts(names);
    // Contact's empty address still counts here, but Poll's NULL does not, so only the scripts of
    // Contact and Order are listed.
    EXPECT_EQ((std::vector<CString>{"/cgi/contact", "/cgi/order"}), names) << "only forms with an address";
    WebAssetManager::FormAssetList forms;
    Assets().GetAllFormAssets(forms);
    EXPECT_EQ(3u, forms.size());
}

// ---- Where files lie ----

TEST_F(AssetManager, FilePathsStayInsideTheFilesFolder) {
    const CString files(FilesFolder());
    // Relative folders are kept inside the files folder: ".." segments are dropped, not resolved,
    // and a drive prefix is removed. For example, "docs/../../.." gives files/docs and
    // "c:\windows" gives files/windows.
    const std::vector<std::pair<const char*, CString>> folders = {
        {"", files},
        {"docs", files + "/docs"},
        {"\\docs\\2024\\", files + "/docs/2024"},
        {"../../etc", files + "/etc"},
        {"docs/../../..", files + "/docs"},
        {"c:\\windows", files + "/windows"},
    };
    for (const auto& [relative, expected] : folders)
        EXPECT_EQ(expected, Assets().GetFileAssetFilePath(CString(relative)).GetPath()) << relative;

    auto file = Make<WebFileAsset>("x");
    // Both the file name's ".." and the folder's are dropped: "../../secret.txt" under "..\docs"
    // gives files/docs/secret.txt.
    file->put_Filename("../../secret.txt");
    file->put_SourceFolderRelative("..\\docs");
    EXPECT_EQ(files + "/docs/secret.txt", Assets().GetFileAssetFilePath(file.get()).GetPath());
    // A linked file uses its absolute source folder as given, while its file name still loses the
    // ".." parts.
    file->put_IsDynamicallyLinked(true);
    file->put_SourceFolderAbsolute("/srv/shared");
    EXPECT_EQ("/srv/shared/secret.txt", Assets().GetFileAssetFilePath(file.get()).GetPath());

    auto image = Make<WebImageAsset>("i");
    image->put_Filename("logo.png");
    // An image's path is its file name under the images folder.
    EXPECT_EQ(CString(ImagesFolder()) + "/logo.png", Assets().GetImageAssetFilePath(image.get()).GetPath());
}

TEST_F(AssetManager, RelativeFolderOfAPath) {
    const std::string files = FilesFolder();
    // A path under the files folder gives the part below it, with slashes trimmed. A sibling
    // folder whose name only starts like the files folder gives its last component, as does a path
    // outside the project.
    const std::vector<std::pair<std::string, CString>> cases = {
        {files, ""},
        {files + "/docs/2024/", "docs/2024"},
        {files + "/Docs", "Docs"},
        {files + "2/other", "other"},       // a sibling folder that starts alike
        {"/elsewhere/papers", "papers"},   // outside: the last component
        {files + "/../files/docs", "docs"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(expected, Assets().GetFileAssetRelativeFolder(CString(path))) << path;
}

TEST_F(AssetManager, FileAssetByPathComparesFoldersWhateverTheirSeparators) {
    auto inRoot = StoredFile("a.pdf", "");
    auto nested = StoredFile("a.pdf", "docs/2024");
    // The nested row's folder is rewritten with backslashes and surrounding separators. The lookup
    // must still match it to "docs/2024".
    Db().Execute(Sql::Format("UPDATE Asset SET SourceFolderRelative='\\docs\\2024\\' WHERE ID=%d", nested->get_ID()));
    const std::string files = FilesFolder();

    EXPECT_EQ(inRoot->get_ID(), Assets().GetFileAssetByPath(CString(files + "/a.pdf"))->get_ID());
    EXPECT_EQ(nested->get_ID(), Assets().GetFileAssetByPath(CString(files + "/docs/2024/a.pdf"))->get_ID());
    // The same file name in a folder where no asset lives finds nothing.
    EXPECT_TRUE(Assets().GetFileAssetByPath(CString(files + "/docs/a.pdf"))->IsEmpty());
    // A path outside the files folder whose folder part is as long as the files folder.
    const std::string outside = "/" + std::string(files.size() - 1, 'q') + "/a.pdf";
    EXPECT_TRUE(Assets().GetFileAssetByPath(CString(outside))->IsEmpty());
}

TEST_F(AssetManager, RelativeFolderListWalksTheFilesFolderDepthFirst) {
    // Folders are created out of order, with a plain file under "a" and a link "a/loop" pointing
    // back to "a".
    for (const char* folder : {"b", "a/inner", "a/other"}) fs::create_directories(FilesFolder() + "/" + folder);
    WriteFile(FilesFolder() + "/a/file.txt", "not a folder");
    fs::create_directory_symlink(FilesFolder() + "/a", FilesFolder() + "/a/loop");

    const CString files(FilesFolder());
    const std::list<CString> expected = {files + "/*.*",         files + "/a/*.*", files + "/a/inner/*.*",
                                         files + "/a/other/*.*", files + "/b/*.*"};
    EXPECT_EQ(expected, Assets().GetRelativeFileAssetFolders()) << "the link back to a is not walked again";
}

// ---- Moving files ----

TEST_F(AssetManager, MoveFileAssetMovesTheFileAndStoresTheFolder) {
    auto file = StoredFile("report.pdf", "", "content");
    // The target is given with backslashes and surrounding separators. The file is moved, not
    // copied, and the row stores "archive/2024".
    Assets().MoveFileAssetFromFolderToFolder(file.get(), "\\archive\\2024\\");
    EXPECT_FALSE(fs::exists(FilesFolder() + "/report.pdf"));
    EXPECT_EQ("content", TempFolder::Read(FilesFolder() + "/archive/2024/report.pdf"));
    EXPECT_EQ("archive/2024", Assets().GetFileAssetByID(file->get_ID())->get_SourceFolderRelative());

    // Into the folder it is in already: the file must survive.
    Assets().MoveFileAssetFromFolderToFolder(file.get(), "archive/2024");
    EXPECT_EQ("content", TempFolder::Read(FilesFolder() + "/archive/2024/report.pdf"));

    // A linked file stays where it is; only the folder is stored.
    const std::string outside = temp("outside/linked.pdf");
    WriteFile(outside, "linked");
    auto linked = Make<WebFileAsset>("linked");
    linked->put_Filename("linked.pdf");
    linked->put_IsDynamicallyLinked(true);
    linked->put_SourceFolderAbsolute(CString(temp("outside")));
    linked->Store();
    // For a linked file, only the row changes. No folder is created under the files folder.
    Assets().MoveFileAssetFromFolderToFolder(linked.get(), "elsewhere");
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(FilesFolder() + "/elsewhere"));
    EXPECT_EQ("elsewhere", Assets().GetFileAssetByID(linked->get_ID())->get_SourceFolderRelative());
}

TEST_F(AssetManager, MoveFileAssetChangesNothingWhenTheFileIsMissingOrTheNameIsTaken) {
    auto missing = Make<WebFileAsset>("gone");
    missing->put_Filename("gone.pdf");
    missing->put_SourceFolderRelative("docs");
    missing->Store();
    // gone.pdf was never written, so the move fails, and the IOException message names the file.
    try {
        Assets().MoveFileAssetFromFolderToFolder(missing.get(), "archive");
        FAIL() << "a missing file must be reported";
    } catch (const Kavo::IO::IOException& e) {
        EXPECT_NE(-1, CString(e.what()).Find("gone.pdf")) << e.what();
    }
    // Neither the row nor the object in memory took the new folder.
    EXPECT_EQ("docs", ReadColumn(missing->get_ID(), "SourceFolderRelative"));
    EXPECT_EQ("docs", missing->get_SourceFolderRelative());

    auto mine = StoredFile("same.pdf", "a", "mine");
    StoredFile("same.pdf", "b", "theirs");
    // The target already holds a file of that name. The move throws, both files keep their
    // contents, and the row keeps "a".
    EXPECT_THROW(Assets().MoveFileAssetFromFolderToFolder(mine.get(), "b"), Kavo::IO::IOException);
    EXPECT_EQ("theirs", TempFolder::Read(FilesFolder() + "/b/same.pdf"));
    EXPECT_EQ("mine", TempFolder::Read(FilesFolder() + "/a/same.pdf"));
    EXPECT_EQ("a", ReadColumn(mine->get_ID(), "SourceFolderRelative"));
}

TEST_F(AssetManager, ChangeRelativeFolderMatchesTheOldFolderLiterallyByWholeSegments) {
    // Folder names holding LIKE wildcards, and names they would match as patterns.
    auto underscore = StoredFile("1.pdf", "a_b");
    auto underscoreSub = StoredFile("2.pdf", "a_b/sub");
    auto backslashed = StoredFile("3.pdf", "a_b");
    Db().Execute(Sql::Format("UPDATE Asset SET SourceFolderRelative='\\a_b\\deep\\' WHERE ID=%d",
                             backslashed->get_ID()));
    auto wildcardMatch = StoredFile("4.pdf", "axb");
    auto inName = StoredFile("5.pdf", "my a_b");
    auto nestedSameName = StoredFile("6.pdf", "other/a_b");
    auto longer = StoredFile("7.pdf", "a_bc");

    // With true, the folders on disk move too, as the checks afterwards show.
    Assets().ChangeFileAssetsRelativeFolder("a_b", "new%", true);

    // Rows in "a_b" or below it get the new prefix, whatever their separators. "axb", "my a_b",
    // "other/a_b" and "a_bc" do not begin with "a_b" as whole segments, so they keep their
    // folders.
    const std::vector<std::pair<long, CString>> expected = {
        {underscore->get_ID(), "new%"},       {underscoreSub->get_ID(), "new%/sub"},
        {backslashed->get_ID(), "new%/deep"}, {wildcardMatch->get_ID(), "axb"},
        {inName->get_ID(), "my a_b"},         {nestedSameName->get_ID(), "other/a_b"},
        {longer->get_ID(), "a_bc"},
    };
    for (const auto& [id, folder] : expected) EXPECT_EQ(folder, ReadColumn(id, "SourceFolderRelative")) << id;
    EXPECT_TRUE(fs::exists(FilesFolder() + "/new%/1.pdf"));
    EXPECT_TRUE(fs::exists(FilesFolder() + "/new%/sub/2.pdf"));
    // The old folder no longer exists on disk after the rename.
    EXPECT_FALSE(fs::exists(FilesFolder() + "/a_b"));

    // "%" in the old folder is literal too.
    auto percent = StoredFile("8.pdf", "50%");
    // "500" would match "50%" if it were read as a LIKE pattern.
    auto percentLike = StoredFile("9.pdf", "500");
    Assets().ChangeFileAssetsRelativeFolder("50%", "half", false);
    EXPECT_EQ("half", ReadColumn(percent->get_ID(), "SourceFolderRelative"));
    EXPECT_EQ("500", ReadColumn(percentLike->get_ID(), "SourceFolderRelative"));

    // An empty old folder is refused with an ApplicationException.
    EXPECT_THROW(Assets().ChangeFileAssetsRelativeFolder("", "x", false), Kavo::ApplicationException);
}

TEST_F(AssetManager, ChangeRelativeFolderRefusedOnDiskChangesNoRow) {
    auto file = StoredFile("1.pdf", "old");
    fs::create_directories(FilesFolder() + "/taken");
    // "taken" already exists on disk, so the rename throws, and the check after it shows no row
    // changed.
    EXPECT_THROW(Assets().ChangeFileAssetsRelativeFolder("old", "taken", true), Kavo::IO::IOException);
    EXPECT_EQ("old", ReadColumn(file->get_ID(), "SourceFolderRelative"));
    // The file stays in the old folder.
    EXPECT_TRUE(fs::exists(FilesFolder() + "/old/1.pdf"));
}

// A symbolic link inside the media folder naming a folder outside the project must not
// carry a delete, a move, a new folder or a rename there.
TEST_F(AssetManager, SymbolicLinksCannotLeadFileOperationsOutOfTheProject) {
    const std::string outside = temp("outside");
    WriteFile(outside + "/victim.pdf", "keep me");
    fs::create_directories(outside + "/old");
    // "escape" is a link inside the files folder that points to a folder outside the project.
    fs::create_directory_symlink(outside, FilesFolder() + "/escape");

    auto victim = Make<WebFileAsset>("victim");
    victim->put_Filename("victim.pdf");
    victim->put_SourceFolderRelative("escape");
    victim->Store();
    auto mine = StoredFile("mine.pdf", "", "mine");
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"delete", [&] { victim->Delete(); }},
        {"move out of the link", [&] { Assets().MoveFileAssetFromFolderToFolder(victim.get(), "inside"); }},
        {"move into the link", [&] { Assets().MoveFileAssetFromFolderToFolder(mine.get(), "escape/sub"); }},
        {"rename below the link", [&] { Assets().ChangeFileAssetsRelativeFolder("escape/old", "moved", true); }},
        {"rename into the link", [&] { Assets().ChangeFileAssetsRelativeFolder("gone", "escape/new", true); }},
    };
    // "gone" is created so the last rename has a real source folder. The check afterwards shows it
    // is still there.
    fs::create_directories(FilesFolder() + "/gone");
    for (const auto& [name, operation] : refused) {
        try {
            operation();
            // ADD_FAILURE is used instead of FAIL, so the loop continues and every operation is
            // tried.
            ADD_FAILURE() << name << ": not refused";
        } catch (const Kavo::IO::IOException& e) {
            EXPECT_NE(CString(e.what()).Find("outside the project's media folder"), -1) << name << ": " << e.what();
        }
    }
    EXPECT_EQ("keep me", TempFolder::Read(outside + "/victim.pdf"));
    // The outside folder still holds exactly its two entries: nothing was added, moved in or
    // deleted.
    EXPECT_EQ(std::vector<std::string>({"old", "victim.pdf"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }());
    // The rows and the files inside the project are unchanged as well.
    EXPECT_EQ("escape", ReadColumn(victim->get_ID(), "SourceFolderRelative"));
    EXPECT_EQ("mine", TempFolder::Read(FilesFolder() + "/mine.pdf"));
    EXPECT_EQ("", ReadColumn(mine->get_ID(), "SourceFolderRelative"));
    EXPECT_TRUE(fs::exists(FilesFolder() + "/gone"));

    // An images folder that is itself a link out of the project: the file stays.
    fs::create_directories(outside + "/images");
    WriteFile(outside + "/images/pic.png", "picture");
    // The images folder itself is replaced by a link to a folder outside the project.
    fs::remove_all(ImagesFolder());
    fs::create_directory_symlink(outside + "/images", ImagesFolder());
    auto picture = Make<WebImageAsset>("pic");
    picture->put_Filename("pic.png");
    picture->Store();
    EXPECT_THROW(picture->Delete(), Kavo::IO::IOException);
    EXPECT_EQ("picture", TempFolder::Read(outside + "/images/pic.png"));

    // Links that stay inside the media folder work as before; a link itself is deleted,
    // never the file it names.
    WriteFile(FilesFolder() + "/real/inside.pdf", "inside");
    // "alias" points to "real", which is inside the files folder, so moving through it lands the
    // file in real/deeper.
    fs::create_directory_symlink(FilesFolder() + "/real", FilesFolder() + "/alias");
    auto inside = Make<WebFileAsset>("inside");
    inside->put_Filename("inside.pdf");
    inside->put_SourceFolderRelative("alias");
    inside->Store();
    Assets().MoveFileAssetFromFolderToFolder(inside.get(), "alias/deeper");
    EXPECT_EQ("inside", TempFolder::Read(FilesFolder() + "/real/deeper/inside.pdf"));
    // This asset's file is a link whose target lies outside the project. Unlike the cases above,
    // this delete is allowed.
    fs::create_symlink(outside + "/victim.pdf", FilesFolder() + "/pointer.pdf");
    auto pointer = Make<WebFileAsset>("pointer");
    pointer->put_Filename("pointer.pdf");
    pointer->Store();
    pointer->Delete();
    EXPECT_FALSE(fs::is_symlink(FilesFolder() + "/pointer.pdf"));
    EXPECT_EQ("keep me", TempFolder::Read(outside + "/victim.pdf"));
}

// ---- Folder assets: the file walk ----

TEST_F(AssetManager, FolderWalkAppliesExcludesBeforeIncludesAndSubfoldersOnlyWhenAsked) {
    const std::string source = temp("sync");
    for (const char* file : {"a.pdf", "b.PDF", "c.txt", "draft.tmp.pdf", "sub/d.pdf", "sub/e.TMP"})
        WriteFile(source + "/" + file, "x");

    auto folder = Make<WebFolderAsset>("sync");
    folder->put_SourceFolderAbsolute(CString(source));
    // rule builds an include or exclude item, either as a case-free regex or as a substring match.
    const auto rule = [](const char* value, bool regex) {
        auto item = boost::make_shared<WebFolderAsset::IncludeExcludeItem>();
        item->Value = value;
        item->MatchKind = regex ? WebFolderAsset::IncludeExcludeItem::MatchKindRegex
                                : WebFolderAsset::IncludeExcludeItem::MatchKindSubstring;
        return item;
    };
    // Paths are made relative to the source folder and sorted, so the checks do not depend on walk
    // order.
    const auto walk = [&] {
        std::list<CString> list;
        Assets().GetAllDynamicFolderPathes(folder.get(), list, "");
        std::vector<CString> names;
        for (const CString& path : list) names.push_back(CString(fs::relative(path.str(), source).string()));
        std::sort(names.begin(), names.end());
        return names;
    };

    // The substring exclude ".TMP" removes draft.tmp.pdf, so in the walk substring matching
    // ignores case. sub is not walked yet.
    folder->get_ExcludeItems().push_back(rule(".TMP", false));
    EXPECT_EQ((std::vector<CString>{"a.pdf", "b.PDF", "c.txt"}), walk());
    folder->put_IncludeSubfolders(true);
    // With subfolders on, sub/d.pdf joins, and sub/e.TMP is excluded by the same rule.
    EXPECT_EQ((std::vector<CString>{"a.pdf", "b.PDF", "c.txt", "sub/d.pdf"}), walk());
    // The include regex keeps b.PDF as well, so the walk matches it without regard to case. c.txt
    // drops out, and draft.tmp.pdf stays out because excludes are applied first.
    folder->get_IncludeItems().push_back(rule("\\.pdf$", true));
    EXPECT_EQ((std::vector<CString>{"a.pdf", "b.PDF", "sub/d.pdf"}), walk()) << "exclude wins over include";

    folder->put_SourceFolderAbsolute(CString(temp("missing")));
    // A source folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(walk().empty());
}

} // namespace
