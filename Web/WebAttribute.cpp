/*
 * Keeps one row of the Attribute table in step with this object and shows it in the host's lists.
 * Load copies a recordset row into the fields. Store writes them back inside a transaction,
 * inserting a row when ID is below 1 or its row is gone, then reads the key back; Delete removes
 * the row. Both empty the project's attribute manager cache afterwards, so later lookups read the
 * table again. The page or article pointer passed at construction decides GetMode and supplies the
 * owner's ID at store time.
 */
#include "Web/WebAttribute.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebArticle.h"
#include "Web/WebAttributeManager.h"
#include "Web/WebPage.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;
using namespace KtCommonWebTemplate::Resources;

// Store and Delete reach the table only through this, so an attribute made without a project
// throws here before any SQL runs.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The attribute belongs to no web project.");
    return web->Settings.get_Connection();
}

// The cache also holds misses: any change must empty it.
void ForgetCachedAttributes(WebProject* web) {
    if (web && web->AttributeManager) web->AttributeManager->ClearCache();
}

// An ID of 0 means no owner and is written as NULL, the form the lookups test with IS NULL; a
// global attribute has both IDs 0, so both columns are NULL.
_variant_t IdOrNull(long id) { return id == 0 ? _variant_t::Null() : _variant_t(id); }

} // namespace

WebAttribute::WebAttribute(WebProject* const web, WebPage* const page, WebArticle* const article)
    : WebEntityBase(web), m_page(page), m_article(article) {
    // Category is left out of Reset, so a new object starts with an empty Category from its own
    // construction.
    WebAttribute::Reset();
}

// A null page gives no project, and a later Store or Delete then throws in Connection.
WebAttribute::WebAttribute(WebPage* const page) : WebAttribute(page ? page->GetWeb() : nullptr, page, nullptr) {}

WebAttribute::WebAttribute(WebArticle* const article)
    : WebAttribute(article ? article->GetWeb() : nullptr, nullptr, article) {}

WebAttribute::WebAttribute(const WebAttribute& other) = default;
WebAttribute& WebAttribute::operator=(const WebAttribute& other) = default;
WebAttribute::~WebAttribute() = default;

void WebAttribute::Reset() {
    ID = 0;
    ArticleID = 0;
    PageID = 0;
    Name.Empty();
    Value.Empty();
    Entail = true;
}

void WebAttribute::Load(DataRecordset& row) {
    ID = row.GetLong("ID");
    ArticleID = row.GetLong("ArticleID");
    PageID = row.GetLong("PageID");
    Name = row.GetText("Name");
    Value = row.GetText("Value");
    Entail = row.GetBool("Entail");
}

void WebAttribute::Store() {
    auto& connection = Connection(GetWeb());
    StoreTransaction transaction(*this, connection, &ID);
    DataRecordset row;
    if (IsEmpty()) {
        row.OpenForUpdate(connection, "Attribute");
        row.AddNew();
    } else {
        row.OpenForUpdate(connection, Sql::Format("SELECT * FROM Attribute WHERE ID=%d", ID));
        if (row.Eof()) row.AddNew();
    }
    // The owner may have been stored after this object was made for it.
    const long pageID = PageID == 0 && m_page ? m_page->ID : PageID;
    // Only the written value is taken from the owner: made for page 12 with PageID 0, the row gets
    // PageID 12 while the field PageID stays 0.
    const long articleID = ArticleID == 0 && m_article ? m_article->ID : ArticleID;
    row["ArticleID"] = IdOrNull(articleID);
    row["PageID"] = IdOrNull(pageID);
    row["Name"] = Name;
    row["Value"] = Value;
    row["Entail"] = Entail;
    row.Update();
    // Read back after Update, because an inserted row only gets its key from the table.
    ID = row.GetLong("ID");
    ForgetCachedAttributes(GetWeb());
    MarkWebAsModified();
    transaction.Commit();
}

void WebAttribute::Delete() {
    if (IsEmpty()) return;
    Connection(GetWeb()).Execute(Sql::Format("DELETE FROM Attribute WHERE ID=%d", ID));
    ForgetCachedAttributes(GetWeb());
}

void WebAttribute::Validate() {
    if (Name.IsEmpty()) RaiseMessage<ValidationException>(IDS_ATTRIBUTE_NAME_MISSING);
}

WebAttribute::AttributeModeEnum WebAttribute::GetMode() const {
    // When both pointers are given, the page decides.
    if (m_page) return AttributeModePage;
    if (m_article) return AttributeModeArticle;
    return AttributeModeGlobal;
}

CString WebAttribute::GetStringFromMode(AttributeModeEnum mode) {
    switch (mode) {
    case AttributeModeGlobal: return "global";
    case AttributeModePage: return "page";
    case AttributeModeArticle: return "article";
    }
    // Reached only for a value outside the three named modes.
    return CString();
}

WebAttribute::AttributeModeEnum WebAttribute::GetModeFromString(const CString& text) {
    if (text == "page") return AttributeModePage;
    if (text == "article") return AttributeModeArticle;
    return AttributeModeGlobal;
}

boost::shared_ptr<WebPage> WebAttribute::GetPage() const { return boost::shared_ptr<WebPage>(new WebPage(GetWeb())); }

boost::shared_ptr<WebArticle> WebAttribute::GetArticle() const {
    return boost::shared_ptr<WebArticle>(new WebArticle(GetWeb()));
}

_variant_t WebAttribute::GetColumnDisplayText(int column) const {
    switch (column) {
    case 0: return _variant_t(Name);
    case 1: {
        CString line = Value;
        line.Replace("\r\n", " ");
        line.Replace("\r", " ");
        line.Replace("\n", " ");
        line.Replace("  ", " ");
        // Two passes shrink runs of up to four blanks to one: "a \n b" becomes three blanks, then
        // two, then one; a run of five blanks ends as two.
        line.Replace("  ", " ");
        return _variant_t(line);
    }
    case 2: return _variant_t(LoadMessageText(Entail ? IDS_YES : IDS_NO));
    default: return WebEntityBase::GetColumnDisplayText(column);
    }
}

unsigned int WebAttribute::GetDisplayIcon() const { return IDI_ATTRIBUTE; }

int WebAttribute::CompareColumn(EntityDisplayBase* const other, int column) const {
    const auto* attribute = dynamic_cast<const WebAttribute*>(other);
    // Anything that is not a WebAttribute, and any column other than 0 or 1, is compared by the
    // base class.
    if (attribute && column == 0) return Name.CompareNoCase(attribute->Name);
    if (attribute && column == 1) return Value.CompareNoCase(attribute->Value);
    return WebEntityBase::CompareColumn(other, column);
}

CString WebAttribute::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "ID = " << ID << "\n";
    text << "ArticleID = " << ArticleID << "\n";
    text << "PageID = " << PageID << "\n";
    // Category is shown here even though Store never writes it.
    text << "Category = " << Category << "\n";
    text << "Name = " << Name << "\n";
    text << "Value = " << Value << "\n";
    text << "Entail = " << (Entail ? 1 : 0) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
