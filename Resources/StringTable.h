#pragma once

#include "Framework/ResourceModule.h"

namespace KtCommonWebTemplate {

// Puts every message text of the module into its resource module.
void FillStringTable(Framework::ResourceModule& module);

} // namespace KtCommonWebTemplate
