#include "Web/WebGenericStyleFieldDefinitionMultiLineBr.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLineBr::WebGenericStyleFieldDefinitionMultiLineBr(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionMultiLineBase(style, FieldTypeEnum::FieldTypeTextMultiLineBr) {}
WebGenericStyleFieldDefinitionMultiLineBr::WebGenericStyleFieldDefinitionMultiLineBr(
    const WebGenericStyleFieldDefinitionMultiLineBr& other) = default;
WebGenericStyleFieldDefinitionMultiLineBr::~WebGenericStyleFieldDefinitionMultiLineBr() = default;

WebGenericStyleFieldDefinitionMultiLineBr::Ptr WebGenericStyleFieldDefinitionMultiLineBr::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionMultiLineBr(style));
}
WebGenericStyleFieldDefinitionMultiLineBr::Ptr
WebGenericStyleFieldDefinitionMultiLineBr::Create(WebGenericStyleFieldDefinitionMultiLineBr& other) {
    return Register(new WebGenericStyleFieldDefinitionMultiLineBr(other));
}
WebGenericStyleFieldDefinitionMultiLineBr::Ptr
WebGenericStyleFieldDefinitionMultiLineBr::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionMultiLineBr>(style);
}

} // namespace Common::Webbing
