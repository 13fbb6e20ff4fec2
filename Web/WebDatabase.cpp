#include "Web/WebDatabase.h"

#include "Kavo/Exception.h"
#include "Web/WebDatabaseStyle.h"

namespace Common::Webbing {
namespace {
[[noreturn]] void NotBuilt() { throw Kavo::ApplicationException("Databases are not built yet."); }
} // namespace

WebDatabase::WebDatabase(WebProject* const web) : WebPageItem(ItemTypeDatabase, web) { WebDatabase::Reset(); }
WebDatabase::WebDatabase(WebPage* const page) : WebPageItem(ItemTypeDatabase, page) { WebDatabase::Reset(); }
WebDatabase::WebDatabase(const WebDatabase& other) = default;
WebDatabase& WebDatabase::operator=(const WebDatabase& other) = default;
WebDatabase::~WebDatabase() = default;

void WebDatabase::Store() { NotBuilt(); }
void WebDatabase::Delete() { NotBuilt(); }
CString WebDatabase::Dump(unsigned int indentLevel) const { return WebPageItem::Dump(indentLevel); }
void WebDatabase::Load(Kavo::Data::DataRecordset&) { NotBuilt(); }
void WebDatabase::Reset() {}
void WebDatabase::Validate(int) {}
boost::shared_ptr<WebPageItem> WebDatabase::Clone() const { return boost::shared_ptr<WebPageItem>(new WebDatabase(*this)); }
void WebDatabase::CopyAndStoreDeepFrom(const WebPageItem* const, const WebPage* const) { NotBuilt(); }
void WebDatabase::StorePosition() { NotBuilt(); }
void WebDatabase::UpdateCalculatedFields() {}
CString WebDatabase::CalcExcerpt() const { return WebPageItem::CalcExcerpt(); }
boost::shared_ptr<WebDatabaseStyle> WebDatabase::GetStyle() { NotBuilt(); }
boost::shared_ptr<WebDatabaseStyle> WebDatabase::SelfLoadStyle() { NotBuilt(); }
CString WebDatabase::GetRawFieldValuesXml() const { NotBuilt(); }
void WebDatabase::LoadValues(const CString& xml) { m_fieldValues = xml; }
CString WebDatabase::StoreValues() const { return m_fieldValues; }

} // namespace Common::Webbing
