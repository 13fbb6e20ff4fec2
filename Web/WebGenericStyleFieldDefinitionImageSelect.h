#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// An image selection (type "image-select"): a value is an object link to an image asset
// and displays as the readable name of the linked image. The filters narrow the choice
// in the editing application. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionImageSelect
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionImageSelect> {
public:
    ~WebGenericStyleFieldDefinitionImageSelect() override;

    CString FormatString(const _variant_t& value) const override;

    CString FilterName;
    CString FilterCategory;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionImageSelect(WebStyleBase* style);
    WebGenericStyleFieldDefinitionImageSelect(const WebGenericStyleFieldDefinitionImageSelect& other);

    void ResetOwnFields() override;
    void LoadOwnFields(const IXMLDOMNodePtr& node) override;
    void StoreOwnFields(const IXMLDOMElementPtr& element) override;
    void DumpOwnFields(Kavo::Text::StringBuilder& text) const override;
};

} // namespace Common::Webbing
