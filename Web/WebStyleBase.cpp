#include "Web/WebStyleBase.h"

#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlException.h"
#include "Kavo/Xml/XmlHelper.h"

namespace Common::Webbing {

WebStyleBase::WebStyleBase(WebProject* const web) : WebEntityBase(web) { WebStyleBase::Reset(); }
WebStyleBase::WebStyleBase(const WebStyleBase& other) = default;
WebStyleBase& WebStyleBase::operator=(const WebStyleBase& other) = default;
WebStyleBase::~WebStyleBase() = default;

void WebStyleBase::Reset() {
    Name.Empty();
    m_fieldDefs.Empty();
    IsUserSelectable = true;
}

void WebStyleBase::Load(Kavo::Data::DataRecordset& row) {
    Name = row.GetText("Name");
    IsUserSelectable = row.GetBool("IsUserSelectable");
    LoadValues(row.GetText("FieldDefs"));
}

void WebStyleBase::Store(Kavo::Data::DataRecordset& row) {
    if (row.GetText("Name") != Name) row["Name"] = Name;
    row["FieldDefs"] = StoreValues();
    row["IsUserSelectable"] = IsUserSelectable;
}

void WebStyleBase::LoadValues(const CString& xml) { m_fieldDefs = xml; }

CString WebStyleBase::StoreValues() const {
    if (!m_fieldDefs.IsEmpty()) return m_fieldDefs;
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::GetDomDocument();
    CString declaration;
    declaration.Format(" version='1.0' encoding='%s'", Kavo::Xml::XmlHelper::GetEncoding());
    document.AppendChild(document.CreateProcessingInstruction("xml", declaration));
    document.AppendChild(document.CreateElement("styles"));
    return Kavo::Xml::XmlHelper::InsertEncoding(document.GetXml());
}

long WebStyleBase::GetFieldCount() const {
    if (m_fieldDefs.IsEmpty()) return 0;
    try {
        return Kavo::Xml::XmlHelper::LoadDomDocumentFromString(m_fieldDefs).SelectNodes("/styles/style").GetLength();
    } catch (const Kavo::Xml::XmlException&) {
        // A damaged document defines no usable field.
        return 0;
    }
}

CString WebStyleBase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "Name = " << Name << "\n";
    text << "FieldDefs.size() = " << GetFieldCount() << "\n";
    text << "IsUserSelectable = " << (IsUserSelectable ? 1 : 0) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing
