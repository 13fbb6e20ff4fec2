/*
 * Declares the plain multi-line text definition; its factories and copy come from the template,
 * and its height field and hooks from the multi-line base.
 */
#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

namespace Common::Webbing {

// A multi-line text field (type "text-multiline").
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionMultiLine
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionMultiLine,
                                              WebGenericStyleFieldDefinitionMultiLineBase> {
public:
    ~WebGenericStyleFieldDefinitionMultiLine() override;

private:
    // The base's Make and CloneAs call these private constructors with new.
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionMultiLine(WebStyleBase* style);
    WebGenericStyleFieldDefinitionMultiLine(const WebGenericStyleFieldDefinitionMultiLine& other);
};

} // namespace Common::Webbing
