#include "Web/WebPageItem.h"

#include "Kavo/Exception.h"
#include "Web/WebPage.h"

namespace Common::Webbing {
namespace {
[[noreturn]] void NotBuilt() { throw Kavo::ApplicationException("Page items are not built yet."); }
} // namespace

WebPageItem::WebPageItem(ItemTypeEnum type, WebProject* const web) : WebEntityBase(web), m_itemType(type) {
    AutoImport = false;
    WebPageItem::Reset();
}
WebPageItem::WebPageItem(ItemTypeEnum type, WebPage* const page)
    : WebPageItem(type, page ? page->GetWeb() : nullptr) {}
WebPageItem::WebPageItem(const WebPageItem& other) = default;
WebPageItem& WebPageItem::operator=(const WebPageItem& other) = default;
WebPageItem::~WebPageItem() = default;

void WebPageItem::Store() { NotBuilt(); }
void WebPageItem::Delete() { NotBuilt(); }
CString WebPageItem::Dump(unsigned int indentLevel) const { return WebEntityBase::Dump(indentLevel); }
void WebPageItem::Load(Kavo::Data::DataRecordset&) { NotBuilt(); }
void WebPageItem::Store(Kavo::Data::DataRecordset&) { NotBuilt(); }
void WebPageItem::Reset() {
    ID = PageID = WorkflowState = Position = 0;
    Active = true;
    DontCache = AlwaysBuild = false;
}
void WebPageItem::Validate(int) {}
void WebPageItem::Validate() { Validate(-1); }
void WebPageItem::CopyAndStoreDeepFrom(const WebPageItem* const, const WebPage* const) { NotBuilt(); }
void WebPageItem::StorePosition() { NotBuilt(); }
void WebPageItem::UpdateCalculatedFields() {}
CString WebPageItem::CalcExcerpt() const { return Name + " "; }
boost::shared_ptr<WebPage> WebPageItem::GetPage() const { NotBuilt(); }
CString WebPageItem::GenerateObjectID(WebProject* const, const CString&, long) { NotBuilt(); }
bool WebPageItem::IsObjectIDInUse(WebProject* const, const CString&, long) { NotBuilt(); }
CString WebPageItem::StoreImportExportValues() const { NotBuilt(); }
void WebPageItem::LoadImportExportValues(const CString&) { NotBuilt(); }
void WebPageItem::ValidateItem(int, unsigned int, unsigned int, unsigned int) const {}

} // namespace Common::Webbing
