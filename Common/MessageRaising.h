#pragma once

#include "Framework/CString.h"
#include "Kavo/Exception.h"
#include "Resources/Module.h"

namespace Common {

// Throws E built from a string-table message while the module's satellite-language
// resources are current, so the text comes in the user's language.
template <typename E, typename... Args> [[noreturn]] void RaiseMessage(unsigned int messageId, const Args&... args) {
    auto guard = KtCommonWebTemplate::GetResourceManager().UseSatelliteLanguage();
    throw E(messageId, args...);
}

// A display text from a string-table message, loaded the same way.
template <typename... Args> CString LoadMessageText(unsigned int messageId, const Args&... args) {
    auto guard = KtCommonWebTemplate::GetResourceManager().UseSatelliteLanguage();
    return Kavo::Exception::Format(messageId, args...);
}

} // namespace Common
