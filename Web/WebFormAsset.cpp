#include "Web/WebFormAsset.h"

#include "Common/MessageRaising.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Web/WebDependencyManager.h"

namespace Common::Webbing {
namespace {

using namespace KtCommonWebTemplate::Resources;
using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

} // namespace

WebFormAsset::WebFormAsset(WebProject* const web) : WebAsset(web, AssetTypeForm) { WebFormAsset::Reset(); }
WebFormAsset::WebFormAsset(const WebFormAsset& other) = default;
WebFormAsset& WebFormAsset::operator=(const WebFormAsset& other) = default;
WebFormAsset::~WebFormAsset() = default;

void WebFormAsset::Reset() {
    WebAsset::Reset();
    m_actionUrl = LoadMessageText(IDS_FORM_DEFAULT_ACTIONURL);
    m_successPageUrl.Empty();
    m_errorPageUrl.Empty();
    m_successPageUrlTarget.Empty();
    m_errorPageUrlTarget.Empty();
    m_eMailAddress.Empty();
    m_eMailSubject = LoadMessageText(IDS_FORM_DEFAULT_SUBJECT);
    m_gridTemplateName = LoadMessageText(IDS_FORM_DEFAULT_GRIDTEMPLATE);
}

void WebFormAsset::LoadValues(const CString& xml) { m_elementsXml = xml; }

CString WebFormAsset::StoreValues() const {
    if (!m_elementsXml.IsEmpty()) return m_elementsXml;
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("fields");
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

void WebFormAsset::Load(DataRecordset& row) {
    WebAsset::Load(row);
    m_actionUrl = row.GetText("ActionUrl");
    m_successPageUrl = row.GetText("SuccessUrl");
    m_errorPageUrl = row.GetText("ErrorUrl");
    m_successPageUrlTarget = row.GetText("SuccessUrlTarget");
    m_errorPageUrlTarget = row.GetText("ErrorUrlTarget");
    m_eMailAddress = row.GetText("EMail");
    m_eMailSubject = row.GetText("Subject");
    m_gridTemplateName = row.GetText("GridTemplate");
    // The form row's elements win over those kept in the asset row.
    LoadValues(row.GetText("FieldValues"));
}

void WebFormAsset::Store() {
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, false);
    auto& connection = GetConnection();
    StoreTransaction transaction(*this, connection, &m_id);
    WebAsset::Store();
    DataRecordset row;
    row.OpenForUpdate(connection, Sql::Format("SELECT * FROM Form WHERE ID=%d", m_id));
    if (row.Eof()) row.AddNew();
    row["ID"] = m_id;
    row["ActionUrl"] = m_actionUrl;
    row["SuccessUrl"] = m_successPageUrl;
    row["ErrorUrl"] = m_errorPageUrl;
    row["SuccessUrlTarget"] = m_successPageUrlTarget;
    row["ErrorUrlTarget"] = m_errorPageUrlTarget;
    row["EMail"] = m_eMailAddress;
    row["Subject"] = m_eMailSubject;
    row["GridTemplate"] = m_gridTemplateName;
    row["FieldValues"] = StoreValues();
    row.Update();
    transaction.Commit();
}

void WebFormAsset::Delete() {
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    WebAsset::Delete();
}

CString WebFormAsset::Dump(unsigned int indentLevel) const {
    long elements = 0;
    try {
        if (!m_elementsXml.IsEmpty())
            elements = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(m_elementsXml).SelectNodes("/fields/field").GetLength();
    } catch (...) {
        elements = -1; // a dump must not fail on a damaged document
    }
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebAsset::Dump(indentLevel));
    text << "ActionUrl = " << m_actionUrl << "\n";
    text << "SuccessPageUrl = " << m_successPageUrl << "\n";
    text << "ErrorPageUrl = " << m_errorPageUrl << "\n";
    text << "SuccessPageUrlTarget = " << m_successPageUrlTarget << "\n";
    text << "ErrorPageUrlTarget = " << m_errorPageUrlTarget << "\n";
    text << "EMailAddress = " << m_eMailAddress << "\n";
    text << "EMailSubject = " << m_eMailSubject << "\n";
    text << "Elements.size() = " << elements << "\n";
    text << "GridTemplateName = " << m_gridTemplateName << "\n";
    return text.ToString();
}

} // namespace Common::Webbing
