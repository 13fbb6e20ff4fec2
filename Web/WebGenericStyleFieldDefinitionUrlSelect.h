#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A URL selection (type "url-select"): a value is an object link or a typed URL and
// displays as the readable name of its target. The switches say what the editing
// application offers for choice; the filters narrow it. Errors as the base.
// Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionUrlSelect
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionUrlSelect> {
public:
    ~WebGenericStyleFieldDefinitionUrlSelect() override;

    CString FormatString(const _variant_t& value) const override;

    bool CanSelectPages;
    bool CanSelectPageItems;
    bool CanSelectFileAssets;
    bool CanSelectLinkAssets;
    bool CanSelectGenericUrl;
    bool CanEnterLinkTarget;
    CString FilterName;
    CString FilterCategory;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionUrlSelect(WebStyleBase* style);
    WebGenericStyleFieldDefinitionUrlSelect(const WebGenericStyleFieldDefinitionUrlSelect& other);

    void ResetOwnFields() override;
    void LoadOwnFields(const IXMLDOMNodePtr& node) override;
    void StoreOwnFields(const IXMLDOMElementPtr& element) override;
    void DumpOwnFields(Kavo::Text::StringBuilder& text) const override;
};

} // namespace Common::Webbing
