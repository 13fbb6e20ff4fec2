#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

namespace Common::Webbing {

// A multi-line field of simple HTML (type "text-multiline-relative").
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionMultiLineRelative : public WebGenericStyleFieldDefinitionMultiLineBase {
public:
    ~WebGenericStyleFieldDefinitionMultiLineRelative() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionMultiLineRelative& other);

    Ptr CloneInto(WebStyleBase* style) const override;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionMultiLineRelative(WebStyleBase* style);
    WebGenericStyleFieldDefinitionMultiLineRelative(const WebGenericStyleFieldDefinitionMultiLineRelative& other);
};

} // namespace Common::Webbing
