#include "Web/WebGenericStyleFieldDefinitionLine.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionLine::WebGenericStyleFieldDefinitionLine(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionBase(style, FieldTypeLine) {
    WebGenericStyleFieldDefinitionLine::Reset();
}
WebGenericStyleFieldDefinitionLine::WebGenericStyleFieldDefinitionLine(
    const WebGenericStyleFieldDefinitionLine& other) = default;
WebGenericStyleFieldDefinitionLine::~WebGenericStyleFieldDefinitionLine() = default;

WebGenericStyleFieldDefinitionLine::Ptr WebGenericStyleFieldDefinitionLine::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionLine(style));
}
WebGenericStyleFieldDefinitionLine::Ptr
WebGenericStyleFieldDefinitionLine::Create(WebGenericStyleFieldDefinitionLine& other) {
    return Register(new WebGenericStyleFieldDefinitionLine(other));
}
WebGenericStyleFieldDefinitionLine::Ptr WebGenericStyleFieldDefinitionLine::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionLine>(style);
}

void WebGenericStyleFieldDefinitionLine::Reset() {
    WebGenericStyleFieldDefinitionBase::Reset();
    Height = 0.0;
    ShowLine = false;
}

void WebGenericStyleFieldDefinitionLine::Load(const IXMLDOMNodePtr& node) {
    WebGenericStyleFieldDefinitionBase::Load(node);
    ReadAttribute(node, "height", Height);
    ReadAttribute(node, "showline", ShowLine);
}

void WebGenericStyleFieldDefinitionLine::Store(const IXMLDOMElementPtr& element) {
    WebGenericStyleFieldDefinitionBase::Store(element);
    element.SetAttribute("height", Height);
    element.SetAttribute("showline", ShowLine);
}

CString WebGenericStyleFieldDefinitionLine::FormatString(const _variant_t& value) const {
    return Kavo::Convert::ToString(value);
}

CString WebGenericStyleFieldDefinitionLine::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebGenericStyleFieldDefinitionBase::Dump(indentLevel));
    text << "Height = " << Height << "\n";
    text << "ShowLine = " << (ShowLine ? 1 : 0) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
