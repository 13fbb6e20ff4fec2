/*
 * Keeps a process-wide list of string-table modules plus one preferred module, and looks texts up
 * by id across them. The registry holds raw pointers and owns nothing, so a module must be
 * unregistered before it is destroyed.
 */
#include "Framework/ResourceModule.h"

#include "Framework/CString.h"

#include <algorithm>
#include <vector>

namespace Framework {
namespace {
// Function-local statics are built on first use, so registration from other static initialisers
// finds them ready.
std::vector<ResourceModule*>& Chain() {
    static std::vector<ResourceModule*> chain;
    return chain;
}
ResourceModule*& Handle() {
    static ResourceModule* handle = nullptr;
    return handle;
}
} // namespace

const std::string* ResourceModule::FindString(unsigned int id) const {
    const auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}

void RegisterResourceModule(ResourceModule* module) {
    if (module && std::find(Chain().begin(), Chain().end(), module) == Chain().end()) Chain().push_back(module);
}

void UnregisterResourceModule(ResourceModule* module) {
    auto& chain = Chain();
    chain.erase(std::remove(chain.begin(), chain.end(), module), chain.end());
    // The handle is cleared as well, so later lookups never reach a removed module.
    if (Handle() == module) Handle() = nullptr;
}

ResourceModule* GetResourceHandle() { return Handle(); }
void SetResourceHandle(ResourceModule* module) { Handle() = module; }

bool LoadResourceString(unsigned int id, CString& text) {
    if (const ResourceModule* handle = Handle()) {
        if (const std::string* found = handle->FindString(id)) {
            text = std::string_view(*found);
            return true;
        }
    }
    for (const ResourceModule* module : Chain()) {
        if (const std::string* found = module->FindString(id)) {
            text = std::string_view(*found);
            return true;
        }
    }
    // A miss leaves text empty.
    text.Empty();
    return false;
}

} // namespace Framework
