#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebStyleBase.h"

namespace Common::Webbing {

class WebProject;

// The style of databases: a row of the table "DatabaseStyle". Its fields are the columns
// of every row of a database of this style, sorted by SortBy; it is named after the grid
// template that renders such databases. Store(newName) writes the row under newName and
// announces itself to the project's dependency manager, if any; the name is not checked
// and databases and grid templates that name the style are not touched. A style whose row
// another writer changed or deleted since this object read it is not stored
// (Kavo::Data::ConcurrencyException, see WebEntityBase). Database failures pass through.
// Single-threaded.
class KTWEB_API WebDatabaseStyle : public WebStyleBase {
public:
    explicit WebDatabaseStyle(WebProject* const web);
    WebDatabaseStyle(const WebDatabaseStyle& other);
    WebDatabaseStyle& operator=(const WebDatabaseStyle& other);
    ~WebDatabaseStyle() override;

    // Store(Name).
    void Store() override;
    // Removes the row (an empty style runs no statement), then resets the style.
    void Delete() override;
    bool IsEmpty() const override { return WebStyleBase::IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& row) override;
    using WebStyleBase::Store;
    void Reset() override;
    // Writes the row of the style (a new one for an empty style) under newName. On
    // failure the style keeps its old name.
    virtual void Store(const CString& newName);

    // The grid template name is the style's own name.
    const CString& get_GridTemplateName() const { return Name; }

    CString SortBy;
    bool SortDescending;
};

} // namespace Common::Webbing
