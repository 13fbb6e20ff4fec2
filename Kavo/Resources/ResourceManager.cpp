/*
 * Looks up a module's strings, satellite table first and neutral table second, and swaps the
 * framework's current resource handle for the life of a ResourceHandleCleanup. The cleanup object
 * records the old handle before it sets the new one and restores it when destroyed; moving it
 * hands that duty to the new object.
 */
#include "Kavo/Resources/ResourceManager.h"

namespace Kavo::Resources {

ResourceHandleCleanup::ResourceHandleCleanup(Framework::ResourceModule* handle)
    : m_previous(Framework::GetResourceHandle()) {
    Framework::SetResourceHandle(handle);
}

ResourceHandleCleanup::ResourceHandleCleanup(ResourceHandleCleanup&& other) noexcept
    : m_previous(other.m_previous) {
    // The moved-from object must not restore as well, or the handle would be reset twice.
    other.m_active = false;
}

ResourceHandleCleanup::~ResourceHandleCleanup() {
    if (m_active) Framework::SetResourceHandle(m_previous);
}

ResourceManager::ResourceManager(Framework::ResourceModule* neutral) : m_neutral(neutral) {}

void ResourceManager::SetResourceIDRanges(unsigned int first, unsigned int last) {
    m_first = first;
    m_last = last;
}

ResourceHandleCleanup ResourceManager::UseSatelliteLanguage() const {
    // With no satellite set, the neutral module becomes current, so the handle is still swapped.
    return ResourceHandleCleanup(m_satellite ? m_satellite : m_neutral);
}

CString ResourceManager::LoadString(unsigned int id) const {
    for (const Framework::ResourceModule* module : {m_satellite, m_neutral}) {
        if (!module) continue;
        // A satellite table that lacks the id falls through to the neutral one.
        if (const std::string* text = module->FindString(id)) return CString(std::string_view(*text));
    }
    return CString();
}

} // namespace Kavo::Resources
