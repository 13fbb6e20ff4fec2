/*
 * Builds the multi-line field definition by passing the style and FieldTypeTextMultiLineBr to the
 * shared base template. Copying and destruction are defaulted, so the type tag is its only own
 * behaviour.
 */
#include "Web/WebGenericStyleFieldDefinitionMultiLineBr.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLineBr::WebGenericStyleFieldDefinitionMultiLineBr(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeEnum::FieldTypeTextMultiLineBr) {}
WebGenericStyleFieldDefinitionMultiLineBr::WebGenericStyleFieldDefinitionMultiLineBr(
    const WebGenericStyleFieldDefinitionMultiLineBr& other) = default;
WebGenericStyleFieldDefinitionMultiLineBr::~WebGenericStyleFieldDefinitionMultiLineBr() = default;

} // namespace Common::Webbing
