#include "Common/IGenericCache.h"

#include "Kavo/Configuration/ConfigurationSettings.h"

namespace Common {

bool IsInternalCachingAllowed() {
    // Exact comparison: only the text "true" switches caching off.
    return Kavo::Configuration::ConfigurationSettings::GetAppSettingValue("disableInternalCaching") != "true";
}

} // namespace Common
