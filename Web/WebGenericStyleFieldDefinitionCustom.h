#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A user-defined field (type "custom"): the editing application gives it meaning by
// SubTypeString. Its values display as they are.
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionCustom
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionCustom> {
public:
    ~WebGenericStyleFieldDefinitionCustom() override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionCustom(WebStyleBase* style);
    WebGenericStyleFieldDefinitionCustom(const WebGenericStyleFieldDefinitionCustom& other);
};

} // namespace Common::Webbing
