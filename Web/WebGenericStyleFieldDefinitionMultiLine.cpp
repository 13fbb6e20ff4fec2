/*
 * Constructs multi-line text definitions of type "text-multiline"; the height field and its hooks
 * come from the multi-line base, and the default copy carries them along.
 */
#include "Web/WebGenericStyleFieldDefinitionMultiLine.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLine::WebGenericStyleFieldDefinitionMultiLine(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeEnum::FieldTypeTextMultiLine) {}
WebGenericStyleFieldDefinitionMultiLine::WebGenericStyleFieldDefinitionMultiLine(
    const WebGenericStyleFieldDefinitionMultiLine& other) = default;
WebGenericStyleFieldDefinitionMultiLine::~WebGenericStyleFieldDefinitionMultiLine() = default;

} // namespace Common::Webbing
