#pragma once

#include "Common/IGenericCache.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/TemplateProjectSettings.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace Common::Webbing {
class WebPage;
class WebPageAreaInfo;
} // namespace Common::Webbing

namespace Common::Template {

class GridTemplateManager;
class ITemplateProjectNotifySink;
class ItemTemplateManager;
class TagTemplateManager;
class TemplateProjectsManager;
class TextTemplateManager;

// One opened template project: a folder with the database "Template.mdb" (grid, item,
// tag and text templates), the folder "templates" with the page template files and the
// folder "_media" with the design's media. Owns one manager per template kind and scans
// page template files for the content areas they declare.
//
// The registry (TemplateProjectsManager) opens template projects and hands them out as
// shared pointers. Single-threaded.
class KTWEB_API TemplateProject : public GenericCacheBase {
public:
    // sink (may be null) and registry are not owned.
    TemplateProject(ITemplateProjectNotifySink* const sink, TemplateProjectsManager* const registry);
    TemplateProject(const TemplateProject&) = delete;
    TemplateProject& operator=(const TemplateProject&) = delete;
    // Deletes the managers; does not call Close.
    ~TemplateProject() override;

    // Creates the managers anew.
    virtual void Init();
    // Init, then the settings of folder; the sink is told. On failure the project is
    // closed and the exception passed on (TemplateProjectNotFoundException when the
    // database cannot be opened).
    virtual void Load(const char* folder);
    virtual void Store();
    // Resets the settings; the sink is told (also when closing twice).
    virtual void Close();

    long get_ID() const { return m_settings.get_ID(); }
    bool get_IsLoaded() const { return IsLoaded; }
    bool get_IsEmpty() const { return IsEmpty; }
    TemplateProjectSettings& GetSettings() { return m_settings; }
    const TemplateProjectSettings& GetSettings() const { return m_settings; }
    TemplateProjectsManager* GetRegistry() const { return m_registry; }
    // Null until Init (or Load) made it.
    ItemTemplateManager* GetItemTemplateManager() const { return m_itemTemplateManager; }
    GridTemplateManager* GetGridTemplateManager() const { return m_gridTemplateManager; }
    TagTemplateManager* GetTagTemplateManager() const { return m_tagTemplateManager; }
    TextTemplateManager* GetTextTemplateManager() const { return m_textTemplateManager; }

    CString Dump(unsigned int indentLevel) const;

    // Also switches the managers' caches.
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;
    // Empties the area cache and the managers' caches.
    void ClearCache() override;

    // The names of the form ("Formular") grid templates, sorted.
    void GetAllFormGridTemplateNames(std::vector<CString>& names) const;

    // The content areas that the page template of page declares (kt:grid markup of type
    // "area"), keyed by area name, also from the frame files of a frameset template.
    // Returns the found area names run together. Raises the registry's errors when the
    // page template file is missing; markup that does not match yields no areas. A
    // project made without a registry finds the file through a registry of the moment.
    // Frame files are read only below the template's folder; text that is not UTF-8 is
    // read as windows-1252, and a file with a UTF-8 mark that is not UTF-8 raises
    // TemplateProjectException naming it. The scan takes time linear in the size of the
    // files (see ScanAreaMarkup). While the cache is active the result is kept per page ID.
    CString GetAreaInfos(Common::Webbing::WebPage* const page,
                         std::map<CString, Common::Webbing::WebPageAreaInfo>& areas) const;

    using GridDefinitionPtr = boost::shared_ptr<HtmlGridDefinition>;
    using GridDefinitionList = std::list<GridDefinitionPtr>;

    // Empties out and appends every grid that templateFile places with the kt:grid markup,
    // in document order. A frameset template is read with its frame files after it, in
    // frameset order; frames whose files are missing, and frame sources that are addresses,
    // absolute paths or climb out of the template's folder, are skipped. Markup that does
    // not match yields no definition, a number that is none reads as 0. Raises
    // Kavo::IO::IOException when templateFile cannot be read and TemplateProjectException
    // for a file with a UTF-8 mark that is not UTF-8. Time linear in the size of the files.
    static void GetGridDefinitions(const CString& templateFile, GridDefinitionList& out);
    // The first grid of templateFile (and its frames) of that name (exact) and type; null
    // when there is none. Raises as GetGridDefinitions.
    static GridDefinitionPtr GetGridDefinition(const CString& templateFile, const CString& gridName,
                                               HtmlGridDefinition::GridTypeEnum gridType);

    bool IsLoaded = false;
    bool IsEmpty = true;

protected:
    virtual void CreateTagTemplateManager();
    virtual void CreateTextTemplateManager();
    virtual void CreateItemTemplateManager();
    virtual void CreateGridTemplateManager();
    virtual void OnLoadedTemplateProject() {}
    virtual void OnClosedTemplateProject() {}

private:
    struct Private;

    ITemplateProjectNotifySink* m_sink;
    TemplateProjectsManager* m_registry;
    TemplateProjectSettings m_settings;
    ItemTemplateManager* m_itemTemplateManager = nullptr;
    GridTemplateManager* m_gridTemplateManager = nullptr;
    TagTemplateManager* m_tagTemplateManager = nullptr;
    TextTemplateManager* m_textTemplateManager = nullptr;
    std::unique_ptr<Private> m_private;
};

} // namespace Common::Template
