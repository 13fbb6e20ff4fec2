// The installed tool: installed into a temporary prefix, it starts and works without
// LD_LIBRARY_PATH, finding the installed library through its run path.
#include "KtwebRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Runs a shell command line, capturing stdout and stderr.
Result Shell(const std::string& command) {
    Result result{-1, {}};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.out += buffer;
    const int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(KtwebInstallTest, InstalledToolRunsWithoutLibraryPath) {
    TempFolder prefix;
    const Result install = Shell(Quoted(KTWEB_CMAKE_COMMAND) + " --install " + Quoted(KTWEB_BINARY_DIR) +
                                 " --prefix " + Quoted(prefix.Path().string()));
    ASSERT_EQ(install.code, 0) << install.out;

    const std::string tool = Quoted((prefix.Path() / "bin" / "ktweb").string());
    ASSERT_TRUE(std::filesystem::exists(prefix.Path() / "bin" / "ktweb"));
    const std::string run = "env -u LD_LIBRARY_PATH " + tool;

    const Result version = Shell(run + " --version");
    ASSERT_EQ(version.code, 0) << version.out;
    EXPECT_NE(version.out.find(KTWEB_VERSION_TEXT), std::string::npos) << version.out;

    const std::string site = Quoted(prefix("Site"));
    const Result created = Shell(run + " new-web " + site);
    ASSERT_EQ(created.code, 0) << created.out;
    EXPECT_TRUE(std::filesystem::exists(prefix.Path() / "Site" / "web.mdb"));
    const Result info = Shell(run + " info " + site);
    EXPECT_EQ(info.code, 0) << info.out;
}

} // namespace
