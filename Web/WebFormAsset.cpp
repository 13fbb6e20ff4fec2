/*
 * Implements a form asset. Its settings sit in a Form row that shares the asset's ID, and its
 * field elements are kept as a "fields" XML document in that row's FieldValues column. Each
 * element is also registered in the SomeHeapT base; DoCopy and LoadValues replace the whole list,
 * removing the old elements from that base before swapping in the new ones. Store writes the asset
 * row and then the Form row inside one transaction, after the dependency check. Validate checks
 * either the name part, the mail/URL part or both, depending on its argument.
 */
#include "Web/WebFormAsset.h"

#include "Common/MessageRaising.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Core/ValidationException.h"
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
WebFormAsset::WebFormAsset(const WebFormAsset& other)
    : WebAsset(other), SomeHeapT<WebFormAssetElement>(), m_actionUrl(other.m_actionUrl),
      m_successPageUrl(other.m_successPageUrl), m_errorPageUrl(other.m_errorPageUrl),
      m_successPageUrlTarget(other.m_successPageUrlTarget), m_errorPageUrlTarget(other.m_errorPageUrlTarget),
      m_eMailAddress(other.m_eMailAddress), m_eMailSubject(other.m_eMailSubject),
      m_gridTemplateName(other.m_gridTemplateName) {
    // Elements are copied after the scalar fields, so each copy can be bound to this form and its
    // project.
    DoCopy(other);
}

WebFormAsset& WebFormAsset::operator=(const WebFormAsset& other) {
    if (this == &other) return *this;
    WebAsset::operator=(other);
    m_actionUrl = other.m_actionUrl;
    m_successPageUrl = other.m_successPageUrl;
    m_errorPageUrl = other.m_errorPageUrl;
    m_successPageUrlTarget = other.m_successPageUrlTarget;
    m_errorPageUrlTarget = other.m_errorPageUrlTarget;
    m_eMailAddress = other.m_eMailAddress;
    m_eMailSubject = other.m_eMailSubject;
    m_gridTemplateName = other.m_gridTemplateName;
    DoCopy(other);
    return *this;
}

WebFormAsset::~WebFormAsset() = default;

void WebFormAsset::DoCopy(const WebFormAsset& other) {
    // Built aside first: other may share elements with this form's list.
    ElementList copies;
    for (const ElementPtr& element : other.m_elements) {
        if (!element) continue;
        ElementPtr copy(new WebFormAssetElement(*element));
        // Each copy is re-pointed at this form and its project, so it never refers back to the
        // source form.
        copy->m_form = this;
        copy->m_web = GetWeb();
        copies.push_back(copy);
    }
    // Old elements leave the heap before the swap, and the copies are added after it, so the heap
    // holds exactly the current list.
    for (const ElementPtr& element : m_elements) Remove(element);
    m_elements.swap(copies);
    for (const ElementPtr& element : m_elements) Add(element);
}

void WebFormAsset::Reset() {
    WebAsset::Reset();
    // Action URL, mail subject and grid template get resource defaults; the URLs, targets and
    // address become empty.
    m_actionUrl = LoadMessageText(IDS_FORM_DEFAULT_ACTIONURL);
    m_successPageUrl.Empty();
    m_errorPageUrl.Empty();
    m_successPageUrlTarget.Empty();
    m_errorPageUrlTarget.Empty();
    m_eMailAddress.Empty();
    m_eMailSubject = LoadMessageText(IDS_FORM_DEFAULT_SUBJECT);
    m_gridTemplateName = LoadMessageText(IDS_FORM_DEFAULT_GRIDTEMPLATE);
}

void WebFormAsset::LoadValues(const CString& xml) {
    // Parsed first, so that a damaged document leaves the elements as they were.
    ElementList loaded;
    // An empty string loads no fields, so the form ends up with an empty element list.
    if (!xml.IsEmpty()) {
        const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
        for (const IXMLDOMNodePtr& node : document.SelectNodes("/fields/field")) {
            ElementPtr element = WebFormAssetElement::Create(this);
            element->LoadValues(node);
            loaded.push_back(element);
        }
    }
    // Old elements leave the heap before the parsed list takes their place.
    for (const ElementPtr& element : m_elements) Remove(element);
    m_elements.swap(loaded);
    m_elements.sort(LessWFE); // stable: equal positions keep their document order
}

CString WebFormAsset::StoreValues() const {
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("fields");
    // One "field" child is written per non-null element, in list order.
    const IXMLDOMElementPtr root = document.SelectSingleNode("/fields");
    for (const ElementPtr& element : m_elements) {
        if (!element) continue;
        IXMLDOMElementPtr field = document.CreateElement("field");
        element->StoreValues(field);
        root.AppendChild(field);
    }
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

WebFormAsset::ElementPtr WebFormAsset::GetElementByID(long id) {
    for (const ElementPtr& element : m_elements)
        if (element && element->get_ID() == id) return element;
    // When no element has the id, the result is a new element from
    // WebFormAssetElement::Create(this) instead of null.
    return WebFormAssetElement::Create(this);
}

// Base validation always runs. Part 0 checks only the name, part 1 only the mail address, URLs and
// grid template, and -1 both. Any other value, such as 2, runs the base check alone. The first
// missing value raises a ValidationException and stops the checks.
void WebFormAsset::Validate(int part) {
    WebAsset::Validate();
    if ((part == 0 || part == -1) && m_name.IsEmpty()) RaiseMessage<ValidationException>(IDS_FORM_NAME_MISSING);
    if (part != 1 && part != -1) return;
    if (m_eMailAddress.IsEmpty()) RaiseMessage<ValidationException>(IDS_FORM_EMAIL_MISSING);
    if (m_successPageUrl.IsEmpty()) RaiseMessage<ValidationException>(IDS_FORM_SUCCESSURL_MISSING);
    if (m_errorPageUrl.IsEmpty()) RaiseMessage<ValidationException>(IDS_FORM_ERRORURL_MISSING);
    if (m_actionUrl.IsEmpty()) RaiseMessage<ValidationException>(IDS_FORM_ACTIONURL_MISSING);
    if (m_gridTemplateName.IsEmpty()) RaiseMessage<ValidationException>(IDS_FORM_GRIDTEMPLATE_MISSING);
}

unsigned int WebFormAsset::GetDisplayIcon() const { return IDI_FORM_ASSET; }

_variant_t WebFormAsset::GetColumnDisplayText(int column) const {
    // Column 0 is the form name and column 1 the mail address; other columns go to WebAsset.
    if (column == 0) return _variant_t(m_name);
    if (column == 1) return _variant_t(m_eMailAddress);
    return WebAsset::GetColumnDisplayText(column);
}

int WebFormAsset::CompareColumn(EntityDisplayBase* const other, int column) const {
    if (const auto* form = dynamic_cast<const WebFormAsset*>(other)) {
        // Only forms compare by these columns, case-insensitively; another asset type falls
        // through to WebAsset.
        if (column == 0) return m_name.CompareNoCase(form->m_name);
        if (column == 1) return m_eMailAddress.CompareNoCase(form->m_eMailAddress);
    }
    return WebAsset::CompareColumn(other, column);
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
    // The asset row is written first, inside the same transaction, so m_id is known for the Form
    // row below.
    WebAsset::Store();
    DataRecordset row;
    row.OpenForUpdate(connection, Sql::Format("SELECT * FROM Form WHERE ID=%d", m_id));
    // A form without a Form row gets a new row with the same ID, so Store both inserts and
    // updates.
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
    // The element list is kept as XML text built by StoreValues, which Load reads back through
    // LoadValues.
    row["FieldValues"] = StoreValues();
    row.Update();
    transaction.Commit();
}

void WebFormAsset::Delete() {
    // An empty form is neither checked for dependencies nor deleted.
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    WebAsset::Delete();
}

CString WebFormAsset::Dump(unsigned int indentLevel) const {
    // Only the number of elements is dumped, not their contents.
    const long elements = static_cast<long>(m_elements.size());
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
