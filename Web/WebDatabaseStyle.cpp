#include "Web/WebDatabaseStyle.h"

#include "Kavo/Exception.h"

namespace Common::Webbing {

WebDatabaseStyle::WebDatabaseStyle(WebProject* const web) : WebStyleBase(web) { WebDatabaseStyle::Reset(); }
WebDatabaseStyle::WebDatabaseStyle(const WebDatabaseStyle& other) = default;
WebDatabaseStyle& WebDatabaseStyle::operator=(const WebDatabaseStyle& other) = default;
WebDatabaseStyle::~WebDatabaseStyle() = default;

void WebDatabaseStyle::Store() { Store(Name); }
CString WebDatabaseStyle::Dump(unsigned int indentLevel) const { return WebStyleBase::Dump(indentLevel); }
void WebDatabaseStyle::Load(Kavo::Data::DataRecordset& row) { WebStyleBase::Load(row); }
void WebDatabaseStyle::Reset() {
    WebStyleBase::Reset();
    SortBy.Empty();
    SortDescending = false;
}
void WebDatabaseStyle::Store(const CString&) { throw Kavo::ApplicationException("Database styles are not built yet."); }

} // namespace Common::Webbing
