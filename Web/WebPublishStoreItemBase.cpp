/*
 * Maps one row of the Publishing table to its members. Reset gives the defaults: ID 0, Type -1 and
 * the current time. Load copies a recordset row into the members. Store writes either a new row or
 * the row with the item's ID, then reads the ID back. Delete removes that row. Store and Delete
 * get the connection from the owning project's settings and throw when there is no project.
 */
#include "Web/WebPublishStoreItemBase.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataField.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Text/StringBuilder.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

using Kavo::Data::DataField;
using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

// Every database access of the item goes through here, so an item without a project fails with an
// ApplicationException before any SQL runs.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The publish store item belongs to no web project.");
    return web->Settings.get_Connection();
}

// Empty text is written as NULL rather than as an empty string.
_variant_t TextOrNull(const CString& text) { return text.IsEmpty() ? DataField::Null() : _variant_t(text); }

} // namespace

WebPublishStoreItemBase::WebPublishStoreItemBase(WebProject* const web) : WebEntityBase(web) { Reset(); }
WebPublishStoreItemBase::WebPublishStoreItemBase(const WebPublishStoreItemBase& other) = default;
WebPublishStoreItemBase& WebPublishStoreItemBase::operator=(const WebPublishStoreItemBase& other) = default;
WebPublishStoreItemBase::~WebPublishStoreItemBase() = default;

void WebPublishStoreItemBase::Reset() {
    ID = 0;
    TemplateName.Empty();
    Type = -1;
    Date = COleDateTime::GetCurrentTime();
    NeedDelete = false;
    IsLocal = false;
    ObjectName.Empty();
    PathName.Empty();
}

void WebPublishStoreItemBase::Load(DataRecordset& row) {
    ID = row.GetLong("ID");
    TemplateName = row.GetText("Template");
    Type = row.GetLong("Type");
    Date = row.GetDate("Date");
    NeedDelete = row.GetBool("Delete");
    IsLocal = row.GetBool("Local");
    ObjectName = row.GetText("Object");
    PathName = row.GetText("Path");
}

void WebPublishStoreItemBase::Store() {
    DataRecordset row;
    // When IsEmpty answers true, a row is always appended. Otherwise the row with this ID is
    // updated, or a new row is added when none has that ID; such a row gets its own ID.
    if (IsEmpty()) {
        row.OpenForUpdate(Connection(GetWeb()), "Publishing");
        row.AddNew();
    } else {
        row.OpenForUpdate(Connection(GetWeb()), Sql::Format("SELECT * FROM Publishing WHERE ID=%d", ID));
        if (row.Eof()) row.AddNew();
    }
    row["Template"] = TextOrNull(TemplateName);
    row["Type"] = Type;
    row["Date"] = Date;
    row["Delete"] = NeedDelete;
    row["Local"] = IsLocal;
    row["Object"] = TextOrNull(ObjectName);
    row["Path"] = TextOrNull(PathName);
    row.Update();
    // The ID is read back after Update, so a newly added row's ID is kept and a later Store
    // updates that row.
    ID = row.GetLong("ID");
}

// Only the database row is removed; the members, ID included, keep their values.
void WebPublishStoreItemBase::Delete() {
    if (IsEmpty()) return;
    Connection(GetWeb()).Execute(Sql::Format("DELETE FROM Publishing WHERE ID=%d", ID));
}

CString WebPublishStoreItemBase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "ID = " << ID << "\n";
    text << "TemplateName = " << TemplateName << "\n";
    text << "Type = " << Type << "\n";
    text << "Date = " << Date.Format() << "\n";
    text << "NeedDelete = " << (NeedDelete ? 1 : 0) << "\n";
    text << "IsLocal = " << (IsLocal ? 1 : 0) << "\n";
    text << "ObjectName = " << ObjectName << "\n";
    text << "PathName = " << PathName << "\n";
    return text.ToString();
}

} // namespace Common::Webbing
