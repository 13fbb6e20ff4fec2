// The image class on real picture files: measuring from the header, shrinking without
// enlarging, writing other types, animations, and the errors of bad files.
#include "Kavo/Drawing/Image/Image.h"
#include "Kavo/IO/TempFolder.h"
#include "Support/TestPictures.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using Kavo::Drawing::Image::Image;
using Kavo::Drawing::Image::ImageException;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode. A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The defaulted == and the operator<< below let gtest compare sizes and print a mismatch as WxH.
struct Size {
    unsigned int width;
    unsigned int height;
    bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }

// Reads the file and reports its dimensions. The truncated JPEG test shows that a whole header is
// enough for this.
Size Measure(const std::string& path) {
    Image image;
    image.Read(path.c_str());
    return {image.GetWidth(), image.GetHeight()};
}

TEST(ImageTest, ScaleFitsTheBoxKeepingProportionsAndNeverEnlarges) {
    TempFolder tmp;
    const std::string source = TestPictures::Write(tmp("photo.jpg"), 600, 400);
    EXPECT_EQ((Size{600, 400}), Measure(source));
    struct Case {
        unsigned int width, height;
        Size expected;
    };
    // Against 600x400: 300x0 fixes the width, giving 300x200. For 300x100, the factors 300/600 =
    // 0.5 and 100/400 = 0.25 compete and the smaller wins, giving 150x100. Boxes larger than the
    // picture, and 0x0, leave it at 600x400.
    const Case cases[] = {
        {300, 0, {300, 200}}, {0, 100, {150, 100}}, {300, 100, {150, 100}},
        {2000, 0, {600, 400}}, {2000, 3000, {600, 400}}, {0, 0, {600, 400}},
    };
    for (const Case& c : cases) {
        Image image;
        image.Read(source.c_str());
        image.Scale(c.width, c.height);
        EXPECT_EQ(c.expected, (Size{image.GetWidth(), image.GetHeight()})) << c.width << "x" << c.height;
        // The same file is overwritten on each pass and measured again after writing.
        const std::string written = tmp("scaled.png");
        image.Write(written.c_str());
        EXPECT_EQ(c.expected, Measure(written)) << "as written, " << c.width << "x" << c.height;
    }
    // A second scale works on the scaled pixels.
    Image twice;
    twice.Read(source.c_str());
    twice.Scale(300, 0);
    twice.Scale(0, 50);
    // The first scale gives 300x200. A height of 50 then gives the factor 0.25, so 75x50.
    EXPECT_EQ((Size{75, 50}), (Size{twice.GetWidth(), twice.GetHeight()}));
}

TEST(ImageTest, WritesTheTypeOfTheExtensionAndReplacesAnOldFile) {
    TempFolder tmp;
    const std::string source = TestPictures::Write(tmp("photo.png"), 40, 30);
    // ".JPG" checks that letter case does not change the chosen type. Each path first gets a 5x5
    // picture, so Write must replace an existing file.
    for (const char* ext : {".jpg", ".gif", ".webp", ".png", ".JPG"}) {
        const std::string path = tmp(std::string("out") + ext);
        TestPictures::Write(path, 5, 5); // an older picture in the way
        Image image;
        image.Read(source.c_str());
        image.Write(path.c_str());
        EXPECT_EQ((Size{40, 30}), Measure(path)) << ext;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp.Path())) names.push_back(entry.path().filename().string());
    // Six entries are photo.png and the five outputs. A temporary file left behind would raise the
    // count.
    EXPECT_EQ(6u, names.size()) << "no temporary file is left behind";
}

TEST(ImageTest, BadFilesRaiseAnErrorNamingTheFile) {
    TempFolder tmp;
    const std::string good = ReadBytes(TestPictures::Write(tmp("good.jpg"), 300, 200));
    const std::string text = tmp.Write("notes.jpg", "this is not a picture at all");
    const std::string empty = tmp.Write("empty.png", "");
    // A PGM header claims 30000x30000 but carries no pixels.
    const std::string huge = tmp.Write("huge.pgm", "P5\n30000 30000\n255\n");
    const std::string missing = tmp("missing.jpg");
    for (const std::string& path : {text, empty, huge, missing}) {
        Image image;
        try {
            image.Read(path.c_str());
            ADD_FAILURE() << "read " << path;
        } catch (const ImageException& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(path)) << e.what();
        }
        // A failed Read leaves the image empty.
        EXPECT_TRUE(image.IsEmpty());
    }

    // A truncated JPEG: its header is whole, so it can be measured; its pixels cannot be
    // decoded, and the failed write leaves the old destination whole.
    const std::string truncated = tmp.Write("cut.jpg", good.substr(0, good.size() / 2));
    EXPECT_EQ((Size{300, 200}), Measure(truncated));
    const std::string destination = TestPictures::Write(tmp("keep.png"), 7, 7);
    const std::string before = ReadBytes(destination);
    // Writing must fail both without scaling and after a scale. Each time, the destination's bytes
    // are compared with those taken before.
    for (bool scale : {false, true}) {
        Image image;
        image.Read(truncated.c_str());
        try {
            if (scale) image.Scale(100, 0);
            image.Write(destination.c_str());
            ADD_FAILURE() << "a truncated JPEG was written";
        } catch (const ImageException& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(truncated)) << e.what();
        }
        EXPECT_TRUE(before == ReadBytes(destination)) << "the old destination changed";
    }
    // Six files are good.jpg, notes.jpg, empty.png, huge.pgm, cut.jpg and keep.png. missing.jpg is
    // never created.
    EXPECT_EQ(6, std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()))
        << "no temporary file is left behind";
}

TEST(ImageTest, AnimationsKeepEveryFrameUnlessTheTypeHoldsOnlyOne) {
    TempFolder tmp;
    const std::string animated = tmp("anim.gif");
    {
        Image start; // starts the image library
        (void)Image::GetSupportedReadableFileTypesList();
        // xyz(80, 180) band 0 holds each pixel's x coordinate, giving an 80x180 grey ramp. Setting
        // page-height to 60 divides it into three 60-row frames, which the GIF write keeps as an
        // animation.
        vips::VImage strip = vips::VImage::xyz(80, 180).extract_band(0).cast(VIPS_FORMAT_UCHAR).copy();
        strip.set("page-height", 60);
        strip.write_to_file(animated.c_str());
    }
    Image image;
    image.Read(animated.c_str());
    // Width and height are those of one frame, not of the whole strip.
    EXPECT_EQ((Size{80, 60}), (Size{image.GetWidth(), image.GetHeight()}));
    EXPECT_EQ(3u, image.GetFrameCount());
    // Scaling to width 40 gives 40x30 per frame and keeps all three frames.
    image.Scale(40, 0);
    EXPECT_EQ((Size{40, 30}), (Size{image.GetWidth(), image.GetHeight()}));
    EXPECT_EQ(3u, image.GetFrameCount());

    image.Write(tmp("small.gif").c_str());
    image.Write(tmp("flat.png").c_str());
    Image gif, png;
    gif.Read(tmp("small.gif").c_str());
    png.Read(tmp("flat.png").c_str());
    EXPECT_EQ(3u, gif.GetFrameCount());
    EXPECT_EQ((Size{40, 30}), (Size{gif.GetWidth(), gif.GetHeight()}));
    EXPECT_EQ(1u, png.GetFrameCount()) << "PNG holds the first frame only";
    EXPECT_EQ((Size{40, 30}), (Size{png.GetWidth(), png.GetHeight()}));
}

TEST(ImageTest, ReadableTypesComeFromTheLoadersSortedAndLowerCase) {
    const std::vector<CString> types = Image::GetSupportedReadableFileTypesList();
    for (const char* type : {"jpg", "jpeg", "png", "gif", "webp", "ppm"})
        EXPECT_NE(types.end(), std::find(types.begin(), types.end(), CString(type))) << type;
    // The order checked is byte order of str().
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); }));
    for (const CString& type : types) {
        // Each type is given without a dot and already in lower case.
        EXPECT_EQ(-1, type.Find('.')) << type;
        CString lower = type;
        EXPECT_EQ(lower.MakeLower(), type);
    }
    EXPECT_EQ(types.end(), std::find(types.begin(), types.end(), CString("csv"))) << "number tables are no pictures";
}

} // namespace
