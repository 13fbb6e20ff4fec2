#include "Web/WebStyleBase.h"

namespace Common::Webbing {

WebStyleBase::WebStyleBase(WebProject* const web) : WebEntityBase(web) { WebStyleBase::Reset(); }
WebStyleBase::WebStyleBase(const WebStyleBase& other) = default;
WebStyleBase& WebStyleBase::operator=(const WebStyleBase& other) = default;
WebStyleBase::~WebStyleBase() = default;

CString WebStyleBase::Dump(unsigned int indentLevel) const { return WebEntityBase::Dump(indentLevel); }
void WebStyleBase::Load(Kavo::Data::DataRecordset&) {}
void WebStyleBase::Store(Kavo::Data::DataRecordset&) {}
void WebStyleBase::Reset() {
    Name.Empty();
    m_fieldDefs.Empty();
    IsUserSelectable = true;
}
long WebStyleBase::GetFieldCount() const { return 0; }
void WebStyleBase::LoadValues(const CString& xml) { m_fieldDefs = xml; }
CString WebStyleBase::StoreValues() const { return m_fieldDefs; }

} // namespace Common::Webbing
