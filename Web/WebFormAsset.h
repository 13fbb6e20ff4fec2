#pragma once

#include "Common/SomeHeapT.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebAsset.h"
#include "Web/WebFormAssetElement.h"

#include <list>

namespace Common::Webbing {

// A form: an asset of type form with a second row in the table "Form" (script URL,
// success and error pages, e-mail address and subject, grid template, and the form
// elements as one XML text); rows come from the view AssetFormView. The elements live
// in Elements, sorted by position when loaded; their XML ("fields" with one "field" per
// element) fills both the "FieldValues" column and the asset's "Settings" column. Store
// announces itself to the dependency manager and writes both rows in one transaction;
// Delete removes both.
// Errors: Validate raises ValidationException (6277, 6281 to 6286); a damaged elements
// document raises Kavo::Xml::XmlException on load; otherwise as WebAsset.
// Single-threaded.
class KTWEB_API WebFormAsset : public WebAsset, public SomeHeapT<WebFormAssetElement> {
public:
    using ElementPtr = boost::shared_ptr<WebFormAssetElement>;
    using ElementList = std::list<ElementPtr>;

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
    // part 0 checks the general page (name), 1 the mail page (e-mail address, success and
    // error URL, script, grid template), -1 both; the object id is checked for every part.
    void Validate(int part) override;
    using WebAsset::Validate;
    unsigned int GetDisplayIcon() const override;
    // Column 0: the name; column 1: the e-mail address.
    _variant_t GetColumnDisplayText(int column) const override;
    using WebAsset::GetColumnDisplayText;
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebAsset::CompareColumn;

    // The first element with that ID; else a new, empty element of this form that is not
    // in the list.
    ElementPtr GetElementByID(long id);
    ElementList& get_Elements() { return m_elements; }
    const ElementList& get_Elements() const { return m_elements; }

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
    // The elements as their XML document, and the elements replaced by those of one.
    CString get_ElementsXml() const { return StoreValues(); }
    void put_ElementsXml(const CString& xml) { LoadValues(xml); }

protected:
    // Empties Elements and fills it with copies of other's elements, owned by this form.
    void DoCopy(const WebFormAsset& other);
    // The form's settings are its elements document, not the "base" block: LoadValues
    // replaces Elements by the document's elements sorted by position (stable).
    void LoadValues(const CString& xml) override;
    CString StoreValues() const override;

    CString m_actionUrl;
    CString m_successPageUrl;
    CString m_errorPageUrl;
    CString m_successPageUrlTarget;
    CString m_errorPageUrlTarget;
    CString m_eMailAddress;
    CString m_eMailSubject;
    ElementList m_elements;
    CString m_gridTemplateName;
};

} // namespace Common::Webbing
