#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebAsset.h"

namespace Common::Webbing {

// A form: an asset of type form with a second row in the table "Form" (script URL,
// success and error pages, e-mail address and subject, grid template, and the form
// elements as one XML text); rows come from the view AssetFormView. The elements XML
// is kept as its text and written back unchanged (it also fills the asset's
// "Settings" column). Store announces itself to the dependency manager and writes
// both rows in one transaction; Delete removes both.
// Errors: as WebAsset. Single-threaded.
class KTWEB_API WebFormAsset : public WebAsset {
public:
    explicit WebFormAsset(WebProject* const web);
    WebFormAsset(const WebFormAsset& other);
    WebFormAsset& operator=(const WebFormAsset& other);
    ~WebFormAsset() override;

    void Store() override;
    using WebAsset::Store;
    void Delete() override;
    CString Dump(unsigned int indentLevel) const override;
    // A row of AssetFormView: the asset's columns, then the form's.
    void Load(Kavo::Data::DataRecordset& recordset) override;
    // Clears the asset and sets the defaults: action URL (6264), subject (6224) and
    // grid template (6223); the elements stay.
    void Reset() override;

    const CString& get_ActionUrl() const { return m_actionUrl; }
    void put_ActionUrl(const CString& value) { m_actionUrl = value; }
    const CString& get_SuccessPageUrl() const { return m_successPageUrl; }
    void put_SuccessPageUrl(const CString& value) { m_successPageUrl = value; }
    const CString& get_ErrorPageUrl() const { return m_errorPageUrl; }
    void put_ErrorPageUrl(const CString& value) { m_errorPageUrl = value; }
    const CString& get_SuccessPageUrlTarget() const { return m_successPageUrlTarget; }
    void put_SuccessPageUrlTarget(const CString& value) { m_successPageUrlTarget = value; }
    const CString& get_ErrorPageUrlTarget() const { return m_errorPageUrlTarget; }
    void put_ErrorPageUrlTarget(const CString& value) { m_errorPageUrlTarget = value; }
    const CString& get_EMailAddress() const { return m_eMailAddress; }
    void put_EMailAddress(const CString& value) { m_eMailAddress = value; }
    const CString& get_EMailSubject() const { return m_eMailSubject; }
    void put_EMailSubject(const CString& value) { m_eMailSubject = value; }
    const CString& get_GridTemplateName() const { return m_gridTemplateName; }
    void put_GridTemplateName(const CString& value) { m_gridTemplateName = value; }
    // The elements document ("fields" root); empty when the form has none stored.
    const CString& get_ElementsXml() const { return m_elementsXml; }
    void put_ElementsXml(const CString& xml) { m_elementsXml = xml; }

protected:
    // The form's settings are its elements document, not the "base" block.
    void LoadValues(const CString& xml) override;
    CString StoreValues() const override;

    CString m_actionUrl;
    CString m_successPageUrl;
    CString m_errorPageUrl;
    CString m_successPageUrlTarget;
    CString m_errorPageUrlTarget;
    CString m_eMailAddress;
    CString m_eMailSubject;
    CString m_elementsXml;
    CString m_gridTemplateName;
};

} // namespace Common::Webbing
