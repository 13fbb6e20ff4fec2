/*
 * Makes the single-line text field definition by passing the style and FieldTypeTextSingleLine to
 * the base template; copying and destruction stay defaulted.
 */
#include "Web/WebGenericStyleFieldDefinitionSingleLine.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionSingleLine::WebGenericStyleFieldDefinitionSingleLine(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeEnum::FieldTypeTextSingleLine) {}
WebGenericStyleFieldDefinitionSingleLine::WebGenericStyleFieldDefinitionSingleLine(
    const WebGenericStyleFieldDefinitionSingleLine& other) = default;
WebGenericStyleFieldDefinitionSingleLine::~WebGenericStyleFieldDefinitionSingleLine() = default;

} // namespace Common::Webbing
