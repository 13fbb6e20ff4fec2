/*
 * Persists a page item, one row of the PageItem table, together with its backpack infos, and is
 * the base that the article and database content classes build on. Load reads a row by column
 * name. LoadForRenderingByPosition reads a listing row by position and leaves the metadata columns
 * out, and CompleteLeftOutFields fetches them before any store or copy. Each store runs in a
 * StoreTransaction that checks the row version against other writers. StoreWithContent and
 * DeleteWithContent write or remove the item row and a content row in one transaction. Import and
 * export values are kept as a small XML block in one column.
 */
#include "Web/WebPageItem.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/DataTransactionGuard.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Web/WebPage.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

// GenerateObjectID tries this many numbered candidates, "_01" to "_10", before it falls back to a
// GUID.
constexpr int kObjectIDSuffixes = 10;
constexpr auto kBackpackType = WebProject::BackpackInfoTypePageItem;

// A missing project becomes an ApplicationException, so the database helpers below never work
// through a null pointer.
WebProject& Web(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The page item belongs to no web project.");
    return *web;
}

Kavo::Data::DataConnection& Connection(WebProject* web) { return Web(web).Settings.get_Connection(); }

// Gives an empty name when there is no project, so Reset also works on an item made without one.
CString CurrentUserName(WebProject* web) { return web ? web->Settings.get_UserName() : CString(); }

// Writes each pair as a "value" element with a "name" attribute and the value as text. ReadValues
// reads the same shape back.
void AppendValues(IXMLDOMDocumentPtr& document, IXMLDOMElementPtr& parent, const WebPageItem::ValueMap& values) {
    for (const auto& [name, value] : values) {
        IXMLDOMElementPtr element = document.CreateElement("value");
        element.SetAttribute("name", name);
        element.PutText(value);
        parent.AppendChild(element);
    }
}

// When two nodes share a name, the later one overwrites the earlier one in the map.
void ReadValues(const IXMLDOMDocumentPtr& document, const char* path, WebPageItem::ValueMap& values) {
    for (const IXMLDOMNodePtr& node : document.SelectNodes(path)) values[node.GetAttributeText("name")] = node.GetText();
}

} // namespace

// AutoImport is set only here, because Reset leaves it alone. Within the constructor, only this
// class's Reset can run.
WebPageItem::WebPageItem(ItemTypeEnum type, WebProject* const web) : WebEntityBase(web), m_itemType(type) {
    AutoImport = false;
    WebPageItem::Reset();
}

// A null page gives an item of no project. Its later database calls then raise through Web.
WebPageItem::WebPageItem(ItemTypeEnum type, WebPage* const page) : WebPageItem(type, page ? page->GetWeb() : nullptr) {}

WebPageItem::WebPageItem(const WebPageItem& other) = default;
WebPageItem& WebPageItem::operator=(const WebPageItem& other) = default;
WebPageItem::~WebPageItem() = default;

void WebPageItem::Reset() {
    ID = 0;
    PageID = 0;
    Area.Empty();
    WorkflowState = WebPage::WorkflowStateInitial;
    Position = 0;
    Name.Empty();
    ObjectID.Empty();
    // Listings make and reset items by the thousand, and loading overwrites the dates:
    // the local time of a second is worked out once.
    thread_local std::time_t second = -1;
    // thread_local gives each thread its own cached second. Two resets in the same second reuse
    // one conversion.
    thread_local COleDateTime now;
    if (const std::time_t time = std::time(nullptr); time != second) {
        now = COleDateTime(time);
        second = time;
    }
    DateCreated = now;
    DateChanged = DateCreated;
    Creator = CurrentUserName(GetWeb());
    LastEditor.Empty();
    CurrentEditor = Creator;
    Active = true;
    DontCache = false;
    AlwaysBuild = false;
    ActiveBegin = COleDateTime::Null();
    ActiveEnd = COleDateTime::Null();
    BackpackInfos.clear();
    m_rowVersion = NoRowVersion;
    m_leftOut = false;
}

void WebPageItem::Load(DataRecordset& row) {
    ID = row.GetLong("PageItem.ID");
    PageID = row.GetLong("PageID");
    Area = row.GetText("Area");
    WorkflowState = row.GetLong("WorkflowState");
    Position = row.GetLong("Position");
    Name = row.GetText("Name");
    ObjectID = row.GetText("ObjectID");
    DateChanged = row.GetDate("DateChanged");
    Active = row.GetBool("Active");
    ActiveBegin = row.GetDate("ActiveBegin");
    ActiveEnd = row.GetDate("ActiveEnd");
    // When rendering is deferred, the metadata columns are not read. m_leftOut then records that
    // CompleteLeftOutFields must fetch them before the item is stored or copied.
    m_leftOut = m_renderingDeferred;
    if (!m_leftOut) LoadLeftOutFields(row);
    // Never left out: the check against other writers depends on it.
    LoadRowVersion(row);
    // With m_backpackDeferred set, this query per item is skipped and BackpackInfos keeps what it
    // held.
    if (!m_backpackDeferred) BackpackInfos = Web(GetWeb()).ReadBackpackInfos(ID, kBackpackType);
}

// Kept in step with LoadForRenderingByPosition and the content classes' LoadRenderingContent.
const char* const WebPageItem::RenderingColumns =
    "[PageItem.ID],[PageID],[Area],[WorkflowState],[Position],[Name],[ObjectID],[DateChanged],[Active],"
    "[ActiveBegin],[ActiveEnd],[RowVersion],[Article.ID],[ArticleStyle],[ItemTemplate],[Article.FieldValues],"
    "[Database.ID],[DatabaseStyle],[Database.FieldValues]";

// Gives the article type, the database type, or -1 when neither content's key nor its style is
// filled. The offsets follow the order of RenderingColumns.
int WebPageItem::RenderingRowType(const DataRecordset& row) {
    // A content row's key, or else its style, tells.
    if (!row.IsNull(RenderingContentColumn) || !row.IsNull(RenderingContentColumn + 1)) return ItemTypeArticle;
    if (!row.IsNull(RenderingContentColumn + 4) || !row.IsNull(RenderingContentColumn + 5)) return ItemTypeDatabase;
    return -1;
}

// The positions are those of RenderingColumns, so the query must select exactly that list in that
// order. The metadata columns are not in it, hence m_leftOut.
void WebPageItem::LoadForRenderingByPosition(DataRecordset& row) {
    ID = row.GetLong(0);
    PageID = row.GetLong(1);
    Area = row.GetText(2);
    WorkflowState = row.GetLong(3);
    Position = row.GetLong(4);
    Name = row.GetText(5);
    ObjectID = row.GetText(6);
    DateChanged = row.GetDate(7);
    Active = row.GetBool(8);
    ActiveBegin = row.GetDate(9);
    ActiveEnd = row.GetDate(10);
    // Never left out: the check against other writers depends on it.
    m_rowVersion = row.GetLong(11);
    m_leftOut = true;
    LoadRenderingContent(row);
}

void WebPageItem::LoadLeftOutFields(DataRecordset& row) {
    DateCreated = row.GetDate("DateCreated");
    Creator = row.GetText("Creator");
    LastEditor = row.GetText("LastEditor");
    CurrentEditor = row.GetText("CurrentEditor");
    DontCache = row.GetBool("DontCache");
    AlwaysBuild = row.GetBool("AlwaysBuild");
    AutoImport = row.GetBool("AutoImport");
    LoadImportExportValues(row.GetText("ImportExportValues"));
}

// Does nothing for a complete item. With no project or no stored id, nothing is read and the item
// counts as complete with its current values. A row that is gone leaves the fields as they were.
void WebPageItem::CompleteLeftOutFields(WebProject* const web, long id) {
    if (!m_leftOut) return;
    if (web && id > 0) {
        DataRecordset row = Connection(web).Execute(
            Sql::Format("SELECT [DateCreated],[Creator],[LastEditor],[CurrentEditor],[DontCache],[AlwaysBuild],"
                        "[AutoImport],[ImportExportValues] FROM [PageItem] WHERE [ID]=%d",
                        id));
        if (!row.Eof()) LoadLeftOutFields(row);
        ReadLeftOutContent(web, id);
    }
    // Only once all is read: a failed read leaves the item to be completed again.
    m_leftOut = false;
}

// An empty item gets a new row in the table. Otherwise the row is selected by id, its version is
// checked only when asked, and a row is added when none is found, as happens for a content row not
// yet written.
void WebPageItem::OpenRowForUpdate(DataRecordset& row, const char* table, const char* selectByID,
                                   bool checkVersion) const {
    auto& connection = Connection(GetWeb());
    if (IsEmpty()) {
        row.OpenForUpdate(connection, table);
        row.AddNew();
        return;
    }
    row.OpenForUpdate(connection, Sql::Format(selectByID, ID));
    if (checkVersion) CheckRowVersion(row, RowKind(), Sql::Format("%d", ID));
    if (row.Eof()) row.AddNew();
}

const char* WebPageItem::RowKind() const { return IsArticle() ? "article" : "database"; }

void WebPageItem::Store() {
    // The version check and the write share one transaction, so a refused or failed store commits
    // nothing.
    StoreTransaction transaction(*this, Connection(GetWeb()), &ID);
    DataRecordset row;
    OpenRowForUpdate(row, "PageItem", "SELECT * FROM PageItem WHERE PageItem.ID=%d", true);
    Store(row);
    transaction.Commit();
}

void WebPageItem::StoreWithContent(const char* table, const char* selectByID,
                                   const std::function<void(DataRecordset&)>& writeContent) {
    // The order matters. Left-out fields are completed before announcing and calculating, so both
    // see the whole item. The item row is stored first because the content row takes the item's
    // ID, which a new item only gets from that store.
    CompleteLeftOutFields(GetWeb(), ID);
    AnnounceChange(true, false);
    UpdateCalculatedFields();
    // The item row's version covers the content row: both are written together.
    StoreTransaction transaction(*this, Connection(GetWeb()), &ID);
    // A qualified call, so only the item row is written here, not a derived class's Store.
    WebPageItem::Store();
    DataRecordset row;
    OpenRowForUpdate(row, table, selectByID);
    row["ID"] = ID;
    writeContent(row);
    row.Update();
    AnnounceChange(false, false);
    transaction.Commit();
}

void WebPageItem::DeleteWithContent(const char* deleteByID) {
    // The before-announcement is sent even for an empty item. The item row, its backpack infos and
    // the content row are then removed in one transaction.
    AnnounceChange(true, true);
    if (IsEmpty()) return;
    auto& connection = Connection(GetWeb());
    Kavo::Data::DataTransactionGuard transaction = connection.BeginTransaction();
    WebPageItem::Delete();
    connection.Execute(Sql::Format(deleteByID, ID));
    transaction.Commit();
}

void WebPageItem::StorePositionAnnounced() {
    // An empty item is stored whole, without the position announcements.
    if (IsEmpty()) {
        Store();
        return;
    }
    AnnouncePositionChange(true);
    WebPageItem::StorePosition();
    AnnouncePositionChange(false);
}

void WebPageItem::Store(DataRecordset& row) {
    // A row the version check passed holds what was left out as it was read.
    CompleteLeftOutFields(GetWeb(), ID);
    ObjectID.Trim();
    // Length is counted in characters, not bytes. A defined size of 0 or less is not checked.
    // Example: a 40-character id for a column of 36 is replaced by a GUID.
    const long definedSize = row.GetFieldDefinedSize("ObjectID");
    // The database refuses an id longer than its column.
    if (ObjectID.IsEmpty() || (definedSize > 0 && StringHelper::CountCharacters(ObjectID.view()) > definedSize))
        ObjectID = Kavo::Security::Cryptography::Simple::GetGuidString();

    row["PageID"] = PageID;
    row["Area"] = Area;
    row["WorkflowState"] = WorkflowState;
    row["Position"] = Position;
    row["Name"] = Name;
    row["ObjectID"] = ObjectID;
    row["DateCreated"] = DateCreated;
    // Every store sets DateChanged and LastEditor, whatever the caller put there.
    DateChanged = COleDateTime::GetCurrentTime();
    row["DateChanged"] = DateChanged;
    row["Creator"] = Creator;
    LastEditor = CurrentUserName(GetWeb());
    row["LastEditor"] = LastEditor;
    row["CurrentEditor"] = CurrentEditor;
    row["Active"] = Active;
    row["DontCache"] = DontCache;
    row["AlwaysBuild"] = AlwaysBuild;
    // Invalid dates are written as null, and the fields are nulled as well, so the object matches
    // its row.
    if (!ActiveBegin.IsValid()) ActiveBegin = COleDateTime::Null();
    if (!ActiveEnd.IsValid()) ActiveEnd = COleDateTime::Null();
    row["ActiveBegin"] = ActiveBegin;
    row["ActiveEnd"] = ActiveEnd;
    row["AutoImport"] = AutoImport;
    row["ImportExportValues"] = StoreImportExportValues();
    // The version is stamped before Update but kept only after Update succeeds. A failed write
    // therefore leaves the old version for the next check.
    const long version = StampRowVersion(row);
    row.Update();
    // A new row receives its ID from the database during Update.
    ID = row.GetLong("ID");
    m_rowVersion = version;

    // The backpack infos are stored after the row, so a new item already has the ID that keys
    // them.
    Web(GetWeb()).StoreBackpackInfos(ID, kBackpackType, BackpackInfos);
    MarkWebAsModified();
}

// Only Position and the version are written. The version is still checked first, so moving an item
// that another writer changed is refused.
void WebPageItem::StorePosition() {
    if (IsEmpty()) {
        Store();
        return;
    }
    StoreTransaction transaction(*this, Connection(GetWeb()));
    DataRecordset row;
    OpenRowForUpdate(row, "PageItem", "SELECT * FROM PageItem WHERE PageItem.ID=%d", true);
    row["Position"] = Position;
    const long version = StampRowVersion(row);
    row.Update();
    m_rowVersion = version;
    MarkWebAsModified();
    transaction.Commit();
}

void WebPageItem::Delete() {
    if (IsEmpty()) return;
    Connection(GetWeb()).Execute(Sql::Format("DELETE FROM PageItem WHERE ID=%d", ID));
    Web(GetWeb()).DeleteBackpackInfos(ID, kBackpackType);
    m_rowVersion = NoRowVersion; // a later store makes a new row
}

// Checks nothing. ValidateItem holds the shared checks, with message numbers chosen by the caller.
void WebPageItem::Validate(int) {}

void WebPageItem::Validate() { Validate(-1); }

// Only part 1 or -1 checks. The order is the date order, then the id in use, then the id format,
// and the first failure raises. An empty ObjectID skips the format check but is still checked for
// use.
void WebPageItem::ValidateItem(int part, unsigned int orderMessage, unsigned int inUseMessage,
                               unsigned int invalidMessage) const {
    if (part != 1 && part != -1) return;
    if (ActiveBegin.IsValid() && ActiveEnd.IsValid() && ActiveBegin.GetOleDate() > ActiveEnd.GetOleDate())
        RaiseMessage<ValidationException>(orderMessage);
    if (IsObjectIDInUse(GetWeb(), ObjectID, ID)) RaiseMessage<ValidationException>(inUseMessage);
    if (!ObjectID.IsEmpty() && !::StringHelper::IsValidObjectID(ObjectID))
        RaiseMessage<ValidationException>(invalidMessage);
}

void WebPageItem::UpdateCalculatedFields() {}

CString WebPageItem::CalcExcerpt() const { return Name + " "; }

// Never null. Without a page manager, or without a page of that id, a fresh empty page of this
// project stands in.
boost::shared_ptr<WebPage> WebPageItem::GetPage() const {
    WebProject& web = Web(GetWeb());
    boost::shared_ptr<WebPage> page;
    if (web.PageManager) page = web.PageManager->GetPageByID(PageID);
    if (!page) page.reset(new WebPage(GetWeb()));
    return page;
}

void WebPageItem::CopyAndStoreDeepFrom(const WebPageItem* const source, const WebPage* const page) {
    if (!source) throw Kavo::ApplicationException("No page item to copy.");
    // These are read before the assignment below overwrites m_web, ID and PageID with the source's
    // values.
    WebProject* const ownWeb = m_web;
    WebProject* const sourceWeb = source->GetWeb();
    const long sourceID = source->ID;
    const long sourcePageID = source->PageID;
    WebPageItem::operator=(*source);
    // The copy gets all of the source's fields, also those a listing for rendering left out.
    CompleteLeftOutFields(sourceWeb, sourceID);
    // The copy stays in its own project, even when the source comes from another one.
    m_web = ownWeb;
    // With no page given, the copy stays on the source's page.
    PageID = page ? page->ID : sourcePageID;
    ID = 0;
    // A fresh id is built from the name, through the project's item manager when there is one.
    ObjectID = GetWeb() && GetWeb()->PageItemManager ? GetWeb()->PageItemManager->GeneratePageItemObjectID(Name, -1)
                                                      : GenerateObjectID(GetWeb(), Name, -1);
    DateCreated = COleDateTime::GetCurrentTime();
    Creator = CurrentUserName(GetWeb());

    WebProject& web = Web(GetWeb());
    try {
        Kavo::Data::DataTransactionGuard transaction = web.Settings.get_Connection().BeginTransaction();
        Store();
        // A source never stored has no backpack infos. Within one project they are copied by id.
        // From another project they are read from the source's project and written to this one.
        if (sourceID > 0) {
            if (sourceWeb == ownWeb || !sourceWeb) {
                web.CopyBackpackInfos(kBackpackType, ID, sourceID);
            } else {
                WebProject::BackpackInfoMap pairs = sourceWeb->ReadBackpackInfos(sourceID, kBackpackType);
                web.StoreBackpackInfos(ID, kBackpackType, pairs);
            }
        }
        transaction.Commit();
    } catch (...) {
        ID = 0; // nothing of the copy was kept
        throw;
    }
}

// "%02d" gives the candidates base_01 to base_10, and the first free one is returned. When all ten
// are taken, a GUID is used.
CString WebPageItem::GenerateObjectID(WebProject* const web, const CString& name, long ownID) {
    const CString base = ::StringHelper::MakeValidObjectID(name);
    for (int number = 1; number <= kObjectIDSuffixes; ++number) {
        CString candidate;
        candidate.Format("%s_%02d", base, number);
        if (!IsObjectIDInUse(web, candidate, ownID)) return candidate;
    }
    return Kavo::Security::Cryptography::Simple::GetGuidString();
}

// Rows with ownID are left out, so an item never conflicts with its own id. GenerateObjectID
// passes -1, so that every row counts.
bool WebPageItem::IsObjectIDInUse(WebProject* const web, const CString& objectID, long ownID) {
    DataRecordset count = Connection(web).Execute(
        Sql::Format("SELECT COUNT(*) FROM [PageItem] WHERE [ObjectID]='%s' AND [ID]<>%d", objectID, ownID));
    // An empty result counts as not in use.
    return !count.Eof() && Kavo::Convert::ToLong(count[0]) > 0;
}

// Both sections are always written, even when empty, under a "settings" root.
CString WebPageItem::StoreImportExportValues() const {
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("settings");
    IXMLDOMElementPtr settings = document.GetDocumentElement();
    IXMLDOMElementPtr importElement = settings.AppendChild(document.CreateElement("import"));
    AppendValues(document, importElement, ImportValues);
    IXMLDOMElementPtr exportElement = settings.AppendChild(document.CreateElement("export"));
    AppendValues(document, exportElement, ExportValues);
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

void WebPageItem::LoadImportExportValues(const CString& xml) {
    // Both maps are cleared first, so values loaded before never survive a reload.
    ImportValues.clear();
    ExportValues.clear();
    // Most items hold the empty settings; lists load thousands, so those build no document.
    if (xml.IsEmpty() || xml.Find("<value") < 0) return;
    const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
    ReadValues(document, "/settings/import/value", ImportValues);
    ReadValues(document, "/settings/export/value", ExportValues);
}

// Some labels differ from the field names (AreaName, CreateDate, IsActive). Dates are written as
// OLE date numbers and flags as 1 or 0.
CString WebPageItem::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    const auto flag = [](bool value) { return value ? 1 : 0; };
    text << "Type = " << static_cast<int>(m_itemType) << "\n";
    text << "ID = " << ID << "\n";
    text << "PageID = " << PageID << "\n";
    text << "AreaName = " << Area << "\n";
    text << "ItemWorkflowState = " << WorkflowState << "\n";
    text << "Position = " << Position << "\n";
    text << "Name = " << Name << "\n";
    text << "ObjectID = " << ObjectID << "\n";
    text << "CreateDate = " << DateCreated.GetOleDate() << "\n";
    text << "ModifyDate = " << DateChanged.GetOleDate() << "\n";
    text << "CreatorName = " << Creator << "\n";
    text << "LastEditorName = " << LastEditor << "\n";
    text << "CurrentEditorName = " << CurrentEditor << "\n";
    text << "IsActive = " << flag(Active) << "\n";
    text << "DontCache = " << flag(DontCache) << "\n";
    text << "AlwaysBuild = " << flag(AlwaysBuild) << "\n";
    text << "ActiveBegin = " << ActiveBegin.GetOleDate() << "\n";
    text << "ActiveEnd = " << ActiveEnd.GetOleDate() << "\n";
    text << "AutoImport = " << flag(AutoImport) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
