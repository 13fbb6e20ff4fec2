/*
 * Gives each dependency check an empty body and stores the two propagation flags, so entities can
 * announce stores, deletions and moves to a manager that ignores them. A host subclass overrides
 * only the checks it needs, and it must also implement the pure host operations. Both flags start
 * false, and here they are only set and read back.
 */
#include "Web/WebDependencyManager.h"

namespace Common::Webbing {

WebDependencyManager::WebDependencyManager(WebProject* const web) : WebManagerBase(web) {}
WebDependencyManager::~WebDependencyManager() = default;

// The overloads differ only in the entity pointer type, so the static type at the caller picks the
// check, and a host override has to take that exact pointer type to be reached.
void WebDependencyManager::CheckDependencies(WebDatabaseStyle* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebTextAsset* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebImageAsset* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebFormAsset* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebFolderAsset* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebFileAsset* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebDatabase* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebArticle* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebProjectFolder* const, bool, bool) {}
void WebDependencyManager::CheckDependencies(WebPage* const, bool, bool) {}
void WebDependencyManager::CheckDependenciesPosition(WebDatabase* const, bool, bool) {}
void WebDependencyManager::CheckDependenciesPosition(WebArticle* const, bool, bool) {}
void WebDependencyManager::CheckDependenciesPosition(WebProjectFolder* const, bool, bool) {}
void WebDependencyManager::CheckDependenciesPosition(WebPage* const, bool, bool) {}

void WebDependencyManager::SetForcePropagateObjectID(bool force) { m_forcePropagateObjectID = force; }
bool WebDependencyManager::GetForcePropagateObjectID() const { return m_forcePropagateObjectID; }
void WebDependencyManager::SetForcePropagateProjectFolderPrefix(bool force) { m_forcePropagateProjectFolderPrefix = force; }
bool WebDependencyManager::GetForcePropagateProjectFolderPrefix() const { return m_forcePropagateProjectFolderPrefix; }

} // namespace Common::Webbing
