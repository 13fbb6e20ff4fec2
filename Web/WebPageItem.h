#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>

namespace Common::Webbing {

class WebPage;
class WebProject;

// Something placed in a named area of a page: the common part of articles (WebArticle)
// and databases (WebDatabase). It owns the item's "PageItem" row (page, area, position,
// name, object id, validity, workflow state, caching and build flags), the import and
// export settings kept as XML in that row, and the item's backpack pairs. Subclasses add
// their content row and store both in one transaction. Items are read from rows of the
// view "PageItemView".
// Database and XML failures pass through; this level validates nothing.
// Single-threaded; an item must not outlive its project.
class KTWEB_API WebPageItem : public WebEntityBase {
public:
    enum ItemTypeEnum {
        ItemTypeArticle = 0,
        ItemTypeDatabase = 1,
    };
    using ValueMap = std::map<CString, CString>;
    using BackpackInfoMap = std::map<CString, _variant_t>;

    ~WebPageItem() override;

    // Opens the item's PageItem row (a new one for an empty item) and lets the actual
    // class write it through Store(DataRecordset&), in one write transaction. An item
    // whose row another writer changed or deleted since this object read it is refused
    // with Kavo::Data::ConcurrencyException (see WebEntityBase).
    void Store() override;
    // Removes the PageItem row and the backpack pairs; the object keeps its fields.
    // Nothing happens for an empty item.
    void Delete() override;
    bool IsEmpty() const override { return ID < 1; }
    CString Dump(unsigned int indentLevel) const override;
    // From a PageItemView row (the item's key is "PageItem.ID"); reads the backpack pairs.
    void Load(Kavo::Data::DataRecordset& row) override;
    // Writes the open PageItem row: a blank object id becomes a GUID, so does one longer
    // than the column. Updates, reads the ID back, stores the backpack pairs.
    void Store(Kavo::Data::DataRecordset& row) override;
    // AutoImport and the import and export values are kept.
    void Reset() override;
    void Validate(int part) override;
    void Validate() override;

    // A new object of the same class with the same fields.
    virtual boost::shared_ptr<WebPageItem> Clone() const = 0;
    // Called on a new item: becomes a stored copy of source on page (without a page, on
    // the source's page), with a fresh object id made from the name and the source's
    // backpack pairs. The copy stays in this item's project; one transaction.
    virtual void CopyAndStoreDeepFrom(const WebPageItem* const source, const WebPage* const page);
    // Writes only Position (an empty item is stored whole); checked like Store.
    virtual void StorePosition();
    // Recomputes the columns derived from the content; nothing here.
    virtual void UpdateCalculatedFields();
    // Text for searching: the name and a blank; subclasses add their content.
    virtual CString CalcExcerpt() const;

    ItemTypeEnum GetItemType() const { return m_itemType; }
    bool IsArticle() const { return m_itemType == ItemTypeArticle; }
    bool IsDatabase() const { return m_itemType == ItemTypeDatabase; }
    // The holding page; an empty page when there is none. Never null.
    boost::shared_ptr<WebPage> GetPage() const;

    // A free object id for an item named name: its valid form with "_01" to "_10"
    // (always suffixed), the first not held by another item than ownID; a GUID after
    // ten taken ones.
    static CString GenerateObjectID(WebProject* const web, const CString& name, long ownID);
    // True when another item than ownID holds objectID.
    static bool IsObjectIDInUse(WebProject* const web, const CString& objectID, long ownID);

    long ID;
    long PageID;
    CString Area;
    long WorkflowState;
    long Position;
    CString Name;
    CString ObjectID;
    COleDateTime DateCreated;
    COleDateTime DateChanged;
    CString Creator;
    CString LastEditor;
    CString CurrentEditor;
    bool Active;
    bool DontCache;
    bool AlwaysBuild;
    COleDateTime ActiveBegin;
    COleDateTime ActiveEnd;
    bool AutoImport;
    // Settings of the host's import and export of the content (column ImportExportValues).
    ValueMap ImportValues;
    ValueMap ExportValues;
    // The item's backpack pairs (reference type: page item).
    BackpackInfoMap BackpackInfos;

    // Loads the row but leaves BackpackInfos empty, for listings that read the pairs of all
    // their items in one query instead of one per item.
    void LoadWithoutBackpack(Kavo::Data::DataRecordset& row) {
        m_backpackDeferred = true;
        try {
            Load(row);
        } catch (...) {
            m_backpackDeferred = false;
            throw;
        }
        m_backpackDeferred = false;
    }
    // LoadWithoutBackpack for rendering: the search index text (the content row's Index
    // column) is neither read nor needed in the row, and stays empty; storing computes it
    // from the values, as it always does.
    void LoadWithoutBackpackAndIndex(Kavo::Data::DataRecordset& row) {
        m_indexDeferred = true;
        try {
            LoadWithoutBackpack(row);
        } catch (...) {
            m_indexDeferred = false;
            throw;
        }
        m_indexDeferred = false;
    }
    // LoadWithoutBackpackAndIndex for rendering: reads only the columns that rendering and
    // WebPageItemManager::IsItemActive use (the row need not hold the others). DateCreated,
    // the three editors, DontCache, AlwaysBuild, AutoImport, the import and export values and
    // an article's MetaInfo and Excerpt keep the values they had until the item is stored or
    // deep-copied, which reads them from the stored rows first, so nothing is lost. Those
    // reads replace the fields: to change one of them, call CompleteLoad first.
    void LoadForRendering(Kavo::Data::DataRecordset& row) {
        m_renderingDeferred = true;
        try {
            LoadWithoutBackpackAndIndex(row);
        } catch (...) {
            m_renderingDeferred = false;
            throw;
        }
        m_renderingDeferred = false;
    }
    // The item view's columns that LoadForRenderingByPosition reads, in its order: what
    // rendering and WebPageItemManager::IsItemActive use, with the content keys and styles
    // that tell the kind of a row. For "SELECT <these> FROM PageItemView ...".
    static const char* const RenderingColumns;
    // ItemTypeArticle or ItemTypeDatabase for a row of a statement that selects
    // RenderingColumns first; -1 for a row of neither kind.
    static int RenderingRowType(const Kavo::Data::DataRecordset& row);
    // LoadForRendering from a row of a statement that selects RenderingColumns first and in
    // that order: each column is read by its place and the content's values from the row in
    // place. The same fields are read and left out; the backpack pairs are not read.
    void LoadForRenderingByPosition(Kavo::Data::DataRecordset& row);
    // True after LoadForRendering until the fields it leaves out are read.
    bool IsLoadedForRendering() const { return m_leftOut; }
    // Reads the fields LoadForRendering left out from the stored rows (nothing for an item
    // loaded in full, or completed already).
    void CompleteLoad() { CompleteLeftOutFields(GetWeb(), ID); }

protected:
    WebPageItem(ItemTypeEnum type, WebProject* const web);
    // Takes the project from the page; PageID stays 0 for the caller to set.
    WebPageItem(ItemTypeEnum type, WebPage* const page);
    WebPageItem(const WebPageItem& other);
    WebPageItem& operator=(const WebPageItem& other);

    // The import and export values as the "settings" document of the ImportExportValues
    // column; an empty text gives empty maps.
    CString StoreImportExportValues() const;
    void LoadImportExportValues(const CString& xml);

    // The checks of articles and databases: validity period order, object id held by
    // another item, invalid object id, each raising ValidationException with its message.
    void ValidateItem(int part, unsigned int orderMessage, unsigned int inUseMessage,
                      unsigned int invalidMessage) const;

    // Articles and databases keep a content row beside the item row, with the same ID.
    // These run the item row and the content row together, announcing the change to the
    // dependency manager through the two hooks below.
    // Stores both rows in one transaction; writeContent fills the content row. A failed
    // store gives the item its old ID back: the number of a rolled-back insert is handed
    // out again, and an item keeping it would later change another item's rows.
    void StoreWithContent(const char* table, const char* selectByID,
                          const std::function<void(Kavo::Data::DataRecordset&)>& writeContent);
    // Deletes both rows in one transaction; deleteByID is the content statement ("%d": ID).
    void DeleteWithContent(const char* deleteByID);
    // StorePosition between the two position announcements.
    void StorePositionAnnounced();
    virtual void AnnounceChange(bool /*before*/, bool /*deleting*/) {}
    virtual void AnnouncePositionChange(bool /*before*/) {}

    // Opens the row of ID in table for update (selectByID: "%d" for the ID), or a new
    // row when the item is not stored or its row is gone. With checkVersion (the item's
    // own PageItem row), a row gone or changed since it was read raises
    // Kavo::Data::ConcurrencyException instead.
    void OpenRowForUpdate(Kavo::Data::DataRecordset& row, const char* table, const char* selectByID,
                          bool checkVersion = false) const;
    // "article" or "database", for messages.
    const char* RowKind() const;

    ItemTypeEnum m_itemType;
    bool m_backpackDeferred = false;
    // On while LoadWithoutBackpackAndIndex loads: the content row's Index is not read.
    bool m_indexDeferred = false;
    // On while LoadForRendering loads; m_leftOut stays on after it until the fields it left
    // out are read by CompleteLeftOutFields.
    bool m_renderingDeferred = false;
    bool m_leftOut = false;
    // Reads what LoadForRendering left out from the rows of item id in web (the item's own
    // before a store, its source's before a deep copy); nothing for an item loaded in full.
    void CompleteLeftOutFields(WebProject* const web, long id);
    // Reads those fields from row (a full item row, or the completing read's).
    void LoadLeftOutFields(Kavo::Data::DataRecordset& row);
    // The content row's part of that; nothing here.
    virtual void ReadLeftOutContent(WebProject* const /*web*/, long /*id*/) {}
    // The content row's part of LoadForRenderingByPosition: the columns of RenderingColumns
    // from RenderingContentColumn on.
    virtual void LoadRenderingContent(Kavo::Data::DataRecordset& /*row*/) {}
    static constexpr int RenderingContentColumn = 12;
};

} // namespace Common::Webbing
