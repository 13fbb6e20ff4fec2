#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A single-line text field (type "text-singleline"); its values display as they are.
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionSingleLine
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionSingleLine> {
public:
    ~WebGenericStyleFieldDefinitionSingleLine() override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionSingleLine(WebStyleBase* style);
    WebGenericStyleFieldDefinitionSingleLine(const WebGenericStyleFieldDefinitionSingleLine& other);
};

} // namespace Common::Webbing
