/*
 * Constructs and destroys custom definitions; they keep only the common fields, so they have no
 * own-field hooks and the default copy carries those fields member-wise.
 */
#include "Web/WebGenericStyleFieldDefinitionCustom.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionCustom::WebGenericStyleFieldDefinitionCustom(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeEnum::FieldTypeCustom) {}
WebGenericStyleFieldDefinitionCustom::WebGenericStyleFieldDefinitionCustom(
    const WebGenericStyleFieldDefinitionCustom& other) = default;
WebGenericStyleFieldDefinitionCustom::~WebGenericStyleFieldDefinitionCustom() = default;

} // namespace Common::Webbing
