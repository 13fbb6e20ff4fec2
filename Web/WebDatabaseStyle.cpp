/*
 * Keeps a database style as one row of the DatabaseStyle table, found by its name, with SortBy and
 * SortDescending added to the common style columns that WebStyleBase reads and writes. Load fills
 * the fields from a row and Reset clears them. Store announces the style to the project's
 * dependency manager and writes the row inside a StoreTransaction. Delete removes the row by name
 * and then resets the object, so a later Store adds a new row.
 */
#include "Web/WebDatabaseStyle.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Text/StringBuilder.h"
#include "Web/WebDependencyManager.h"
#include "Web/WebProject.h"

namespace Common::Webbing {

WebDatabaseStyle::WebDatabaseStyle(WebProject* const web) : WebStyleBase(web) { WebDatabaseStyle::Reset(); }
WebDatabaseStyle::WebDatabaseStyle(const WebDatabaseStyle& other) = default;
WebDatabaseStyle& WebDatabaseStyle::operator=(const WebDatabaseStyle& other) = default;
WebDatabaseStyle::~WebDatabaseStyle() = default;

void WebDatabaseStyle::Reset() {
    WebStyleBase::Reset();
    SortBy.Empty();
    SortDescending = false;
}

void WebDatabaseStyle::Load(Kavo::Data::DataRecordset& row) {
    WebStyleBase::Load(row);
    SortBy = row.GetText("SortBy");
    SortDescending = row.GetBool("SortDescending");
}

void WebDatabaseStyle::Store() { Store(Name); }

void WebDatabaseStyle::Store(const CString& newName) {
    WebProject* const web = GetWeb();
    if (!web) throw Kavo::ApplicationException("The database style belongs to no web project.");
    if (web->DependencyManager) web->DependencyManager->CheckDependencies(this, true, false);
    auto& connection = web->Settings.get_Connection();
    StoreTransaction transaction(*this, connection);
    Kavo::Data::DataRecordset row;
    // The row is looked up under the current name, not newName, so a rename updates the existing
    // row instead of adding a second one; CheckRowVersion compares it with the version this object
    // read before anything is written.
    if (!IsEmpty()) {
        row.OpenForUpdate(connection, Kavo::Data::Sql::Format("SELECT * FROM DatabaseStyle WHERE [Name]='%s'", Name));
        CheckRowVersion(row, "database style", "'" + Name + "'");
        if (row.Eof()) row.AddNew();
    } else {
        // An empty style has no name to look it up by, so the table is opened only to append a
        // row.
        row.OpenForUpdate(connection, "DatabaseStyle");
        row.AddNew();
    }
    // Name switches before WebStyleBase::Store so the base writes newName into the row; oldName is
    // kept so the catch can restore it.
    const CString oldName = Name;
    Name = newName;
    try {
        WebStyleBase::Store(row);
        row["SortBy"] = SortBy;
        row["SortDescending"] = SortDescending;
        const long version = StampRowVersion(row);
        row.Update();
        // The stamped version is adopted only after Update succeeds, so after a failed write
        // m_rowVersion still holds the version the next Store compares against.
        m_rowVersion = version;
        MarkWebAsModified();
        transaction.Commit();
    } catch (...) {
        // The object must still name the row it has.
        Name = oldName;
        throw;
    }
}

void WebDatabaseStyle::Delete() {
    if (!IsEmpty()) {
        WebProject* const web = GetWeb();
        if (!web) throw Kavo::ApplicationException("The database style belongs to no web project.");
        web->Settings.get_Connection().Execute(
            Kavo::Data::Sql::Format("DELETE FROM DatabaseStyle WHERE [Name]='%s'", Name));
    }
    // Reset runs for empty styles too, so Delete leaves every style empty whether or not a
    // statement ran.
    Reset();
}

CString WebDatabaseStyle::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebStyleBase::Dump(indentLevel));
    text << "GridTemplateName = " << Name << "\n";
    text << "SortBy = " << SortBy << "\n";
    text << "SortDescending = " << (SortDescending ? 1 : 0) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
