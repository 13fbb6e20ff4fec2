#include "Web/WebArticleStyle.h"

#include "Kavo/Exception.h"

namespace Common::Webbing {

WebArticleStyle::WebArticleStyle(WebProject* const web) : WebStyleBase(web) { WebArticleStyle::Reset(); }
WebArticleStyle::WebArticleStyle(const WebArticleStyle& other) = default;
WebArticleStyle& WebArticleStyle::operator=(const WebArticleStyle& other) = default;
WebArticleStyle::~WebArticleStyle() = default;

void WebArticleStyle::Store() { Store(Name); }
CString WebArticleStyle::Dump(unsigned int indentLevel) const { return WebStyleBase::Dump(indentLevel); }
void WebArticleStyle::Load(Kavo::Data::DataRecordset& row) { WebStyleBase::Load(row); }
void WebArticleStyle::Reset() {
    WebStyleBase::Reset();
    Kind = KindDefault;
    OrderPosition = 0;
}
void WebArticleStyle::Store(const CString&) { throw Kavo::ApplicationException("Article styles are not built yet."); }

} // namespace Common::Webbing
