#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"

namespace Common {

// What the host's list views need of any listed object: a display identity, column
// texts, an icon and comparisons. Single-threaded.
class KTWEB_API EntityDisplayBase {
public:
    // How a host list compares a column; this library uses only the default.
    enum ColumnCompareTypeEnum {
        ColumnCompareDefault = 0,
        ColumnCompareText = 1,
        ColumnCompareNumber = 2,
        ColumnCompareDate = 3,
    };
    static constexpr unsigned int NoIcon = 0xFFFFFFFFu;

    EntityDisplayBase() = default;
    EntityDisplayBase(const EntityDisplayBase&) = default;
    EntityDisplayBase& operator=(const EntityDisplayBase&) = default;
    virtual ~EntityDisplayBase();

    virtual void Store() = 0;
    virtual void Delete() = 0;
    virtual bool IsEmpty() const = 0;
    // One "Name = value" line per field, each line indented by indentLevel.
    virtual CString Dump(unsigned int indentLevel) const;
    virtual _variant_t GetColumnDisplayText(const CString& columnName) const;
    virtual _variant_t GetColumnDisplayText(int column) const;
    virtual unsigned int GetDisplayIcon() const;
    virtual ColumnCompareTypeEnum GetColumnCompareMethod() const;
    virtual int CompareColumn(EntityDisplayBase* const other, const CString& columnName) const;
    virtual int CompareColumn(EntityDisplayBase* const other, int column) const;
    // A random non-zero number drawn on first use and kept (also by copies).
    virtual unsigned int GetUnique() const;
    virtual void ResetUnique();

protected:
    mutable unsigned int Unique = 0;
};

} // namespace Common
