#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A user-defined field (type "custom"): the editing application gives it meaning by
// SubTypeString. Its values display as they are.
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionCustom : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionCustom() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionCustom& other);

    // The value as text.
    CString FormatString(const _variant_t& value) const override;
    Ptr CloneInto(WebStyleBase* style) const override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionCustom(WebStyleBase* style);
    WebGenericStyleFieldDefinitionCustom(const WebGenericStyleFieldDefinitionCustom& other);
};

} // namespace Common::Webbing
