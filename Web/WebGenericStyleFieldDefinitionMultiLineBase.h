#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// The common part of the multi-line text fields: the height hint of the editing control
// (attribute "height", 4 lines by default). Their values display as they are.
// Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionMultiLineBase : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionMultiLineBase() override;

    double Height;

protected:
    WebGenericStyleFieldDefinitionMultiLineBase(WebStyleBase* style, FieldTypeEnum type);
    WebGenericStyleFieldDefinitionMultiLineBase(const WebGenericStyleFieldDefinitionMultiLineBase& other);

    void ResetOwnFields() override;
    void LoadOwnFields(const IXMLDOMNodePtr& node) override;
    void StoreOwnFields(const IXMLDOMElementPtr& element) override;
    void DumpOwnFields(Kavo::Text::StringBuilder& text) const override;
};

} // namespace Common::Webbing
