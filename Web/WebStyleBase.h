#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

namespace Common::Webbing {

class WebProject;

// The common part of article and database styles: a named record type of the web
// project whose field definitions are kept as one "styles" XML document in the column
// FieldDefs. Empty while Name is empty; names are the key of their table. The caller of
// Store(DataRecordset&) opens the row and updates it. Database failures pass through.
// Single-threaded.
class KTWEB_API WebStyleBase : public WebEntityBase {
public:
    ~WebStyleBase() override;

    bool IsEmpty() const override { return Name.IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& row) override;
    // Writes Name (only when it differs from the row's), FieldDefs and IsUserSelectable.
    void Store(Kavo::Data::DataRecordset& row) override;
    using WebEntityBase::Store;
    void Reset() override;
    void Validate() override {}

    // The field definitions as their "styles" document.
    CString get_FieldDefsXml() const { return StoreValues(); }
    void put_FieldDefsXml(const CString& xml) { LoadValues(xml); }
    // The number of "style" elements of the field definitions.
    long GetFieldCount() const;

    CString Name;
    bool IsUserSelectable;

protected:
    explicit WebStyleBase(WebProject* const web);
    WebStyleBase(const WebStyleBase& other);
    WebStyleBase& operator=(const WebStyleBase& other);

    // Keep the definitions' document; an empty style writes an empty "styles" root.
    void LoadValues(const CString& xml) override;
    CString StoreValues() const override;

    CString m_fieldDefs;
};

} // namespace Common::Webbing
