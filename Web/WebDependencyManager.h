#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/Export.h"

namespace Common::Webbing {

class WebPage;
class WebProjectFolder;
class WebArticle;
class WebDatabase;
class WebDatabaseStyle;
class WebTextAsset;
class WebImageAsset;
class WebFormAsset;
class WebFolderAsset;
class WebFileAsset;

// The hook through which storing entities announce changes: once before the row is
// written (before true), once after with the id known (before false), and before a row
// is deleted (before and deleting both true). The checks here do nothing; the host
// derives from this class, gives the host operations their bodies, implements the
// checks it needs and installs its instance through WebProject::CreateDependencyManager.
// Entities skip their announcements when a project has none installed.
// Single-threaded.
class KTWEB_API WebDependencyManager : public WebManagerBase {
public:
    explicit WebDependencyManager(WebProject* const web);
    ~WebDependencyManager() override;

protected:
    // Operations of the host's dependency manager; nothing here calls them.
    virtual void HostOperation1() = 0;
    virtual void HostOperation2() = 0;
    virtual void HostOperation3() = 0;
    virtual void HostOperation4() = 0;

public:
    virtual void CheckDependencies(WebDatabaseStyle* const style, bool before, bool deleting);
    virtual void CheckDependencies(WebTextAsset* const asset, bool before, bool deleting);
    virtual void CheckDependencies(WebImageAsset* const asset, bool before, bool deleting);
    virtual void CheckDependencies(WebFormAsset* const asset, bool before, bool deleting);
    virtual void CheckDependencies(WebFolderAsset* const asset, bool before, bool deleting);
    virtual void CheckDependencies(WebFileAsset* const asset, bool before, bool deleting);
    virtual void CheckDependencies(WebDatabase* const database, bool before, bool deleting);
    virtual void CheckDependencies(WebArticle* const article, bool before, bool deleting);
    virtual void CheckDependencies(WebProjectFolder* const folder, bool before, bool deleting);
    virtual void CheckDependencies(WebPage* const page, bool before, bool deleting);
    virtual void CheckDependenciesPosition(WebDatabase* const database, bool before, bool deleting);
    virtual void CheckDependenciesPosition(WebArticle* const article, bool before, bool deleting);
    virtual void CheckDependenciesPosition(WebProjectFolder* const folder, bool before, bool deleting);
    virtual void CheckDependenciesPosition(WebPage* const page, bool before, bool deleting);

protected:
    virtual void HostOperation5() = 0;
    virtual void HostOperation6() = 0;
    virtual void HostOperation7() = 0;
    virtual void HostOperation8() = 0;
    virtual void HostOperation9() = 0;
    virtual void HostOperation10() = 0;

public:
    // Flags for the host's checks; this library only keeps them.
    virtual void SetForcePropagateObjectID(bool force);
    virtual bool GetForcePropagateObjectID() const;
    virtual void SetForcePropagateProjectFolderPrefix(bool force);
    virtual bool GetForcePropagateProjectFolderPrefix() const;

private:
    bool m_forcePropagateObjectID = false;
    bool m_forcePropagateProjectFolderPrefix = false;
};

} // namespace Common::Webbing
