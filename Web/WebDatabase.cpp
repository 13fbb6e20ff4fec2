#include "Web/WebDatabase.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebDependencyManager.h"
#include "Web/WebProject.h"

#include <map>
#include <vector>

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

// The rows of a table document in document order, each as its columns in name order.
std::vector<std::map<CString, CString>> ReadRows(const CString& xml) {
    std::vector<std::map<CString, CString>> rows;
    if (xml.IsEmpty()) return rows;
    const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
    for (const IXMLDOMNodePtr& rowNode : document.SelectNodes("/table/row")) {
        auto& columns = rows.emplace_back();
        for (const IXMLDOMNodePtr& column : rowNode.SelectNodes("column"))
            columns[column.GetAttributeText("name")] = column.GetText();
    }
    return rows;
}

} // namespace

WebDatabase::WebDatabase(WebProject* const web) : WebPageItem(ItemTypeDatabase, web) { WebDatabase::Reset(); }

WebDatabase::WebDatabase(WebPage* const page) : WebPageItem(ItemTypeDatabase, page) { WebDatabase::Reset(); }

WebDatabase::WebDatabase(const WebDatabase& other) = default;
WebDatabase& WebDatabase::operator=(const WebDatabase& other) = default;
WebDatabase::~WebDatabase() = default;

void WebDatabase::Reset() {
    WebPageItem::Reset();
    DatabaseStyleName.Empty();
    Index.Empty();
    Style.reset();
    m_fieldValues.Empty();
}

void WebDatabase::Load(DataRecordset& row) {
    WebPageItem::Load(row);
    // In the order of the item view's columns: each is then found without a name lookup.
    DatabaseStyleName = row.GetText("DatabaseStyle");
    LoadValues(row.GetText("Database.FieldValues"));
    Index = row.GetText("Database.Index");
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
    Index.Empty();
    bool first = true;
    for (const auto& columns : ReadRows(m_fieldValues)) {
        for (const auto& [name, value] : columns) {
            if (first) Index += name + " ";
            Index += value + " ";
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
    for (const auto& columns : ReadRows(m_fieldValues))
        for (const auto& [name, value] : columns) excerpt += value + " ";
    return excerpt;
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

CString WebDatabase::GetRawFieldValuesXml() const {
    if (IsEmpty()) return CString();
    DataRecordset row =
        Connection(GetWeb()).Execute(Sql::Format("SELECT [FieldValues] FROM [Database] WHERE [ID]=%d", ID));
    return row.Eof() ? CString() : row.GetText("FieldValues");
}

void WebDatabase::LoadValues(const CString& xml) { m_fieldValues = xml; }

CString WebDatabase::StoreValues() const {
    if (!m_fieldValues.IsEmpty()) return m_fieldValues;
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("table");
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

CString WebDatabase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebPageItem::Dump(indentLevel));
    text << "GridTemplateName = " << DatabaseStyleName << "\n";
    text << "DatabaseStyleName = " << DatabaseStyleName << "\n";
    // Rows are kept as the table document; none are held parsed.
    text << "Items_.size (cached) = " << 0 << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
