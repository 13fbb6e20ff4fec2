#pragma once

#include "Framework/Export.h"

#include <map>
#include <string>

class CString;

namespace Framework {

// A module's resources as the host framework knows them: its string table.
// Modules register themselves (extension modules) so that texts can be found
// by id without naming the module. Single-threaded, like the host.
class KTWEB_API ResourceModule {
public:
    explicit ResourceModule(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    void SetString(unsigned int id, std::string text) { m_strings[id] = std::move(text); }
    const std::string* FindString(unsigned int id) const;
    std::size_t GetStringCount() const { return m_strings.size(); }

private:
    std::string m_name;
    std::map<unsigned int, std::string> m_strings;
};

// Adds a module at the end of the search chain / removes it again.
KTWEB_API void RegisterResourceModule(ResourceModule* module);
KTWEB_API void UnregisterResourceModule(ResourceModule* module);

// The module searched first (the framework's "resource handle"); null: only the chain.
KTWEB_API ResourceModule* GetResourceHandle();
KTWEB_API void SetResourceHandle(ResourceModule* module);

// Finds a text: the current resource handle first, then the registered modules in order.
KTWEB_API bool LoadResourceString(unsigned int id, CString& text);

} // namespace Framework
