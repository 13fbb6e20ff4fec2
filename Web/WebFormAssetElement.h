#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace Common::Webbing {

class WebFormAsset;

// One element of a form (a text box, list, radio button, check box, additional text,
// description or separator). Elements are no rows of their own: the form keeps them in
// its list and writes them as "field" elements of its elements XML when it is stored.
// They are made only by Create, which registers them with their form (SomeHeapT); Store
// of a new element (ID 0) appends it to the form's list, Delete takes it out. The ID is
// the creator's: the library neither assigns nor checks it. Single-threaded; an element
// must not outlive its form.
class KTWEB_API WebFormAssetElement : public WebEntityBase {
public:
    enum FieldTypeEnum {
        FieldTypeNone = -1,
        FieldTypeTextbox = 0,
        FieldTypeList = 1,
        FieldTypeRadiobutton = 2,
        FieldTypeCheckbox = 3,
        FieldTypeAdditionalText = 4,
        FieldTypeDescription = 5,
        FieldTypeSeparator = 6,
    };
    using Ptr = boost::shared_ptr<WebFormAssetElement>;

    // A new element of form, registered with it but not in its list.
    static Ptr Create(WebFormAsset* const form);
    // A copy of other in other's form, registered with it but not in its list.
    static Ptr Create(WebFormAssetElement& other);
    ~WebFormAssetElement() override;
    // Copies every field, the owner form included.
    WebFormAssetElement& operator=(const WebFormAssetElement& other);

    // A new element (ID 0) appends itself to its form's list; nothing is written until
    // the form is stored.
    void Store() override;
    // Takes this element out of its form's list (or else the first one with its ID).
    void Delete() override;
    bool IsEmpty() const override { return m_id == 0; }
    void Reset() override;
    CString Dump(unsigned int indentLevel) const override;
    unsigned int GetDisplayIcon() const override;
    // Column 0: the name; column 1: the display name of the field type.
    _variant_t GetColumnDisplayText(int column) const override;
    using WebEntityBase::GetColumnDisplayText;
    // The difference of the positions, whatever the column.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebEntityBase::CompareColumn;

    // Messages 6229, 6226, 6228, 6225, 6227, 6412, 6413 for types 0 to 6; empty otherwise.
    static CString GetFieldTypeDisplayName(long fieldType);

    WebFormAsset* GetForm() const { return m_form; }
    long get_ID() const { return m_id; }
    void put_ID(long id) { m_id = id; }
    const CString& get_Name() const { return m_name; }
    void put_Name(const CString& name) { m_name = name; }
    long get_FieldType() const { return m_fieldType; }
    void put_FieldType(long type) { m_fieldType = type; }
    long get_Position() const { return m_position; }
    void put_Position(long position) { m_position = position; }
    const CString& get_DefaultValue() const { return m_defaultValue; }
    void put_DefaultValue(const CString& value) { m_defaultValue = value; }
    long get_Width() const { return m_width; }
    void put_Width(long width) { m_width = width; }
    long get_Height() const { return m_height; }
    void put_Height(long height) { m_height = height; }
    const std::vector<CString>& get_Values() const { return m_values; }
    std::vector<CString>& get_Values() { return m_values; }
    void put_Values(const std::vector<CString>& values) { m_values = values; }
    const CString& get_Value() const { return m_value; }
    void put_Value(const CString& value) { m_value = value; }
    const CString& get_Attributes() const { return m_attributes; }
    void put_Attributes(const CString& attributes) { m_attributes = attributes; }
    bool get_IsMultiline() const { return m_isMultiline; }
    void put_IsMultiline(bool multiline) { m_isMultiline = multiline; }
    bool get_IsRequired() const { return m_isRequired; }
    void put_IsRequired(bool required) { m_isRequired = required; }

protected:
    using WebEntityBase::LoadValues;
    using WebEntityBase::StoreValues;
    // Writes the attributes and child elements of one "field" element.
    virtual void StoreValues(IXMLDOMElementPtr element) const;
    // Reads them; a missing attribute or child leaves its field as it is.
    virtual void LoadValues(IXMLDOMNodePtr node);

private:
    explicit WebFormAssetElement(WebProject* const web);
    explicit WebFormAssetElement(WebFormAsset* const form);
    // A copy of other, in other's form.
    WebFormAssetElement(const WebFormAssetElement& other);

    WebFormAsset* m_form = nullptr;
    long m_id = 0;
    CString m_name;
    long m_fieldType = FieldTypeNone;
    long m_position = 0;
    CString m_defaultValue;
    long m_width = 50;
    long m_height = 0;
    std::vector<CString> m_values;
    CString m_value;
    CString m_attributes;
    bool m_isMultiline = false;
    bool m_isRequired = false;

    friend class WebFormAsset;
};

// Orders elements by ascending position.
KTWEB_API bool LessWFE(const boost::shared_ptr<WebFormAssetElement>& a, const boost::shared_ptr<WebFormAssetElement>& b);

} // namespace Common::Webbing
