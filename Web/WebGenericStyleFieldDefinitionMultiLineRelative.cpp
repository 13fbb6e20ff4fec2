/*
 * Creates the multi-line field definition tagged FieldTypeTextMultiLineRelative by handing the
 * style to the shared base template. Copying and destruction stay defaulted, so the type tag is
 * all that sets it apart.
 */
#include "Web/WebGenericStyleFieldDefinitionMultiLineRelative.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLineRelative::WebGenericStyleFieldDefinitionMultiLineRelative(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeEnum::FieldTypeTextMultiLineRelative) {}
WebGenericStyleFieldDefinitionMultiLineRelative::WebGenericStyleFieldDefinitionMultiLineRelative(
    const WebGenericStyleFieldDefinitionMultiLineRelative& other) = default;
WebGenericStyleFieldDefinitionMultiLineRelative::~WebGenericStyleFieldDefinitionMultiLineRelative() = default;

} // namespace Common::Webbing
