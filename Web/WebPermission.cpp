/*
 * Reads, writes and shows one user's rights on one page, held as a row of the Permission table
 * keyed by the pair of user name and page id. Constructors reset every field and then take the
 * page id or user name from the page or user given. Load fills the five columns from a recordset,
 * while Store and Delete find the row by the pair through the web project's connection. The
 * display methods turn the fields into list columns, sort results and a text dump. Two helpers
 * fetch the connection and the page manager and raise when either is missing.
 */
#include "Web/WebPermission.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebUser.h"

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;
using namespace KtCommonWebTemplate::Resources;

// Every statement of this file goes through here, so a permission without a web project raises
// before any statement runs.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The permission belongs to no web project.");
    return web->Settings.get_Connection();
}

// Raises when the web project or its page manager is missing, so GetPage and the page-name column
// never reach a null manager.
WebPageManager& Pages(WebProject* web) {
    if (!web || !web->PageManager) throw Kavo::ApplicationException("The web project has no page manager.");
    return *web->PageManager;
}

// An unset flag gives an empty text, not a "no" text, so its column stays blank.
_variant_t YesOrEmpty(bool flag) { return _variant_t(flag ? LoadMessageText(IDS_PERMISSION_YES) : CString()); }

} // namespace

WebPermission::WebPermission(WebProject* const web) : WebEntityBase(web) { WebPermission::Reset(); }

// Reset runs first, so the other fields start cleared and IsInheritedPermission starts true; a
// null page leaves PageID 0, which IsEmpty and Validate treat as no page.
WebPermission::WebPermission(WebPage* const page) : WebEntityBase(page ? page->GetWeb() : nullptr) {
    WebPermission::Reset();
    if (page) PageID = page->ID;
}

WebPermission::WebPermission(WebUser* const user) : WebEntityBase(user ? user->GetWeb() : nullptr) {
    WebPermission::Reset();
    if (user) UserName = user->Name;
}

WebPermission::WebPermission(const WebPermission& other) = default;
WebPermission& WebPermission::operator=(const WebPermission& other) = default;
WebPermission::~WebPermission() = default;

void WebPermission::Reset() {
    UserName.Empty();
    PageID = 0;
    EditPage = false;
    EditPageItems = false;
    Entail = false;
    IsInheritedPermission = true;
}

void WebPermission::Load(DataRecordset& row) {
    UserName = row.GetText("UserName");
    PageID = row.GetLong("PageID");
    EditPage = row.GetBool("EditPage");
    EditPageItems = row.GetBool("EditPageItems");
    Entail = row.GetBool("Entail");
}

void WebPermission::Store() {
    auto& connection = Connection(GetWeb());
    StoreTransaction transaction(*this, connection);
    DataRecordset row;
    // An empty permission (no user, or PageID below 1) always gets a new row, without a search for
    // an existing one.
    if (IsEmpty()) {
        row.OpenForUpdate(connection, "Permission");
        row.AddNew();
    } else {
        row.OpenForUpdate(connection,
                          Sql::Format("SELECT * FROM Permission WHERE UserName='%s' AND PageID=%d", UserName, PageID));
        // When the pair has no row yet, the same update adds one, so Store both inserts and
        // overwrites.
        if (row.Eof()) row.AddNew();
    }
    row["UserName"] = UserName;
    row["PageID"] = PageID;
    row["EditPage"] = EditPage;
    row["EditPageItems"] = EditPageItems;
    row["Entail"] = Entail;
    row.Update();
    // This runs only after Update succeeds and before Commit, so a failing Update never marks the
    // web.
    MarkWebAsModified();
    transaction.Commit();
}

void WebPermission::Delete() {
    // An empty permission names no row, so nothing is deleted; otherwise every row of the pair
    // goes in one statement, and unlike Store it calls no MarkWebAsModified.
    if (IsEmpty()) return;
    Connection(GetWeb()).Execute(
        Sql::Format("DELETE FROM [Permission] WHERE UserName='%s' AND PageID=%d", UserName, PageID));
}

void WebPermission::Validate() {
    // The page is checked first, so a permission lacking both reports the missing page.
    if (PageID == 0) RaiseMessage<ValidationException>(IDS_PERMISSION_PAGE_MISSING);
    if (UserName.IsEmpty()) RaiseMessage<ValidationException>(IDS_PERMISSION_USER_MISSING);
}

boost::shared_ptr<WebPage> WebPermission::GetPage() const { return Pages(GetWeb()).GetPageByID(PageID); }

_variant_t WebPermission::GetColumnDisplayText(const CString& columnName) const {
    if (columnName == "COL_USERNAME") return _variant_t(UserName);
    if (columnName == "COL_PAGENAME") return _variant_t(Pages(GetWeb()).GetPageNameByID(PageID));
    if (columnName == "COL_CANEDITPAGE") return YesOrEmpty(EditPage);
    if (columnName == "COL_CANEDITPAGEITEMS") return YesOrEmpty(EditPageItems);
    if (columnName == "COL_ENTAIL") return YesOrEmpty(Entail);
    return WebEntityBase::GetColumnDisplayText(columnName);
}

unsigned int WebPermission::GetDisplayIcon() const { return IDI_PERMISSION; }

int WebPermission::CompareColumn(EntityDisplayBase* const other, int column) const {
    const auto* permission = dynamic_cast<const WebPermission*>(other);
    // Entities of other kinds, and unknown columns below, fall back to the base comparison.
    if (!permission) return WebEntityBase::CompareColumn(other, column);
    // Never negative: EditPage true against false gives 1, while false against true and equal
    // flags both give 0.
    const auto setOnlyHere = [](bool mine, bool theirs) { return mine && !theirs ? 1 : 0; };
    switch (column) {
    case 0: return UserName.CompareNoCase(permission->UserName);
    case 1: return setOnlyHere(EditPage, permission->EditPage);
    case 2: return setOnlyHere(EditPageItems, permission->EditPageItems);
    case 3: return setOnlyHere(Entail, permission->Entail);
    default: return WebEntityBase::CompareColumn(other, column);
    }
}

// The base entity's dump comes first, then flags printed as 1 or 0, IsInheritedPermission included
// although it is no column.
CString WebPermission::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    const auto flag = [](bool value) { return value ? 1 : 0; };
    text << "UserName = " << UserName << "\n";
    text << "PageID = " << PageID << "\n";
    text << "CanEditPage = " << flag(EditPage) << "\n";
    text << "CanEditPageItems = " << flag(EditPageItems) << "\n";
    text << "Entail = " << flag(Entail) << "\n";
    text << "IsInheritedPermission = " << flag(IsInheritedPermission) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
