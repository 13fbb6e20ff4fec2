// Assets and categories on a real project database: object ids, column limits, quoted
// texts, the settings XML of each asset type, categories, and what Store and Delete
// leave behind.
#include "Web/Asset/AssetFixture.h"

#include "Kavo/Core/StringHelper.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Exception.h"
#include "Resources/ResourceIds.h"
#include "Web/Dependency/DependencyJournal.h"

#include <boost/make_shared.hpp>

#include <functional>

#include <string>
#include <vector>

using namespace AssetTest;
namespace Sql = Kavo::Data::Sql;

namespace {

class Asset : public AssetFixture {};

// Writes each asset announcement as "kind stored before deleting", e.g. "text 0 1 0".
class JournalDependencies : public WebTest::DependencyJournal {
public:
    using DependencyJournal::DependencyJournal;
    // Each asset class has its own overload, and each one passes a fixed kind word to Stored. The
    // journal therefore shows which class's overload Store and Delete reached, not only how often
    // they were called.
    void CheckDependencies(WebTextAsset* const a, bool before, bool deleting) override { Stored("text", a, before, deleting); }
    void CheckDependencies(WebImageAsset* const a, bool before, bool deleting) override { Stored("image", a, before, deleting); }
    void CheckDependencies(WebFormAsset* const a, bool before, bool deleting) override { Stored("form", a, before, deleting); }
    void CheckDependencies(WebFolderAsset* const a, bool before, bool deleting) override { Stored("folder", a, before, deleting); }
    void CheckDependencies(WebFileAsset* const a, bool before, bool deleting) override { Stored("file", a, before, deleting); }

private:
    // The middle digit is taken when the call arrives: " 0" while IsEmpty is true (the asset has
    // no row yet) and " 1" once it has one. For example, "text 0 1 0" is a text asset that is
    // still empty, announced before a store that is not a delete.
    void Stored(const char* kind, const WebAsset* asset, bool before, bool deleting) {
        Note(std::string(kind) + (asset->IsEmpty() ? " 0" : " 1"), before, deleting);
    }
};

TEST_F(Asset, StoreAndDeleteAnnounceThemselvesToTheDependencyManager) {
    // The raw pointer stays usable for the whole test because the project keeps the journal alive.
    // The test uses it only to clear and read the journal.
    auto* dependencies = new JournalDependencies(&web);
    web.DependencyManager = dependencies; // owned by the project
    // make builds a new, unstored asset for each case. expected is the complete journal that one
    // Store followed by one Delete must leave.
    struct Case {
        std::function<boost::shared_ptr<WebAsset>()> make;
        std::vector<std::string> expected;
    };
    // Text, form and folder assets are announced twice: before Store while still empty, and before
    // Delete once stored. Image and file assets add a third entry after Store ("1 0 0"), so the
    // expected vectors differ in length by type.
    const std::vector<Case> cases = {
        {[&] { return Make<WebTextAsset>("t"); }, {"text 0 1 0", "text 1 1 1"}},
        {[&] { return Make<WebImageAsset>("i"); }, {"image 0 1 0", "image 1 0 0", "image 1 1 1"}},
        {[&] { return Make<WebFileAsset>("f"); }, {"file 0 1 0", "file 1 0 0", "file 1 1 1"}},
        {[&] { return Make<WebFormAsset>("o"); }, {"form 0 1 0", "form 1 1 1"}},
        {[&] { return Make<WebFolderAsset>("d"); }, {"folder 0 1 0", "folder 1 1 1"}},
    };
    for (const Case& c : cases) {
        // The journal is emptied before each case, so each comparison sees only the current
        // asset's entries.
        dependencies->journal.clear();
        auto asset = c.make();
        asset->Store();
        asset->Delete();
        // The streamed first entry, such as "image 0 1 0", names the failing case in the test
        // output.
        EXPECT_EQ(c.expected, dependencies->journal) << c.expected.front();
    }
}

// ---- Object ids ----

TEST_F(Asset, TwelveAssetsOfOneNameGetBaseThenTenSuffixesThenAGuidWhateverTheirType) {
    // Every asset is stored under the same name. Only its position in the loop decides its type.
    std::vector<boost::shared_ptr<WebAsset>> assets;
    for (int i = 0; i < 12; ++i) {
        // The types rotate text, image, file, folder. Positions 0, 4 and 8 are texts and 1, 5 and
        // 9 are images, so the suffix counting is shown to run across all four types.
        switch (i % 4) {
        case 0: assets.push_back(Stored<WebTextAsset>("Über uns")); break;
        case 1: assets.push_back(Stored<WebImageAsset>("Über uns")); break;
        case 2: assets.push_back(Stored<WebFileAsset>("Über uns")); break;
        default: assets.push_back(Stored<WebFolderAsset>("Über uns")); break;
        }
    }
    // The umlaut is written as two letters and the space becomes an underscore: "Über uns" gives
    // "Ueber_uns".
    EXPECT_EQ("Ueber_uns", assets[0]->get_ObjectID());
    for (int i = 1; i <= 10; ++i) {
        CString expected;
        // %02d pads to two digits: 1 gives "Ueber_uns_01" and 10 gives "Ueber_uns_10".
        expected.Format("Ueber_uns_%02d", i);
        EXPECT_EQ(expected, assets[static_cast<std::size_t>(i)]->get_ObjectID());
    }
    // Once the ten suffixes 01 to 10 are taken, the twelfth asset gets a 36-character GUID, which
    // still passes the object id check.
    const CString guid = assets[11]->get_ObjectID();
    EXPECT_EQ(36, guid.GetLength()) << guid;
    EXPECT_TRUE(StringHelper::IsValidObjectID(guid)) << guid;

    EXPECT_EQ(36, Stored<WebTextAsset>("   ")->get_ObjectID().GetLength()) << "a blank name gives a GUID";
}

TEST_F(Asset, ObjectIDInUseIgnoresTheAssetItselfAndValidateRefusesATakenOne) {
    auto first = Stored<WebTextAsset>("first", "shared");
    // The second argument is the id of an asset to leave out of the search. An asset's own object
    // id therefore never counts against it. With 0, nothing is left out and the stored asset holds
    // the id.
    EXPECT_FALSE(Assets().IsAssetObjectIDInUse("shared", first->get_ID()));
    EXPECT_TRUE(Assets().IsAssetObjectIDInUse("shared", 0));
    EXPECT_NO_THROW(first->Validate());

    // The second asset is made but never stored. Validate on its own must refuse the taken id, and
    // it must do so with this specific message id, not just any exception.
    auto second = Make<WebImageAsset>("second", "shared");
    try {
        second->Validate();
        FAIL() << "a taken object id must be refused";
    } catch (const ValidationException& e) {
        EXPECT_EQ(KtCommonWebTemplate::Resources::IDS_ASSET_OBJECTID_IN_USE, e.GetMessageId());
    }
}

// ---- Column limits ----

TEST_F(Asset, OverLongNameIsCutByCharactersAndOverLongObjectIDBecomesAGuid) {
    // 254 ASCII letters and then two-byte letters: a cut by bytes would split one.
    CString name(std::string(254, 'a'));
    // Ten "ä" letters are appended, so the name is 264 characters, nine more than the column
    // holds.
    for (int i = 0; i < 10; ++i) name += "ä";
    // The 51-character object id is too long for its column. The checks below show it is replaced
    // by a GUID, not cut.
    auto asset = Make<WebTextAsset>(name, CString(std::string(51, 'x')));
    asset->Store();

    // 255 characters means the 254 "a" letters plus the first "ä". A cut at 255 bytes would keep
    // only half of that letter.
    CString expected(std::string(254, 'a'));
    expected += "ä";
    EXPECT_EQ(expected, asset->get_Name()) << "cut to the column's 255 characters";
    // The cut value is both in the row and in the object, so the cut happens before writing and is
    // copied back into the asset.
    EXPECT_EQ(expected, ReadColumn(asset->get_ID(), "Name"));
    EXPECT_EQ(36, asset->get_ObjectID().GetLength());
    EXPECT_EQ(asset->get_ObjectID(), ReadColumn(asset->get_ID(), "ObjectID"));

    // A generated id too long for the column is replaced as well.
    auto longName = Stored<WebTextAsset>(CString(std::string(80, 'b')));
    // An 80-letter name would produce an 80-letter object id, too long for the column, so a GUID
    // takes its place.
    EXPECT_EQ(36, longName->get_ObjectID().GetLength());
}

// ---- Quotes ----

TEST_F(Asset, NamesAndObjectIDsWithQuotesAreStoredAndFoundLikeAnyOther) {
    // Every name, object id and file name below contains a single quote. Each lookup that follows
    // must carry that quote through as part of the text.
    auto text = Stored<WebTextAsset>("O'Hara's text", "o'hara");
    auto form = Stored<WebFormAsset>("Tom's form", "tom'form");
    auto image = Make<WebImageAsset>("it's", "it's");
    image->put_Filename("it's.png");
    image->Store();

    EXPECT_EQ(text->get_ID(), Assets().GetTextAssetByObjectID("o'hara")->get_ID());
    EXPECT_EQ("O'Hara's text", Assets().GetAssetByObjectID("o'hara")->get_Name());
    EXPECT_EQ(form->get_ID(), Assets().GetFormAssetByName("Tom's form")->get_ID());
    EXPECT_EQ(form->get_ID(), Assets().GetFormAssetByObjectID("tom'form")->get_ID());
    EXPECT_EQ(image->get_ID(), Assets().GetImageAssetByFileName("it's.png")->get_ID());
    EXPECT_TRUE(Assets().IsAssetObjectIDInUse("o'hara", 0));
    // A text shaped like an extra SQL condition is taken as one literal object id and matches
    // nothing.
    EXPECT_FALSE(Assets().IsAssetObjectIDInUse("o'hara' OR ''='", 0));

    // Category names go through the same lookup by name and type, so a quote there must work as
    // well.
    auto category = StoredCategory("Bob's", WebAsset::AssetTypeText);
    EXPECT_EQ(category->get_ID(), Assets().GetAssetCategoryByName("Bob's", WebAsset::AssetTypeText)->get_ID());
}

// ---- Text assets: round trip, delete, transaction ----

TEST_F(Asset, TextAssetRoundTripWithBackpackPairsAndImportPath) {
    auto category = StoredCategory("Snippets", WebAsset::AssetTypeText);
    auto text = Make<WebTextAsset>("Greeting");
    // Markup, an ampersand and double quotes in the value must come back unchanged. The check
    // compares against the getter, not a literal.
    text->put_Value("Hello <b>world</b> & \"friends\"");
    text->put_Value2("second");
    text->put_Description("shown on the start page");
    text->put_CategoryID(category->get_ID());
    // The path is given with backslashes. It is read back with forward slashes, both from the
    // loaded asset and inside the Settings XML.
    text->put_LastImportedFilepath(Kavo::IO::Filename("C:\\import\\hello.txt"));
    // The two backpack pairs hold different variant types: a string containing a quote, and a
    // long. ToString reads both back as text, so 5 becomes "5".
    text->get_BackpackInfos()["host.key"] = _variant_t(CString("v'1"));
    text->get_BackpackInfos()["count"] = _variant_t(5L);
    text->Store();
    ASSERT_FALSE(text->IsEmpty());

    auto loaded = Assets().GetTextAssetByID(text->get_ID());
    EXPECT_EQ(WebAsset::AssetTypeText, loaded->get_Type());
    EXPECT_EQ("Greeting", loaded->get_Name());
    EXPECT_EQ(text->get_Value(), loaded->get_Value());
    EXPECT_EQ("second", loaded->get_Value2());
    EXPECT_EQ("shown on the start page", loaded->get_Description());
    EXPECT_EQ("Snippets", loaded->GetAssetCategory()->get_Name());
    EXPECT_EQ("C:/import/hello.txt", loaded->get_LastImportedFilepath().GetPath());
    ASSERT_EQ(2u, loaded->get_BackpackInfos().size());
    EXPECT_EQ("v'1", Kavo::Convert::ToString(loaded->get_BackpackInfos().at("host.key")));
    EXPECT_EQ("5", Kavo::Convert::ToString(loaded->get_BackpackInfos().at("count")));
    // Find returns -1 when the text is absent. The import path must appear as an attribute of the
    // base element in the Settings column.
    EXPECT_NE(-1, ReadColumn(text->get_ID(), "Settings").Find("<base lastImportedFilepath=\"C:/import/hello.txt\""));

    // Delete takes the row and the pairs; the object keeps its values and a new store
    // makes a new row.
    const long oldID = text->get_ID();
    text->Delete();
    // Loading a deleted id gives an empty asset, not a null pointer.
    EXPECT_TRUE(Assets().GetTextAssetByID(oldID)->IsEmpty());
    // The pairs live in the BackpackInfo table, keyed by the asset id, so Delete must remove them
    // there too.
    EXPECT_EQ(0, CountRows(Sql::Format("SELECT COUNT(*) FROM BackpackInfo WHERE RefID=%d AND RefType=5", oldID)));
    EXPECT_EQ(oldID, text->get_ID());
    text->Store();
    // Because the id was kept after Delete, this Store inserts a new row with a new id instead of
    // updating the old one.
    EXPECT_NE(oldID, text->get_ID());
    EXPECT_EQ("Greeting", Assets().GetTextAssetByID(text->get_ID())->get_Name());
}

TEST_F(Asset, TextAssetStoreThatFailsLeavesNoRow) {
    auto text = Make<WebTextAsset>("broken");
    // The pair's name is longer than its column: the asset row written before must go too.
    text->get_BackpackInfos()[CString(std::string(300, 'k'))] = _variant_t(CString("v"));
    // Any exception type is accepted here. What matters is the row count checked afterwards.
    EXPECT_ANY_THROW(text->Store());
    EXPECT_EQ(0, CountRows("SELECT COUNT(*) FROM Asset"));
}

TEST_F(Asset, ResetKeepsTypeAndImportPath) {
    auto image = Stored<WebImageAsset>("photo");
    // The path is set after Store and is never written to the row, yet it survives Reset anyway.
    image->put_LastImportedFilepath(Kavo::IO::Filename("/in/photo.jpg"));
    image->Reset();
    EXPECT_TRUE(image->IsEmpty());
    // Reset clears the name as well as the row id, so the object reads as empty.
    EXPECT_EQ("", image->get_Name());
    EXPECT_EQ(WebAsset::AssetTypeImage, image->get_Type());
    EXPECT_EQ("/in/photo.jpg", image->get_LastImportedFilepath().GetPath());
}

// ---- Categories ----

TEST_F(Asset, CategoriesLookupsAndDeletion) {
    auto images = StoredCategory("Photos", WebAsset::AssetTypeImage);
    // This category has the same name but a different type. Lookups by name include the type, so
    // it does not hide the image category.
    StoredCategory("Photos", WebAsset::AssetTypeText);
    EXPECT_EQ(images->get_ID(), Assets().GetAssetCategoryByName("Photos", WebAsset::AssetTypeImage)->get_ID());
    EXPECT_TRUE(Assets().GetAssetCategoryByName("photos", WebAsset::AssetTypeImage)->IsEmpty())
        << "category names compare case-sensitively";
    EXPECT_EQ("Photos", Assets().GetAssetCategoryByID(images->get_ID())->get_Name());

    auto image = Make<WebImageAsset>("sunset");
    // An asset with no category id still returns a non-null category object.
    EXPECT_NE(nullptr, image->GetAssetCategory().get());
    EXPECT_TRUE(image->GetAssetCategory()->IsEmpty()) << "no category: an empty one, not null";
    image->put_CategoryID(images->get_ID());
    image->Store();
    // After Store, the category refers back to this very asset object through GetOwnerAsset.
    EXPECT_EQ(image.get(), image->GetAssetCategory()->GetOwnerAsset());
    // CountAssetsInCategory counts stored assets only, so this image is the single one.
    EXPECT_EQ(1, Assets().CountAssetsInCategory(images.get()));

    // Deleting the category leaves the image's stored CategoryID unchanged.
    images->Delete();
    auto reloaded = Assets().GetImageAssetByID(image->get_ID());
    EXPECT_EQ(images->get_ID(), reloaded->get_CategoryID()) << "assets keep the id of a deleted category";
    // Looking up that dangling id gives an empty category, not null and not an exception.
    EXPECT_TRUE(reloaded->GetAssetCategory()->IsEmpty());

    // Display: name column, icon, case-insensitive comparison.
    auto a = StoredCategory("alpha", WebAsset::AssetTypeFile);
    auto b = StoredCategory("Beta", WebAsset::AssetTypeFile);
    EXPECT_EQ("alpha", Kavo::Convert::ToString(a->GetColumnDisplayText(0)));
    // "alpha" sorts before "Beta" only when case is ignored. By byte value, "B" (66) comes before
    // "a" (97).
    EXPECT_LT(a->CompareColumn(b.get(), 0), 0);
    EXPECT_EQ(KtCommonWebTemplate::Resources::IDI_ASSET_CATEGORY, a->GetDisplayIcon());
}

// ---- The other types' rows ----

TEST_F(Asset, ImageSettingsRoundTripAndNotDeletableImagesStay) {
    auto image = Make<WebImageAsset>("logo");
    image->put_Filename("logo.png");
    WebImageImportFormat format;
    format.DstType = WebImageImportFormat::ImageDstTypePng;
    format.SetMaxWidth = true;
    format.MaxWidth = 200;
    // 4000000000 is above the signed 32-bit maximum of 2147483647. The value must round-trip as
    // unsigned through the settings XML.
    format.MaxHeight = 4000000000u;
    image->put_ImportFormat(format);
    image->put_IsNotDeletable(true);
    image->Store();
    // The file is written after Store, so the unlocked Delete later has a real file to remove.
    WriteFile(ImagesFolder() + "/logo.png", "png");

    auto loaded = Assets().GetImageAssetByID(image->get_ID());
    EXPECT_EQ("logo.png", loaded->get_Filename());
    EXPECT_EQ(WebImageImportFormat::ImageDstTypePng, loaded->get_ImportFormat().DstType);
    EXPECT_TRUE(loaded->get_ImportFormat().SetMaxWidth);
    // SetMaxHeight was never set, so false here is its default carried through store and load.
    EXPECT_FALSE(loaded->get_ImportFormat().SetMaxHeight);
    EXPECT_EQ(200u, loaded->get_ImportFormat().MaxWidth);
    EXPECT_EQ(4000000000u, loaded->get_ImportFormat().MaxHeight);
    EXPECT_TRUE(loaded->get_IsNotDeletable());

    // The refusal is an ApplicationException carrying IDS_IMAGE_NOT_DELETABLE, and the row is
    // still there afterwards.
    try {
        loaded->Delete();
        FAIL() << "a not-deletable image must stay";
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_EQ(KtCommonWebTemplate::Resources::IDS_IMAGE_NOT_DELETABLE, e.GetMessageId());
    }
    EXPECT_FALSE(Assets().GetImageAssetByID(image->get_ID())->IsEmpty());

    // Only the flag in memory is cleared; the row still says the image is not deletable. Delete
    // goes ahead anyway, so it follows the object's flag.
    loaded->put_IsNotDeletable(false);
    loaded->Delete();
    EXPECT_TRUE(Assets().GetImageAssetByID(image->get_ID())->IsEmpty());
    // Deleting the image also removes its file from the images folder.
    EXPECT_FALSE(fs::exists(ImagesFolder() + "/logo.png"));

    // Settings without the properties element leave the mark as it was.
    auto plain = Stored<WebImageAsset>("plain");
    Db().Execute(Sql::Format("UPDATE Asset SET Settings='<root><base/></root>' WHERE ID=%d", plain->get_ID()));
    auto row = Db().Execute(Sql::Format("SELECT * FROM Asset WHERE ID=%d", plain->get_ID()));
    // A fresh object has its mark set before Load. When the properties element is missing, Load
    // does not touch the flag, so the earlier true survives.
    WebImageAsset marked(&web);
    marked.put_IsNotDeletable(true);
    marked.Load(row);
    EXPECT_TRUE(marked.get_IsNotDeletable());
    // The manager loads into a reset object, so the same row reads as false there.
    EXPECT_FALSE(Assets().GetImageAssetByID(plain->get_ID())->get_IsNotDeletable()) << "false after Reset";
}

TEST_F(Asset, FolderRulesRoundTripAndMatchKindReadsOnlyExactRegex) {
    auto folder = Make<WebFolderAsset>("downloads");
    folder->put_SourceFolderAbsolute("/srv/downloads");
    folder->put_DestinationFolderRelative("files/dl");
    folder->put_IncludeSubfolders(true);
    // Rules are shared pointers to items. The copy test below checks whether two folders end up
    // sharing them.
    auto include = boost::make_shared<WebFolderAsset::IncludeExcludeItem>();
    include->Value = "\\.pdf$";
    include->MatchKind = WebFolderAsset::IncludeExcludeItem::MatchKindRegex;
    include->RegexFlags = "i";
    folder->get_IncludeItems().push_back(include);
    auto exclude = boost::make_shared<WebFolderAsset::IncludeExcludeItem>();
    exclude->Value = ".tmp";
    folder->get_ExcludeItems().push_back(exclude);
    folder->Store();

    // GetAssetByObjectID returns the base type. A null result from the cast would mean a folder
    // object was not built.
    auto loaded = boost::dynamic_pointer_cast<WebFolderAsset>(Assets().GetAssetByObjectID(folder->get_ObjectID()));
    ASSERT_NE(nullptr, loaded.get());
    EXPECT_EQ("/srv/downloads", loaded->get_SourceFolderAbsolute());
    EXPECT_EQ("files/dl", loaded->get_DestinationFolderRelative());
    EXPECT_TRUE(loaded->get_IncludeSubfolders());
    ASSERT_EQ(1u, loaded->get_IncludeItems().size());
    EXPECT_EQ("\\.pdf$", loaded->get_IncludeItems().front()->Value);
    EXPECT_EQ(WebFolderAsset::IncludeExcludeItem::MatchKindRegex, loaded->get_IncludeItems().front()->MatchKind);
    EXPECT_EQ("i", loaded->get_IncludeItems().front()->RegexFlags);
    ASSERT_NE(nullptr, loaded->FindExcludeItemByName(".tmp").get());
    // FindExcludeItemByName compares case-sensitively, so ".TMP" does not find the ".tmp" rule.
    EXPECT_EQ(nullptr, loaded->FindExcludeItemByName(".TMP").get());

    // A copy owns its rules.
    WebFolderAsset copy(*loaded);
    copy.get_IncludeItems().front()->Value = "changed";
    EXPECT_EQ("\\.pdf$", loaded->get_IncludeItems().front()->Value);

    // These hand-written settings spell matchKind as "Regex" and have no excludes element. Only
    // the exact stored spelling turns on regex, so this reads as Substring, and the exclude list
    // comes back empty.
    Db().Execute(Sql::Format("UPDATE Asset SET Settings='<root><items><includes><include value=\"x\" "
                             "matchKind=\"Regex\"/></includes></items></root>' WHERE ID=%d",
                             folder->get_ID()));
    std::list<boost::shared_ptr<WebFolderAsset>> folders;
    // GetAllFolderAssets fills the caller's list. Only one folder asset exists here.
    Assets().GetAllFolderAssets(folders);
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ(WebFolderAsset::IncludeExcludeItem::MatchKindSubstring,
              folders.front()->get_IncludeItems().front()->MatchKind);
    EXPECT_TRUE(folders.front()->get_ExcludeItems().empty());
}

TEST_F(Asset, FormRowsDefaultsAndDeletion) {
    auto form = Make<WebFormAsset>("Contact");
    // A newly made form already has defaults before any store: an email subject, the grid template
    // name, and a non-empty action URL.
    EXPECT_EQ("Message through form", form->get_EMailSubject());
    EXPECT_EQ("Standard", form->get_GridTemplateName());
    EXPECT_FALSE(form->get_ActionUrl().IsEmpty());
    form->put_EMailAddress("info@example.org");
    form->put_SuccessPageUrl("oid://page/thanks");
    form->put_ElementsXml("<?xml version='1.0' encoding='UTF-8'?><fields><field id=\"3\" name=\"Mail\"/></fields>");
    form->Store();

    // Store also writes a row into the Form table, under the same ID as the form's Asset row.
    EXPECT_EQ(1, CountRows(Sql::Format("SELECT COUNT(*) FROM Form WHERE ID=%d", form->get_ID())));
    auto loaded = Assets().GetFormAssetByID(form->get_ID());
    EXPECT_EQ(form->get_ID(), loaded->get_ID()) << "the id comes from Asset.ID of the view";
    EXPECT_EQ("Contact", loaded->get_Name());
    EXPECT_EQ("info@example.org", loaded->get_EMailAddress());
    EXPECT_EQ("oid://page/thanks", loaded->get_SuccessPageUrl());
    EXPECT_EQ("Standard", loaded->get_GridTemplateName());
    EXPECT_NE(-1, loaded->get_ElementsXml().Find("name=\"Mail\""));
    // Dump reports one element, read from the single field in the elements XML.
    EXPECT_NE(-1, loaded->Dump(0).Find("Elements.size() = 1"));

    // Delete must remove the Form row as well as the Asset row. Counting whole tables works
    // because this form is the only asset.
    loaded->Delete();
    EXPECT_EQ(0, CountRows("SELECT COUNT(*) FROM Form"));
    EXPECT_EQ(0, CountRows("SELECT COUNT(*) FROM Asset"));
}

TEST_F(Asset, FileAssetColumnsAndDeletionOfItsFile) {
    auto file = StoredFile("report.pdf", "docs");
    // Folder is stored in the Value2 column and is separate from the disk folder.
    // SourceFolderRelative stays "docs".
    file->put_Folder("Reports");
    file->Store();
    auto loaded = Assets().GetFileAssetByID(file->get_ID());
    EXPECT_EQ("report.pdf", loaded->get_Filename());
    EXPECT_EQ("Reports", loaded->get_Folder());
    EXPECT_EQ("Reports", ReadColumn(file->get_ID(), "Value2"));
    EXPECT_EQ("docs", loaded->get_SourceFolderRelative());
    // StoredFile makes project files, so the asset is not linked.
    EXPECT_FALSE(loaded->get_IsDynamicallyLinked());

    // A linked file belongs to the user's folder and stays; a project file goes.
    const std::string outside = temp("outside/keep.pdf");
    WriteFile(outside, "keep");
    auto linked = Make<WebFileAsset>("keep");
    linked->put_Filename("keep.pdf");
    linked->put_IsDynamicallyLinked(true);
    linked->put_SourceFolderAbsolute(CString(temp("outside")));
    linked->Store();
    // The linked asset's file lies in the absolute source folder outside the project, and Delete
    // leaves it there.
    linked->Delete();
    EXPECT_TRUE(fs::exists(outside));
    loaded->Delete();
    // Deleting the project file asset removes its file from the "docs" folder under the files
    // folder.
    EXPECT_FALSE(fs::exists(FilesFolder() + "/docs/report.pdf"));

    auto printable = Make<WebFileAsset>("x");
    // Leading and trailing backslashes are dropped and inner ones become slashes: "\one\two\"
    // gives "one/two".
    printable->put_SourceFolderRelative("\\one\\two\\");
    EXPECT_EQ("one/two", printable->GetPrintableRelativeFolderPath());
}

} // namespace
