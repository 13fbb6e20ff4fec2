#pragma once

#include "Kavo/IO/TempFolder.h"
#include "Support/TestEngine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

// What a run of the ktweb tool gave: its exit code and its output (stdout and stderr).
struct Result {
    int code;
    std::string out;
};

// Text as one word of a shell command line, whatever quotes it holds.
inline std::string ShellWord(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line, capturing stdout and stderr.
inline Result Shell(const std::string& commandLine) {
    const std::string command = commandLine + " 2>&1";
    Result result{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) result.out += buffer;
    const int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs ktweb with the arguments (already quoted for the shell).
inline Result Ktweb(const std::string& arguments) { return Shell(ShellWord(KTWEB_TOOL_PATH) + " " + arguments); }

// A new empty web project "MySite" in a temporary folder; site is its path quoted for the shell.
class KtwebSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Ktweb("new-web " + site).code, 0);
        WebTest::PutNewProjectOnServer(root("MySite"));
    }

    TempFolder root;
    std::string site = "'" + root("MySite") + "'";
};

// The same with the design "Blue" linked as primary (an item template "Standard" for
// articles of the style News), so that articles can be added.
class KtwebSiteWithDesignTest : public KtwebSiteTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteTest::SetUp());
        ASSERT_EQ(Ktweb("new-template " + design).code, 0);
        ASSERT_EQ(Ktweb("add-item-template " + design + " Standard Article News").code, 0);
        ASSERT_EQ(Ktweb("link-template " + site + " " + design + " --primary").code, 0);
    }

    std::string design = "'" + root("Blue") + "'";
};
