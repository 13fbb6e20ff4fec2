/*
 * Keeps the two filter texts of an image selection as the attributes "filtername" and
 * "filtercategory" beside the common fields, and turns a stored object link into the linked
 * image's readable name through WebHelper, within the definition's project.
 */
#include "Web/WebGenericStyleFieldDefinitionImageSelect.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"
#include "Web/WebHelper.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionImageSelect::WebGenericStyleFieldDefinitionImageSelect(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeImageSelect) {}
WebGenericStyleFieldDefinitionImageSelect::WebGenericStyleFieldDefinitionImageSelect(
    const WebGenericStyleFieldDefinitionImageSelect& other) = default;
WebGenericStyleFieldDefinitionImageSelect::~WebGenericStyleFieldDefinitionImageSelect() = default;

// Both filters go back to empty, the state a new definition starts in.
void WebGenericStyleFieldDefinitionImageSelect::ResetOwnFields() {
    FilterName.Empty();
    FilterCategory.Empty();
}

// An absent attribute keeps the filter's current value, so loading over an edited definition
// leaves that filter as it was.
void WebGenericStyleFieldDefinitionImageSelect::LoadOwnFields(const IXMLDOMNodePtr& node) {
    ReadAttribute(node, "filtername", FilterName);
    ReadAttribute(node, "filtercategory", FilterCategory);
}

// Both attributes are written even when empty.
void WebGenericStyleFieldDefinitionImageSelect::StoreOwnFields(const IXMLDOMElementPtr& element) {
    element.SetAttribute("filtername", FilterName);
    element.SetAttribute("filtercategory", FilterCategory);
}

CString WebGenericStyleFieldDefinitionImageSelect::FormatString(const _variant_t& value) const {
    return WebHelper::GetUserReadableObjectName(Kavo::Convert::ToString(value), GetWeb());
}

void WebGenericStyleFieldDefinitionImageSelect::DumpOwnFields(Kavo::Text::StringBuilder& text) const {
    text << "FilterName = " << FilterName << "\n";
    text << "FilterCategory = " << FilterCategory << "\n";
}

} // namespace Common::Webbing
