/*
 * Declares the field definition for FieldTypeTextMultiLineRelative on top of the multi-line base.
 * Both of its constructors are private, so instances come only from the base class.
 */
#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

namespace Common::Webbing {

// A multi-line field of simple HTML (type "text-multiline-relative").
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionMultiLineRelative
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionMultiLineRelative,
                                              WebGenericStyleFieldDefinitionMultiLineBase> {
public:
    ~WebGenericStyleFieldDefinitionMultiLineRelative() override;

private:
    // The friendship lets the base class reach both private constructors, the one that creates and
    // the one that copies.
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionMultiLineRelative(WebStyleBase* style);
    WebGenericStyleFieldDefinitionMultiLineRelative(const WebGenericStyleFieldDefinitionMultiLineRelative& other);
};

} // namespace Common::Webbing
