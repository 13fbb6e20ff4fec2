#pragma once

#include "Common/IGenericCache.h"
#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <memory>
#include <vector>

namespace Common::Template {
class TemplateProject;
} // namespace Common::Template

namespace Common::Webbing {

class WebProject;
class WebPage;
class WebProjectFolder;

// A page's name with its object id, as listed by GetAllNamesAndObjectIDs.
struct KTWEB_API MiniContainer2 {
    CString Name;
    CString ObjectID;
};

// Every question over the "Page" table of one web project: lookups by id, object id,
// URL or backpack pair, the tree level by level, counts, the pages a build must
// produce, unique object ids, output folders, paths and relative URLs, and pushing
// folder changes down the tree. Owned by its web project.
//
// Lookups that find nothing give empty objects (IsEmpty()), except GetPageByUrl and
// GetFirstProjectFolder, which give null. Text values in statements are quoted.
//
// Damaged files may hold pages whose parents run in a circle. Every walk of the tree
// stops on a page it has met before: walks up the tree (paths to the root, the project
// folder of a page) raise Kavo::ApplicationException naming the pages of the circle;
// walks down (descendant ids) skip the page met again and write a warning to the
// host's log (Gui::Abstractor::Log). Folder propagation stops the same way, but raises
// for a page in a circle, whose project folder it needs. FindTreeDamage lists the damage.
//
// The optional cache (pages and project folders by id and object id, pages by
// backpack pair, output paths) is used only while switched on and allowed by the
// application setting "disableInternalCaching". It is never invalidated by itself:
// a row stored after it was asked for stays invisible until ClearCache.
// Single-threaded.
class KTWEB_API WebPageManager : public WebManagerBase, public GenericCacheBase {
public:
    using PagePtr = boost::shared_ptr<WebPage>;
    using FolderPtr = boost::shared_ptr<WebProjectFolder>;
    using PageList = std::list<PagePtr>;
    using FolderList = std::list<FolderPtr>;
    using PageVector = std::vector<PagePtr>;

    explicit WebPageManager(WebProject* const web);
    ~WebPageManager() override;
    WebPageManager(const WebPageManager&) = delete;
    WebPageManager& operator=(const WebPageManager&) = delete;

    // Lookups. A row of type 1 found by GetPageByID comes back as a WebProjectFolder.
    PagePtr GetPageByID(int id) const;
    FolderPtr GetProjectFolderByID(int id) const;
    FolderPtr GetProjectFolderByObjectID(const CString& objectID) const;
    PagePtr GetPageByObjectID(const CString& objectID) const;
    PagePtr GetPageByBackpackInfoKeyValue(const CString& key, const CString& value) const;
    void GetPagesWithBackpackInfoKey(PageList& list, const CString& key) const;
    CString GetPageNameByID(long id) const;
    // The first page (by the filters of the file name and type) whose output path
    // begins the URL; null when none does.
    PagePtr GetPageByUrl(const CString& url) const;

    // The tree. List operations empty their list first.
    FolderPtr GetFirstProjectFolder(bool onlyActive, bool onlyVisible) const; // null when none
    void GetProjectFolders(FolderList& list, bool onlyActive, bool onlyVisible) const;
    PagePtr GetFirstGlobalPage(WebProjectFolder* const folder, bool onlyActive, bool onlyVisible) const;
    void GetGlobalPages(PageList& list, WebProjectFolder* const folder, bool onlyActive, bool onlyVisible) const;
    // Positions count from 1; 1 or less gives the first active, visible global page.
    PagePtr GetGlobalPageByPosition(WebProjectFolder* const folder, long position) const;
    // The siblings at depth level of the navigation path of the page.
    void GetPagesForLevel(PageList& list, WebProjectFolder* const folder, int pageID, int level) const;
    // The page first, its top-level ancestor last (the folder is not used).
    void GetPathToRootPages(PageVector& list, WebProjectFolder* const folder, int pageID) const;
    // Climbs through project folders too; may end with an empty page.
    void GetPathToRootPagesIgnoreProjectFolders(PageVector& list, int pageID) const;
    void GetPagesByArticleMetaInfo(PageList& list, const CString& metaInfo, bool onlyActive) const;
    void GetAllNamesAndObjectIDs(std::list<MiniContainer2>& list) const;
    void GetDistinctEnteredFolderNames(std::vector<CString>& list) const;

    // Kind, counts and positions.
    bool IsAProjectFolderID(int id) const;
    bool IsAPageID(int id) const;
    bool IsPageActive(const WebPage* const page) const;
    int GetTotalNumberOfPages(bool onlyActive, bool onlyToBuild) const;
    int GetTotalNumberOfPages(WebProjectFolder* const folder, bool onlyActive, bool onlyToBuild) const;
    // 0 when the parent has no children; a parent ID below 1 means the top level.
    int GetHighestChildPagePosition(const WebPage* const parent) const;
    int GetLowestChildPagePosition(const WebPage* const parent) const;
    // Another page writes to the same root folder, folder and file name.
    bool HasOtherPagesWithSamePath(const WebPage* const page) const;
    bool IsPageObjectIDInUse(const CString& objectID, long ownID) const;
    bool HasPageDontCacheItems(const WebPage* const page, const CString& area, bool onlyActive) const;

    // Pages to build. With onlyToBuild nothing is listed unless some page has build
    // state 1; site-search pages come last.
    void GetAllPageIDs(std::list<long>& list, bool onlyActive, bool onlyToBuild) const;
    // How many page rows there are, project folders included: as many as GetAllPageIDs
    // lists without its flags, counted without reading them.
    long GetPageCount() const;
    void GetAllActivePages(PageList& list, bool onlyToBuild) const;
    // Descendants depth first; the page itself first only with a flag and when it passes.
    void GetAllChildPageIDs(std::list<long>& list, long pageID, bool onlyActive, bool onlyToBuild) const;
    void GetAllProjectFolderPageIDs(std::list<long>& list, long folderID, bool onlyActive, bool onlyToBuild) const;

    // Object ids: the valid form of the name (or the id), else with "_01" to "_10",
    // else a GUID string.
    CString GeneratePageObjectID(const CString& name, long ownID) const;
    CString MakePageObjectIDUnique(const CString& objectID, long ownID) const;

    // Output names, folders and paths ("/" separators, below the output root).
    void GetPageFileNameAndExt(const WebPage* const page, Common::Template::TemplateProject* const templateProject,
                               CString& name, CString& ext) const;
    CString GetVirtualPageFolder(const WebProjectFolder* const projectFolder, const CString& rootFolder,
                                 const CString& folder) const;
    CString GetVirtualPageFolder(const WebProjectFolder* const projectFolder, const WebPage* const page) const;
    // Never leaves the output root: ".." segments and drive or absolute forms are dropped.
    CString GetVirtualPagePath(const WebPage* const page, Common::Template::TemplateProject* const templateProject) const;
    // Raises Kavo::ApplicationException 6301 past 30 equal leading segments.
    CString GetRelativePathFromTo(const CString& from, const CString& to) const;
    CString GetRelativeVirtualPageUrlFromTo(const WebPage* const from, const WebPage* const to,
                                            Common::Template::TemplateProject* const fromTemplate,
                                            Common::Template::TemplateProject* const toTemplate) const;
    // The output path that a link from page from to page to leads to: to's virtual path
    // while it is active, else the bad-URL page of from's project folder (empty when it
    // names none). Pages with a target URL lead there instead, which is no path.
    CString GetVirtualPageLinkTarget(const WebPage* const from, const WebPage* const to,
                                     Common::Template::TemplateProject* const fromTemplate,
                                     Common::Template::TemplateProject* const toTemplate) const;
    // Path of the project folder's bad-URL page; empty when it names none.
    CString GetBadUrlAddress(const WebPage* const page, Common::Template::TemplateProject* const templateProject) const;
    // Rewrites the root folders of the whole subtree below parentID.
    void PropagatePageFolders(int parentID);

    // Tree damage.
    // The pages of the circle that the chain of parents above pageID runs into, in the
    // order met (each page followed by its parent, the first page again at the end):
    // {5, 7, 5} when 5 and 7 are each other's parents. Empty when the chain ends.
    std::vector<long> FindParentCycle(long pageID) const;
    // One line per problem of the page tree, in page id order: each circle of parents
    // (once, naming its pages) and each page whose parent page does not exist. Empty for
    // a sound tree.
    std::vector<CString> FindTreeDamage() const;
    // "5 -> 7 -> 5": the pages of a circle as FindParentCycle gives them.
    static CString DescribeParentCycle(const std::vector<long>& cycle);
    // Raises Kavo::ApplicationException: "The page tree is damaged: the parents of page
    // %d run in a circle (...)".
    [[noreturn]] static void RaiseParentCycle(long pageID, const std::vector<long>& cycle);
    // Writes a warning to the host's log that a walk down from pageID met page seenID
    // again, so the parents of the pages met run in a circle.
    static void WarnPageMetAgain(long pageID, long seenID);

    // Cache.
    // Reads every row of the page table in one statement into the cache when the cache is
    // on (else does nothing): lookups by id, and the child lists of GetChildPages and
    // GetGlobalPages, then need no statement of their own until ClearCache, and those lists
    // hold the cached objects. Rows added meanwhile stay unseen. For a build, which walks
    // the whole tree.
    void CacheAllPages() const;
    // The children of parentID that pass the flags, in Position order, from the rows that
    // CacheAllPages read; false (list untouched) when they were not read.
    bool GetCachedChildPages(PageList& list, long parentID, bool onlyActive, bool onlyVisible) const;
    void ClearCache() override;
    void SetCacheActive(bool active) override;
    bool IsCacheActive() const override;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;

    // GetVirtualPagePath and GetVirtualPageLinkTarget, read in place from the cache when it
    // holds the path (menus ask for every entry of every page); holder keeps one made here.
    const CString& VirtualPagePathIn(const WebPage* page, Common::Template::TemplateProject* templateProject,
                                     CString& holder) const;
    const CString& VirtualPageLinkTargetIn(const WebPage* from, const WebPage* to,
                                           Common::Template::TemplateProject* fromTemplate,
                                           Common::Template::TemplateProject* toTemplate, CString& holder) const;
};

} // namespace Common::Webbing
