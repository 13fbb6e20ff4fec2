/*
 * Holds a separator's height hint and whether it is drawn, both as attributes; a new separator has
 * height 0 and no line, the state Reset restores.
 */
#include "Web/WebGenericStyleFieldDefinitionLine.h"

#include "Kavo/Text/StringBuilder.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionLine::WebGenericStyleFieldDefinitionLine(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeLine) {
    // The call is qualified and gives the own fields their defaults here, because virtual dispatch
    // during construction goes no further than this class.
    WebGenericStyleFieldDefinitionLine::ResetOwnFields();
}
WebGenericStyleFieldDefinitionLine::WebGenericStyleFieldDefinitionLine(
    const WebGenericStyleFieldDefinitionLine& other) = default;
WebGenericStyleFieldDefinitionLine::~WebGenericStyleFieldDefinitionLine() = default;

void WebGenericStyleFieldDefinitionLine::ResetOwnFields() {
    Height = 0.0;
    ShowLine = false;
}

void WebGenericStyleFieldDefinitionLine::LoadOwnFields(const IXMLDOMNodePtr& node) {
    ReadAttribute(node, "height", Height);
    // A "showline" value that is not a boolean raises Kavo::InvalidCastException, after Height has
    // already been read.
    ReadAttribute(node, "showline", ShowLine);
}

void WebGenericStyleFieldDefinitionLine::StoreOwnFields(const IXMLDOMElementPtr& element) {
    element.SetAttribute("height", Height);
    element.SetAttribute("showline", ShowLine);
}

void WebGenericStyleFieldDefinitionLine::DumpOwnFields(Kavo::Text::StringBuilder& text) const {
    text << "Height = " << Height << "\n";
    text << "ShowLine = " << (ShowLine ? 1 : 0) << "\n";
}

} // namespace Common::Webbing
