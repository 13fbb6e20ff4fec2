// The installed tool: installed into a temporary prefix, it starts and works without
// LD_LIBRARY_PATH, finding the installed library through its run path and the image
// module beside the library.
#include "KtwebRun.h"
#include "Support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

TEST(KtwebInstallTest, InstalledToolRunsWithoutLibraryPath) {
    TempFolder prefix;
    // Installs the build tree into the temporary prefix with cmake's --install, so the tool below
    // runs from the install and not from the build folder.
    const Result install = Shell(ShellWord(KTWEB_CMAKE_COMMAND) + " --install " + ShellWord(KTWEB_BINARY_DIR) +
                                 " --prefix " + ShellWord(prefix.Path().string()));
    ASSERT_EQ(install.code, 0) << install.out;

    const std::string tool = ShellWord((prefix.Path() / "bin" / "ktweb").string());
    ASSERT_TRUE(std::filesystem::exists(prefix.Path() / "bin" / "ktweb"));
    // env -u removes LD_LIBRARY_PATH for each command, so the library has to be found through the
    // installed binary itself.
    const std::string run = "env -u LD_LIBRARY_PATH " + tool;

    const Result version = Shell(run + " --version");
    ASSERT_EQ(version.code, 0) << version.out;
    EXPECT_NE(version.out.find(KTWEB_VERSION_TEXT), std::string::npos) << version.out;

    const std::string site = ShellWord(prefix("Site"));
    const Result created = Shell(run + " new-web " + site);
    ASSERT_EQ(created.code, 0) << created.out;
    EXPECT_TRUE(std::filesystem::exists(prefix.Path() / "Site" / "web.mdb"));
    const Result info = Shell(run + " info " + site);
    EXPECT_EQ(info.code, 0) << info.out;

    // A 40x30 picture scaled to width 20 keeps its aspect ratio, so the output shows 20x15. This
    // only works if the image module loads from the install.
    const std::string photo = TestPictures::Write(prefix("in/photo.png"), 40, 30);
    const Result image = Shell(run + " add-image " + site + " " + ShellWord(photo) + " --width 20");
    EXPECT_EQ(image.code, 0) << image.out;
    EXPECT_NE(image.out.find("size=20x15"), std::string::npos) << image.out;
}

} // namespace
