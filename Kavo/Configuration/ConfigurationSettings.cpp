/*
 * Resolves application settings from three sources in fixed order: values set in code, then an
 * environment variable derived from the key, then a key=value settings file. All of them live in
 * one process-wide State guarded by its mutex. The file is parsed on the first lookup that reaches
 * it and cached under its path, so a changed path re-reads it and Reload makes the next lookup do
 * so.
 */
#include "Kavo/Configuration/ConfigurationSettings.h"

#include "Kavo/Exception.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace Kavo::Configuration {
namespace {

using SettingsMap = std::map<CString, CString, CStringNoCaseLess>;

struct State {
    std::mutex mutex;
    SettingsMap codeValues;
    // The file last read and its values; empty optional: not read yet.
    std::optional<std::string> filePath;
    SettingsMap fileValues;
};

State& GetState() {
    static State state;
    return state;
}

const char* GetEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

SettingsMap ParseSettings(const std::string& content) {
    SettingsMap values;
    std::string_view rest(content);
    // Skips a UTF-8 byte order mark so it does not stick to the first key.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Blank lines, lines starting with "#" and lines without "=" are ignored; only the first
        // "=" splits, so "a = b=c" yields key "a" and value "b=c", and a repeated key keeps its
        // last value.
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty()) continue;
        values[CString(key)] = CString(Trim(line.substr(equals + 1)));
    }
    return values;
}

// A missing file holds no values; one that exists but cannot be read is an error,
// since silently falling back could, e.g., encrypt with the wrong pass phrase.
SettingsMap ReadSettingsFile(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return {};
    std::ifstream in;
    // A folder or other non-regular file is never opened and so is reported as unreadable.
    if (std::filesystem::is_regular_file(status)) in.open(path, std::ios::binary);
    if (!in.is_open()) throw Kavo::Exception("The settings file '%s' cannot be read.", CString(path));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw Kavo::Exception("The settings file '%s' cannot be read.", CString(path));
    return ParseSettings(content.str());
}

const SettingsMap& FileValues(State& state) {
    const std::string path = ConfigurationSettings::GetSettingsFilePath().str();
    // Runs with the state lock held; if reading throws, filePath keeps its old value, so the next
    // lookup tries again.
    if (!state.filePath || *state.filePath != path) {
        state.fileValues = ReadSettingsFile(path);
        state.filePath = path;
    }
    return state.fileValues;
}

} // namespace

CString ConfigurationSettings::GetAppSettingValue(const CString& key) {
    CString value;
    TryGetAppSettingValue(key, value);
    return value;
}

bool ConfigurationSettings::TryGetAppSettingValue(const CString& key, CString& value) {
    // value is cleared first, so a false return leaves it empty; GetAppSettingValue therefore
    // cannot tell a missing key from an empty value.
    value.Empty();
    if (key.IsEmpty()) return false;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    if (const auto it = state.codeValues.find(key); it != state.codeValues.end()) {
        value = it->second;
        return true;
    }
    // Unlike GetEnv, a variable that is set but empty counts as found here.
    if (const char* env = std::getenv(GetEnvironmentVariableName(key).GetString())) {
        value = env;
        return true;
    }
    const SettingsMap& fileValues = FileValues(state);
    if (const auto it = fileValues.find(key); it != fileValues.end()) {
        value = it->second;
        return true;
    }
    return false;
}

void ConfigurationSettings::SetAppSettingValue(const CString& key, const CString& value) {
    if (key.IsEmpty()) throw Kavo::Exception("An application setting needs a name.");
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.codeValues[key] = value;
}

void ConfigurationSettings::RemoveAppSettingValue(const CString& key) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    // Only the code value is removed; the same key may still come from the environment or the
    // file.
    state.codeValues.erase(key);
}

void ConfigurationSettings::Reload() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    // Code values survive; only the cached file is dropped.
    state.filePath.reset();
    state.fileValues.clear();
}

CString ConfigurationSettings::GetSettingsFilePath() {
    if (const char* file = GetEnv("KTWEB_SETTINGS_FILE")) return CString(file);
    std::filesystem::path folder;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* config = GetEnv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        folder = config;
    } else if (const char* home = GetEnv("HOME")) {
        folder = std::filesystem::path(home) / ".config";
    } else {
        // With neither variable usable there is no path, and ReadSettingsFile treats the empty
        // path as a file with no values.
        return CString();
    }
    // With HOME=/home/u this gives /home/u/.config/ktweb/settings.conf.
    return CString((folder / "ktweb" / "settings.conf").string());
}

CString ConfigurationSettings::GetEnvironmentVariableName(const CString& key) {
    std::string name = "KTWEB_";
    name.reserve(name.size() + key.str().size());
    // "smtp.Port-2" becomes KTWEB_SMTP_PORT_2; each byte of a non-ASCII character turns into its
    // own "_", and keys differing only in such characters map to the same variable.
    for (const char ch : key.str()) {
        if (ch >= 'a' && ch <= 'z') name += static_cast<char>(ch - 'a' + 'A');
        else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) name += ch;
        else name += '_';
    }
    return CString(std::move(name));
}

} // namespace Kavo::Configuration
