#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

namespace Common::Webbing {

// A multi-line text field whose line breaks are kept (type "text-multiline-br").
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionMultiLineBr : public WebGenericStyleFieldDefinitionMultiLineBase {
public:
    ~WebGenericStyleFieldDefinitionMultiLineBr() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionMultiLineBr& other);

    Ptr CloneInto(WebStyleBase* style) const override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionMultiLineBr(WebStyleBase* style);
    WebGenericStyleFieldDefinitionMultiLineBr(const WebGenericStyleFieldDefinitionMultiLineBr& other);
};

} // namespace Common::Webbing
