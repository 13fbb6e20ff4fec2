/*
 * Holds an informational text and its height hint: the height as the attribute "height", the text
 * as the child element "text", so it can span lines; a new definition starts at height 1 with no
 * text.
 */
#include "Web/WebGenericStyleFieldDefinitionInfoText.h"

#include "Kavo/Text/StringBuilder.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionInfoText::WebGenericStyleFieldDefinitionInfoText(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeInfoText) {
    // The call is qualified to make plain that this class's defaults are set; during construction
    // a virtual call would reach no further override anyway.
    WebGenericStyleFieldDefinitionInfoText::ResetOwnFields();
}
WebGenericStyleFieldDefinitionInfoText::WebGenericStyleFieldDefinitionInfoText(
    const WebGenericStyleFieldDefinitionInfoText& other) = default;
WebGenericStyleFieldDefinitionInfoText::~WebGenericStyleFieldDefinitionInfoText() = default;

void WebGenericStyleFieldDefinitionInfoText::ResetOwnFields() {
    Text.Empty();
    Height = 1.0;
}

void WebGenericStyleFieldDefinitionInfoText::LoadOwnFields(const IXMLDOMNodePtr& node) {
    ReadAttribute(node, "height", Height);
    ReadChildText(node, "text", Text);
}

void WebGenericStyleFieldDefinitionInfoText::StoreOwnFields(const IXMLDOMElementPtr& element) {
    element.SetAttribute("height", Height);
    AppendChildText(element, "text", Text);
}

void WebGenericStyleFieldDefinitionInfoText::DumpOwnFields(Kavo::Text::StringBuilder& text) const {
    text << "Text = " << Text << "\n";
    text << "Height = " << Height << "\n";
}

} // namespace Common::Webbing
