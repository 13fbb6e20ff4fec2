/*
 * Keeps a list field's edit flag, height hint and entries: the flags as attributes, each entry as
 * a "value" child of "values". Loading depends on the subtype, which the common Load reads before
 * the hooks run. The form subtype replaces the stored entries with the project's current form
 * names and shows a chosen form link as a message naming that form.
 */
#include "Web/WebGenericStyleFieldDefinitionList.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebAssetManager.h"
#include "Web/WebFormAsset.h"
#include "Web/WebHelper.h"
#include "Web/WebProject.h"

namespace Common::Webbing {

WebGenericStyleFieldDefinitionList::WebGenericStyleFieldDefinitionList(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeList) {
    // Sets the defaults that Reset restores: not editable, height 10, no entries.
    WebGenericStyleFieldDefinitionList::ResetOwnFields();
}
WebGenericStyleFieldDefinitionList::WebGenericStyleFieldDefinitionList(
    const WebGenericStyleFieldDefinitionList& other) = default;
WebGenericStyleFieldDefinitionList::~WebGenericStyleFieldDefinitionList() = default;

void WebGenericStyleFieldDefinitionList::ResetOwnFields() {
    CanEdit = false;
    Height = 10.0;
    Values.clear();
}

void WebGenericStyleFieldDefinitionList::LoadOwnFields(const IXMLDOMNodePtr& node) {
    ReadAttribute(node, "canedit", CanEdit);
    ReadAttribute(node, "height", Height);
    switch (SubType) {
    case SubTypeNormal:
        // Each values/value text is appended in document order.
        for (const IXMLDOMNodePtr& value : node.SelectNodes("values/value")) Values.push_back(value.GetText());
        break;
    case SubTypeListFormAsset: {
        // The forms as they are now, whatever was stored.
        Values.clear();
        WebProject* const web = GetWeb();
        // Without a project or an asset manager, the list stays empty.
        if (web && web->AssetManager) web->AssetManager->GetAllFormNames(Values);
        break;
    }
    // The article overview subtype keeps its entries as they were.
    default: break;
    }
}

void WebGenericStyleFieldDefinitionList::StoreOwnFields(const IXMLDOMElementPtr& element) {
    element.SetAttribute("canedit", CanEdit);
    element.SetAttribute("height", Height);
    // The "values" element is written for every subtype, and it is empty when there are no
    // entries.
    IXMLDOMElementPtr values = element.AppendChild(element.GetOwnerDocument().CreateElement("values"));
    for (const CString& value : Values) AppendChildText(values, "value", value);
}

CString WebGenericStyleFieldDefinitionList::FormatString(const _variant_t& value) const {
    const CString text = Kavo::Convert::ToString(value);
    if (SubType != SubTypeListFormAsset) return text;
    // No form chosen: nothing to tell.
    if (text.IsEmpty()) return text;
    const CString objectID = WebHelper::ExtractObjectIDString(text, WebHelper::ObjectTypeForm);
    WebProject* const web = GetWeb();
    // Without a project or an asset manager, the name is empty and the message is still returned.
    const CString formName =
        web && web->AssetManager ? web->AssetManager->GetFormAssetByObjectID(objectID)->get_Name() : CString();
    return LoadMessageText(KtCommonWebTemplate::Resources::IDS_ARTICLE_CONTAINS_FORM, formName);
}

void WebGenericStyleFieldDefinitionList::DumpOwnFields(Kavo::Text::StringBuilder& text) const {
    text << "CanEdit = " << (CanEdit ? 1 : 0) << "\n";
    text << "Height = " << Height << "\n";
    text << "Values.size() = " << static_cast<long>(Values.size()) << "\n";
}

} // namespace Common::Webbing
