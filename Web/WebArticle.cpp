#include "Web/WebArticle.h"

#include "Kavo/Exception.h"
#include "Web/WebArticleStyle.h"

namespace Common::Webbing {
namespace {
[[noreturn]] void NotBuilt() { throw Kavo::ApplicationException("Articles are not built yet."); }
} // namespace

WebArticle::WebArticle(WebProject* const web) : WebPageItem(ItemTypeArticle, web) { WebArticle::Reset(); }
WebArticle::WebArticle(WebPage* const page) : WebPageItem(ItemTypeArticle, page) { WebArticle::Reset(); }
WebArticle::WebArticle(const WebArticle& other) = default;
WebArticle& WebArticle::operator=(const WebArticle& other) = default;
WebArticle::~WebArticle() = default;

void WebArticle::Store() { NotBuilt(); }
void WebArticle::Delete() { NotBuilt(); }
CString WebArticle::Dump(unsigned int indentLevel) const { return WebPageItem::Dump(indentLevel); }
void WebArticle::Load(Kavo::Data::DataRecordset&) { NotBuilt(); }
void WebArticle::Reset() {}
void WebArticle::Validate(int) {}
boost::shared_ptr<WebPageItem> WebArticle::Clone() const { return boost::shared_ptr<WebPageItem>(new WebArticle(*this)); }
void WebArticle::CopyAndStoreDeepFrom(const WebPageItem* const, const WebPage* const) { NotBuilt(); }
void WebArticle::StorePosition() { NotBuilt(); }
void WebArticle::UpdateCalculatedFields() {}
CString WebArticle::CalcExcerpt() const { return WebPageItem::CalcExcerpt(); }
boost::shared_ptr<WebArticleStyle> WebArticle::GetStyle() const { NotBuilt(); }
CString WebArticle::GetRawFieldValuesXml() const { NotBuilt(); }
void WebArticle::LoadValues(const CString&) { NotBuilt(); }
CString WebArticle::StoreValues() const { NotBuilt(); }
void WebArticle::ChooseItemTemplate() {}

} // namespace Common::Webbing
