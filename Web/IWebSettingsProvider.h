#pragma once

#include "Framework/Export.h"

namespace Common::Webbing {

class WebSettings;

// Implemented by a host that keeps the workflow option itself rather than in the
// settings document. Set with WebSettings::SetProvider; the settings then ask and tell
// it instead of using their own value.
class KTWEB_API IWebSettingsProvider {
public:
    virtual ~IWebSettingsProvider() = default;
    virtual bool GetWorkflowEnabled(const WebSettings* settings) = 0;
    virtual void PutWorkflowEnabled(WebSettings* settings, bool enabled) = 0;
};

} // namespace Common::Webbing
