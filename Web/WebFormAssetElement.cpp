/*
 * Implements one form element: construction, registration with its form, joining and leaving the
 * form's element list, reading and writing one "field" XML element, and display text and ordering.
 * Create wraps each new element in a shared pointer and adds it to the form's heap with Add. Store
 * can then find that pointer with Find and append it to the form's list. StoreValues writes
 * numbers and flags as attributes and texts as child elements; LoadValues reads the same layout
 * back. Anything missing from the XML keeps the element's current value, so Reset beforehand
 * yields the defaults.
 */
#include "Web/WebFormAssetElement.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebFormAsset.h"

#include <algorithm>

namespace Common::Webbing {
namespace {

using namespace KtCommonWebTemplate::Resources;

// Returns the text of the child element called name, or current when there is none; an empty child
// gives an empty string, not current.
CString ChildText(const IXMLDOMNodePtr& node, const char* name, const CString& current) {
    const IXMLDOMNodePtr child = node.SelectSingleNode(name);
    return child ? child.GetText() : current;
}

} // namespace

// The qualified call runs this class's Reset directly; it does not go through the virtual table.
WebFormAssetElement::WebFormAssetElement(WebProject* const web) : WebEntityBase(web) { WebFormAssetElement::Reset(); }
// A null form leaves both the web and the owner null, and the element then belongs to no form.
WebFormAssetElement::WebFormAssetElement(WebFormAsset* const form)
    : WebEntityBase(form ? form->GetWeb() : nullptr), m_form(form) {
    WebFormAssetElement::Reset();
}
// The defaulted copy also copies m_form, so a copy belongs to the same form as its original.
WebFormAssetElement::WebFormAssetElement(const WebFormAssetElement& other) = default;
WebFormAssetElement& WebFormAssetElement::operator=(const WebFormAssetElement& other) = default;
WebFormAssetElement::~WebFormAssetElement() = default;

// Add puts the element only in the form's heap, not in get_Elements; Store does that later. With a
// null form the element is in no heap, so its Store does nothing.
WebFormAssetElement::Ptr WebFormAssetElement::Create(WebFormAsset* const form) {
    Ptr element(new WebFormAssetElement(form));
    if (form) form->Add(element);
    return element;
}

WebFormAssetElement::Ptr WebFormAssetElement::Create(WebFormAssetElement& other) {
    Ptr element(new WebFormAssetElement(other));
    if (other.m_form) other.m_form->Add(element);
    return element;
}

// m_form is not touched, so a reset element stays with its form; the type becomes FieldTypeNone
// and the width 50.
void WebFormAssetElement::Reset() {
    m_id = 0;
    m_name.Empty();
    m_fieldType = FieldTypeNone;
    m_position = 0;
    m_defaultValue.Empty();
    m_width = 50;
    m_height = 0;
    m_values.clear();
    m_value.Empty();
    m_attributes.Empty();
    m_isMultiline = false;
    m_isRequired = false;
}

// Only a new element (ID 0) with a form is appended. Find must return the pointer that Create
// registered; an element that was never registered stays out of the list.
void WebFormAssetElement::Store() {
    if (!m_form || m_id != 0) return;
    const Ptr self = m_form->Find(this);
    if (self) m_form->get_Elements().push_back(self);
}

// The search first looks for this very object, then for the first entry with the same ID. That
// lets a copy made by Create(other) remove its listed original; at most one entry is erased.
void WebFormAssetElement::Delete() {
    if (!m_form) return;
    auto& elements = m_form->get_Elements();
    auto found = std::find_if(elements.begin(), elements.end(), [this](const Ptr& e) { return e.get() == this; });
    if (found == elements.end())
        found = std::find_if(elements.begin(), elements.end(), [this](const Ptr& e) { return e && e->m_id == m_id; });
    if (found != elements.end()) elements.erase(found);
}

// Any other value, FieldTypeNone included, gives an empty string.
CString WebFormAssetElement::GetFieldTypeDisplayName(long fieldType) {
    switch (fieldType) {
    case FieldTypeTextbox: return LoadMessageText(IDS_FORMELEMENT_TEXTBOX);
    case FieldTypeList: return LoadMessageText(IDS_FORMELEMENT_LIST);
    case FieldTypeRadiobutton: return LoadMessageText(IDS_FORMELEMENT_RADIOBUTTON);
    case FieldTypeCheckbox: return LoadMessageText(IDS_FORMELEMENT_CHECKBOX);
    case FieldTypeAdditionalText: return LoadMessageText(IDS_FORMELEMENT_ADDITIONALTEXT);
    case FieldTypeDescription: return LoadMessageText(IDS_FORMELEMENT_DESCRIPTION);
    case FieldTypeSeparator: return LoadMessageText(IDS_FORMELEMENT_SEPARATOR);
    default: return CString();
    }
}

unsigned int WebFormAssetElement::GetDisplayIcon() const { return IDI_FORM_ELEMENT; }

_variant_t WebFormAssetElement::GetColumnDisplayText(int column) const {
    if (column == 0) return _variant_t(m_name);
    if (column == 1) return _variant_t(GetFieldTypeDisplayName(m_fieldType));
    return WebEntityBase::GetColumnDisplayText(column);
}

// When other is an element, only the positions decide, whatever the column. They are compared
// rather than subtracted, so values far apart cannot overflow.
int WebFormAssetElement::CompareColumn(EntityDisplayBase* const other, int column) const {
    if (const auto* element = dynamic_cast<const WebFormAssetElement*>(other))
        return m_position < element->m_position ? -1 : m_position > element->m_position ? 1 : 0;
    return WebEntityBase::CompareColumn(other, column);
}

// The "values" child is written even when the list is empty. On load, its presence clears the
// list, so an emptied list reads back empty.
void WebFormAssetElement::StoreValues(IXMLDOMElementPtr field) const {
    field.SetAttribute("id", m_id);
    field.SetAttribute("name", m_name);
    field.SetAttribute("type", m_fieldType);
    field.SetAttribute("position", m_position);
    field.SetAttribute("width", m_width);
    field.SetAttribute("height", m_height);
    field.SetAttribute("multiline", Kavo::Convert::ToBString(m_isMultiline));
    field.SetAttribute("required", Kavo::Convert::ToBString(m_isRequired));
    const IXMLDOMDocumentPtr document = field.GetOwnerDocument();
    const auto appendText = [&](const char* name, const CString& text) {
        IXMLDOMElementPtr child = document.CreateElement(name);
        child.PutText(text);
        return field.AppendChild(child);
    };
    appendText("defaultvalue", m_defaultValue);
    appendText("attributes", m_attributes);
    appendText("value", m_value);
    const IXMLDOMElementPtr values = document.CreateElement("values");
    for (const CString& value : m_values) {
        IXMLDOMElementPtr entry = document.CreateElement("value");
        entry.PutText(value);
        values.AppendChild(entry);
    }
    field.AppendChild(values);
}

// Attributes are read with ToLong or ToBoolean on their text. A missing attribute or child keeps
// the current value. "value" matches only the direct child, not the entries under "values".
void WebFormAssetElement::LoadValues(IXMLDOMNodePtr field) {
    const auto number = [&field](const char* name, long current) {
        return field.HasAttribute(name) ? Kavo::Convert::ToLong(_variant_t(field.GetAttributeText(name))) : current;
    };
    const auto flag = [&field](const char* name, bool current) {
        return field.HasAttribute(name) ? Kavo::Convert::ToBoolean(_variant_t(field.GetAttributeText(name))) : current;
    };
    m_id = number("id", m_id);
    if (field.HasAttribute("name")) m_name = field.GetAttributeText("name");
    m_fieldType = number("type", m_fieldType);
    m_position = number("position", m_position);
    m_width = number("width", m_width);
    m_height = number("height", m_height);
    m_isMultiline = flag("multiline", m_isMultiline);
    m_isRequired = flag("required", m_isRequired);
    m_defaultValue = ChildText(field, "defaultvalue", m_defaultValue);
    m_value = ChildText(field, "value", m_value);
    m_attributes = ChildText(field, "attributes", m_attributes);
    // The list is replaced only when a "values" child exists; without one, the current list stays.
    if (field.SelectSingleNode("values")) {
        m_values.clear();
        for (const IXMLDOMNodePtr& value : field.SelectNodes("values/value")) m_values.push_back(value.GetText());
    }
}

// Only the number of values is printed, not their texts.
CString WebFormAssetElement::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "ID = " << m_id << "\n";
    text << "Name = " << m_name << "\n";
    text << "FieldType = " << m_fieldType << "\n";
    text << "Position = " << m_position << "\n";
    text << "DefaultValue = " << m_defaultValue << "\n";
    text << "Width = " << m_width << "\n";
    text << "Height = " << m_height << "\n";
    text << "Values.size() = " << static_cast<long>(m_values.size()) << "\n";
    text << "Value = " << m_value << "\n";
    text << "Attributes = " << m_attributes << "\n";
    text << "IsMultiline = " << (m_isMultiline ? 1 : 0) << "\n";
    text << "IsRequired = " << (m_isRequired ? 1 : 0) << "\n";
    return text.ToString();
}

// Strict ascending order by position; both pointers must be non-null, and equal positions compare
// as equivalent.
bool LessWFE(const boost::shared_ptr<WebFormAssetElement>& a, const boost::shared_ptr<WebFormAssetElement>& b) {
    return a->get_Position() < b->get_Position();
}

} // namespace Common::Webbing
