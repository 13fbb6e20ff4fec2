#pragma once

#include "Framework/Export.h"
#include "Kavo/Resources/ResourceManager.h"

namespace KtCommonWebTemplate {

// The module's resource manager: created on first use, lives until the library unloads.
KTWEB_API Kavo::Resources::ResourceManager& GetResourceManager();

// The module's own string table (registered with the framework when the library loads).
KTWEB_API Framework::ResourceModule& GetStringTableModule();

} // namespace KtCommonWebTemplate
