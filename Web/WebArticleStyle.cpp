/*
 * Loads, writes, deletes and renames rows of the ArticleStyle table, which are keyed by Name, on
 * top of WebStyleBase, which writes the shared columns and keeps the row version. Every database
 * call gets its connection through the local Connection helper, which throws when the style has no
 * web project. Store(newName) opens the row by the current name inside a StoreTransaction, checks
 * its version, writes Type, OrderPosition and the base columns, stamps a new version and commits.
 * Rename either stores a never-stored style under the new name or runs one UPDATE of the name.
 * When a write throws, Name is put back, so the object keeps naming the row it has.
 */
#include "Web/WebArticleStyle.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

// Throws ApplicationException rather than dereferencing a null project; every database method
// below reaches the connection through here.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The article style belongs to no web project.");
    return web->Settings.get_Connection();
}

} // namespace

// The qualified call runs this class's own Reset, because a derived class is not yet built while
// this constructor runs.
WebArticleStyle::WebArticleStyle(WebProject* const web) : WebStyleBase(web) { WebArticleStyle::Reset(); }
WebArticleStyle::WebArticleStyle(const WebArticleStyle& other) = default;
WebArticleStyle& WebArticleStyle::operator=(const WebArticleStyle& other) = default;
WebArticleStyle::~WebArticleStyle() = default;

void WebArticleStyle::Reset() {
    // The base part is cleared first; the two own fields then return to their construction values.
    WebStyleBase::Reset();
    Kind = KindDefault;
    OrderPosition = 0;
}

void WebArticleStyle::Load(Kavo::Data::DataRecordset& row) {
    WebStyleBase::Load(row);
    // The stored number is cast to KindEnum as it is, so a value outside 0 to 2 is kept unchanged.
    Kind = static_cast<KindEnum>(row.GetLong("Type"));
    OrderPosition = row.GetLong("OrderPosition");
}

void WebArticleStyle::Store() { Store(Name); }

void WebArticleStyle::Store(const CString& newName) {
    auto& connection = Connection(GetWeb());
    StoreTransaction transaction(*this, connection);
    Kavo::Data::DataRecordset row;
    if (!IsEmpty()) {
        // The row is looked up by the current Name, not by newName; writing newName into this same
        // row is what moves a stored style to the new name.
        row.OpenForUpdate(connection, Kavo::Data::Sql::Format("SELECT * FROM ArticleStyle WHERE [Name]='%s'", Name));
        // Runs before AddNew, as in WebAsset::OpenRowForUpdate: the row is added here only when it
        // is missing and CheckRowVersion has not raised.
        CheckRowVersion(row, "article style", "'" + Name + "'");
        if (row.Eof()) row.AddNew();
    } else {
        row.OpenForUpdate(connection, "ArticleStyle");
        row.AddNew();
    }
    const CString oldName = Name;
    // Name takes newName before the base columns are written, so WebStyleBase::Store(row) sees the
    // new name.
    Name = newName;
    try {
        row["Type"] = static_cast<long>(Kind);
        row["OrderPosition"] = OrderPosition;
        WebStyleBase::Store(row);
        // The new version goes into the row before Update, but m_rowVersion takes it only after
        // Update succeeds, so a failed update keeps the old version for the next check.
        const long version = StampRowVersion(row);
        row.Update();
        m_rowVersion = version;
        MarkWebAsModified();
        // Commit is reached only after every write; an exception skips it and goes to the handler
        // below.
        transaction.Commit();
    } catch (...) {
        // The object must still name the row it has.
        Name = oldName;
        throw;
    }
}

void WebArticleStyle::Delete() {
    if (!IsEmpty())
        Connection(GetWeb()).Execute(Kavo::Data::Sql::Format("DELETE FROM ArticleStyle WHERE [Name]='%s'", Name));
    // Reset runs only after the DELETE succeeds, so a failing statement leaves the object as it
    // was.
    Reset();
}

void WebArticleStyle::Rename(const CString& newName) {
    // The comparison is exact, so a change of letter case only, such as "abc" to "ABC", goes on to
    // the count. That count then finds the style's own row and raises 6276.
    if (newName == Name) return;
    auto& connection = Connection(GetWeb());
    Kavo::Data::DataRecordset count =
        connection.Execute(Kavo::Data::Sql::Format("SELECT COUNT(*) FROM ArticleStyle WHERE [Name]='%s'", newName));
    // Eof is checked before column 0 is read, so an empty result counts as zero.
    if (!count.Eof() && Kavo::Convert::ToLong(count[0]) > 0)
        RaiseMessage<ValidationException>(KtCommonWebTemplate::Resources::IDS_ARTICLESTYLE_NAME_IN_USE, newName);
    // A never-stored style has no row to update, so Store inserts one under the new name; Name is
    // put back if that insert fails.
    if (IsEmpty()) {
        const CString oldName = Name;
        Name = newName;
        try {
            Store();
        } catch (...) {
            Name = oldName;
            throw;
        }
        return;
    }
    // A plain statement, with no row-version check and no transaction. Name and the modified mark
    // change only after it succeeds.
    connection.Execute(Kavo::Data::Sql::Format("UPDATE ArticleStyle SET [Name]='%s' WHERE [Name]='%s'", newName, Name));
    Name = newName;
    MarkWebAsModified();
}

WebArticleStyle::FieldDefPtr WebArticleStyle::GetExternEditStyleField() const {
    // FieldDefs is scanned in order and the first multi-line type wins; every other field type
    // falls to default and the scan goes on.
    for (const FieldDefPtr& definition : FieldDefs) {
        switch (definition->get_FieldType()) {
        case WebGenericStyleFieldDefinitionBase::FieldTypeTextMultiLine:
        case WebGenericStyleFieldDefinitionBase::FieldTypeTextMultiLineBr:
        case WebGenericStyleFieldDefinitionBase::FieldTypeTextMultiLineRelative: return definition;
        default: break;
        }
    }
    // A default-constructed FieldDefPtr stands for "none".
    return FieldDefPtr();
}

CString WebArticleStyle::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebStyleBase::Dump(indentLevel));
    // Only Kind is added to the base dump, as its number; OrderPosition is not dumped.
    text << "Kind = " << static_cast<long>(Kind) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
