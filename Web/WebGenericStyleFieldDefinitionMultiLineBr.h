#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

namespace Common::Webbing {

// A multi-line text field whose line breaks are kept (type "text-multiline-br").
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionMultiLineBr
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionMultiLineBr,
                                              WebGenericStyleFieldDefinitionMultiLineBase> {
public:
    ~WebGenericStyleFieldDefinitionMultiLineBr() override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionMultiLineBr(WebStyleBase* style);
    WebGenericStyleFieldDefinitionMultiLineBr(const WebGenericStyleFieldDefinitionMultiLineBr& other);
};

} // namespace Common::Webbing
