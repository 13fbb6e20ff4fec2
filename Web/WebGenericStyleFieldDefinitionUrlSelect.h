#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A URL selection (type "url-select"): a value is an object link or a typed URL and
// displays as the readable name of its target. The switches say what the editing
// application offers for choice; the filters narrow it. Errors as the base.
// Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionUrlSelect : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionUrlSelect() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionUrlSelect& other);

    CString Dump(unsigned int indentLevel) const override;
    void Reset() override;
    void Load(const IXMLDOMNodePtr& node) override;
    using WebGenericStyleFieldDefinitionBase::Load;
    void Store(const IXMLDOMElementPtr& element) override;
    using WebGenericStyleFieldDefinitionBase::Store;
    CString FormatString(const _variant_t& value) const override;
    Ptr CloneInto(WebStyleBase* style) const override;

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
};

} // namespace Common::Webbing
