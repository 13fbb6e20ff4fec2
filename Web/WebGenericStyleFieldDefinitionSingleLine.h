#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A single-line text field (type "text-singleline"); its values display as they are.
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionSingleLine : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionSingleLine() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionSingleLine& other);

    // The value as text.
    CString FormatString(const _variant_t& value) const override;
    Ptr CloneInto(WebStyleBase* style) const override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionSingleLine(WebStyleBase* style);
    WebGenericStyleFieldDefinitionSingleLine(const WebGenericStyleFieldDefinitionSingleLine& other);
};

} // namespace Common::Webbing
