#include "Web/WebGenericStyleFieldDefinitionInfoText.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionInfoText::WebGenericStyleFieldDefinitionInfoText(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionBase(style, FieldTypeInfoText) {
    WebGenericStyleFieldDefinitionInfoText::Reset();
}
WebGenericStyleFieldDefinitionInfoText::WebGenericStyleFieldDefinitionInfoText(
    const WebGenericStyleFieldDefinitionInfoText& other) = default;
WebGenericStyleFieldDefinitionInfoText::~WebGenericStyleFieldDefinitionInfoText() = default;

WebGenericStyleFieldDefinitionInfoText::Ptr WebGenericStyleFieldDefinitionInfoText::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionInfoText(style));
}
WebGenericStyleFieldDefinitionInfoText::Ptr
WebGenericStyleFieldDefinitionInfoText::Create(WebGenericStyleFieldDefinitionInfoText& other) {
    return Register(new WebGenericStyleFieldDefinitionInfoText(other));
}
WebGenericStyleFieldDefinitionInfoText::Ptr
WebGenericStyleFieldDefinitionInfoText::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionInfoText>(style);
}

void WebGenericStyleFieldDefinitionInfoText::Reset() {
    WebGenericStyleFieldDefinitionBase::Reset();
    Text.Empty();
    Height = 1.0;
}

void WebGenericStyleFieldDefinitionInfoText::Load(const IXMLDOMNodePtr& node) {
    WebGenericStyleFieldDefinitionBase::Load(node);
    ReadAttribute(node, "height", Height);
    ReadChildText(node, "text", Text);
}

void WebGenericStyleFieldDefinitionInfoText::Store(const IXMLDOMElementPtr& element) {
    WebGenericStyleFieldDefinitionBase::Store(element);
    element.SetAttribute("height", Height);
    AppendChildText(element, "text", Text);
}

CString WebGenericStyleFieldDefinitionInfoText::FormatString(const _variant_t& value) const {
    return Kavo::Convert::ToString(value);
}

CString WebGenericStyleFieldDefinitionInfoText::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebGenericStyleFieldDefinitionBase::Dump(indentLevel));
    text << "Text = " << Text << "\n";
    text << "Height = " << Height << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
