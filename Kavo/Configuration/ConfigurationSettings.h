#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

namespace Kavo::Configuration {

// The host's application settings: named texts that tune the library for the whole
// process (for example "disableInternalCaching" = "true" switches the caches off).
//
// A value is looked up in three places, the first that has the key wins:
//   1. values the host set in code (SetAppSettingValue);
//   2. the environment variable "KTWEB_<KEY>": the key upper-cased, every byte that
//      is not an ASCII letter or digit replaced by "_" (an empty variable counts);
//   3. the settings file: the path in the environment variable KTWEB_SETTINGS_FILE,
//      else "$XDG_CONFIG_HOME/ktweb/settings.conf" ("~/.config/ktweb/settings.conf").
//      Lines are "key = value" (both trimmed); blank lines and lines starting with "#"
//      are ignored, so are lines without "=" or without a key; a later line wins.
//      The file is read on first use and kept; a missing file holds no values.
//
// Keys compare case-insensitively everywhere, as application settings always have.
// Thread-safe.
class KTWEB_API ConfigurationSettings {
public:
    ConfigurationSettings() = delete;

    // The value of `key`; empty when no source has it.
    static CString GetAppSettingValue(const CString& key);
    // The same, telling an absent key from an empty value.
    static bool TryGetAppSettingValue(const CString& key, CString& value);

    // Values set in code take precedence over the environment and the file.
    // An empty key throws Kavo::Exception.
    static void SetAppSettingValue(const CString& key, const CString& value);
    static void RemoveAppSettingValue(const CString& key);

    // Forgets the settings file read so far; the next lookup reads it again.
    static void Reload();

    // Where the settings file is looked for now (empty when no home folder is known).
    static CString GetSettingsFilePath();
    // The environment variable that holds `key`.
    static CString GetEnvironmentVariableName(const CString& key);
};

} // namespace Kavo::Configuration
