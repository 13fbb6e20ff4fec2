#pragma once

#include "Common/EntityBase.h"
#include "Common/ManagerBase.h"

#include <vector>

namespace Common::Webbing {

class WebProject;

// An entity of a web project; keeps a plain pointer to the project that made it and
// must not outlive it.
class KTWEB_API WebEntityBase : public EntityBase {
public:
    WebProject* GetWeb() const { return m_web; }

protected:
    explicit WebEntityBase(WebProject* const web) : m_web(web) {}

    // Sets the project's modification date to now (nothing without a project).
    virtual void MarkWebAsModified();

    WebProject* m_web;
};

// Base of the web project's managers, and home of the checks that find web projects
// on disk.
class KTWEB_API WebManagerBase : public ManagerBase {
public:
    explicit WebManagerBase(WebProject* const web) : m_web(web) {}
    WebProject* GetWeb() const { return m_web; }

    // Sets the project's modification date to now (nothing without a project).
    virtual void MarkWebAsModified();

    // True when path is a folder holding "web.mdb", or whose subfolder "Web" holds it
    // (the database directly in the folder wins); the database file goes to databasePath.
    // Fixed names are found whatever their letter case. Never throws.
    static bool IsValidWebPath(const CString& path, CString* const databasePath);
    // The database file of the project at path (a file path stands for its folder);
    // empty when there is no project there. Never throws.
    static CString MakeValidWebDatabasePath(const CString& path);
    // Appends the web project folders found in folder and its direct subfolders, each
    // once. Symbolic links to folders (and ".lnk" link files) are followed one level,
    // like subfolders, but are never listed themselves.
    static void GetOpenableWebsPathList(std::vector<CString>& list, const CString& folder);

protected:
    WebProject* m_web;
};

} // namespace Common::Webbing
