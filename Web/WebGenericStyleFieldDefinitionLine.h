#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

namespace Common::Webbing {

// A separator in the editing form (type "line"), drawn as a line when ShowLine is set.
// Values display as they are. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionLine : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionLine() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionLine& other);

    CString Dump(unsigned int indentLevel) const override;
    void Reset() override;
    void Load(const IXMLDOMNodePtr& node) override;
    using WebGenericStyleFieldDefinitionBase::Load;
    void Store(const IXMLDOMElementPtr& element) override;
    using WebGenericStyleFieldDefinitionBase::Store;
    CString FormatString(const _variant_t& value) const override;
    Ptr CloneInto(WebStyleBase* style) const override;

    double Height;
    bool ShowLine;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionLine(WebStyleBase* style);
    WebGenericStyleFieldDefinitionLine(const WebGenericStyleFieldDefinitionLine& other);
};

} // namespace Common::Webbing
