#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLineBase::WebGenericStyleFieldDefinitionMultiLineBase(WebStyleBase* style,
                                                                                         FieldTypeEnum type)
    : WebGenericStyleFieldDefinitionBase(style, type) {
    WebGenericStyleFieldDefinitionMultiLineBase::Reset();
}

WebGenericStyleFieldDefinitionMultiLineBase::WebGenericStyleFieldDefinitionMultiLineBase(
    const WebGenericStyleFieldDefinitionMultiLineBase& other) = default;
WebGenericStyleFieldDefinitionMultiLineBase::~WebGenericStyleFieldDefinitionMultiLineBase() = default;

void WebGenericStyleFieldDefinitionMultiLineBase::Reset() {
    WebGenericStyleFieldDefinitionBase::Reset();
    Height = 4.0;
}

void WebGenericStyleFieldDefinitionMultiLineBase::Load(const IXMLDOMNodePtr& node) {
    WebGenericStyleFieldDefinitionBase::Load(node);
    ReadAttribute(node, "height", Height);
}

void WebGenericStyleFieldDefinitionMultiLineBase::Store(const IXMLDOMElementPtr& element) {
    WebGenericStyleFieldDefinitionBase::Store(element);
    element.SetAttribute("height", Height);
}

CString WebGenericStyleFieldDefinitionMultiLineBase::FormatString(const _variant_t& value) const {
    return Kavo::Convert::ToString(value);
}

CString WebGenericStyleFieldDefinitionMultiLineBase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebGenericStyleFieldDefinitionBase::Dump(indentLevel));
    text << "Height = " << Height << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
