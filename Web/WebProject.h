#pragma once

#include "Common/IGenericCache.h"
#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Kavo/IO/Filename.h"
#include "Web/WebSettings.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <memory>

namespace Common::Template {
class TemplateProject;
class TemplateProjectsManager;
} // namespace Common::Template

namespace Common::Webbing {

class IWebProjectNotifySink;
class WebPage;
class WebPageManager;
class WebDependencyManager;
class WebPageItemManager;
class WebAttributeManager;
class WebAssetManager;
class WebStyleManager;
class WebUserManager;
class WebStatisticsProject;

// One opened web project: a folder with the database "web.mdb" (directly in it or in
// its subfolder "Web") and the settings kept there. The host constructs it with a
// notification sink and the template project registry, calls Init once to create the
// managers and then Load(folder); all work on the project's records goes through the
// managers. It also keeps the per-object name/value store "BackpackInfo", the project's
// modification, build and publish dates and the host's notification sinks.
//
// Loading and closing ask the sinks first and tell them afterwards. A failed Load leaves
// the project closed: no open database, no temporary folder of its own, settings reset.
// Single-threaded.
class KTWEB_API WebProject : public GenericCacheBase {
public:
    // The kind of object a backpack pair belongs to (the "RefType" column).
    enum BackpackInfoTypeEnum {
        BackpackInfoTypePage = 1,
        BackpackInfoTypePageItem = 2,
        BackpackInfoTypeAsset = 5,
    };
    using BackpackInfoMap = std::map<CString, _variant_t>;

    // sink (may be null) is added as by AddSink; templates is not owned.
    WebProject(IWebProjectNotifySink* const sink, Common::Template::TemplateProjectsManager* const templates);
    // Deletes the managers; neither closes the project nor notifies anyone.
    ~WebProject() override;
    WebProject(const WebProject&) = delete;
    WebProject& operator=(const WebProject&) = delete;

    // Creates the managers, replacing any made before.
    virtual void Init();
    // Closes any open project, then opens the one in folder (or in the folder of the
    // file folder names). Raises Kavo::ApplicationException 6272 for a folder that is no
    // web project and 6305 when a sink refuses; database, XML and file failures pass on.
    // After any failure the project is closed.
    virtual void Load(const char* folder);
    // Saves the settings.
    virtual void Store();
    // Asks the sinks, forgets the settings (dropping the database connection and
    // deleting its own temporary folder), empties the template project registry and the
    // managers' caches and tells the sinks. Does nothing when no project is open. Raises Kavo::ApplicationException 6309
    // when a sink refuses; the project then counts as closed but keeps its settings.
    virtual void Close();
    // The host's login; nothing here.
    virtual void DoLogin();
    // A snapshot of the project's counts; empty until project statistics are built.
    virtual boost::shared_ptr<WebStatisticsProject> GetStatistics();
    // The path unchanged; a derived project may complete relative paths.
    virtual Kavo::IO::Filename CompletePathes(const char* path, WebPage* const page) const;
    virtual Kavo::IO::Filename CompletePathes(const char* path) const;

    // The template project of the first primary template link (opened on first use);
    // empty without a primary link. Kept while the cache is active.
    boost::shared_ptr<Common::Template::TemplateProject> GetPrimaryTemplate();

    // A sink is notified once however often it is added; null is ignored.
    void AddSink(IWebProjectNotifySink* const sink);
    // Unknown sinks are ignored.
    void RemoveSink(IWebProjectNotifySink* const sink);

    bool IsLoaded() const { return m_isLoaded; }
    bool IsClosed() const { return m_isClosed; }
    bool IsClosing() const { return m_isClosing; }
    Common::Template::TemplateProjectsManager* GetTemplateProjectsManager() const { return TemplateProjectsManager; }
    // Null until Init.
    WebPageItemManager* GetPageItemManager() const { return PageItemManager; }

    // Project dates, kept as dynamic parameters of the settings; the zero date (30
    // December 1899) when none is stored. Need a loaded project.
    COleDateTime get_ModifyDate() const;
    void put_ModifyDate(const COleDateTime& date);
    COleDateTime get_BuildDate() const;
    void put_BuildDate(const COleDateTime& date);
    COleDateTime get_PublishDate() const;
    void put_PublishDate(const COleDateTime& date);

    // Caches of the page, page item, attribute and asset managers. Active only while
    // switched on and "disableInternalCaching" was not "true" when the project was made.
    // Close and Load empty them; the switch stays as it was.
    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

    // Backpack pairs: free name/value pairs of the host per page, page item or asset,
    // one row per object and name. Values are stored as text.
    void DeleteBackpackInfos(long refID, BackpackInfoTypeEnum type);
    void DeleteBackpackInfo(long refID, BackpackInfoTypeEnum type, const CString& name);
    void StoreBackpackInfoValue(long refID, BackpackInfoTypeEnum type, const CString& name, const _variant_t& value);
    // Stores every pair, in key order; pairs stored before and missing from values stay.
    void StoreBackpackInfos(long refID, BackpackInfoTypeEnum type, BackpackInfoMap& values);
    // The stored text, or an empty variant when the object has no such pair.
    _variant_t ReadBackpackInfoValue(long refID, BackpackInfoTypeEnum type, const CString& name) const;
    BackpackInfoMap ReadBackpackInfos(long refID, BackpackInfoTypeEnum type) const;
    // The pairs of every object of that kind whose id lies in [firstRefID, lastRefID], by id,
    // in one query; objects without pairs are missing from the map.
    std::map<long, BackpackInfoMap> ReadBackpackInfosInRange(long firstRefID, long lastRefID,
                                                             BackpackInfoTypeEnum type) const;
    void CopyBackpackInfos(BackpackInfoTypeEnum type, long toRefID, long fromRefID);
    // The ids of the objects of that kind that have a pair of that name (and value).
    std::list<long> FindObjectsWithBackpackInfoWithKey(BackpackInfoTypeEnum type, const CString& name) const;
    std::list<long> FindObjectsWithBackpackInfoWithValue(BackpackInfoTypeEnum type, const CString& name,
                                                         const CString& value) const;
    std::list<long> FindObjectsWithBackpackInfoWithValue(BackpackInfoTypeEnum type, const CString& value) const;

    // Names of the meta information the page generator writes.
    static CString SitesearchMetaInfo() { return "1"; }
    static CString SitemapMetaInfo() { return "2"; }
    static CString TocMetaInfo() { return "3"; }
    static CString FormMetaInfo() { return "4"; }
    static CString UpLinkMetaInfo() { return "5"; }
    static CString DataMetaInfo() { return "6"; }
    static CString SubmenuMetaInfo() { return "7"; }
    static CString NewstickerMetaInfo() { return "8"; }

protected:
    // Factory hooks, run by Init in this order; each replaces the manager in its member.
    // The dependency, lock and workflow hooks do nothing here: a host that needs them
    // overrides them (a dependency manager it makes goes to DependencyManager, which the
    // destructor deletes).
    virtual void CreatePageManager();
    virtual void CreateDependencyManager();
    virtual void CreatePageItemManager();
    virtual void CreateAttributeManager();
    virtual void CreateAssetManager();
    virtual void CreateStyleManager();
    virtual void CreateUserManager();
    virtual void CreateLockManager();
    virtual void CreateWorkflowManager();

    // Ask the sinks in order (the first refusal answers) and tell them in order.
    virtual bool OnWebProjectLoading() const;
    virtual void OnWebProjectLoaded();
    virtual bool OnWebProjectClosing() const;
    virtual void OnWebProjectClosed();

private:
    // Leaves nothing of a failed Load open.
    void AbandonLoad() noexcept;

    bool m_isLoaded = false;
    bool m_isClosed = true;
    bool m_isClosing = false;

public:
    // The settings; they also own the project's database connection.
    WebSettings Settings;
    // The template project registry given to the constructor (not owned).
    Common::Template::TemplateProjectsManager* TemplateProjectsManager;
    // The managers, owned; null until Init creates them (and while their classes are not
    // part of the build).
    WebPageManager* PageManager = nullptr;
    WebDependencyManager* DependencyManager = nullptr;
    WebPageItemManager* PageItemManager = nullptr;
    WebAttributeManager* AttributeManager = nullptr;
    WebAssetManager* AssetManager = nullptr;
    WebStyleManager* StyleManager = nullptr;
    WebUserManager* UserManager = nullptr;

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};

} // namespace Common::Webbing
