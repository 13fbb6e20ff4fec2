#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/ResourceModule.h"

namespace Kavo::Resources {

// Makes a module's satellite-language resources the framework's current resource
// handle while it lives, and restores the previous handle when destroyed.
class KTWEB_API ResourceHandleCleanup {
public:
    explicit ResourceHandleCleanup(Framework::ResourceModule* handle);
    ResourceHandleCleanup(ResourceHandleCleanup&& other) noexcept;
    ResourceHandleCleanup(const ResourceHandleCleanup&) = delete;
    ResourceHandleCleanup& operator=(const ResourceHandleCleanup&) = delete;
    ResourceHandleCleanup& operator=(ResourceHandleCleanup&&) = delete;
    ~ResourceHandleCleanup();

private:
    Framework::ResourceModule* m_previous;
    bool m_active = true;
};

// The resources of one module: its neutral string table and, optionally, a
// satellite table for the user's language that takes precedence where set.
class KTWEB_API ResourceManager {
public:
    explicit ResourceManager(Framework::ResourceModule* neutral);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void SetResourceIDRanges(unsigned int first, unsigned int last);
    unsigned int GetFirstResourceID() const { return m_first; }
    unsigned int GetLastResourceID() const { return m_last; }

    // The satellite module is not owned; null falls back to the neutral table.
    void SetSatelliteModule(Framework::ResourceModule* satellite) { m_satellite = satellite; }
    Framework::ResourceModule* GetSatelliteModule() const { return m_satellite; }
    Framework::ResourceModule* GetNeutralModule() const { return m_neutral; }

    [[nodiscard]] ResourceHandleCleanup UseSatelliteLanguage() const;

    // The text of an id in the satellite language, else the neutral one; empty when unknown.
    CString LoadString(unsigned int id) const;

private:
    Framework::ResourceModule* m_neutral;
    Framework::ResourceModule* m_satellite = nullptr;
    unsigned int m_first = 0;
    unsigned int m_last = 0;
};

} // namespace Kavo::Resources
