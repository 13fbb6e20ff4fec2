/*
 * The style manager only passes its web project to WebManagerBase.
 */
#include "Web/WebStyleManager.h"

namespace Common::Webbing {

WebStyleManager::WebStyleManager(WebProject* const web) : WebManagerBase(web) {}
WebStyleManager::~WebStyleManager() = default;

} // namespace Common::Webbing
