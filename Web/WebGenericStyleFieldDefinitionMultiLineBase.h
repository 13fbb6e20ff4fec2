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

    CString Dump(unsigned int indentLevel) const override;
    void Reset() override;
    void Load(const IXMLDOMNodePtr& node) override;
    using WebGenericStyleFieldDefinitionBase::Load;
    void Store(const IXMLDOMElementPtr& element) override;
    using WebGenericStyleFieldDefinitionBase::Store;
    // The value as text.
    CString FormatString(const _variant_t& value) const override;

    double Height;

protected:
    WebGenericStyleFieldDefinitionMultiLineBase(WebStyleBase* style, FieldTypeEnum type);
    WebGenericStyleFieldDefinitionMultiLineBase(const WebGenericStyleFieldDefinitionMultiLineBase& other);
};

} // namespace Common::Webbing
