#include "Web/WebGenericStyleFieldDefinitionMultiLineRelative.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLineRelative::WebGenericStyleFieldDefinitionMultiLineRelative(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionMultiLineBase(style, FieldTypeEnum::FieldTypeTextMultiLineRelative) {}
WebGenericStyleFieldDefinitionMultiLineRelative::WebGenericStyleFieldDefinitionMultiLineRelative(
    const WebGenericStyleFieldDefinitionMultiLineRelative& other) = default;
WebGenericStyleFieldDefinitionMultiLineRelative::~WebGenericStyleFieldDefinitionMultiLineRelative() = default;

WebGenericStyleFieldDefinitionMultiLineRelative::Ptr
WebGenericStyleFieldDefinitionMultiLineRelative::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionMultiLineRelative(style));
}
WebGenericStyleFieldDefinitionMultiLineRelative::Ptr
WebGenericStyleFieldDefinitionMultiLineRelative::Create(WebGenericStyleFieldDefinitionMultiLineRelative& other) {
    return Register(new WebGenericStyleFieldDefinitionMultiLineRelative(other));
}
WebGenericStyleFieldDefinitionMultiLineRelative::Ptr
WebGenericStyleFieldDefinitionMultiLineRelative::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionMultiLineRelative>(style);
}

} // namespace Common::Webbing
