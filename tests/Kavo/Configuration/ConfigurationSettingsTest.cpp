/*
 * Checks how ConfigurationSettings finds a setting. A value set in code wins, then the environment
 * variable named KTWEB_ plus the upper-cased key, then the settings file. The file path comes from
 * KTWEB_SETTINGS_FILE or a default under the user's config folder, and the file is read once and
 * kept until Reload. The fixture points KTWEB_SETTINGS_FILE at a fresh temporary file and clears
 * KTWEB_TESTKEY. ScopedEnv members put both variables back when each test ends.
 */
#include "Kavo/Configuration/ConfigurationSettings.h"
#include "Kavo/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

using Kavo::Configuration::ConfigurationSettings;
namespace fs = std::filesystem;

namespace {

// Saves an environment variable and puts it back afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : m_name(name) {
        // Only a variable that was set is remembered, so the destructor can choose between
        // restoring a value and removing the variable.
        if (const char* value = std::getenv(name)) m_saved = value;
    }
    ~ScopedEnv() {
        if (m_saved) setenv(m_name.c_str(), m_saved->c_str(), 1);
        else unsetenv(m_name.c_str());
    }
    void Set(const std::string& value) { setenv(m_name.c_str(), value.c_str(), 1); }
    void Unset() { unsetenv(m_name.c_str()); }

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

class ConfigurationSettingsTest : public ::testing::Test {
protected:
    // Reload drops file contents cached by an earlier test, so the new path is the one read.
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("ktweb-config-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
        m_file = m_folder / "settings.conf";
        m_settingsFile.Set(m_file.string());
        m_keyEnv.Unset();
        ConfigurationSettings::Reload();
    }
    void TearDown() override {
        // Clears any value set in code and the cached file before the folder is removed.
        ConfigurationSettings::RemoveAppSettingValue("testKey");
        ConfigurationSettings::Reload();
        fs::remove_all(m_folder);
    }
    // Binary mode keeps line endings and leading bytes exactly as written.
    void WriteFile(const std::string& content) { std::ofstream(m_file, std::ios::binary) << content; }

    fs::path m_folder;
    fs::path m_file;
    // Members are destroyed after TearDown, so the variables are restored last.
    ScopedEnv m_settingsFile{"KTWEB_SETTINGS_FILE"};
    ScopedEnv m_keyEnv{"KTWEB_TESTKEY"};
};

TEST_F(ConfigurationSettingsTest, CodeThenEnvironmentThenFile) {
    WriteFile("testKey = from file\n");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "from file");

    m_keyEnv.Set("from environment");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "from environment");

    // Keys match in any case: TESTKEY is set and testkey is read.
    ConfigurationSettings::SetAppSettingValue("TESTKEY", "from code");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testkey"), "from code");

    // Removing the code value uncovers the environment value again.
    ConfigurationSettings::RemoveAppSettingValue("testKey");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "from environment");

    // A variable set to nothing still overrides the file.
    m_keyEnv.Set("");
    CString value = "stale";
    // TryGetAppSettingValue returns true and writes the empty text, so an empty variable counts as
    // set.
    EXPECT_TRUE(ConfigurationSettings::TryGetAppSettingValue("testKey", value));
    EXPECT_EQ(value, "");

    m_keyEnv.Unset();
    // Unsetting the variable uncovers the file value.
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "from file");
}

TEST_F(ConfigurationSettingsTest, FileSyntax) {
    // Blanks around keys and values are trimmed, and a value keeps everything after the first =,
    // including = and #. Lines with no = or with an empty key are skipped, and a key with nothing
    // after = has an empty value. A repeated key in any case keeps the later value, and non-ASCII
    // keys also match in any case.
    WriteFile("\xEF\xBB\xBF# comment = not a setting\r\n"
              "\r\n"
              "  disableInternalCaching   =   true  \r\n"
              "passPhrase = a=b # c\n"
              "no equals sign here\n"
              " = value without key\n"
              "empty =\n"
              "Twice = first\n"
              "twice = second\n"
              "Größe = groß");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("disableInternalCaching"), "true");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("passPhrase"), "a=b # c");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("TWICE"), "second");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("GRÖßE"), "groß");

    CString value;
    EXPECT_TRUE(ConfigurationSettings::TryGetAppSettingValue("empty", value));
    // A line starting with # is a comment, so the text before its = is no key.
    EXPECT_FALSE(ConfigurationSettings::TryGetAppSettingValue("# comment", value));
    EXPECT_FALSE(ConfigurationSettings::TryGetAppSettingValue("no equals sign here", value));
    // An empty key is never found.
    EXPECT_FALSE(ConfigurationSettings::TryGetAppSettingValue("", value));
}

TEST_F(ConfigurationSettingsTest, FileIsReadOnceUntilReload) {
    WriteFile("testKey = 1\n");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "1");
    WriteFile("testKey = 2\n");
    // The second write goes unseen because the first lookup cached the file.
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "1");
    ConfigurationSettings::Reload();
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "2");
}

TEST_F(ConfigurationSettingsTest, MissingFileHoldsNothingUnreadableFileThrows) {
    CString value;
    EXPECT_FALSE(ConfigurationSettings::TryGetAppSettingValue("testKey", value));

    // A path that exists but is no readable file is a configuration error, not "no values".
    m_settingsFile.Set(m_folder.string());
    EXPECT_THROW(ConfigurationSettings::GetAppSettingValue("testKey"), Kavo::Exception);
    // Values set in code are still found without touching the file.
    ConfigurationSettings::SetAppSettingValue("testKey", "code");
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "code");

    // An empty key is rejected when set, not only when read.
    EXPECT_THROW(ConfigurationSettings::SetAppSettingValue("", "x"), Kavo::Exception);
}

TEST_F(ConfigurationSettingsTest, DefaultFileLocation) {
    ScopedEnv xdg("XDG_CONFIG_HOME");
    ScopedEnv home("HOME");
    // With KTWEB_SETTINGS_FILE unset, the default location applies, built from XDG_CONFIG_HOME or
    // HOME.
    m_settingsFile.Unset();
    home.Set("/home/someone");

    xdg.Set((m_folder / "xdg").string());
    EXPECT_EQ(ConfigurationSettings::GetSettingsFilePath(), (m_folder / "xdg/ktweb/settings.conf").string());
    // A relative XDG_CONFIG_HOME is ignored and the HOME/.config fallback is used, as when the
    // variable is unset.
    xdg.Set("relative/config");
    EXPECT_EQ(ConfigurationSettings::GetSettingsFilePath(), "/home/someone/.config/ktweb/settings.conf");
    xdg.Unset();
    EXPECT_EQ(ConfigurationSettings::GetSettingsFilePath(), "/home/someone/.config/ktweb/settings.conf");

    fs::create_directories(m_folder / "xdg/ktweb");
    std::ofstream(m_folder / "xdg/ktweb/settings.conf") << "testKey = xdg\n";
    xdg.Set((m_folder / "xdg").string());
    // No value has been read since the Reload in SetUp, so this first lookup loads the file from
    // the XDG path set just before.
    EXPECT_EQ(ConfigurationSettings::GetAppSettingValue("testKey"), "xdg");
}

TEST(ConfigurationSettingsNames, EnvironmentVariableName) {
    EXPECT_EQ(ConfigurationSettings::GetEnvironmentVariableName("disableInternalCaching"),
              "KTWEB_DISABLEINTERNALCACHING");
    // Letters are upper-cased after the KTWEB_ prefix, and the dot, hyphen and space each become
    // _.
    EXPECT_EQ(ConfigurationSettings::GetEnvironmentVariableName("a.b-c 9"), "KTWEB_A_B_C_9");
    // Each byte that is not an ASCII letter or digit becomes _, so a letter taking two bytes in
    // UTF-8 gives two underscores.
    EXPECT_EQ(ConfigurationSettings::GetEnvironmentVariableName("ä"), "KTWEB___");
}

} // namespace
