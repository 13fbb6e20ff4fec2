// ktweb add-image, add-file and the image details of ktweb assets.
#include "Support/TestPictures.h"
#include "Tools/KtwebRun.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using KtwebAssetFileCommands = KtwebSiteTest;

// Adding the same picture twice gives two image assets with the same display name photo and the
// IDs photo and photo_01.
TEST_F(KtwebAssetFileCommands, AddImageScalesConvertsAndAssetsShowsSizeAndType) {
    const std::string photo = TestPictures::Write(root("in/photo.png"), 400, 300);
    const Result scaled = Ktweb("add-image " + site + " " + ShellWord(photo) + " --width 100 --type jpg");
    ASSERT_EQ(scaled.code, 0) << scaled.out;
    // --width 100 scales 400x300 by 100/400, so the height becomes 300/4 = 75, and --type jpg
    // gives the file photo.jpg.
    EXPECT_NE(scaled.out.find("added image asset photo [photo] file=photo.jpg size=100x75 type=jpg -> oid://image/photo"),
              std::string::npos)
        << scaled.out;
    const Result kept = Ktweb("add-image " + site + " " + ShellWord(photo));
    ASSERT_EQ(kept.code, 0) << kept.out;
    // Without options the size stays 400x300 and the type stays png.
    EXPECT_NE(kept.out.find("file=photo.png size=400x300 type=png"), std::string::npos) << "best web type of a PNG";
    // The scaled JPEG from the first add is still in the images folder after the second add.
    EXPECT_TRUE(fs::exists(root("MySite/media/images/photo.jpg")));

    const Result assets = Ktweb("assets " + site);
    EXPECT_NE(assets.out.find("image assets (2)\n"
                              "  photo [photo] category=(none) size=100x75 type=jpg\n"
                              "  photo [photo_01] category=(none) size=400x300 type=png\n"),
              std::string::npos)
        << assets.out;

    struct Case {
        std::string arguments;
        int code;
        const char* message;
    };
    // Plain text under a picture's extension, so the content and not the name has to decide.
    const std::string text = root.Write("in/notes.jpg", "not a picture");
    // Exit code 1 marks input that cannot be read; 2 marks a command line that the usage rejects:
    // an unknown --type, a zero width or a missing file argument.
    const Case cases[] = {
        {"add-image " + site + " " + ShellWord(text), 1, "notes.jpg': the file is not a picture"},
        {"add-image " + site + " " + ShellWord(photo) + " --type bmp", 2, "usage: ktweb add-image"},
        {"add-image " + site + " " + ShellWord(photo) + " --width 0", 2, "--width needs a number"},
        {"add-image " + site, 2, "usage: ktweb add-image"},
    };
    for (const Case& c : cases) {
        const Result result = Ktweb(c.arguments);
        EXPECT_EQ(c.code, result.code) << c.arguments;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    }
    // Still two image assets, so none of the failing cases stored one.
    EXPECT_NE(Ktweb("assets " + site).out.find("image assets (2)\n"), std::string::npos) << "nothing added by failures";
}

TEST_F(KtwebAssetFileCommands, AddFileCopiesBelowTheFilesFolderOnly) {
    const std::string doc = root.Write("in/report.pdf", "pdf bytes");
    // The leading .. parts of the target are dropped, so the copy lands at docs/2024 below
    // media/files and not outside it.
    const Result added = Ktweb("add-file " + site + " " + ShellWord(doc) + " '../../docs/2024'");
    ASSERT_EQ(added.code, 0) << added.out;
    EXPECT_NE(added.out.find("file=docs/2024/report.pdf"), std::string::npos) << added.out;
    EXPECT_TRUE(fs::exists(root("MySite/media/files/docs/2024/report.pdf")));
    // The same file into the same folder again must not overwrite the first copy.
    ASSERT_EQ(Ktweb("add-file " + site + " " + ShellWord(doc) + " docs/2024").code, 0);
    EXPECT_TRUE(fs::exists(root("MySite/media/files/docs/2024/report_01.pdf"))) << "a free name";

    // A source that does not exist fails with code 1, and the message names the file.
    const Result missing = Ktweb("add-file " + site + " " + ShellWord(root("in/none.pdf")));
    EXPECT_EQ(1, missing.code);
    EXPECT_NE(missing.out.find("none.pdf"), std::string::npos) << missing.out;
    // Two file assets, one per successful add and none from the missing source.
    EXPECT_NE(Ktweb("assets " + site).out.find("file assets (2)\n"), std::string::npos);
}

} // namespace
