#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// An informational text shown in the editing form (type "infotext"; the text in the
// child element "text"). Values display as they are. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionInfoText : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionInfoText() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionInfoText& other);

    CString Dump(unsigned int indentLevel) const override;
    void Reset() override;
    void Load(const IXMLDOMNodePtr& node) override;
    using WebGenericStyleFieldDefinitionBase::Load;
    void Store(const IXMLDOMElementPtr& element) override;
    using WebGenericStyleFieldDefinitionBase::Store;
    CString FormatString(const _variant_t& value) const override;
    Ptr CloneInto(WebStyleBase* style) const override;

    CString Text;
    double Height;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionInfoText(WebStyleBase* style);
    WebGenericStyleFieldDefinitionInfoText(const WebGenericStyleFieldDefinitionInfoText& other);
};

} // namespace Common::Webbing
