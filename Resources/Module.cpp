#include "Resources/Module.h"

#include "Resources/StringTable.h"

#include <memory>

namespace KtCommonWebTemplate {
namespace {

// Registers the string table as an extension module while the library is loaded.
struct ModuleRegistration {
    Framework::ResourceModule module{"KtCommonWebTemplate"};
    ModuleRegistration() {
        FillStringTable(module);
        Framework::RegisterResourceModule(&module);
    }
    ~ModuleRegistration() { Framework::UnregisterResourceModule(&module); }
};

ModuleRegistration& Registration() {
    static ModuleRegistration registration;
    return registration;
}

// Make sure the registration happens at load time, not only on first use.
[[maybe_unused]] const bool registeredAtLoad = (Registration(), true);

} // namespace

Framework::ResourceModule& GetStringTableModule() { return Registration().module; }

Kavo::Resources::ResourceManager& GetResourceManager() {
    static Kavo::Resources::ResourceManager manager(&GetStringTableModule());
    static const bool ranged = (manager.SetResourceIDRanges(6200, 6399), true);
    (void)ranged;
    return manager;
}

} // namespace KtCommonWebTemplate
