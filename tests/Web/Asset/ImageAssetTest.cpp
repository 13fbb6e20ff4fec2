// Image assets on real picture files: re-import (copy or convert, never enlarging),
// scaling in place, clones, the file measures and display, bad pictures, and the table
// of image types.
#include "Web/Asset/AssetFixture.h"

#include "Kavo/Core/StringHelper.h"
#include "Kavo/Drawing/Image/Image.h"
#include "Kavo/IO/IOException.h"
#include "Resources/ResourceIds.h"
#include "Support/TestPictures.h"
#include "Web/ImageHelper.h"

#include <iterator>

using namespace AssetTest;
using Kavo::Drawing::Image::Image;
using Kavo::Drawing::Image::ImageException;
namespace Res = KtCommonWebTemplate::Resources;

namespace {

class ImageAsset : public AssetFixture {
protected:
    // A stored image asset whose file is a picture of width x height.
    boost::shared_ptr<WebImageAsset> StoredImage(const CString& fileName, unsigned int width, unsigned int height) {
        // The row is stored before the picture is written, and width and height give the pixel
        // size of that picture.
        auto image = Make<WebImageAsset>(fileName);
        image->put_Filename(fileName);
        image->Store();
        TestPictures::Write(ImagesFolder() + "/" + fileName.str(), width, height);
        return image;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads the picture through the image library and returns its pixel width and height as a
    // CSize.
    static CSize Measure(const std::string& path) {
        Image image;
        image.Read(path.c_str());
        return CSize(static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()));
    }
    // Lists only the top-level entries of the images folder, sorted, so tests can check that no
    // extra file remains.
    std::vector<std::string> ImagesFolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(ImagesFolder())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ImageAsset, ReImportCopiesTheSameTypeAndConvertsOtherwiseNeverEnlarging) {
    // Bytes after the end of the picture, which only a copy keeps.
    const std::string jpg = TestPictures::Write(temp("in/photo.jpg"), 100, 80);
    const std::string upperPng = TestPictures::Write(temp("in/shot.PNG"), 100, 80);
    // Appends a trailer to both sources. A byte-identical result therefore proves a plain copy,
    // while a decoded and re-encoded file differs.
    for (const std::string& path : {jpg, upperPng}) std::ofstream(path, std::ios::binary | std::ios::app) << "trailer";
    struct Case {
        const char* assetFile;
        std::string source;
        long dstType;
        bool setMaxWidth;
        unsigned int maxWidth;
        bool copied;
        CSize size;
    };
    // None and Keep copy a .jpg source into a .jpg asset; an explicit Jpg target re-encodes it
    // even though the type matches. MaxWidth 200 is above the width of 100, so the size stays
    // 100x80, while 50 gives 50x40, keeping the ratio (80 * 50 / 100 = 40). The .PNG source into a
    // .png asset with None is not byte-copied.
    const Case cases[] = {
        {"a.jpg", jpg, WebImageImportFormat::ImageDstTypeNone, false, 0, true, {100, 80}},
        {"b.jpg", jpg, WebImageImportFormat::ImageDstTypeKeep, false, 0, true, {100, 80}},
        {"c.jpg", jpg, WebImageImportFormat::ImageDstTypeJpg, false, 0, false, {100, 80}},
        {"d.jpg", jpg, WebImageImportFormat::ImageDstTypeJpg, true, 200, false, {100, 80}},
        {"e.jpg", jpg, WebImageImportFormat::ImageDstTypeJpg, true, 50, false, {50, 40}},
        {"f.png", upperPng, WebImageImportFormat::ImageDstTypeNone, false, 0, false, {100, 80}},
    };
    for (const Case& c : cases) {
        // Each asset starts as a 10x10 picture, so the resulting size comes only from the source
        // and the format.
        auto image = StoredImage(c.assetFile, 10, 10);
        WebImageImportFormat format;
        format.DstType = c.dstType;
        format.SetMaxWidth = c.setMaxWidth;
        format.MaxWidth = c.maxWidth;
        image->put_ImportFormat(format);
        image->ReImport(c.source.c_str());

        const std::string file = ImagesFolder() + "/" + c.assetFile;
        EXPECT_EQ(c.copied, Bytes(file) == Bytes(c.source)) << c.assetFile;
        EXPECT_EQ(c.size, Measure(file)) << c.assetFile;
        EXPECT_EQ(c.size, image->GetSize()) << c.assetFile;
        // Reloading the asset from the database confirms that the source path was stored as the
        // last import path in every case.
        EXPECT_EQ(CString(c.source), Assets().GetImageAssetByID(image->get_ID())->get_LastImportedFilepath().GetPath())
            << "stored, " << c.assetFile;
    }
    // The written type is the asset file's own: a PNG source into a JPEG asset.
    auto jpegAsset = StoredImage("g.jpg", 10, 10);
    jpegAsset->put_ImportFormat(WebImageImportFormat());
    jpegAsset->ReImport(upperPng.c_str());
    // The first two bytes of g.jpg are compared with a fixed signature, so the written type
    // follows the asset's file name rather than the source's.
    EXPECT_EQ("\xFF\xD8", Bytes(ImagesFolder() + "/g.jpg").substr(0, 2));

    // An asset not yet stored is left alone.
    auto unsaved = Make<WebImageAsset>("new");
    unsaved->put_Filename("new.jpg");
    // The asset has no ID yet, so ReImport writes no file.
    unsaved->ReImport(jpg.c_str());
    EXPECT_FALSE(fs::exists(ImagesFolder() + "/new.jpg"));
}

TEST_F(ImageAsset, BadPicturesChangeNeitherTheFileNorTheRow) {
    // The bytes of a 300x200 picture, whose first half later serves as a cut-off file.
    const std::string good = Bytes(TestPictures::Write(temp("in/good.jpg"), 300, 200));
    // Four sources that must fail: text that is no picture, an empty file, half a picture, and a
    // PGM header that declares 30000 by 30000 pixels but carries no data.
    const std::string bad[] = {
        temp.Write("in/text.jpg", "no picture"),
        temp.Write("in/empty.jpg", ""),
        temp.Write("in/cut.jpg", good.substr(0, good.size() / 2)),
        temp.Write("in/huge.pgm", "P5\n30000 30000\n255\n"),
    };
    auto image = StoredImage("photo.jpg", 40, 30);
    const std::string file = ImagesFolder() + "/photo.jpg";
    const std::string before = Bytes(file);
    // Both the copy path (None) and the convert path (Jpg) must reject every bad source.
    for (const bool convert : {false, true}) {
        WebImageImportFormat format;
        format.DstType = convert ? WebImageImportFormat::ImageDstTypeJpg : WebImageImportFormat::ImageDstTypeNone;
        image->put_ImportFormat(format);
        for (const std::string& source : bad) {
            try {
                image->ReImport(source.c_str());
                ADD_FAILURE() << "imported " << source;
            } catch (const ImageException& e) {
                // The exception message must name the failing source path.
                EXPECT_NE(std::string::npos, std::string(e.what()).find(source)) << e.what();
            }
            EXPECT_TRUE(before == Bytes(file)) << source;
            // The Settings column must not contain "/in/", so no bad source path was recorded as
            // the last import.
            EXPECT_EQ(-1, ReadColumn(image->get_ID(), "Settings").Find("/in/")) << "row unchanged, " << source;
        }
    }
    EXPECT_EQ((std::vector<std::string>{"photo.jpg"}), ImagesFolderEntries()) << "no temporary file is left";

    // Scaling a damaged file in place keeps it as it was.
    std::ofstream(file, std::ios::binary) << good.substr(0, good.size() / 2);
    const std::string damaged = Bytes(file);
    // Scale throws ImageException on the damaged file and leaves its bytes and the folder listing
    // as they were.
    EXPECT_THROW(image->Scale(100, 0), ImageException);
    EXPECT_TRUE(damaged == Bytes(file));
    EXPECT_EQ((std::vector<std::string>{"photo.jpg"}), ImagesFolderEntries());
}

TEST_F(ImageAsset, ScaleShrinksTheFileInPlaceAndClonesGetAFreeName) {
    auto image = StoredImage("photo.jpg", 600, 400);
    image->put_Description("holiday");
    image->get_BackpackInfos()["source"] = _variant_t("camera");
    // Stored again so that the description and the backpack entry are persisted before the clone.
    image->Store();
    const long sizeBefore = image->GetFileSize();
    EXPECT_GT(sizeBefore, 0);

    // A height of 0 is derived from the ratio: 400 * 300 / 600 = 200.
    image->Scale(300, 0);
    EXPECT_EQ(CSize(300, 200), image->GetSize());
    EXPECT_LT(image->GetFileSize(), sizeBefore) << "measured anew after the object's own change";
    // A target larger than the current 300x200 leaves the picture unchanged.
    image->Scale(1000, 1000);
    EXPECT_EQ(CSize(300, 200), image->GetSize()) << "never enlarged";

    TestPictures::Write(ImagesFolder() + "/Photo_01.jpg", 5, 5); // a name taken in another letter case
    // Photo_01.jpg counts as taken despite its letter case, so the clone gets photo_02.jpg;
    // Clone(0, 50) gives width 300 * 50 / 200 = 75.
    auto copy = image->Clone(0, 50);
    EXPECT_EQ("photo_02.jpg", copy->get_Filename());
    EXPECT_EQ("photo_02.jpg", copy->get_Name());
    EXPECT_EQ(CSize(75, 50), Measure(ImagesFolder() + "/photo_02.jpg"));
    EXPECT_EQ(CSize(300, 200), image->GetSize()) << "the source stays";
    auto loaded = Assets().GetImageAssetByID(copy->get_ID());
    ASSERT_FALSE(loaded->IsEmpty());
    EXPECT_NE(image->get_ID(), copy->get_ID());
    // The clone's object ID, name and file name are all photo_02.jpg, and its description and
    // backpack data come from the source.
    EXPECT_EQ("photo_02.jpg", loaded->get_ObjectID());
    EXPECT_EQ("holiday", loaded->get_Description());
    EXPECT_EQ("camera", Kavo::Convert::ToString(loaded->get_BackpackInfos()["source"]));

    // A second clone of the same name gets another object id and file.
    auto again = image->Clone(0, 0);
    // photo_01 and photo_02 are taken, so the next free name is photo_03.
    EXPECT_EQ("photo_03.jpg", again->get_Filename());
    EXPECT_NE(copy->get_ObjectID(), again->get_ObjectID());

    // A damaged source leaves no copy behind.
    const std::string good = Bytes(ImagesFolder() + "/photo.jpg");
    std::ofstream(ImagesFolder() + "/photo.jpg", std::ios::binary) << good.substr(0, good.size() / 2);
    const long rows = CountRows("SELECT COUNT(*) FROM Asset");
    // Cloning a truncated source throws ImageException and leaves no new Asset row and no
    // photo_04.jpg.
    EXPECT_THROW(image->Clone(100, 0), ImageException);
    EXPECT_EQ(rows, CountRows("SELECT COUNT(*) FROM Asset"));
    EXPECT_FALSE(fs::exists(ImagesFolder() + "/photo_04.jpg"));
}

TEST_F(ImageAsset, FileNamesStayInsideTheImagesFolder) {
    const std::string outside = temp.Write("Sites/MySite/secret.jpg", "keep");
    // Parent steps with either slash, a drive prefix, and a climb after a subfolder.
    for (const char* name : {"../secret.jpg", "..\\secret.jpg", "c:\\secret.jpg", "sub/../../secret.jpg"}) {
        auto image = Make<WebImageAsset>("x");
        image->put_Filename(name);
        const Kavo::IO::Filename path = Assets().GetImageAssetFilePath(image.get());
        // Each name is reduced to its last part, so every variant resolves to secret.jpg directly
        // inside the images folder.
        EXPECT_EQ(CString(ImagesFolder() + "/secret.jpg"), path.GetPath()) << name;
    }
    // A symbolic link in the images folder cannot lead a scale out of the project.
    TestPictures::Write(temp("elsewhere/pic.jpg"), 50, 50);
    // A link inside the images folder points to a folder outside the project, and Scale through it
    // must throw Kavo::Exception.
    fs::create_symlink(temp("elsewhere"), ImagesFolder() + "/linked");
    auto image = Make<WebImageAsset>("linked");
    image->put_Filename("linked");
    EXPECT_THROW(image->Scale(10, 10), Kavo::Exception);
    EXPECT_EQ("keep", Bytes(outside));
}

TEST_F(ImageAsset, MeasuresAndDisplayOfPresentAndMissingFiles) {
    auto image = StoredImage("logo.png", 64, 32);
    const long size = static_cast<long>(fs::file_size(ImagesFolder() + "/logo.png"));
    EXPECT_EQ(size, image->GetFileSize());
    // The expected text is built the same way: bytes / 1024, formatted into the kB resource
    // string.
    EXPECT_EQ(Kavo::Exception::Format(Res::IDS_FILESIZE_KB, StringHelper::FormatFileSize(size / 1024.0)), image->GetPrintableFileSize());
    EXPECT_EQ(Res::IDI_IMAGE_ASSET, image->GetDisplayIcon());
    EXPECT_EQ("logo.png", Kavo::Convert::ToString(image->GetColumnDisplayText(0)));
    EXPECT_GT(image->GetFileChangeDate().GetYear(), 2000);

    auto missing = Make<WebImageAsset>("gone");
    missing->put_Filename("gone.png");
    EXPECT_EQ(CSize(0, 0), missing->GetSize());
    EXPECT_EQ(0, missing->GetFileSize());
    EXPECT_EQ(COleDateTime(), missing->GetFileChangeDate());
    EXPECT_EQ(Res::IDI_IMAGE_ASSET_NOT_FOUND, missing->GetDisplayIcon());
    // A missing file shows the asset name with a not-found suffix, an empty size and date, and the
    // not-found icon.
    EXPECT_EQ("gone (Image file not found)", Kavo::Convert::ToString(missing->GetColumnDisplayText(0)));
    EXPECT_LT(missing->CompareColumn(image.get(), 0), 0) << "gone before logo";
}

TEST(ImageHelperTest, TypesComeFromTheCandidatesTheLibraryReads) {
    const auto& map = ImageHelper::GetImageTypesMap();
    const std::vector<CString> readable = Image::GetSupportedReadableFileTypesList();
    // Every type in the map must be one that the image library reports as readable.
    for (const auto& [name, web] : map)
        EXPECT_NE(readable.end(), std::find(readable.begin(), readable.end(), name)) << name;
    // The common web types are always present, and webp must not appear because it is not a
    // candidate.
    for (const char* type : {"jpg", "jpeg", "png", "gif"}) EXPECT_EQ(1u, map.count(type)) << type;
    EXPECT_EQ(0u, map.count("webp")) << "not a candidate";

    struct Case {
        const char* type;
        const char* web;
    };
    // Lookups ignore case and leading dots, so ".GIF" gives ".gif" and "..JPEG" gives ".jpg";
    // types without a web form of their own, such as tif or the unknown xyz, give ".jpg".
    const Case cases[] = {{".GIF", ".gif"}, {"png", ".png"}, {"..JPEG", ".jpg"}, {"tif", ".jpg"}, {"xyz", ".jpg"}};
    const std::size_t size = map.size();
    for (const Case& c : cases) EXPECT_EQ(c.web, ImageHelper::GetBestWebTypeForFileType(c.type)) << c.type;
    // The answer depends on whether gif87 is one of the map's types.
    EXPECT_EQ(map.count("gif87") ? ".gif" : ".jpg", ImageHelper::GetBestWebTypeForFileType(".GIF87"));
    // Looking up unknown types must not insert them into the shared map.
    EXPECT_EQ(size, map.size()) << "a lookup adds nothing";

    const CString filter = ImageHelper::GetImageFileTypesFilter();
    std::vector<CString> entries;
    // Splits the filter at semicolons; Tokenize sets start to -1 after the last token, which ends
    // the loop.
    for (int start = 0; start >= 0 && start < filter.GetLength();) entries.push_back(filter.Tokenize(";", start));
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    // The filter has one sorted "*.type" entry for each type in the map.
    EXPECT_EQ(map.size(), entries.size());
    for (const char* entry : {"*.gif", "*.jpg", "*.png"})
        EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(), CString(entry))) << filter;
    // A type is accepted with or without a dot or "*." prefix and in any case; a partial name, an
    // empty string, a list, or a non-candidate type is rejected.
    for (const char* type : {"jpg", ".PNG", "*.gif"}) EXPECT_TRUE(ImageHelper::IsValidImageFileType(type)) << type;
    for (const char* type : {"pg", "", "jpg;png", "webp"}) EXPECT_FALSE(ImageHelper::IsValidImageFileType(type)) << type;

    TempFolder tmp;
    tmp.Write("notes.txt", "x");
    tmp.Write("sub/deep.jpg", "x");
    // Only files directly in the folder count: sub/deep.jpg does not, and the top-level Photo.JPG
    // does despite its upper-case extension.
    EXPECT_FALSE(ImageHelper::AreSupportedImageFilesInFolder(CString(tmp())));
    tmp.Write("Photo.JPG", "x");
    EXPECT_TRUE(ImageHelper::AreSupportedImageFilesInFolder(CString(tmp())));
}

TEST(ImageImportFormatTest, DestinationPathByType) {
    struct Case {
        long dstType;
        const char* expected;
    };
    // None, Keep and the unknown type 42 keep the .bmp extension; Gif, Jpg and Png replace it;
    // BestWeb turns bmp into jpg.
    const Case cases[] = {
        {WebImageImportFormat::ImageDstTypeNone, "/in/photo.bmp"}, {WebImageImportFormat::ImageDstTypeKeep, "/in/photo.bmp"},
        {WebImageImportFormat::ImageDstTypeGif, "/in/photo.gif"},  {WebImageImportFormat::ImageDstTypeJpg, "/in/photo.jpg"},
        {WebImageImportFormat::ImageDstTypePng, "/in/photo.png"},  {WebImageImportFormat::ImageDstTypeBestWeb, "/in/photo.jpg"},
        {42, "/in/photo.bmp"},
    };
    for (const Case& c : cases) {
        WebImageImportFormat format;
        format.DstType = c.dstType;
        EXPECT_EQ(CString(c.expected), format.CalculateDestinationFilepath("/in/photo.bmp").GetPath()) << c.dstType;
    }
    WebImageImportFormat best;
    best.DstType = WebImageImportFormat::ImageDstTypeBestWeb;
    // BestWeb keeps a GIF as gif but writes its extension in lower case.
    EXPECT_EQ("/in/anim.gif", best.CalculateDestinationFilepath("/in/anim.GIF").GetPath());
}

} // namespace
