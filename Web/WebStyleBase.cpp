/*
 * Keeps a style's name, user-selectable flag and field definitions, and moves them between a
 * database row and the "styles" XML text of its FieldDefs column. Loading parses that text into
 * definitions created through the style's own registry. Storing rebuilds the text from the list in
 * its current order. A copy clones each definition into the new style, so no definition is shared
 * between two styles. Lookups search FieldDefs from the front and give an empty pointer when
 * nothing matches.
 */
#include "Web/WebStyleBase.h"

#include "Common/MessageRaising.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"

#include <algorithm>

namespace Common::Webbing {

using FieldDef = WebGenericStyleFieldDefinitionBase;

// Qualified call: during construction only this class's Reset can run, and the qualification makes
// that plain.
WebStyleBase::WebStyleBase(WebProject* const web) : WebEntityBase(web) { WebStyleBase::Reset(); }

WebStyleBase::WebStyleBase(const WebStyleBase& other)
    : WebEntityBase(other), Name(other.Name), IsUserSelectable(other.IsUserSelectable) {
    CopyFieldDefsFrom(other);
}

WebStyleBase& WebStyleBase::operator=(const WebStyleBase& other) {
    // Without this guard CopyFieldDefsFrom would empty the very list it is about to copy, leaving
    // the style with no definitions.
    if (this == &other) return *this;
    WebEntityBase::operator=(other);
    Name = other.Name;
    IsUserSelectable = other.IsUserSelectable;
    CopyFieldDefsFrom(other);
    return *this;
}

WebStyleBase::~WebStyleBase() = default;

// Shared definitions would keep pointing at the style they came from and outlive it.
void WebStyleBase::CopyFieldDefsFrom(const WebStyleBase& other) {
    // Both the list and the registry are emptied first, so the style ends up holding only the
    // clones, each made by CloneInto with this style as owner.
    FieldDefs.clear();
    Clear();
    for (const FieldDefPtr& definition : other.FieldDefs) FieldDefs.push_back(definition->CloneInto(this));
}

void WebStyleBase::Reset() {
    Name.Empty();
    FieldDefs.clear();
    Clear();
    IsUserSelectable = true;
    // Also forgets the row version that Load read.
    m_rowVersion = NoRowVersion;
}

void WebStyleBase::Load(Kavo::Data::DataRecordset& row) {
    // LoadValues appends to the current definitions; unlike put_FieldDefsXml, Load does not empty
    // them first.
    Name = row.GetText("Name");
    IsUserSelectable = row.GetBool("IsUserSelectable");
    LoadValues(row.GetText("FieldDefs"));
    LoadRowVersion(row);
}

void WebStyleBase::Store(Kavo::Data::DataRecordset& row) {
    if (row.GetText("Name") != Name) row["Name"] = Name;
    row["FieldDefs"] = StoreValues();
    row["IsUserSelectable"] = IsUserSelectable;
}

void WebStyleBase::put_FieldDefsXml(const CString& xml) {
    // The list and the registry are cleared before parsing, so the XML replaces the definitions
    // instead of adding to them.
    FieldDefs.clear();
    Clear();
    LoadValues(xml);
}

void WebStyleBase::LoadValues(const CString& xml) {
    // Rows written without definitions carry no document at all.
    if (xml.IsEmpty()) return;
    // Text that is not well-formed raises here, before any definition is made.
    const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
    for (const IXMLDOMNodePtr& node : document.SelectNodes("/styles/style")) {
        const CString typeText = node.GetAttributeText("type");
        // A type text that Create does not know yields an empty pointer, which is raised just
        // below with that text in the message.
        const FieldDefPtr definition = FieldDef::Create(FieldDef::XmlAttributeStringToFieldType(typeText), this);
        if (!definition)
            RaiseMessage<Kavo::ApplicationException>(KtCommonWebTemplate::Resources::IDS_STYLE_UNKNOWN_FIELDTYPE,
                                                     typeText);
        // A definition whose Load fails is taken back out of the registry before the error passes
        // on. It was not yet appended, so FieldDefs keeps only the fully read definitions.
        try {
            definition->Load(node);
        } catch (...) {
            Remove(definition);
            throw;
        }
        FieldDefs.push_back(definition);
    }
    // stable_sort keeps document order among definitions that Less does not tell apart. For
    // example, two equal ones stay in the order the XML listed them.
    std::stable_sort(FieldDefs.begin(), FieldDefs.end(), &Less);
}

CString WebStyleBase::StoreValues() const {
    // A new document is built on each call from FieldDefs in list order; each definition writes
    // itself onto its own "style" element under the root.
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("styles");
    IXMLDOMElementPtr root = document.GetDocumentElement();
    for (const FieldDefPtr& definition : FieldDefs) {
        IXMLDOMElementPtr element = root.AppendChild(document.CreateElement("style"));
        definition->Store(element);
    }
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

WebGenericStyleFieldDefinitionBase* WebStyleBase::GetField(long index) const { return GetFieldAP(index).get(); }

WebStyleBase::FieldDefPtr WebStyleBase::GetFieldAP(long index) const {
    // Negative or too-large positions give an empty pointer instead of failing; for example, index
    // 3 of a style with three definitions is empty.
    if (index < 0 || index >= GetFieldCount()) return FieldDefPtr();
    return FieldDefs[static_cast<std::size_t>(index)];
}

WebStyleBase::FieldDefPtr WebStyleBase::GetFieldByID(long id) const {
    const auto found = std::find_if(FieldDefs.begin(), FieldDefs.end(), [id](const FieldDefPtr& definition) {
        return FindStyleFieldDefByID()(definition, id);
    });
    return found == FieldDefs.end() ? FieldDefPtr() : *found;
}

WebStyleBase::FieldDefPtr WebStyleBase::GetFieldByName(const CString& name) const {
    const auto found = std::find_if(FieldDefs.begin(), FieldDefs.end(),
                                    [&name](const FieldDefPtr& definition) { return definition->Name == name; });
    return found == FieldDefs.end() ? FieldDefPtr() : *found;
}

CString WebStyleBase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    // The base entity's dump comes first, then this style's own values at the same indent.
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "Name = " << Name << "\n";
    text << "FieldDefs.size() = " << GetFieldCount() << "\n";
    text << "IsUserSelectable = " << (IsUserSelectable ? 1 : 0) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
