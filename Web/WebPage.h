#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <set>
#include <string_view>

namespace Common::Webbing {

class WebProject;
class WebProjectFolder;
class WebPageItem;
class WebAttribute;
class WebPermission;

// One node of a page tree and one row of the "Page" table. Ordinary pages and the
// project folders at the top of each tree share the table, told apart by Type
// (WebProjectFolder represents a folder row). The object is a plain in-memory copy of
// its row: other objects holding the same row are not updated (Reload refreshes one).
// Single-threaded.
class KTWEB_API WebPage : public WebEntityBase {
public:
    enum PageTypeEnum {
        PageTypePage = 0,
        PageTypeProjectFolder = 1,
    };
    // Any value but BuildStateNeedsBuild means up to date; the building host writes it.
    enum BuildStateEnum {
        BuildStateNeedsBuild = 1,
    };
    // Other values are stages of the host's workflow.
    enum WorkflowStateEnum {
        WorkflowStateInitial = 0,
        WorkflowStateReleased = 2,
    };

    explicit WebPage(WebProject* const web);
    // An empty child: parent id set, RootFolder handed down from the parent.
    explicit WebPage(WebPage* const parent);
    explicit WebPage(WebProjectFolder* const parent);
    WebPage(const WebPage& other);
    WebPage& operator=(const WebPage& other);
    ~WebPage() override;

    // Persistence. Store does not validate: the caller validates first. It runs in one
    // write transaction, from choosing the object id to writing the row; a page whose row
    // another writer changed or deleted since this object read it is refused with
    // Kavo::Data::ConcurrencyException (see WebEntityBase). It refuses (ValidationException)
    // a parent that is the page itself or lies below it, and raises Kavo::ApplicationException
    // when the parents above the new parent run in a circle.
    void Store() override;
    // Deletes the whole subtree first, then the page's own dependants and row, in one
    // transaction: a failure midway leaves every row as it was. The object keeps its
    // fields and ID. Nothing happens for an empty page. In a damaged tree whose parents
    // run in a circle through the page, each page of the circle is deleted once (and the
    // damage is logged).
    void Delete() override;
    bool IsEmpty() const override { return ID < 1; }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    // True when the columns of rows are the page table's own in their declared order (with
    // or without the row version), so LoadInTableOrder may read them by position. Ask once
    // per result: a whole-table read of another shape (an older file, a view, a server
    // giving its own order) is read with Load.
    static bool HasTableColumnOrder(const Kavo::Data::DataRecordset& rows);
    // Load for a row of a result HasTableColumnOrder accepted: the same fields and values,
    // found by position.
    void LoadInTableOrder(Kavo::Data::DataRecordset& row);
    using WebEntityBase::Store;
    void Reset() override;
    // Group 1 (or -1): validity period order (6289), object id taken (6291), object id
    // invalid (6300). Other groups check nothing.
    void Validate(int part) override;
    void Validate() override;
    // Re-reads the row of a stored page.
    void Reload();
    // Writes only Position (an empty page is stored whole); checked like Store.
    void StorePosition();

    // Kind. Rows written before the type column was used this way count as project
    // folders when they have no parent or folder id, or are their own folder.
    virtual bool IsProjectFolder() const;
    virtual bool IsPage() const;
    bool IsParentEmpty() const { return ParentPageID < 1; }

    // Tree. None of these return null.
    // The parent page; when the parent is a project folder, a fresh empty page whose
    // Type is 1 stands for it.
    boost::shared_ptr<WebPage> GetParentPage() const;
    // The project folder at the top of the chain of parents; empty when none. Raises
    // Kavo::ApplicationException naming the pages when the parents run in a circle.
    boost::shared_ptr<WebProjectFolder> GetProjectFolder() const;
    boost::shared_ptr<WebPage> GetParentPageOrProjectFolder() const;
    bool IsParentPageAProjectFolder() const;
    // Clears the list, then the children in Position order.
    void GetChildPages(std::list<boost::shared_ptr<WebPage>>& list, bool onlyActive, bool onlyVisible) const;
    // Counted once per object and combination of flags, until Reset.
    int GetChildCount(bool onlyActive, bool onlyVisible) const;
    bool HasChildren(bool onlyActive, bool onlyVisible) const;
    // Every descendant that passes the Active and Visible flags (dates play no part).
    // A page met again (parents in a circle) is counted once and logged.
    int GetChildCountDeep(bool onlyActive, bool onlyVisible) const;
    // Hands the parent's folders down again; stores the page when they changed. A page
    // met again below (parents in a circle) is skipped and logged.
    void RecalculateFolders(bool deep);

    // Related rows.
    // Appends (does not clear) the page's items, optionally only the active ones.
    void GetItems(std::list<boost::shared_ptr<WebPageItem>>& list, bool onlyActive);
    void GetItems(const CString& area, std::list<boost::shared_ptr<WebPageItem>>& list, bool onlyActive);
    void GetAttributes(std::list<boost::shared_ptr<WebAttribute>>& list) const;
    // The page's attribute of that name; with inherit, climbs to the parents and ends
    // at the global attributes. Never null.
    boost::shared_ptr<WebAttribute> GetAttributeByName(const CString& name, bool inherit) const;
    void GetPermissions(std::list<boost::shared_ptr<WebPermission>>& list) const;
    // Text for searching: the names, titles, link, template and images.
    CString CalcExcerpt() const;

    // Called on a new empty page: makes it a stored copy of source with all its
    // descendants and their dependants, placed below parent, in one transaction. On a
    // failure nothing of the copy is left and the page is empty again (ID 0). A source
    // whose subtree leads back to itself (parents in a circle) raises
    // Kavo::ApplicationException naming the pages.
    void CopyAndStoreDeepFrom(WebPage* const source, const WebPage* const parent);

    // Folder joining: parent RootFolder + "/" + parent Folder, a leading "//" reduced
    // to "/". The parent's RootFolder alone when its Folder is empty.
    static CString JoinFolders(const CString& rootFolder, const CString& folder);

    long ID;
    long ProjectFolderID;
    long ParentPageID;
    long BuildState;
    long Type;
    long WorkflowState;
    long Position;
    CString ObjectID;
    COleDateTime DateCreated;
    COleDateTime DateChanged;
    CString Creator;
    CString LastEditor;
    CString CurrentEditor;
    bool Active;
    COleDateTime ActiveBegin;
    COleDateTime ActiveEnd;
    bool Visible;
    CString Name;
    CString Title;
    CString Description;
    CString FileName;
    CString FileType;
    CString Folder;
    CString RootFolder;
    CString TargetUrl;
    CString TargetTarget;
    CString Template;
    CString Image;
    CString ImageOpen;
    CString ImageActive;
    CString ImageHover;
    bool AlwaysBuild;

protected:
    // The two phases of CopyAndStoreDeepFrom: copy and store the rows, then settle
    // folders and references once every copy has its id.
    void DoCopyAndStoreDeepFrom(WebPage* const source, const WebPage* const parent);
    void DoCopyAndStoreDeepFromPost();

    // Object id rules before a store: generated when empty, project-folder prefix for
    // pages, unique over the table.
    void PrepareObjectID();
    void PrepareObjectID(const CString& folderObjectID);
    void AnnounceStore(bool before, bool deleting);
    // "page" or "project folder", for messages.
    const char* RowKind() const;
    void AnnouncePosition(bool before);

    // Children counted per combination of flags (onlyActive * 2 + onlyVisible); -1 = not
    // yet counted.
    mutable long m_childCounts[4];

private:
    // The walks, each with the pages met so far, so that a circle of parents ends them.
    // storing: a parent at or below this page is refused (ValidationException).
    boost::shared_ptr<WebProjectFolder> FindProjectFolder(bool storing) const;
    void DeleteTree(std::set<long>& met);
    int CountDescendants(bool onlyActive, bool onlyVisible, std::set<long>& met) const;
    void RecalculateFolders(bool deep, std::set<long>& met);
    void DoCopyAndStoreDeepFrom(WebPage* const source, const WebPage* const parent, std::set<long>& copied);
    void DoCopyAndStoreDeepFromPost(std::set<long>& met);
    // The row's value block, as Load and LoadInTableOrder read it.
    void LoadSettings(std::string_view settings);
};

} // namespace Common::Webbing
