#pragma once

#include "Common/IGenericCache.h"
#include "Common/ManagerBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Common::Webbing {
class WebArticle;
class WebArticleStyle;
class WebPage;
class WebProject;
} // namespace Common::Webbing

namespace Common::Template {

class ItemTemplate;
class TemplateProject;

// The registry of opened template projects, shared by the host's web projects: opens
// them on demand by folder, finds them by ID, lists folders that hold them, and answers
// the questions that join a web project and its template projects (which page template
// file a page uses, where its output file goes, which template files and item templates
// exist in all of them).
//
// Folders compare without a trailing separator and in any letter case. The caches (by
// folder and by ID) are used only while switched on and allowed by the setting
// "disableInternalCaching"; ClearCache empties them, and removing a project takes it
// out of them. Single-threaded.
class KTWEB_API TemplateProjectsManager : public ManagerBase, public GenericCacheBase {
public:
    using TemplateProjectPtr = boost::shared_ptr<TemplateProject>;
    using ItemTemplateList = std::list<boost::shared_ptr<ItemTemplate>>;

    TemplateProjectsManager();
    ~TemplateProjectsManager() override;
    TemplateProjectsManager(const TemplateProjectsManager&) = delete;
    TemplateProjectsManager& operator=(const TemplateProjectsManager&) = delete;

    // An existing folder holding "template.mdb" (in any letter case).
    static bool IsValidTemplatePath(const char* path);
    // Appends the template project folders found directly in folder, following symbolic
    // links to folders and ".lnk" link files (each folder scanned once, so links in a
    // circle end).
    static void GetOpenableTemplatesPathList(std::vector<CString>& list, const char* folder);

    // The registered project of folder; with open, opens and registers it when none is.
    // Raises TemplateProjectException (6270) when none is and open is false or folder is
    // empty, and the template project's failure (TemplateProjectNotFoundException) when
    // it cannot be opened; nothing is registered then. A project opened while the cache
    // is switched on gets its cache switched on too.
    TemplateProjectPtr GetTemplateByFolder(const char* folder, bool open) const;
    // Empty when no registered project has that ID.
    TemplateProjectPtr GetTemplateByID(long id) const;
    // A registered, loaded project has the ID of project.
    bool HasTemplate(const TemplateProjectPtr& project) const;
    // Takes the project out of the list and the caches; unknown projects are ignored.
    void RemoveTemplate(const TemplateProjectPtr& project);
    // Drops every registered template project and empties the caches (a web project does
    // this when it closes).
    void RemoveAllTemplates();
    const std::list<TemplateProjectPtr>& GetTemplates() const { return m_templates; }

    // Page files. Each raises Kavo::ApplicationException (6266) without a template.
    // The page template file: the page's (or its project folder's) template name, or
    // "default", with one extension of any kind, in the templates folder (the first in
    // name order); TemplateProjectException 6268 when there is none.
    Kavo::IO::Filename GetPageTemplateFileName(const Common::Webbing::WebPage* const page,
                                               const TemplateProject* const templateProject) const;
    // The page's output file, below the web's output folder (never outside it).
    Kavo::IO::Filename GetPageFileName(Common::Webbing::WebPage* const page,
                                       TemplateProject* const templateProject) const;
    // The same relative to the web's output folder.
    Kavo::IO::Filename GetRelativePageFileName(Common::Webbing::WebPage* const page,
                                               TemplateProject* const templateProject) const;
    // The output folder of the web's link to the template project, relative to the
    // web's output folder (starting with a separator); 6269 when the web has no such link.
    Kavo::IO::Filename GetRelativeTemplateOutputFolder(Common::Webbing::WebProject* const web,
                                                       TemplateProject* const templateProject) const;

    // The page template files' names (not those of frame files), in name order (letter
    // case ignored).
    void GetTemplateFileNames(std::vector<CString>& names, const TemplateProject* const templateProject,
                              bool withoutExtension) const;
    // The names (without extension) that every registered project has, in the first
    // project's order; letter case does not matter.
    void GetIntersectTemplatesFileNames(std::vector<CString>& names);

    // Item templates of an article style (given by name, by an article of it, or by the
    // style itself), in name order. Each raises 6266 without a template.
    void GetItemTemplates(const CString& articleStyleName, ItemTemplateList& list, TemplateProject* const templateProject);
    void GetItemTemplates(Common::Webbing::WebArticle* const article, ItemTemplateList& list,
                          TemplateProject* const templateProject);
    void GetItemTemplates(Common::Webbing::WebArticleStyle* const style, ItemTemplateList& list,
                          TemplateProject* const templateProject);
    void GetItemTemplatesNames(const CString& articleStyleName, std::vector<CString>& names,
                               TemplateProject* const templateProject);
    void GetItemTemplatesNames(Common::Webbing::WebArticle* const article, std::vector<CString>& names,
                               TemplateProject* const templateProject);
    void GetItemTemplatesNames(Common::Webbing::WebArticleStyle* const style, std::vector<CString>& names,
                               TemplateProject* const templateProject);
    // The item template names of the style that every registered project has.
    void GetIntersectItemTemplatesNames(const CString& articleStyleName, std::vector<CString>& names);
    void GetIntersectItemTemplatesNames(Common::Webbing::WebArticle* const article, std::vector<CString>& names);

    // Also switches the registered projects' caches.
    void SetCacheActive(bool active) override;
    // True only while switched on and "disableInternalCaching" was not "true" when the
    // registry was made.
    bool IsCacheActive() const override;
    // Clears the registered projects' caches, then the registry's own.
    void ClearCache() override;

protected:
    // In the order they were opened; lookups open and register projects on demand.
    mutable std::list<TemplateProjectPtr> m_templates;

private:
    bool m_cacheActive = false;
    bool m_cachingAllowed;
    mutable std::map<CString, TemplateProjectPtr> m_cacheByFolder;
    mutable std::map<long, TemplateProjectPtr> m_cacheByID;
    // Page template files found, by templates folder and template name: every page's
    // output path asks for its template's extension.
    mutable std::map<std::pair<std::string, std::string>, CString> m_cachePageTemplateFiles;
    // The same, by template project, web project, parent page and the page's own template
    // name: the pages of one parent share a project folder, so it is looked up once. The
    // templates folder is kept to tell another project at the same address apart.
    struct ParentTemplateFile {
        CString templatesFolder;
        Kavo::IO::Filename file;
    };
    mutable std::unordered_map<std::string, ParentTemplateFile> m_cachePageTemplateFilesByParent;
};

} // namespace Common::Template
