/*
 * Loads, stores, deletes and deep-copies rows of the Page table for pages and project folders, and
 * walks the tree they form through ParentPageID. A row can be read by column name (Load) or by
 * fixed position (LoadInTableOrder, once HasTableColumnOrder accepts the layout); both end in
 * LoadSettings and the row version. Store finds the project folder and prepares the object id,
 * then announces to the dependency manager before and after writing, all in one transaction;
 * Delete and the deep copy put a whole subtree in one transaction. Each recursive walk keeps a set
 * of met ids, so a circle of parents is warned about or raised instead of being followed. Child
 * counts are cached per object in m_childCounts.
 */
#include "Web/WebPage.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebArticle.h"
#include "Web/WebAttribute.h"
#include "Web/WebAttributeManager.h"
#include "Web/WebDatabase.h"
#include "Web/WebDependencyManager.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebPermission.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <typeinfo>

namespace Common::Webbing {
namespace {

using Kavo::Convert;
using Kavo::Data::DataRecordset;
using namespace KtCommonWebTemplate::Resources;

// Readers by column name, so that Load's long list stays uniform.
long ReadLong(const DataRecordset& row, const char* column) { return row.GetLong(column); }
CString ReadText(const DataRecordset& row, const char* column) { return row.GetText(column); }
bool ReadBool(const DataRecordset& row, const char* column) { return row.GetBool(column); }
COleDateTime ReadDate(const DataRecordset& row, const char* column) { return row.GetDate(column); }

// Raises ApplicationException when the page has no project or the project has no page manager.
// Callers can use the returned reference without a check.
WebPageManager& Pages(WebProject* web) {
    if (!web || !web->PageManager) throw Kavo::ApplicationException("The web project has no page manager.");
    return *web->PageManager;
}

// Same guard for the page item manager, which AppendItems needs to build items.
WebPageItemManager& Items(WebProject* web) {
    if (!web || !web->PageItemManager) throw Kavo::ApplicationException("The web project has no page item manager.");
    return *web->PageItemManager;
}

// Every query and transaction here goes through the project settings' connection. A page without a
// project raises here, before any SQL is built.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The page belongs to no web project.");
    return web->Settings.get_Connection();
}

// printf-style formatting through CString::Format. Each argument must match its specifier, such as
// %d for the long ID or %s for a CString.
template <typename... Args> CString Fmt(const char* format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    return text;
}

// An empty name when there is no project, so Reset also works on a page built from a null parent.
CString CurrentUserName(WebProject* web) { return web ? web->Settings.get_UserName() : CString(); }

} // namespace

// Qualified call, so WebPage::Reset runs without virtual dispatch.
WebPage::WebPage(WebProject* const web) : WebEntityBase(web) { WebPage::Reset(); }

// A null parent gives a page with no project and the Reset values. Otherwise the page goes below
// the parent and its RootFolder is the parent's full folder. For example, RootFolder "/site" with
// Folder "news" gives "/site/news".
WebPage::WebPage(WebPage* const parent) : WebEntityBase(parent ? parent->GetWeb() : nullptr) {
    WebPage::Reset();
    if (!parent) return;
    ParentPageID = parent->ID;
    RootFolder = JoinFolders(parent->RootFolder, parent->Folder);
}

// A project folder is a WebPage, so it is taken as the parent in the same way.
WebPage::WebPage(WebProjectFolder* const parent) : WebPage(static_cast<WebPage*>(parent)) {}

WebPage::WebPage(const WebPage& other) = default;
WebPage& WebPage::operator=(const WebPage& other) = default;
WebPage::~WebPage() = default;

// Gives the values of a new, unstored page: ID 0, build needed, released, active and visible, both
// dates now, the current user as creator, and every text empty.
void WebPage::Reset() {
    ID = 0;
    ProjectFolderID = 0;
    ParentPageID = 0;
    BuildState = BuildStateNeedsBuild;
    Type = PageTypePage;
    WorkflowState = WorkflowStateReleased;
    Position = 0;
    ObjectID.Empty();
    DateCreated = COleDateTime::GetCurrentTime();
    DateChanged = DateCreated;
    Creator = CurrentUserName(GetWeb());
    LastEditor.Empty();
    CurrentEditor.Empty();
    Active = true;
    ActiveBegin = COleDateTime::Null();
    ActiveEnd = COleDateTime::Null();
    Visible = true;
    for (CString* text : {&Name, &Title, &Description, &FileName, &FileType, &Folder, &RootFolder, &TargetUrl,
                          &TargetTarget, &Template, &Image, &ImageOpen, &ImageActive, &ImageHover})
        text->Empty();
    AlwaysBuild = false;
    // -1 means "not yet counted"; GetChildCount fills each slot on first use.
    std::fill(std::begin(m_childCounts), std::end(m_childCounts), -1L);
    // No row version is known until a load or store sets one.
    m_rowVersion = NoRowVersion;
}

// Adds a "/" between the two parts unless the root already ends with one, then drops one slash
// from a leading "//". Traces: ("", "news") gives "/news"; ("/", "/news") gives "//news" and then
// "/news"; ("/site", "") gives "/site"; ("", "") gives "".
CString WebPage::JoinFolders(const CString& rootFolder, const CString& folder) {
    CString joined = rootFolder;
    if (!folder.IsEmpty()) {
        if (joined.IsEmpty() || joined[joined.GetLength() - 1] != '/') joined += "/";
        joined += folder;
    }
    // Only one character is removed: "///a" becomes "//a".
    if (joined.GetLength() >= 2 && joined.Left(2) == "//") joined.Delete(0, 1);
    return joined;
}

// Reads by column name, so it works with any column order but does a name lookup for each of the
// 33 fields.
void WebPage::Load(DataRecordset& row) {
    ID = ReadLong(row, "ID");
    ParentPageID = ReadLong(row, "ParentPageID");
    ProjectFolderID = ReadLong(row, "ProjectFolderID");
    Type = ReadLong(row, "Type");
    BuildState = ReadLong(row, "BuildState");
    WorkflowState = ReadLong(row, "WorkflowState");
    Position = ReadLong(row, "Position");
    ObjectID = ReadText(row, "ObjectID");
    DateCreated = ReadDate(row, "DateCreated");
    DateChanged = ReadDate(row, "DateChanged");
    Creator = ReadText(row, "Creator");
    LastEditor = ReadText(row, "LastEditor");
    CurrentEditor = ReadText(row, "CurrentEditor");
    Active = ReadBool(row, "Active");
    ActiveBegin = ReadDate(row, "ActiveBegin");
    ActiveEnd = ReadDate(row, "ActiveEnd");
    Visible = ReadBool(row, "Visible");
    Name = ReadText(row, "Name");
    Title = ReadText(row, "Title");
    Description = ReadText(row, "Description");
    FileName = ReadText(row, "FileName");
    FileType = ReadText(row, "FileType");
    Folder = ReadText(row, "Folder");
    RootFolder = ReadText(row, "RootFolder");
    TargetUrl = ReadText(row, "TargetUrl");
    TargetTarget = ReadText(row, "TargetTarget");
    Template = ReadText(row, "Template");
    Image = ReadText(row, "Image");
    ImageOpen = ReadText(row, "ImageOpen");
    ImageActive = ReadText(row, "ImageActive");
    ImageHover = ReadText(row, "ImageHover");
    AlwaysBuild = ReadBool(row, "AlwaysBuild");
    // The temporary CString lives until the end of the full expression, so the view passed to
    // LoadSettings stays valid for the whole call.
    LoadSettings(ReadText(row, "Settings").view());
    LoadRowVersion(row);
}

namespace {

// The page table's columns in their declared order; the row version comes last.
constexpr const char* kTableColumns[] = {
    "ID", "ParentPageID", "ProjectFolderID", "Type", "BuildState", "WorkflowState", "Position", "ObjectID",
    "DateCreated", "DateChanged", "Creator", "LastEditor", "CurrentEditor", "Active", "ActiveBegin", "ActiveEnd",
    "Visible", "Name", "Title", "Description", "FileName", "FileType", "Folder", "RootFolder", "TargetUrl",
    "TargetTarget", "Template", "Image", "ImageOpen", "ImageActive", "ImageHover", "AlwaysBuild", "Settings",
    "RowVersion"};
// 34 names. ID is at index 0, Visible at 16, the texts from Name to ImageHover at 17 to 30,
// AlwaysBuild at 31, Settings at 32 and RowVersion at 33.
constexpr int kTableColumnCount = static_cast<int>(std::size(kTableColumns));

// Most page texts are empty: those are read without building a copy.
void ReadTextAt(const DataRecordset& row, int index, CString& text) {
    // Where the recordset cannot give a view (GetTextView false), the text is copied with GetText.
    // An empty view only empties the target, which avoids an allocation.
    std::string_view view;
    if (!row.GetTextView(index, view))
        text = row.GetText(index);
    else if (view.empty())
        text.Empty();
    else
        text = view;
}

} // namespace

// A closed recordset is refused. Otherwise every field name must match kTableColumns at the same
// index, ignoring letter case. LoadInTableOrder depends on this check having passed.
bool WebPage::HasTableColumnOrder(const DataRecordset& rows) {
    if (!rows.IsOpen()) return false;
    const int count = rows.GetFieldCount();
    // A table without RowVersion has 33 fields and is still accepted; one more or one fewer field
    // is refused.
    if (count != kTableColumnCount && count != kTableColumnCount - 1) return false;
    for (int i = 0; i < count; ++i)
        if (rows.GetFieldName(i).CompareNoCase(kTableColumns[i]) != 0) return false;
    return true;
}

// Precondition: HasTableColumnOrder returned true for these rows. The indexes are fixed, so any
// other layout would put values into the wrong fields.
void WebPage::LoadInTableOrder(DataRecordset& row) {
    ID = row.GetLong(0);
    ParentPageID = row.GetLong(1);
    ProjectFolderID = row.GetLong(2);
    Type = row.GetLong(3);
    BuildState = row.GetLong(4);
    WorkflowState = row.GetLong(5);
    Position = row.GetLong(6);
    ReadTextAt(row, 7, ObjectID);
    DateCreated = row.GetDate(8);
    DateChanged = row.GetDate(9);
    ReadTextAt(row, 10, Creator);
    ReadTextAt(row, 11, LastEditor);
    ReadTextAt(row, 12, CurrentEditor);
    Active = row.GetBool(13);
    ActiveBegin = row.GetDate(14);
    ActiveEnd = row.GetDate(15);
    Visible = row.GetBool(16);
    // The fourteen texts take indexes 17 to 30. The pointer list must stay in the order of
    // kTableColumns.
    int index = 17;
    for (CString* text : {&Name, &Title, &Description, &FileName, &FileType, &Folder, &RootFolder, &TargetUrl,
                          &TargetTarget, &Template, &Image, &ImageOpen, &ImageActive, &ImageHover})
        ReadTextAt(row, index++, *text);
    AlwaysBuild = row.GetBool(31);
    // Compared where it lies; a text that needs repair is read as a copy.
    std::string_view settings;
    // Holds the copied text while settings views it. It must outlive the LoadSettings call below.
    CString copy;
    if (!row.GetTextView(32, settings)) {
        copy = row.GetText(32);
        settings = copy.view();
    }
    LoadSettings(settings);
    // With 33 fields there is no RowVersion column, so no version is known.
    m_rowVersion = row.GetFieldCount() == kTableColumnCount ? row.GetLong(kTableColumnCount - 1) : NoRowVersion;
}

// Skips parsing for a plain page whose settings are empty or equal to what an empty plain page
// stores. Derived types always parse, because they may keep values in the block.
void WebPage::LoadSettings(std::string_view settings) {
    // A plain page keeps nothing in its value block, and almost every row holds the empty
    // block it stored: a build reads every row, so that one is not handed to the parser.
    if (typeid(*this) == typeid(WebPage)) {
        // Computed once, on the first plain page that loads.
        static const CString empty = StoreValues(); // the same for every plain page
        if (settings.empty() || settings == empty.view()) return;
    }
    // LoadValues takes a CString, so the view is copied here.
    LoadValues(CString(settings));
}

// Re-reads this page's row by ID. When the row is gone, the object keeps its values.
void WebPage::Reload() {
    if (IsEmpty()) return;
    DataRecordset row = Connection(GetWeb()).Execute(Fmt("SELECT * FROM Page WHERE ID=%d", ID));
    if (!row.Eof()) Load(row);
}

// A project folder gets no prefix. A page asks GetProjectFolder, which walks up the parents and
// costs queries.
void WebPage::PrepareObjectID() {
    PrepareObjectID(Type == PageTypeProjectFolder ? CString() : GetProjectFolder()->ObjectID);
}

// Trims the id and generates one from Name and ID when it is empty. A project folder keeps its id.
// A page's id becomes "<folder id>$<own part>", where the own part follows the last "$". For
// example, folder "shop" and id "old$news" give "shop$news", which the page manager then makes
// unique, leaving out this ID.
void WebPage::PrepareObjectID(const CString& folderObjectID) {
    ObjectID.Trim();
    if (ObjectID.IsEmpty()) ObjectID = Pages(GetWeb()).GeneratePageObjectID(Name, ID);
    if (Type == PageTypeProjectFolder) return;
    const int dollar = ObjectID.ReverseFind('$');
    const CString own = dollar >= 0 ? ObjectID.Mid(dollar + 1) : ObjectID;
    ObjectID = Fmt("%s$%s", folderObjectID, own);
    ObjectID = Pages(GetWeb()).MakePageObjectIDUnique(ObjectID, ID);
}

// Pages go to the WebPage overload and folders to the WebProjectFolder overload. "before" marks
// the call ahead of the write, and "deleting" marks a removal.
void WebPage::AnnounceStore(bool before, bool deleting) {
    WebDependencyManager* dependencies = GetWeb() ? GetWeb()->DependencyManager : nullptr;
    if (!dependencies) return;
    if (Type != PageTypeProjectFolder) {
        dependencies->CheckDependencies(this, before, deleting);
    } else if (auto* folder = dynamic_cast<WebProjectFolder*>(this)) {
        dependencies->CheckDependencies(folder, before, deleting);
    } else {
        // A folder row held as a plain page: announce it as a folder all the same.
        WebProjectFolder asFolder(GetWeb());
        // Assigns only the WebPage part, so the temporary folder carries this row's values and its
        // folder-only fields keep their defaults.
        static_cast<WebPage&>(asFolder) = *this;
        dependencies->CheckDependencies(&asFolder, before, deleting);
    }
}

// Same dispatch as AnnounceStore, for position changes; deleting is always false.
void WebPage::AnnouncePosition(bool before) {
    WebDependencyManager* dependencies = GetWeb() ? GetWeb()->DependencyManager : nullptr;
    if (!dependencies) return;
    if (Type != PageTypeProjectFolder) {
        dependencies->CheckDependenciesPosition(this, before, false);
    } else if (auto* folder = dynamic_cast<WebProjectFolder*>(this)) {
        dependencies->CheckDependenciesPosition(folder, before, false);
    } else {
        WebProjectFolder asFolder(GetWeb());
        static_cast<WebPage&>(asFolder) = *this;
        dependencies->CheckDependenciesPosition(&asFolder, before, false);
    }
}

// The word passed to CheckRowVersion with the row's ID.
const char* WebPage::RowKind() const { return Type == PageTypeProjectFolder ? "project folder" : "page"; }

// The folder is resolved and the object id prepared before the row is opened. Commit is the last
// step, so an exception anywhere above skips it.
void WebPage::Store() {
    auto& connection = Connection(GetWeb());
    // One write transaction from choosing the object id to writing the row: no other
    // writer can take the same id or change the row in between.
    StoreTransaction transaction(*this, connection, &ID);
    // The walk up to the folder costs queries: once per store is enough. It also refuses
    // a parent that would put the page below itself.
    const boost::shared_ptr<WebProjectFolder> projectFolder = FindProjectFolder(true);
    PrepareObjectID(projectFolder->ObjectID);
    // Announced before the row is read or written.
    AnnounceStore(true, false);

    DataRecordset row;
    // An unstored page adds a new row to the table. A stored one opens its own row by ID.
    if (IsEmpty()) {
        row.OpenForUpdate(connection, "Page");
        row.AddNew();
    } else {
        row.OpenForUpdate(connection, Fmt("SELECT * FROM Page WHERE ID=%d", ID));
        // The version is checked before any field of the row is changed.
        CheckRowVersion(row, RowKind(), Fmt("%d", ID));
        // A stored ID whose row is gone gets a new row; ID is read back after Update.
        if (row.Eof()) row.AddNew();
    }

    // An id longer than the column would be refused by the database: use a GUID instead.
    const long definedSize = row.GetFieldDefinedSize("ObjectID");
    if (definedSize > 0 && StringHelper::CountCharacters(ObjectID.view()) > definedSize) {
        ObjectID = Kavo::Security::Cryptography::Simple::GetGuidString();
        // Puts the folder prefix back in front of the GUID and makes the result unique.
        PrepareObjectID(projectFolder->ObjectID);
        // A long folder prefix leaves no room for a whole GUID: as much of its random
        // digits as fits still makes a unique id.
        const long room = definedSize - StringHelper::CountCharacters(projectFolder->ObjectID.view()) - 1;
        // Project folders carry no prefix, so they are not shortened here.
        if (Type != PageTypeProjectFolder && StringHelper::CountCharacters(ObjectID.view()) > definedSize && room >= 8) {
            CString digits = Kavo::Security::Cryptography::Simple::GetGuidString();
            digits.Remove('-');
            ObjectID = Fmt("%s$%s", projectFolder->ObjectID, StringHelper::LeftCharacters(digits, room));
        }
    }

    // A page with no parent (0) is stored with NULL in ParentPageID.
    if (ParentPageID == 0)
        row["ParentPageID"] = Kavo::Data::DataField::Null();
    else
        row["ParentPageID"] = ParentPageID;
    // ProjectFolderID always comes from the folder just resolved, so a stale value is replaced.
    ProjectFolderID = projectFolder->ID;
    row["ProjectFolderID"] = ProjectFolderID;
    row["BuildState"] = BuildState;
    row["Type"] = Type;
    row["WorkflowState"] = WorkflowState;
    row["Position"] = Position;
    row["ObjectID"] = ObjectID;
    row["DateCreated"] = DateCreated;
    // Each store sets the change date and the last editor and clears the current editor.
    DateChanged = COleDateTime::GetCurrentTime();
    row["DateChanged"] = DateChanged;
    row["Creator"] = Creator;
    LastEditor = CurrentUserName(GetWeb());
    row["LastEditor"] = LastEditor;
    CurrentEditor.Empty();
    row["CurrentEditor"] = CurrentEditor;
    row["Active"] = Active;
    // Invalid dates are written as null.
    if (!ActiveBegin.IsValid()) ActiveBegin = COleDateTime::Null();
    if (!ActiveEnd.IsValid()) ActiveEnd = COleDateTime::Null();
    row["ActiveBegin"] = ActiveBegin;
    row["ActiveEnd"] = ActiveEnd;
    row["Visible"] = Visible;
    row["Name"] = Name;
    row["Title"] = Title;
    row["Description"] = Description;
    row["FileName"] = FileName;
    row["FileType"] = FileType;
    row["Folder"] = Folder;
    row["RootFolder"] = RootFolder;
    row["TargetUrl"] = TargetUrl;
    row["TargetTarget"] = TargetTarget;
    row["Template"] = Template;
    row["Image"] = Image;
    row["ImageOpen"] = ImageOpen;
    row["ImageActive"] = ImageActive;
    row["ImageHover"] = ImageHover;
    row["AlwaysBuild"] = AlwaysBuild;
    row["Settings"] = StoreValues();
    // The member takes the new version only after Update succeeds, so a failed Update keeps the
    // old one.
    const long version = StampRowVersion(row);
    row.Update();
    // Read back after Update, so a newly added row gives this object its new ID.
    ID = ReadLong(row, "ID");
    m_rowVersion = version;

    AnnounceStore(false, false);
    MarkWebAsModified();
    transaction.Commit();
}

// An unstored page needs a full row, so it goes through Store. A stored page writes only Position
// and the row version, with position announcements around them.
void WebPage::StorePosition() {
    if (IsEmpty()) {
        Store();
        return;
    }
    auto& connection = Connection(GetWeb());
    StoreTransaction transaction(*this, connection);
    AnnouncePosition(true);
    DataRecordset row;
    row.OpenForUpdate(connection, Fmt("SELECT * FROM [Page] WHERE [ID]=%d", ID));
    CheckRowVersion(row, RowKind(), Fmt("%d", ID));
    if (row.Eof()) row.AddNew();
    row["Position"] = Position;
    const long version = StampRowVersion(row);
    row.Update();
    m_rowVersion = version;
    AnnouncePosition(false);
    MarkWebAsModified();
    transaction.Commit();
}

// An unstored page has no rows to delete.
void WebPage::Delete() {
    if (IsEmpty()) return;
    // All or nothing: a failure midway must not leave half a subtree behind.
    auto transaction = Connection(GetWeb()).BeginTransaction();
    // Starts with its own id, so a child whose parent chain leads back here is skipped.
    std::set<long> met{ID};
    DeleteTree(met);
    transaction.Commit();
}

// Depth first: every child subtree goes first, then this page's attributes, permissions and items,
// then its row. The removal is announced before the row is deleted.
void WebPage::DeleteTree(std::set<long>& met) {
    std::list<boost::shared_ptr<WebPage>> children;
    // All children are included, whatever their active and visible flags.
    GetChildPages(children, false, false);
    for (auto& child : children) {
        // Met again: its parents run in a circle through a page being deleted already.
        if (!met.insert(child->ID).second) {
            WebPageManager::WarnPageMetAgain(ID, child->ID);
            continue;
        }
        child->DeleteTree(met);
    }
    Connection(GetWeb()).Execute(Fmt("DELETE FROM Attribute WHERE PageID=%d", ID));
    // Attributes are deleted with plain SQL, so the manager's cache is cleared.
    if (GetWeb()->AttributeManager) GetWeb()->AttributeManager->ClearCache();
    std::list<boost::shared_ptr<WebPermission>> permissions;
    GetPermissions(permissions);
    for (auto& permission : permissions) permission->Delete();
    std::list<boost::shared_ptr<WebPageItem>> items;
    GetItems(items, false);
    for (auto& item : items) item->Delete();
    AnnounceStore(true, true);
    Connection(GetWeb()).Execute(Fmt("DELETE FROM [Page] WHERE [ID]=%d", ID));
    m_rowVersion = NoRowVersion; // a later store makes a new row
}

// -1 runs every check.
void WebPage::Validate() { Validate(-1); }

void WebPage::Validate(int part) {
    // Only part 1, or -1 for all parts, has checks; any other part passes.
    if (part != 1 && part != -1) return;
    // The order is checked only when both dates are valid. For example, a begin after the end
    // raises IDS_PAGE_VALIDITY_ORDER.
    if (ActiveBegin.IsValid() && ActiveEnd.IsValid() && ActiveBegin.GetOleDate() > ActiveEnd.GetOleDate())
        RaiseMessage<ValidationException>(IDS_PAGE_VALIDITY_ORDER);
    // In use by a page other than this ID.
    if (Pages(GetWeb()).IsPageObjectIDInUse(ObjectID, ID)) RaiseMessage<ValidationException>(IDS_PAGE_OBJECTID_IN_USE);
    // A page's id carries its folder's prefix up to the last "$", which Store replaces
    // anyway: only the page's own part must be a valid id.
    CString ownPart = ObjectID;
    // For a page, "shop$news" is checked as "news". A project folder's id is checked whole.
    if (Type != PageTypeProjectFolder && ownPart.ReverseFind('$') >= 0) ownPart = ownPart.Mid(ownPart.ReverseFind('$') + 1);
    // An empty id is not checked here; Store generates one.
    if (!ObjectID.IsEmpty() && !StringHelper::IsValidObjectID(ownPart))
        RaiseMessage<ValidationException>(IDS_PAGE_OBJECTID_INVALID);
}

// Adds this page's fields to the base dump, one "label = value" line each. Some labels differ from
// the field names, dates are written as OLE date numbers and flags as 0 or 1.
CString WebPage::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    const auto flag = [](bool value) { return value ? 1 : 0; };
    text << "ID = " << ID << "\n";
    text << "ParentPageID = " << ParentPageID << "\n";
    text << "ProjectFolderID = " << ProjectFolderID << "\n";
    text << "Type = " << Type << "\n";
    text << "BuildState = " << BuildState << "\n";
    text << "ItemWorkflowState = " << WorkflowState << "\n";
    text << "Position = " << Position << "\n";
    text << "ObjectID = " << ObjectID << "\n";
    text << "CreateDate = " << DateCreated.GetOleDate() << "\n";
    text << "ModifyDate = " << DateChanged.GetOleDate() << "\n";
    text << "CreatorName = " << Creator << "\n";
    text << "LastEditorName = " << LastEditor << "\n";
    text << "CurrentEditorName = " << CurrentEditor << "\n";
    text << "IsActive = " << flag(Active) << "\n";
    text << "ActiveBegin = " << ActiveBegin.GetOleDate() << "\n";
    text << "ActiveEnd = " << ActiveEnd.GetOleDate() << "\n";
    text << "IsVisible = " << flag(Visible) << "\n";
    text << "Name = " << Name << "\n";
    text << "Title = " << Title << "\n";
    text << "Description = " << Description << "\n";
    text << "FileName = " << FileName << "\n";
    text << "FileType = " << FileType << "\n";
    text << "FolderName = " << Folder << "\n";
    text << "RootFolderName = " << RootFolder << "\n";
    text << "TargetUrl = " << TargetUrl << "\n";
    text << "TargetTarget = " << TargetTarget << "\n";
    text << "TemplateFile = " << Template << "\n";
    text << "ImageFileName = " << Image << "\n";
    text << "ImageFileNameOpen = " << ImageOpen << "\n";
    text << "ImageFileNameActive = " << ImageActive << "\n";
    text << "ImageFileNameHover = " << ImageHover << "\n";
    text << "AlwaysBuild = " << flag(AlwaysBuild) << "\n";
    return std::move(text).ToString();
}

// Besides the folder type, a stored row counts as a folder when it has no parent, no folder id, or
// its own ID as folder id. An unstored row not typed as a folder is a page.
bool WebPage::IsProjectFolder() const {
    if (Type == PageTypeProjectFolder) return true;
    if (IsEmpty()) return false;
    return ParentPageID == 0 || ProjectFolderID == 0 || ProjectFolderID == ID;
}

bool WebPage::IsPage() const { return !IsProjectFolder(); }

// Never returns null. A parent that is a project folder comes back as a new unstored page typed as
// folder, and a missing parent as a new empty page. GetParentPageOrProjectFolder returns the real
// folder instead.
boost::shared_ptr<WebPage> WebPage::GetParentPage() const {
    boost::shared_ptr<WebPage> parent = Pages(GetWeb()).GetPageByID(ParentPageID);
    if (parent && !parent->IsEmpty() && parent->IsProjectFolder()) {
        auto standIn = boost::shared_ptr<WebPage>(new WebPage(GetWeb()));
        standIn->Type = PageTypeProjectFolder;
        return standIn;
    }
    if (!parent) return boost::shared_ptr<WebPage>(new WebPage(GetWeb()));
    return parent;
}

boost::shared_ptr<WebProjectFolder> WebPage::GetProjectFolder() const { return FindProjectFolder(false); }

// Walks up ParentPageID to the first ancestor typed as a project folder. With storing set, a page
// that is its own parent or its own ancestor raises ValidationException.
boost::shared_ptr<WebProjectFolder> WebPage::FindProjectFolder(bool storing) const {
    WebPageManager& pages = Pages(GetWeb());
    if (storing && !IsEmpty() && ParentPageID == ID)
        throw ValidationException("The page %d cannot be its own parent.", ID);
    boost::shared_ptr<WebPage> p = pages.GetPageByID(ParentPageID);
    // The parent is not a stored page, so ParentPageID is looked up as a folder ID.
    if (!p || p->IsEmpty()) return pages.GetProjectFolderByID(ParentPageID);
    // A damaged chain of parents may run in a circle: each row is visited once. Chains
    // are short, and every page's template and links ask: the first rows met are kept
    // without allocating.
    std::array<long, 16> near{};
    std::size_t nearCount = 0;
    std::set<long> far;
    const auto meet = [&](long id) {
        // Linear search over the filled part of near; it never holds more than 16 ids.
        if (std::find(near.begin(), near.begin() + nearCount, id) != near.begin() + nearCount) return false;
        if (nearCount < near.size()) {
            near[nearCount++] = id;
            return true;
        }
        return far.insert(id).second;
    };
    while (p && !p->IsEmpty()) {
        // The walk has come back to this page, so its own parent chain is a circle.
        if (!IsEmpty() && p->ID == ID) {
            if (storing)
                throw ValidationException("The page %d cannot be placed below the page %d, which lies below it.", ID,
                                          ParentPageID);
            WebPageManager::RaiseParentCycle(ID, pages.FindParentCycle(ID));
        }
        // An ancestor met twice is a circle that does not pass through this page.
        if (!meet(p->ID)) WebPageManager::RaiseParentCycle(p->ID, pages.FindParentCycle(p->ID));
        if (p->Type == PageTypeProjectFolder) return pages.GetProjectFolderByID(p->ID);
        p = pages.GetPageByID(p->ParentPageID);
    }
    // The chain ended without a folder: a new, unstored folder object is returned.
    return boost::shared_ptr<WebProjectFolder>(new WebProjectFolder(GetWeb()));
}

// Returns the real folder object when the parent is the project folder, and otherwise
// GetParentPage.
boost::shared_ptr<WebPage> WebPage::GetParentPageOrProjectFolder() const {
    boost::shared_ptr<WebProjectFolder> folder = GetProjectFolder();
    if (folder->ID == ParentPageID) return folder;
    return GetParentPage();
}

bool WebPage::IsParentPageAProjectFolder() const { return GetProjectFolder()->ID == ParentPageID; }

// The list is cleared first. The manager's cache answers when it can; otherwise the children are
// queried and ordered by Position.
void WebPage::GetChildPages(std::list<boost::shared_ptr<WebPage>>& list, bool onlyActive, bool onlyVisible) const {
    list.clear();
    if (IsEmpty()) return;
    if (Pages(GetWeb()).GetCachedChildPages(list, ID, onlyActive, onlyVisible)) return;
    CString sql = "SELECT * FROM [Page] WHERE ";
    if (onlyActive) sql += "[Active]=TRUE AND ";
    if (onlyVisible) sql += "[Visible]=TRUE AND ";
    sql += Fmt("[ParentPageID]=%d ORDER BY [Position]", ID);
    DataRecordset rows = Connection(GetWeb()).Execute(sql);
    for (; !rows.Eof(); rows.MoveNext()) {
        auto child = boost::shared_ptr<WebPage>(new WebPage(GetWeb()));
        child->Load(rows);
        list.push_back(child);
    }
}

// Slot index is 2 for onlyActive plus 1 for onlyVisible: 0 means all, 1 visible, 2 active, 3 both.
// Each slot is queried once and then kept until Reset or a deep copy sets it back to -1.
int WebPage::GetChildCount(bool onlyActive, bool onlyVisible) const {
    if (IsEmpty()) return 0;
    long& counted = m_childCounts[(onlyActive ? 2 : 0) + (onlyVisible ? 1 : 0)];
    if (counted == -1) {
        CString sql = "SELECT COUNT(*) FROM Page WHERE ";
        if (onlyActive) sql += "Active=TRUE AND ";
        if (onlyVisible) sql += "Visible=TRUE AND ";
        sql += Fmt("ParentPageID=%d", ID);
        DataRecordset count = Connection(GetWeb()).Execute(sql);
        // An empty result counts as 0.
        counted = count.Eof() ? 0 : Convert::ToLong(count[0]);
    }
    return static_cast<int>(counted);
}

bool WebPage::HasChildren(bool onlyActive, bool onlyVisible) const { return GetChildCount(onlyActive, onlyVisible) > 0; }

// Every descendant, excluding this page.
int WebPage::GetChildCountDeep(bool onlyActive, bool onlyVisible) const {
    if (IsEmpty()) return 0;
    std::set<long> met{ID};
    return CountDescendants(onlyActive, onlyVisible, met);
}

int WebPage::CountDescendants(bool onlyActive, bool onlyVisible, std::set<long>& met) const {
    std::list<boost::shared_ptr<WebPage>> children;
    GetChildPages(children, false, false);
    int count = 0;
    for (const auto& child : children) {
        if (!met.insert(child->ID).second) {
            WebPageManager::WarnPageMetAgain(ID, child->ID);
            continue;
        }
        // The filters decide only what is counted. The walk still goes below an inactive or hidden
        // child, so its matching descendants count.
        if ((!onlyActive || child->Active) && (!onlyVisible || child->Visible)) ++count;
        count += child->CountDescendants(onlyActive, onlyVisible, met);
    }
    return count;
}

// The met set starts with this page, so a circle back to it stops the walk.
void WebPage::RecalculateFolders(bool deep) {
    std::set<long> met{ID};
    RecalculateFolders(deep, met);
}

void WebPage::RecalculateFolders(bool deep, std::set<long>& met) {
    // Stores the page only when the folder joined from the parent differs. An empty parent leaves
    // RootFolder as it is.
    boost::shared_ptr<WebPage> parent = GetParentPageOrProjectFolder();
    if (!parent->IsEmpty()) {
        const CString joined = JoinFolders(parent->RootFolder, parent->Folder);
        if (joined != RootFolder) {
            RootFolder = joined;
            Store();
        }
    }
    if (!deep) return;
    std::list<boost::shared_ptr<WebPage>> children;
    GetChildPages(children, false, false);
    for (auto& child : children) {
        if (!met.insert(child->ID).second) {
            WebPageManager::WarnPageMetAgain(ID, child->ID);
            continue;
        }
        // Each child recomputes against this page's new folder, top down.
        child->RecalculateFolders(true, met);
    }
}

namespace {

// The SQL filter only knows the flag and the workflow state; the validity dates and the
// project's workflow option are checked per item.
void AppendItems(WebPage* page, const CString& sql, std::list<boost::shared_ptr<WebPageItem>>& list, bool onlyActive) {
    // Each row becomes an item through the manager, which also decides the item's kind.
    WebPageItemManager& items = Items(page->GetWeb());
    for (DataRecordset rows = Connection(page->GetWeb()).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        boost::shared_ptr<WebPageItem> item = items.CreateAndLoad(page, rows);
        // Rows the SQL let through can still fail the manager's check.
        if (onlyActive && !items.IsItemActive(item.get())) continue;
        list.push_back(item);
    }
}

// An empty fragment when all items are wanted.
Kavo::Data::Sql::Fragment ActiveItemsCondition(bool onlyActive) {
    if (!onlyActive) return {};
    return Kavo::Data::Sql::Fragment::Format("AND Active=TRUE AND WorkflowState=%d", WebPage::WorkflowStateReleased);
}

} // namespace

// Unlike GetChildPages, appends to list without clearing it.
void WebPage::GetItems(std::list<boost::shared_ptr<WebPageItem>>& list, bool onlyActive) {
    if (IsEmpty()) return;
    AppendItems(this,
                Kavo::Data::Sql::Format("SELECT * FROM PageItemView WHERE PageID=%d %s ORDER BY [Position]", ID,
                                        ActiveItemsCondition(onlyActive)),
                list, onlyActive);
}

void WebPage::GetItems(const CString& area, std::list<boost::shared_ptr<WebPageItem>>& list, bool onlyActive) {
    if (IsEmpty()) return;
    AppendItems(this,
                Kavo::Data::Sql::Format("SELECT * FROM PageItemView WHERE PageID=%d AND Area='%s' %s ORDER BY [Position]",
                                        ID, area, ActiveItemsCondition(onlyActive)),
                list, onlyActive);
}

// Clears the list, then loads the page's attributes ordered by Name.
void WebPage::GetAttributes(std::list<boost::shared_ptr<WebAttribute>>& list) const {
    list.clear();
    if (IsEmpty()) return;
    DataRecordset rows = Connection(GetWeb()).Execute(Fmt("SELECT * FROM Attribute WHERE PageID=%d ORDER BY [Name]", ID));
    for (; !rows.Eof(); rows.MoveNext()) {
        // const_cast because the WebAttribute constructor takes a non-const page.
        boost::shared_ptr<WebAttribute> attribute(new WebAttribute(const_cast<WebPage*>(this)));
        attribute->Load(rows);
        list.push_back(attribute);
    }
}

// With inherit the manager resolves the name through ResolveAttributeByName; otherwise it asks
// only for this page's own attribute.
boost::shared_ptr<WebAttribute> WebPage::GetAttributeByName(const CString& name, bool inherit) const {
    WebProject* const web = GetWeb();
    if (!web || !web->AttributeManager) throw Kavo::ApplicationException("The web project has no attribute manager.");
    if (inherit) return web->AttributeManager->ResolveAttributeByName(name, this);
    return web->AttributeManager->GetAttributeByName(name, const_cast<WebPage*>(this));
}

// Clears the list, then loads the page's permissions ordered by UserName.
void WebPage::GetPermissions(std::list<boost::shared_ptr<WebPermission>>& list) const {
    list.clear();
    if (IsEmpty()) return;
    DataRecordset rows =
        Connection(GetWeb()).Execute(Fmt("SELECT * FROM Permission WHERE PageID=%d ORDER BY [UserName]", ID));
    for (; !rows.Eof(); rows.MoveNext()) {
        boost::shared_ptr<WebPermission> permission(new WebPermission(GetWeb()));
        permission->Load(rows);
        list.push_back(permission);
    }
}

// Nine texts, each followed by one space, empty ones included. For example, Name "Home" and Title
// "Start" with the rest empty give "Home Start" and eight spaces.
CString WebPage::CalcExcerpt() const {
    CString excerpt;
    for (const CString* text : {&Name, &Title, &Description, &TargetUrl, &Template, &Image, &ImageOpen, &ImageActive,
                                &ImageHover}) {
        excerpt += *text;
        excerpt += " ";
    }
    return excerpt;
}

// Two passes in one transaction: the copy, then a pass that stores each copied page again and
// fixes its folders, then a reload of this page.
void WebPage::CopyAndStoreDeepFrom(WebPage* const source, const WebPage* const parent) {
    // All or nothing: a failure midway must not leave half a copy behind.
    auto transaction = Connection(GetWeb()).BeginTransaction();
    try {
        std::set<long> copied;
        DoCopyAndStoreDeepFrom(source, parent, copied);
        std::set<long> met{ID};
        DoCopyAndStoreDeepFromPost(met);
        Reload();
        transaction.Commit();
    } catch (...) {
        // The rows are undone: this page names none of them, and cached pages may be
        // copies that are gone.
        ID = 0;
        // The rolled-back rows may still sit in the project's caches.
        if (GetWeb()) GetWeb()->ClearCache();
        throw;
    }
}

// Starts a fresh set of copied ids.
void WebPage::DoCopyAndStoreDeepFrom(WebPage* const source, const WebPage* const parent) {
    std::set<long> copied;
    DoCopyAndStoreDeepFrom(source, parent, copied);
}

// Each call copies one source page and recurses into its children with the shared set.
void WebPage::DoCopyAndStoreDeepFrom(WebPage* const source, const WebPage* const parent, std::set<long>& copied) {
    if (!source) throw Kavo::ApplicationException("No page to copy.");
    // Met again: the source's subtree leads back to itself, and would be copied forever.
    if (!copied.insert(source->ID).second)
        WebPageManager::RaiseParentCycle(source->ID, Pages(GetWeb()).FindParentCycle(source->ID));
    // operator= also copies the project pointer, so this page's own project is saved and put back.
    WebProject* const ownWeb = m_web;
    WebPage::operator=(*source);
    m_web = ownWeb;
    // Stored first as a new row without a parent, so this ID exists before permissions,
    // attributes, items and children refer to it. The parent is set and stored at the end.
    ID = 0;
    ParentPageID = 0;
    std::fill(std::begin(m_childCounts), std::end(m_childCounts), -1L);
    // A new object id from the name, generated with ID 0.
    ObjectID = Pages(GetWeb()).GeneratePageObjectID(Name, 0);
    DateCreated = COleDateTime::GetCurrentTime();
    Creator = CurrentUserName(GetWeb());
    Store();

    std::list<boost::shared_ptr<WebPermission>> permissions;
    source->GetPermissions(permissions);
    for (const auto& permission : permissions) {
        permission->PageID = ID;
        permission->Store();
    }
    std::list<boost::shared_ptr<WebAttribute>> attributes;
    source->GetAttributes(attributes);
    for (const auto& attribute : attributes) {
        WebAttribute copy(this);
        copy.Name = attribute->Name;
        copy.Value = attribute->Value;
        copy.Entail = attribute->Entail;
        copy.Category = attribute->Category;
        copy.ArticleID = attribute->ArticleID;
        copy.Store();
    }
    std::list<boost::shared_ptr<WebPageItem>> items;
    source->GetItems(items, false);
    for (const auto& item : items) {
        boost::shared_ptr<WebPageItem> copy;
        // Only article and database items get a copy, built through the item's own deep copy.
        if (item->GetItemType() == WebPageItem::ItemTypeArticle)
            copy.reset(new WebArticle(GetWeb()));
        else if (item->GetItemType() == WebPageItem::ItemTypeDatabase)
            copy.reset(new WebDatabase(GetWeb()));
        else
            continue; // other kinds are not copied
        copy->CopyAndStoreDeepFrom(item.get(), this);
    }

    std::list<boost::shared_ptr<WebPage>> children;
    source->GetChildPages(children, false, false);
    for (const auto& child : children) {
        WebPage copy(GetWeb());
        // Each child copy is a new stack object that stores itself under this page's new ID.
        copy.DoCopyAndStoreDeepFrom(child.get(), this, copied);
    }

    // Second store, now with the real parent; the folder paths are then pushed out from that
    // parent.
    ParentPageID = parent ? parent->ID : 0;
    Store();
    Pages(GetWeb()).PropagatePageFolders(ParentPageID);
    Reload();
}

void WebPage::DoCopyAndStoreDeepFromPost() {
    std::set<long> met{ID};
    DoCopyAndStoreDeepFromPost(met);
}

// Stores this page, recomputes only its own folder, pushes folders out from its parent and reloads
// it, then does the same for each child. Ids met twice are warned about and skipped.
void WebPage::DoCopyAndStoreDeepFromPost(std::set<long>& met) {
    Store();
    RecalculateFolders(false);
    Pages(GetWeb()).PropagatePageFolders(ParentPageID);
    Reload();
    std::list<boost::shared_ptr<WebPage>> children;
    GetChildPages(children, false, false);
    for (auto& child : children) {
        if (!met.insert(child->ID).second) {
            WebPageManager::WarnPageMetAgain(ID, child->ID);
            continue;
        }
        child->DoCopyAndStoreDeepFromPost(met);
    }
}

} // namespace Common::Webbing
