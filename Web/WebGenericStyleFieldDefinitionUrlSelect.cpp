#include "Web/WebGenericStyleFieldDefinitionUrlSelect.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"
#include "Web/WebHelper.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionUrlSelect::WebGenericStyleFieldDefinitionUrlSelect(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionBase(style, FieldTypeUrlSelect) {
    WebGenericStyleFieldDefinitionUrlSelect::Reset();
}
WebGenericStyleFieldDefinitionUrlSelect::WebGenericStyleFieldDefinitionUrlSelect(
    const WebGenericStyleFieldDefinitionUrlSelect& other) = default;
WebGenericStyleFieldDefinitionUrlSelect::~WebGenericStyleFieldDefinitionUrlSelect() = default;

WebGenericStyleFieldDefinitionUrlSelect::Ptr WebGenericStyleFieldDefinitionUrlSelect::Create(WebStyleBase* style) {
    return Register(new WebGenericStyleFieldDefinitionUrlSelect(style));
}
WebGenericStyleFieldDefinitionUrlSelect::Ptr
WebGenericStyleFieldDefinitionUrlSelect::Create(WebGenericStyleFieldDefinitionUrlSelect& other) {
    return Register(new WebGenericStyleFieldDefinitionUrlSelect(other));
}
WebGenericStyleFieldDefinitionUrlSelect::Ptr
WebGenericStyleFieldDefinitionUrlSelect::CloneInto(WebStyleBase* style) const {
    return CloneAs<WebGenericStyleFieldDefinitionUrlSelect>(style);
}

void WebGenericStyleFieldDefinitionUrlSelect::Reset() {
    WebGenericStyleFieldDefinitionBase::Reset();
    CanSelectPages = false;
    CanSelectPageItems = false;
    CanSelectFileAssets = false;
    CanSelectLinkAssets = false;
    CanSelectGenericUrl = false;
    CanEnterLinkTarget = false;
    FilterName.Empty();
    FilterCategory.Empty();
}

void WebGenericStyleFieldDefinitionUrlSelect::Load(const IXMLDOMNodePtr& node) {
    WebGenericStyleFieldDefinitionBase::Load(node);
    ReadAttribute(node, "canselectpages", CanSelectPages);
    ReadAttribute(node, "canselectpageitems", CanSelectPageItems);
    ReadAttribute(node, "canselectfileassets", CanSelectFileAssets);
    ReadAttribute(node, "canselectlinkassets", CanSelectLinkAssets);
    ReadAttribute(node, "canselectgenericurl", CanSelectGenericUrl);
    ReadAttribute(node, "canenterlinktarget", CanEnterLinkTarget);
    ReadAttribute(node, "filtername", FilterName);
    ReadAttribute(node, "filtercategory", FilterCategory);
}

void WebGenericStyleFieldDefinitionUrlSelect::Store(const IXMLDOMElementPtr& element) {
    WebGenericStyleFieldDefinitionBase::Store(element);
    element.SetAttribute("canselectpages", CanSelectPages);
    element.SetAttribute("canselectpageitems", CanSelectPageItems);
    element.SetAttribute("canselectfileassets", CanSelectFileAssets);
    element.SetAttribute("canselectlinkassets", CanSelectLinkAssets);
    element.SetAttribute("canselectgenericurl", CanSelectGenericUrl);
    element.SetAttribute("canenterlinktarget", CanEnterLinkTarget);
    element.SetAttribute("filtername", FilterName);
    element.SetAttribute("filtercategory", FilterCategory);
}

CString WebGenericStyleFieldDefinitionUrlSelect::FormatString(const _variant_t& value) const {
    return WebHelper::GetUserReadableObjectName(Kavo::Convert::ToString(value), GetWeb());
}

CString WebGenericStyleFieldDefinitionUrlSelect::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebGenericStyleFieldDefinitionBase::Dump(indentLevel));
    text << "CanSelectPages = " << (CanSelectPages ? 1 : 0) << "\n";
    text << "CanSelectPageItems = " << (CanSelectPageItems ? 1 : 0) << "\n";
    text << "CanSelectFileAssets = " << (CanSelectFileAssets ? 1 : 0) << "\n";
    text << "CanSelectLinkAssets = " << (CanSelectLinkAssets ? 1 : 0) << "\n";
    text << "CanSelectGenericUrl = " << (CanSelectGenericUrl ? 1 : 0) << "\n";
    text << "CanEnterLinkTarget = " << (CanEnterLinkTarget ? 1 : 0) << "\n";
    text << "FilterName = " << FilterName << "\n";
    text << "FilterCategory = " << FilterCategory << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
