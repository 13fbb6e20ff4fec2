#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// An informational text shown in the editing form (type "infotext"; the text in the
// child element "text"). Values display as they are. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionInfoText
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionInfoText> {
public:
    ~WebGenericStyleFieldDefinitionInfoText() override;

    CString Text;
    double Height;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionInfoText(WebStyleBase* style);
    WebGenericStyleFieldDefinitionInfoText(const WebGenericStyleFieldDefinitionInfoText& other);

    void ResetOwnFields() override;
    void LoadOwnFields(const IXMLDOMNodePtr& node) override;
    void StoreOwnFields(const IXMLDOMElementPtr& element) override;
    void DumpOwnFields(Kavo::Text::StringBuilder& text) const override;
};

} // namespace Common::Webbing
