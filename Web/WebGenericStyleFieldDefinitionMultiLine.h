#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

namespace Common::Webbing {

// A multi-line text field (type "text-multiline").
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionMultiLine : public WebGenericStyleFieldDefinitionMultiLineBase {
public:
    ~WebGenericStyleFieldDefinitionMultiLine() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionMultiLine& other);

    Ptr CloneInto(WebStyleBase* style) const override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionMultiLine(WebStyleBase* style);
    WebGenericStyleFieldDefinitionMultiLine(const WebGenericStyleFieldDefinitionMultiLine& other);
};

} // namespace Common::Webbing
