#pragma once

#include "Common/SomeHeapT.h"
#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace Common::Webbing {

class WebProject;

// The common part of article and database styles: a named record type of the web project
// with an ordered list of typed field definitions, kept as one "styles" XML document in
// the column FieldDefs. Empty while Name is empty; names are the key of their table. The
// caller of Store(DataRecordset&) opens the row and updates it. The style owns its
// definitions through its registry (SomeHeapT): a copy of a style gets copies of the
// definitions, with their IDs, that belong to the copy.
//
// Errors: loading FieldDefs raises Kavo::Xml::XmlException (with the position) for text
// that is not well-formed, Kavo::ApplicationException 6295 for an unknown field type
// (the definitions read before it stay) and 6287 for an unknown subtype. Database
// failures pass through. Single-threaded.
class KTWEB_API WebStyleBase : public WebEntityBase, public SomeHeapT<WebGenericStyleFieldDefinitionBase> {
public:
    using FieldDefPtr = WebGenericStyleFieldDefinitionBase::Ptr;
    using FieldDefList = std::vector<FieldDefPtr>;

    ~WebStyleBase() override;

    bool IsEmpty() const override { return Name.IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& row) override;
    // Writes Name (only when it differs from the row's), FieldDefs and IsUserSelectable.
    void Store(Kavo::Data::DataRecordset& row) override;
    using WebEntityBase::Store;
    // Name emptied, no definitions, user-selectable.
    void Reset() override;
    void Validate() override {}
    using WebEntityBase::Validate;

    // The definition at a zero-based position of FieldDefs; null (empty) past the end.
    WebGenericStyleFieldDefinitionBase* GetField(long index) const;
    FieldDefPtr GetFieldAP(long index) const;
    // The first definition with that ID; empty when none has it.
    FieldDefPtr GetFieldByID(long id) const;
    // The first definition with that name (case-sensitive); empty when none has it.
    FieldDefPtr GetFieldByName(const CString& name) const;
    long GetFieldCount() const { return static_cast<long>(FieldDefs.size()); }

    // The definitions as their "styles" document; putting one replaces the definitions.
    CString get_FieldDefsXml() const { return StoreValues(); }
    void put_FieldDefsXml(const CString& xml);

    CString Name;
    // Sorted by Position after loading.
    FieldDefList FieldDefs;
    bool IsUserSelectable;

protected:
    explicit WebStyleBase(WebProject* const web);
    WebStyleBase(const WebStyleBase& other);
    WebStyleBase& operator=(const WebStyleBase& other);

    // Appends the definitions of a "styles" document (empty text: none) and sorts.
    void LoadValues(const CString& xml) override;
    // A new definition that has none yet draws its random ID here.
    CString StoreValues() const override;

private:
    void CopyFieldDefsFrom(const WebStyleBase& other);
};

} // namespace Common::Webbing
