#pragma once

#include "Common/EntityDisplayBase.h"
#include "Kavo/Xml/XmlDom.h"

namespace Kavo::Data {
class DataRecordset;
}

namespace Common {

// A persistent record: empty until loaded or stored, stored by Store(), removed by
// Delete() (the object stays usable). Every live entity is counted; the diagnostic slot
// "class Common::EntityBase" reads the count. Single-threaded (the count alone is safe
// from any thread).
class KTWEB_API EntityBase : public EntityDisplayBase {
public:
    static constexpr const char* InstanceCountSlot = "class Common::EntityBase";

    EntityBase() noexcept;
    EntityBase(const EntityBase& other);
    EntityBase& operator=(const EntityBase&) = default;
    ~EntityBase() override;

    // Entities alive in the process. Counting takes no lock and never throws.
    static long GetInstanceCount() noexcept;

    void Store() override {}
    void Delete() override {}
    bool IsEmpty() const override { return true; }
    CString Dump(unsigned int indentLevel) const override;

    // Copies the current row of a record set positioned by the caller.
    virtual void Load(Kavo::Data::DataRecordset& recordset);
    // Writes the columns into the current row of a record set opened for update.
    virtual void Store(Kavo::Data::DataRecordset& recordset);
    virtual void Reset();
    // Runs the group of checks numbered part (-1: all); throws ValidationException.
    virtual void Validate(int part);
    virtual void Validate();

    // Validate() and Validate(-1) pass; any exception counts as invalid.
    bool IsValid() const;

protected:
    // The XML value block: an "xml" declaration and a "root" element whose children the
    // entity reads in OnLoadValues and writes in OnStoreValues.
    virtual void LoadValues(const CString& xml);
    virtual CString StoreValues() const;
    virtual void OnLoadValues(IXMLDOMNodePtr& node);
    virtual void OnStoreValues(IXMLDOMElementPtr& element) const;
};

} // namespace Common
