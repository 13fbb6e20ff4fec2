#pragma once

#include "Common/IGenericCache.h"
#include "Common/ManagerBase.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>

namespace Common::Template {

class TemplateProject;

// The registry of opened template projects, shared by the host's web projects.
// Opening and finding template projects come with the template project classes; for
// now the registry holds the list that a closing web project empties.
// Single-threaded.
class KTWEB_API TemplateProjectsManager : public ManagerBase, public GenericCacheBase {
public:
    TemplateProjectsManager();
    ~TemplateProjectsManager() override;
    TemplateProjectsManager(const TemplateProjectsManager&) = delete;
    TemplateProjectsManager& operator=(const TemplateProjectsManager&) = delete;

    // Drops every registered template project (a web project does this when it closes).
    void RemoveAllTemplates();

    const std::list<boost::shared_ptr<TemplateProject>>& GetTemplates() const { return m_templates; }

    void ClearCache() override;
    void SetCacheActive(bool active) override;
    // True only while the cache is switched on and "disableInternalCaching" was not
    // "true" when the registry was made.
    bool IsCacheActive() const override;

protected:
    // In the order they were opened.
    std::list<boost::shared_ptr<TemplateProject>> m_templates;

private:
    bool m_cacheActive = false;
    bool m_cachingAllowed;
};

} // namespace Common::Template
