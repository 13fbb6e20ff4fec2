#include "Template/TemplateProjectsManager.h"

namespace Common::Template {

TemplateProjectsManager::TemplateProjectsManager() : m_cachingAllowed(IsInternalCachingAllowed()) {}

TemplateProjectsManager::~TemplateProjectsManager() = default;

void TemplateProjectsManager::RemoveAllTemplates() { m_templates.clear(); }

void TemplateProjectsManager::ClearCache() {}

void TemplateProjectsManager::SetCacheActive(bool active) { m_cacheActive = active; }

bool TemplateProjectsManager::IsCacheActive() const { return m_cachingAllowed && m_cacheActive; }

} // namespace Common::Template
