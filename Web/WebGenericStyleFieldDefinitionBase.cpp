/*
 * Common part of a style's field definitions. The Types table gives each concrete type its XML
 * text and factory, and it serves both directions of the type-name mapping as well as Create.
 * Register adds a new definition to its style's heap; Store appends it to the style's FieldDefs,
 * and Delete removes it again. Load(node) reads the shared attributes and children, resolves the
 * subtype, fills in a missing label and help text, and then calls LoadOwnFields. Store(element)
 * draws an ID if there is none, writes the shared part, then calls StoreOwnFields; Reset likewise
 * ends with ResetOwnFields.
 */
#include "Web/WebGenericStyleFieldDefinitionBase.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebGenericStyleFieldDefinitionCustom.h"
#include "Web/WebGenericStyleFieldDefinitionDateTime.h"
#include "Web/WebGenericStyleFieldDefinitionImageSelect.h"
#include "Web/WebGenericStyleFieldDefinitionInfoText.h"
#include "Web/WebGenericStyleFieldDefinitionLine.h"
#include "Web/WebGenericStyleFieldDefinitionList.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLine.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBr.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineRelative.h"
#include "Web/WebGenericStyleFieldDefinitionSingleLine.h"
#include "Web/WebGenericStyleFieldDefinitionUrlSelect.h"
#include "Web/WebStyleBase.h"

#include <algorithm>
#include <cstdint>

namespace Common::Webbing {
namespace {

using namespace KtCommonWebTemplate::Resources;
using Base = WebGenericStyleFieldDefinitionBase;

// One row of the type table; create is the concrete class's static Create.
struct TypeEntry {
    Base::FieldTypeEnum type;
    const char* xmlText;
    Base::Ptr (*create)(WebStyleBase*);
};

// Every type that has a class, with its XML text and factory.
const TypeEntry Types[] = {
    {Base::FieldTypeTextSingleLine, "text-singleline", &WebGenericStyleFieldDefinitionSingleLine::Create},
    {Base::FieldTypeTextMultiLine, "text-multiline", &WebGenericStyleFieldDefinitionMultiLine::Create},
    {Base::FieldTypeTextMultiLineBr, "text-multiline-br", &WebGenericStyleFieldDefinitionMultiLineBr::Create},
    {Base::FieldTypeTextMultiLineRelative, "text-multiline-relative",
     &WebGenericStyleFieldDefinitionMultiLineRelative::Create},
    {Base::FieldTypeDateTime, "datetime", &WebGenericStyleFieldDefinitionDateTime::Create},
    {Base::FieldTypeList, "list", &WebGenericStyleFieldDefinitionList::Create},
    {Base::FieldTypeImageSelect, "image-select", &WebGenericStyleFieldDefinitionImageSelect::Create},
    {Base::FieldTypeUrlSelect, "url-select", &WebGenericStyleFieldDefinitionUrlSelect::Create},
    {Base::FieldTypeInfoText, "infotext", &WebGenericStyleFieldDefinitionInfoText::Create},
    {Base::FieldTypeLine, "line", &WebGenericStyleFieldDefinitionLine::Create},
    {Base::FieldTypeCustom, "custom", &WebGenericStyleFieldDefinitionCustom::Create},
};

// Linear search that returns the first row with that type, or null for a type that has no row.
const TypeEntry* FindType(Base::FieldTypeEnum type) {
    for (const TypeEntry& entry : Types)
        if (entry.type == type) return &entry;
    return nullptr;
}

} // namespace

WebGenericStyleFieldDefinitionBase::WebGenericStyleFieldDefinitionBase(WebStyleBase* style, FieldTypeEnum type)
    : WebEntityBase(style ? style->GetWeb() : nullptr), Style(style), SubType(SubTypeNormal), m_fieldType(type) {
    WebGenericStyleFieldDefinitionBase::Reset();
}

WebGenericStyleFieldDefinitionBase::WebGenericStyleFieldDefinitionBase(
    const WebGenericStyleFieldDefinitionBase& other) = default;
WebGenericStyleFieldDefinitionBase&
WebGenericStyleFieldDefinitionBase::operator=(const WebGenericStyleFieldDefinitionBase& other) = default;
WebGenericStyleFieldDefinitionBase::~WebGenericStyleFieldDefinitionBase() = default;

// A type without a row gives an empty string; the XML then carries an empty type.
CString WebGenericStyleFieldDefinitionBase::FieldTypeToXmlAttributeString(FieldTypeEnum type) {
    const TypeEntry* entry = FindType(type);
    return entry ? CString(entry->xmlText) : CString();
}

// Comparison is exact and case-sensitive. An empty or unlisted text gives FieldTypeUnknown.
WebGenericStyleFieldDefinitionBase::FieldTypeEnum
WebGenericStyleFieldDefinitionBase::XmlAttributeStringToFieldType(const CString& text) {
    for (const TypeEntry& entry : Types)
        if (text == entry.xmlText) return entry.type;
    return FieldTypeUnknown;
}

// Returns a null pointer for a type without a row; otherwise the concrete factory builds the
// definition for that style.
WebGenericStyleFieldDefinitionBase::Ptr WebGenericStyleFieldDefinitionBase::Create(FieldTypeEnum type,
                                                                                   WebStyleBase* style) {
    const TypeEntry* entry = FindType(type);
    return entry ? entry->create(style) : Ptr();
}

// Takes ownership of created, which must not be null. Without a style the definition is in no
// heap, so its Store later does nothing.
WebGenericStyleFieldDefinitionBase::Ptr
WebGenericStyleFieldDefinitionBase::Register(WebGenericStyleFieldDefinitionBase* created) {
    Ptr definition(created);
    if (created->Style) created->Style->Add(definition);
    return definition;
}

// Only the back pointers change: the definition is neither taken out of the old style's heap or
// FieldDefs nor added to the new style's.
void WebGenericStyleFieldDefinitionBase::MoveTo(WebStyleBase* style) {
    Style = style;
    m_web = style ? style->GetWeb() : nullptr;
}

// The type, the subtype, its text and the style are kept; only the shared values are cleared
// before the subclass clears its own.
void WebGenericStyleFieldDefinitionBase::Reset() {
    ID = 0;
    Name.Empty();
    Position = 0;
    Required = false;
    Label.Empty();
    DefaultValue.Empty();
    Validation.Empty();
    ValidationFlags.Empty();
    HelpText.Empty();
    Width = 0.0;
    ResetOwnFields();
}

// Acts only while IsEmpty holds and the style's heap has this object. The style must be saved for
// anything to be written.
void WebGenericStyleFieldDefinitionBase::Store() {
    if (!Style || !IsEmpty()) return;
    const Ptr self = Style->Find(this);
    if (!self) return;
    // A second Store before the style is saved must not list the field twice.
    auto& list = Style->FieldDefs;
    if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void WebGenericStyleFieldDefinitionBase::Delete() {
    if (!Style) return;
    auto& list = Style->FieldDefs;
    auto found = std::find_if(list.begin(), list.end(), [this](const Ptr& entry) { return entry.get() == this; });
    // A copy stands for the listed definition with its ID; new definitions (ID 0) are
    // not interchangeable.
    if (found == list.end() && ID != 0)
        found = std::find_if(list.begin(), list.end(), [this](const Ptr& entry) { return entry && entry->ID == ID; });
    if (found != list.end()) list.erase(found);
}

// Draws random numbers cut to 32 bits until one is non-zero and unused by any entry in the style's
// FieldDefs; zero is rejected because it marks a new definition. Without a style, any non-zero
// number is taken.
long WebGenericStyleFieldDefinitionBase::DrawID() const {
    for (;;) {
        const long id = static_cast<std::int32_t>(Kavo::Security::Cryptography::Simple::GetRandomNumber());
        if (id == 0) continue;
        if (!Style || std::none_of(Style->FieldDefs.begin(), Style->FieldDefs.end(),
                                   [id](const Ptr& entry) { return entry && entry->ID == id; }))
            return id;
    }
}

// The standard help text is message IDS_FIELD_DEFAULT_HELPTEXT formatted with the current label.
CString WebGenericStyleFieldDefinitionBase::GetStandardHelpText() const {
    return LoadMessageText(IDS_FIELD_DEFAULT_HELPTEXT, Label);
}

// Each ReadAttribute overload leaves field unchanged when the attribute is absent and converts the
// attribute text otherwise.
void WebGenericStyleFieldDefinitionBase::ReadAttribute(const IXMLDOMNodePtr& node, const char* name, long& field) {
    if (node.HasAttribute(name)) field = Kavo::Convert::ToLong(_variant_t(node.GetAttributeText(name)));
}

void WebGenericStyleFieldDefinitionBase::ReadAttribute(const IXMLDOMNodePtr& node, const char* name, bool& field) {
    if (node.HasAttribute(name)) field = Kavo::Convert::ToBoolean(_variant_t(node.GetAttributeText(name)));
}

void WebGenericStyleFieldDefinitionBase::ReadAttribute(const IXMLDOMNodePtr& node, const char* name, double& field) {
    if (node.HasAttribute(name)) field = Kavo::Convert::ToDouble(_variant_t(node.GetAttributeText(name)));
}

void WebGenericStyleFieldDefinitionBase::ReadAttribute(const IXMLDOMNodePtr& node, const char* name, CString& field) {
    if (node.HasAttribute(name)) field = node.GetAttributeText(name);
}

// A missing child keeps the field; an empty child sets it to an empty string.
void WebGenericStyleFieldDefinitionBase::ReadChildText(const IXMLDOMNodePtr& node, const char* name, CString& field) {
    const IXMLDOMNodePtr child = node.SelectSingleNode(name);
    if (child) field = child.GetText();
}

// The child is written even for empty text, so after a load that field is empty rather than kept.
void WebGenericStyleFieldDefinitionBase::AppendChildText(const IXMLDOMElementPtr& element, const char* name,
                                                         const CString& text) {
    IXMLDOMElementPtr child = element.GetOwnerDocument().CreateElement(name);
    child.PutText(text);
    element.AppendChild(child);
}

// Values that the node lacks keep their current values, so a prior Reset yields defaults. An
// unknown subtype raises ApplicationException after the shared values are already read and before
// LoadOwnFields runs.
void WebGenericStyleFieldDefinitionBase::Load(const IXMLDOMNodePtr& node) {
    ReadAttribute(node, "id", ID);
    ReadAttribute(node, "name", Name);
    ReadAttribute(node, "position", Position);
    ReadAttribute(node, "required", Required);
    ReadChildText(node, "label", Label);
    ReadChildText(node, "defaultvalue", DefaultValue);
    ReadChildText(node, "validation", Validation);
    ReadChildText(node, "validationflags", ValidationFlags);
    ReadChildText(node, "helptext", HelpText);
    ReadAttribute(node, "width", Width);
    // The raw text is kept as it stands; custom fields show it in their type name, and Store
    // writes it back unchanged.
    SubTypeString = node.GetAttributeText("subtype");

    if (SubTypeString.IsEmpty() || SubTypeString == "normal")
        SubType = SubTypeNormal;
    else if (SubTypeString == "list-formasset")
        SubType = SubTypeListFormAsset;
    else if (SubTypeString == "custom-webarticle-overview")
        SubType = SubTypeCustomWebArticleOverview;
    else
        RaiseMessage<Kavo::ApplicationException>(IDS_FIELD_UNKNOWN_SUBTYPE, SubTypeString);

    // The label must be filled before the help text. For example, name "City" with no label,
    // required and no help text gives label "City" and the standard help text built from "City".
    if (Label.IsEmpty()) Label = Name;
    if (Required && HelpText.IsEmpty()) HelpText = GetStandardHelpText();
    LoadOwnFields(node);
}

// Writing assigns a new ID first, so every stored definition carries a non-zero ID, and this
// object keeps that ID afterwards.
void WebGenericStyleFieldDefinitionBase::Store(const IXMLDOMElementPtr& element) {
    if (ID == 0) ID = DrawID();
    element.SetAttribute("id", ID);
    element.SetAttribute("name", Name);
    element.SetAttribute("type", FieldTypeToXmlAttributeString(m_fieldType));
    element.SetAttribute("position", Position);
    element.SetAttribute("required", Required);
    element.SetAttribute("width", Width);
    // Without it a form list or a custom field would come back as a plain one.
    CString subtype = SubTypeString;
    // The subtype is derived only when no subtype text was read; an explicit text always wins.
    if (subtype.IsEmpty() && SubType == SubTypeListFormAsset) subtype = "list-formasset";
    if (subtype.IsEmpty() && SubType == SubTypeCustomWebArticleOverview) subtype = "custom-webarticle-overview";
    if (!subtype.IsEmpty()) element.SetAttribute("subtype", subtype);
    AppendChildText(element, "label", Label);
    AppendChildText(element, "defaultvalue", DefaultValue);
    AppendChildText(element, "validation", Validation);
    AppendChildText(element, "validationflags", ValidationFlags);
    // The standard text is rebuilt from the label on load, so it follows label changes.
    AppendChildText(element, "helptext", HelpText == GetStandardHelpText() ? CString() : HelpText);
    StoreOwnFields(element);
}

// Column 0 or -1 requires a name; any other column passes.
void WebGenericStyleFieldDefinitionBase::Validate(int column) {
    if ((column == 0 || column == -1) && Name.IsEmpty()) RaiseMessage<ValidationException>(IDS_FIELD_NAME_MISSING);
}

_variant_t WebGenericStyleFieldDefinitionBase::GetColumnDisplayText(int column) const {
    if (column == 0) return _variant_t(Name);
    if (column == 1) return _variant_t(GetTypeAndSubtypeAsString());
    return WebEntityBase::GetColumnDisplayText(column);
}

// The base formats any value with Kavo::Convert::ToString.
CString WebGenericStyleFieldDefinitionBase::FormatString(const _variant_t& value) const {
    return Kavo::Convert::ToString(value);
}

unsigned int WebGenericStyleFieldDefinitionBase::GetDisplayIcon() const { return IDI_FIELD_DEFINITION; }

int WebGenericStyleFieldDefinitionBase::CompareColumn(EntityDisplayBase* const other, int column) const {
    // Against anything that is not a field definition, the base comparison decides.
    const auto* definition = dynamic_cast<const WebGenericStyleFieldDefinitionBase*>(other);
    if (!definition) return WebEntityBase::CompareColumn(other, column);
    // Compared rather than subtracted: positions far apart would overflow an int.
    return Position < definition->Position ? -1 : Position > definition->Position ? 1 : 0;
}

// A list shows the form-selection name when its subtype is the form list. A custom field's name is
// formatted with its subtype text. Types outside the switch give an empty string.
CString WebGenericStyleFieldDefinitionBase::GetTypeAndSubtypeAsString() const {
    switch (m_fieldType) {
    case FieldTypeTextSingleLine: return LoadMessageText(IDS_FIELDTYPE_SINGLELINE);
    case FieldTypeTextMultiLine: return LoadMessageText(IDS_FIELDTYPE_MULTILINE);
    case FieldTypeTextMultiLineBr: return LoadMessageText(IDS_FIELDTYPE_MULTILINE_BR);
    case FieldTypeTextMultiLineRelative: return LoadMessageText(IDS_FIELDTYPE_MULTILINE_RELATIVE);
    case FieldTypeDateTime: return LoadMessageText(IDS_FIELDTYPE_DATETIME);
    case FieldTypeList:
        return LoadMessageText(SubType == SubTypeListFormAsset ? IDS_FIELDTYPE_FORMSELECTION : IDS_FIELDTYPE_LIST);
    case FieldTypeImageSelect: return LoadMessageText(IDS_FIELDTYPE_IMAGESELECT);
    case FieldTypeUrlSelect: return LoadMessageText(IDS_FIELDTYPE_URLSELECT);
    case FieldTypeInfoText: return LoadMessageText(IDS_FIELDTYPE_INFOTEXT);
    case FieldTypeLine: return LoadMessageText(IDS_FIELDTYPE_LINE);
    case FieldTypeCustom: return LoadMessageText(IDS_FIELDTYPE_CUSTOM, SubTypeString);
    default: return CString();
    }
}

CString WebGenericStyleFieldDefinitionBase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "ID = " << ID << "\n";
    text << "Name = " << Name << "\n";
    text << "FieldType = " << m_fieldType << "\n";
    text << "SubType = " << SubType << "\n";
    text << "SubTypeString = " << SubTypeString << "\n";
    text << "Position = " << Position << "\n";
    text << "Required = " << (Required ? 1 : 0) << "\n";
    text << "Label = " << Label << "\n";
    text << "DefaultValue = " << DefaultValue << "\n";
    text << "Validation = " << Validation << "\n";
    text << "ValidationFlags = " << ValidationFlags << "\n";
    text << "HelpText = " << HelpText << "\n";
    text << "Width = " << Width << "\n";
    DumpOwnFields(text);
    return std::move(text).ToString();
}

// Strict ascending order by position; both pointers must be non-null.
bool Less(const WebGenericStyleFieldDefinitionBase::Ptr& a, const WebGenericStyleFieldDefinitionBase::Ptr& b) {
    return a->Position < b->Position;
}

} // namespace Common::Webbing
