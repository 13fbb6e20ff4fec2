#include "Web/WebGenericStyleFieldDefinitionMultiLine.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLine::WebGenericStyleFieldDefinitionMultiLine(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionMultiLineBase(style, FieldTypeEnum::FieldTypeTextMultiLine) {}
WebGenericStyleFieldDefinitionMultiLine::WebGenericStyleFieldDefinitionMultiLine(
    const WebGenericStyleFieldDefinitionMultiLine& other) = default;
WebGenericStyleFieldDefinitionMultiLine::~WebGenericStyleFieldDefinitionMultiLine() = default;

WebGenericStyleFieldDefinitionMultiLine::Ptr WebGenericStyleFieldDefinitionMultiLine::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionMultiLine(style));
}
WebGenericStyleFieldDefinitionMultiLine::Ptr
WebGenericStyleFieldDefinitionMultiLine::Create(WebGenericStyleFieldDefinitionMultiLine& other) {
    return Register(new WebGenericStyleFieldDefinitionMultiLine(other));
}
WebGenericStyleFieldDefinitionMultiLine::Ptr
WebGenericStyleFieldDefinitionMultiLine::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionMultiLine>(style);
}

} // namespace Common::Webbing
