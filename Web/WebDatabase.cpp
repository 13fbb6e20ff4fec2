#include "Web/WebDatabase.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Convert.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Web/WebDatabaseItem.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebDependencyManager.h"
#include "Web/WebProject.h"

#include <algorithm>

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
using namespace KtCommonWebTemplate::Resources;
namespace Sql = Kavo::Data::Sql;

Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The database belongs to no web project.");
    return web->Settings.get_Connection();
}

WebDependencyManager* Dependencies(WebProject* web) { return web ? web->DependencyManager : nullptr; }

} // namespace

WebDatabase::WebDatabase(WebProject* const web) : WebPageItem(ItemTypeDatabase, web) { WebDatabase::Reset(); }

WebDatabase::WebDatabase(WebPage* const page) : WebPageItem(ItemTypeDatabase, page) { WebDatabase::Reset(); }

WebDatabase::WebDatabase(const WebDatabase& other)
    : WebPageItem(other), SomeHeapT<WebDatabaseItem>(), DatabaseStyleName(other.DatabaseStyleName),
      Index(other.Index), Style(other.Style), m_fieldValues(other.m_fieldValues), m_styleCache(other.m_styleCache),
      m_styleCacheName(other.m_styleCacheName) {
    CopyRowsFrom(other);
}

WebDatabase& WebDatabase::operator=(const WebDatabase& other) {
    if (this == &other) return *this;
    WebPageItem::operator=(other);
    DatabaseStyleName = other.DatabaseStyleName;
    Index = other.Index;
    Style = other.Style;
    m_fieldValues = other.m_fieldValues;
    m_styleCache = other.m_styleCache;
    m_styleCacheName = other.m_styleCacheName;
    CopyRowsFrom(other);
    return *this;
}

WebDatabase::~WebDatabase() = default;

// Rows are copied rather than shared: a shared row would point at one of the two
// databases only, and storing the other would write through the wrong one.
void WebDatabase::CopyRowsFrom(const WebDatabase& other) {
    Clear();
    m_items.clear();
    for (const ItemPtr& row : other.m_items) {
        ItemPtr copy(new WebDatabaseItem(*row));
        copy->Database = this;
        copy->m_web = m_web;
        Add(copy);
        m_items.push_back(copy);
    }
}

void WebDatabase::Reset() {
    WebPageItem::Reset();
    DatabaseStyleName.Empty();
    Index.Empty();
    Style.reset();
    m_fieldValues.Empty();
    m_items.clear();
    Clear();
}

void WebDatabase::Load(DataRecordset& row) {
    WebPageItem::Load(row);
    // In the order of the item view's columns: each is then found without a name lookup.
    DatabaseStyleName = row.GetText("DatabaseStyle");
    LoadValues(row.GetText("Database.FieldValues"));
    Index = m_indexDeferred ? CString() : row.GetText("Database.Index");
}

void WebDatabase::LoadRenderingContent(DataRecordset& row) {
    DatabaseStyleName = row.GetText(RenderingContentColumn + 5);
    LoadValues(row.GetText(RenderingContentColumn + 6));
    Index.Empty();
}

void WebDatabase::Store() {
    StoreWithContent("[Database]", "SELECT * FROM [Database] WHERE [ID]=%d", [this](DataRecordset& row) {
        row["DatabaseStyle"] = DatabaseStyleName;
        row["FieldValues"] = StoreValues();
        row["Index"] = Index;
    });
}

void WebDatabase::Delete() { DeleteWithContent("DELETE FROM [Database] WHERE [ID]=%d"); }

void WebDatabase::StorePosition() { StorePositionAnnounced(); }

void WebDatabase::AnnounceChange(bool before, bool deleting) {
    if (WebDependencyManager* const dependencies = Dependencies(GetWeb()))
        dependencies->CheckDependencies(this, before, deleting);
}

void WebDatabase::AnnouncePositionChange(bool before) {
    if (WebDependencyManager* const dependencies = Dependencies(GetWeb()))
        dependencies->CheckDependenciesPosition(this, before, false);
}

void WebDatabase::UpdateCalculatedFields() {
    // Reading the rows for the index must not take them from the table text: an
    // untouched table is written back as it was read.
    const ItemList rows = m_fieldValues.IsEmpty() ? m_items : ParseRows(m_fieldValues);
    Index.Empty();
    bool first = true;
    for (const ItemPtr& row : rows) {
        for (const auto& [name, value] : row->Values) {
            if (first) Index += name + " ";
            Index += Kavo::Convert::ToString(value) + " ";
        }
        first = false;
    }
}

void WebDatabase::Validate(int part) {
    WebPageItem::Validate(part);
    ValidateItem(part, IDS_DATABASE_VALIDITY_ORDER, IDS_DATABASE_OBJECTID_IN_USE, IDS_DATABASE_OBJECTID_INVALID);
}

boost::shared_ptr<WebPageItem> WebDatabase::Clone() const {
    return boost::shared_ptr<WebPageItem>(new WebDatabase(*this));
}

void WebDatabase::CopyAndStoreDeepFrom(const WebPageItem* const source, const WebPage* const page) {
    const auto* const database = dynamic_cast<const WebDatabase*>(source);
    if (!database) throw Kavo::ApplicationException("Only a database can be copied into a database.");
    WebProject* const ownWeb = m_web;
    WebDatabase::operator=(*database);
    m_web = ownWeb;
    for (const ItemPtr& row : m_items) row->m_web = ownWeb;
    // A style cached from another project would answer for the wrong project.
    Style.reset();
    m_styleCache.reset();
    m_styleCacheName.Empty();
    WebPageItem::CopyAndStoreDeepFrom(source, page);
}

CString WebDatabase::CalcExcerpt() const {
    CString excerpt = WebPageItem::CalcExcerpt();
    excerpt += Index;
    excerpt += " ";
    // Parsing sorts by the style, which is looked up (and kept) on the way; the rows
    // themselves stay untouched.
    const ItemList rows = m_fieldValues.IsEmpty() ? m_items : const_cast<WebDatabase*>(this)->ParseRows(m_fieldValues);
    for (const ItemPtr& row : rows)
        for (const auto& [name, value] : row->Values) excerpt += Kavo::Convert::ToString(value) + " ";
    return excerpt;
}

WebDatabase::ItemList& WebDatabase::get_Items() {
    if (!m_fieldValues.IsEmpty()) {
        // Parsed aside first: text that is not well-formed leaves the rows and the text
        // as they were.
        ItemList rows = ParseRows(m_fieldValues);
        m_fieldValues.Empty();
        // New rows made before are still registered: their Store finds them there.
        m_items.swap(rows);
        for (const ItemPtr& row : m_items) Add(row);
    }
    return m_items;
}

void WebDatabase::put_FieldValuesXml(const CString& xml) {
    DropRows();
    m_fieldValues = xml;
}

void WebDatabase::DropRows() {
    // Only the listed rows leave the registry: a new row the caller still holds can
    // join the rows read next through its Store.
    for (const ItemPtr& row : m_items) Remove(row);
    m_items.clear();
}

void WebDatabase::ReloadItems() {
    DropRows();
    m_fieldValues.Empty();
    if (IsEmpty()) return;
    DataRecordset row =
        Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM PageItemView WHERE [PageItem].[ID]=%d", ID));
    if (!row.Eof()) m_fieldValues = row.GetText("Database.FieldValues");
}

WebDatabase::ItemPtr WebDatabase::GetItemByID(long id) {
    for (const ItemPtr& row : get_Items())
        if (row->ID == id) return row;
    return WebDatabaseItem::Create(this);
}

WebDatabase::ItemList WebDatabase::ParseRows(const CString& xml) {
    ItemList rows;
    if (xml.IsEmpty()) return rows;
    const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
    for (const IXMLDOMNodePtr& node : document.SelectNodes("/table/row")) {
        ItemPtr row(new WebDatabaseItem(this));
        row->LoadValues(node);
        rows.push_back(row);
    }
    SortRows(rows);
    return rows;
}

void WebDatabase::SortRows(ItemList& rows) {
    if (GetWeb()) SelfLoadStyle();
    // list::sort is stable: rows that compare equal keep their stored order.
    rows.sort([](const ItemPtr& a, const ItemPtr& b) { return a->CompareColumn(b.get(), 0) < 0; });
}

long WebDatabase::DrawRowID() const {
    for (;;) {
        // Positive and within 32 bits, so programs with a 32-bit long read the id back.
        const long id = static_cast<long>(Kavo::Security::Cryptography::Simple::GetRandomNumber() & 0x7FFFFFFFu);
        if (id != 0 && std::none_of(m_items.begin(), m_items.end(), [id](const ItemPtr& row) { return row->ID == id; }))
            return id;
    }
}

boost::shared_ptr<WebDatabaseStyle> WebDatabase::GetStyle() {
    if (m_styleCache && m_styleCacheName == DatabaseStyleName) return m_styleCache;
    boost::shared_ptr<WebDatabaseStyle> style(new WebDatabaseStyle(GetWeb()));
    DataRecordset row =
        Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM DatabaseStyle WHERE [Name]='%s'", DatabaseStyleName));
    if (!row.Eof()) {
        style->Load(row);
        m_styleCache = style;
        m_styleCacheName = DatabaseStyleName;
    }
    return style;
}

boost::shared_ptr<WebDatabaseStyle> WebDatabase::SelfLoadStyle() {
    Style = GetStyle();
    return Style;
}

boost::shared_ptr<WebDatabaseStyle> WebDatabase::GetRowStyle() {
    // Without a project there is no style to find: rows then compare and show as if
    // their style were unknown.
    if (!Style) Style = GetWeb() ? GetStyle() : boost::shared_ptr<WebDatabaseStyle>(new WebDatabaseStyle(nullptr));
    return Style;
}

CString WebDatabase::GetRawFieldValuesXml() const {
    if (IsEmpty()) return CString();
    DataRecordset row =
        Connection(GetWeb()).Execute(Sql::Format("SELECT [FieldValues] FROM [Database] WHERE [ID]=%d", ID));
    return row.Eof() ? CString() : row.GetText("FieldValues");
}

// The rows are parsed when first asked for (get_Items).
void WebDatabase::LoadValues(const CString& xml) { put_FieldValuesXml(xml); }

CString WebDatabase::StoreValues() const {
    if (!m_fieldValues.IsEmpty()) return m_fieldValues;
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("table");
    IXMLDOMElementPtr root = document.GetDocumentElement();
    for (const ItemPtr& row : m_items) row->StoreValues(root.AppendChild(document.CreateElement("row")));
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

CString WebDatabase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebPageItem::Dump(indentLevel));
    text << "GridTemplateName = " << DatabaseStyleName << "\n";
    text << "DatabaseStyleName = " << DatabaseStyleName << "\n";
    // Without parsing a table text not yet asked for.
    text << "Items_.size (cached) = " << static_cast<long>(m_items.size()) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
