#include "Web/WebGenericStyleFieldDefinitionImageSelect.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"
#include "Web/WebHelper.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionImageSelect::WebGenericStyleFieldDefinitionImageSelect(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionBase(style, FieldTypeImageSelect) {}
WebGenericStyleFieldDefinitionImageSelect::WebGenericStyleFieldDefinitionImageSelect(
    const WebGenericStyleFieldDefinitionImageSelect& other) = default;
WebGenericStyleFieldDefinitionImageSelect::~WebGenericStyleFieldDefinitionImageSelect() = default;

WebGenericStyleFieldDefinitionImageSelect::Ptr WebGenericStyleFieldDefinitionImageSelect::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionImageSelect(style));
}
WebGenericStyleFieldDefinitionImageSelect::Ptr
WebGenericStyleFieldDefinitionImageSelect::Create(WebGenericStyleFieldDefinitionImageSelect& other) {
    return Register(new WebGenericStyleFieldDefinitionImageSelect(other));
}
WebGenericStyleFieldDefinitionImageSelect::Ptr
WebGenericStyleFieldDefinitionImageSelect::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionImageSelect>(style);
}

void WebGenericStyleFieldDefinitionImageSelect::Reset() {
    WebGenericStyleFieldDefinitionBase::Reset();
    FilterName.Empty();
    FilterCategory.Empty();
}

void WebGenericStyleFieldDefinitionImageSelect::Load(const IXMLDOMNodePtr& node) {
    WebGenericStyleFieldDefinitionBase::Load(node);
    ReadAttribute(node, "filtername", FilterName);
    ReadAttribute(node, "filtercategory", FilterCategory);
}

void WebGenericStyleFieldDefinitionImageSelect::Store(const IXMLDOMElementPtr& element) {
    WebGenericStyleFieldDefinitionBase::Store(element);
    element.SetAttribute("filtername", FilterName);
    element.SetAttribute("filtercategory", FilterCategory);
}

CString WebGenericStyleFieldDefinitionImageSelect::FormatString(const _variant_t& value) const {
    return WebHelper::GetUserReadableObjectName(Kavo::Convert::ToString(value), GetWeb());
}

CString WebGenericStyleFieldDefinitionImageSelect::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebGenericStyleFieldDefinitionBase::Dump(indentLevel));
    text << "FilterName = " << FilterName << "\n";
    text << "FilterCategory = " << FilterCategory << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
