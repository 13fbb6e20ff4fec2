/*
 * Holds the height hint shared by the multi-line text fields as the attribute "height", defaulting
 * to 4; the derived class chooses the field type through the constructor.
 */
#include "Web/WebGenericStyleFieldDefinitionMultiLineBase.h"

#include "Kavo/Text/StringBuilder.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionMultiLineBase::WebGenericStyleFieldDefinitionMultiLineBase(WebStyleBase* style,
                                                                                         FieldTypeEnum type)
    : WebGenericStyleFieldDefinitionBase(style, type) {
    // The call is qualified and sets the height default here, since during construction a virtual
    // call would go no further than this class.
    WebGenericStyleFieldDefinitionMultiLineBase::ResetOwnFields();
}

WebGenericStyleFieldDefinitionMultiLineBase::WebGenericStyleFieldDefinitionMultiLineBase(
    const WebGenericStyleFieldDefinitionMultiLineBase& other) = default;
WebGenericStyleFieldDefinitionMultiLineBase::~WebGenericStyleFieldDefinitionMultiLineBase() = default;

void WebGenericStyleFieldDefinitionMultiLineBase::ResetOwnFields() { Height = 4.0; }

void WebGenericStyleFieldDefinitionMultiLineBase::LoadOwnFields(const IXMLDOMNodePtr& node) {
    // An absent "height" keeps the current value; a value that is not a number raises
    // Kavo::InvalidCastException.
    ReadAttribute(node, "height", Height);
}

void WebGenericStyleFieldDefinitionMultiLineBase::StoreOwnFields(const IXMLDOMElementPtr& element) {
    element.SetAttribute("height", Height);
}

void WebGenericStyleFieldDefinitionMultiLineBase::DumpOwnFields(Kavo::Text::StringBuilder& text) const {
    text << "Height = " << Height << "\n";
}

} // namespace Common::Webbing
