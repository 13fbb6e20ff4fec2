#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A separator in the editing form (type "line"), drawn as a line when ShowLine is set.
// Values display as they are. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionLine
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionLine> {
public:
    ~WebGenericStyleFieldDefinitionLine() override;

    double Height;
    bool ShowLine;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionLine(WebStyleBase* style);
    WebGenericStyleFieldDefinitionLine(const WebGenericStyleFieldDefinitionLine& other);

    void ResetOwnFields() override;
    void LoadOwnFields(const IXMLDOMNodePtr& node) override;
    void StoreOwnFields(const IXMLDOMElementPtr& element) override;
    void DumpOwnFields(Kavo::Text::StringBuilder& text) const override;
};

} // namespace Common::Webbing
