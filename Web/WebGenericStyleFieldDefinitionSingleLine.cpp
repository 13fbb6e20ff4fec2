#include "Web/WebGenericStyleFieldDefinitionSingleLine.h"

#include "Kavo/Convert.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionSingleLine::WebGenericStyleFieldDefinitionSingleLine(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionBase(style, FieldTypeEnum::FieldTypeTextSingleLine) {}
WebGenericStyleFieldDefinitionSingleLine::WebGenericStyleFieldDefinitionSingleLine(
    const WebGenericStyleFieldDefinitionSingleLine& other) = default;
WebGenericStyleFieldDefinitionSingleLine::~WebGenericStyleFieldDefinitionSingleLine() = default;

WebGenericStyleFieldDefinitionSingleLine::Ptr WebGenericStyleFieldDefinitionSingleLine::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionSingleLine(style));
}
WebGenericStyleFieldDefinitionSingleLine::Ptr
WebGenericStyleFieldDefinitionSingleLine::Create(WebGenericStyleFieldDefinitionSingleLine& other) {
    return Register(new WebGenericStyleFieldDefinitionSingleLine(other));
}
WebGenericStyleFieldDefinitionSingleLine::Ptr
WebGenericStyleFieldDefinitionSingleLine::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionSingleLine>(style);
}

CString WebGenericStyleFieldDefinitionSingleLine::FormatString(const _variant_t& value) const {
    return Kavo::Convert::ToString(value);
}

} // namespace Common::Webbing
