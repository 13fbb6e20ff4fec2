/*
 * Keeps the settings of a URL selection field: six switches and two filter strings. They are
 * reset, read from XML attributes, written back under the same attribute names, and dumped for
 * diagnosis. Stored values are shown through WebHelper as the readable name of the linked object.
 */
#include "Web/WebGenericStyleFieldDefinitionUrlSelect.h"

#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"
#include "Web/WebHelper.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionUrlSelect::WebGenericStyleFieldDefinitionUrlSelect(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeUrlSelect) {
    // Qualified so this class's version runs explicitly during construction; the switches have no
    // initializers of their own and would otherwise start indeterminate.
    WebGenericStyleFieldDefinitionUrlSelect::ResetOwnFields();
}
WebGenericStyleFieldDefinitionUrlSelect::WebGenericStyleFieldDefinitionUrlSelect(
    const WebGenericStyleFieldDefinitionUrlSelect& other) = default;
WebGenericStyleFieldDefinitionUrlSelect::~WebGenericStyleFieldDefinitionUrlSelect() = default;

void WebGenericStyleFieldDefinitionUrlSelect::ResetOwnFields() {
    CanSelectPages = false;
    CanSelectPageItems = false;
    CanSelectFileAssets = false;
    CanSelectLinkAssets = false;
    CanSelectGenericUrl = false;
    CanEnterLinkTarget = false;
    FilterName.Empty();
    FilterCategory.Empty();
}

// The attribute names here must match those StoreOwnFields writes, or a stored definition would
// not load back.
void WebGenericStyleFieldDefinitionUrlSelect::LoadOwnFields(const IXMLDOMNodePtr& node) {
    ReadAttribute(node, "canselectpages", CanSelectPages);
    ReadAttribute(node, "canselectpageitems", CanSelectPageItems);
    ReadAttribute(node, "canselectfileassets", CanSelectFileAssets);
    ReadAttribute(node, "canselectlinkassets", CanSelectLinkAssets);
    ReadAttribute(node, "canselectgenericurl", CanSelectGenericUrl);
    ReadAttribute(node, "canenterlinktarget", CanEnterLinkTarget);
    ReadAttribute(node, "filtername", FilterName);
    ReadAttribute(node, "filtercategory", FilterCategory);
}

// Writes all eight members every time, under the names LoadOwnFields reads, so a store followed by
// a load gives the same values back.
void WebGenericStyleFieldDefinitionUrlSelect::StoreOwnFields(const IXMLDOMElementPtr& element) {
    element.SetAttribute("canselectpages", CanSelectPages);
    element.SetAttribute("canselectpageitems", CanSelectPageItems);
    element.SetAttribute("canselectfileassets", CanSelectFileAssets);
    element.SetAttribute("canselectlinkassets", CanSelectLinkAssets);
    element.SetAttribute("canselectgenericurl", CanSelectGenericUrl);
    element.SetAttribute("canenterlinktarget", CanEnterLinkTarget);
    element.SetAttribute("filtername", FilterName);
    element.SetAttribute("filtercategory", FilterCategory);
}

// The value becomes text first. An object link then turns into the readable name of its target;
// any other text comes back as the string itself, and so does any value when GetWeb() gives no
// project.
CString WebGenericStyleFieldDefinitionUrlSelect::FormatString(const _variant_t& value) const {
    return WebHelper::GetUserReadableObjectName(Kavo::Convert::ToString(value), GetWeb());
}

// Switches print as 1 or 0, one "Name = value" line per member, in the same order as the
// attributes.
void WebGenericStyleFieldDefinitionUrlSelect::DumpOwnFields(Kavo::Text::StringBuilder& text) const {
    text << "CanSelectPages = " << (CanSelectPages ? 1 : 0) << "\n";
    text << "CanSelectPageItems = " << (CanSelectPageItems ? 1 : 0) << "\n";
    text << "CanSelectFileAssets = " << (CanSelectFileAssets ? 1 : 0) << "\n";
    text << "CanSelectLinkAssets = " << (CanSelectLinkAssets ? 1 : 0) << "\n";
    text << "CanSelectGenericUrl = " << (CanSelectGenericUrl ? 1 : 0) << "\n";
    text << "CanEnterLinkTarget = " << (CanEnterLinkTarget ? 1 : 0) << "\n";
    text << "FilterName = " << FilterName << "\n";
    text << "FilterCategory = " << FilterCategory << "\n";
}

} // namespace Common::Webbing
