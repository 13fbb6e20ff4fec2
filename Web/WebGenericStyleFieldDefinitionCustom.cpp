#include "Web/WebGenericStyleFieldDefinitionCustom.h"

#include "Kavo/Convert.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionCustom::WebGenericStyleFieldDefinitionCustom(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionBase(style, FieldTypeEnum::FieldTypeCustom) {}
WebGenericStyleFieldDefinitionCustom::WebGenericStyleFieldDefinitionCustom(
    const WebGenericStyleFieldDefinitionCustom& other) = default;
WebGenericStyleFieldDefinitionCustom::~WebGenericStyleFieldDefinitionCustom() = default;

WebGenericStyleFieldDefinitionCustom::Ptr WebGenericStyleFieldDefinitionCustom::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionCustom(style));
}
WebGenericStyleFieldDefinitionCustom::Ptr
WebGenericStyleFieldDefinitionCustom::Create(WebGenericStyleFieldDefinitionCustom& other) {
    return Register(new WebGenericStyleFieldDefinitionCustom(other));
}
WebGenericStyleFieldDefinitionCustom::Ptr WebGenericStyleFieldDefinitionCustom::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionCustom>(style);
}

CString WebGenericStyleFieldDefinitionCustom::FormatString(const _variant_t& value) const {
    return Kavo::Convert::ToString(value);
}

} // namespace Common::Webbing
