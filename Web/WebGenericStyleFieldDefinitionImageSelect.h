#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// An image selection (type "image-select"): a value is an object link to an image asset
// and displays as the readable name of the linked image. The filters narrow the choice
// in the editing application. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionImageSelect : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionImageSelect() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionImageSelect& other);

    CString Dump(unsigned int indentLevel) const override;
    void Reset() override;
    void Load(const IXMLDOMNodePtr& node) override;
    using WebGenericStyleFieldDefinitionBase::Load;
    void Store(const IXMLDOMElementPtr& element) override;
    using WebGenericStyleFieldDefinitionBase::Store;
    CString FormatString(const _variant_t& value) const override;
    Ptr CloneInto(WebStyleBase* style) const override;

    CString FilterName;
    CString FilterCategory;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionImageSelect(WebStyleBase* style);
    WebGenericStyleFieldDefinitionImageSelect(const WebGenericStyleFieldDefinitionImageSelect& other);
};

} // namespace Common::Webbing
