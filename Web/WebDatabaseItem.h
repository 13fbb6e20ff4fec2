#pragma once

#include "Common/WebEntityBase.h"
#include "Web/IDynamicDialogPartProvider.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Kavo/Xml/XmlDom.h"

#include <boost/shared_ptr.hpp>

#include <map>

namespace Common::Webbing {

class WebDatabase;
class WebDatabaseStyle;
class WebGenericStyleFieldDefinitionBase;

// One row of a database: a value per field of the database style, kept by field name.
// A value for a field the style does not have is kept and stored like the others. Rows
// are made only through Create, which registers them with their database; they join the
// database's rows through Store and are written when the database is stored, which gives
// a new row its random ID. Comparisons and display texts follow the field definitions of
// the database's style. Single-threaded; a row must not outlive its database.
class KTWEB_API WebDatabaseItem : public WebEntityBase, public IDynamicDialogPartProvider {
public:
    // Ordered by byte-wise, case-sensitive comparison of the field names.
    using ValueMap = std::map<CString, _variant_t>;
    using Ptr = boost::shared_ptr<WebDatabaseItem>;

    // A new empty row of database, registered with it but not yet among its rows.
    static Ptr Create(WebDatabase* database);
    // A copy of other (database, ID and values), registered with other's database.
    static Ptr Create(WebDatabaseItem& other);
    ~WebDatabaseItem() override;

    // Takes other's values as a new row: ID 0 and a fresh display identity.
    void CopyFrom(const WebDatabaseItem* other);
    bool IsEmpty() const override { return ID == 0; }
    bool IsElementEmpty() const override { return IsEmpty(); }
    void Validate() override {}
    using WebEntityBase::Validate;
    // A new row joins the end of the database's rows (once); nothing for a known row.
    // The database's Store writes it.
    void Store() override;
    using WebEntityBase::Store;
    // Takes the row with this ID out of the database's rows (in memory).
    void Delete() override;
    CString Dump(unsigned int indentLevel) const override;

    // The database's style, whose fields are the row's columns (empty without a database).
    boost::shared_ptr<WebDatabaseStyle> GetDatabaseStyle() const;
    // The editing dialog's view of the row: the database's style and the values.
    boost::shared_ptr<WebStyleBase> GetElementStyle() override;
    ValueMap& GetElementValues() override { return Values; }
    unsigned int GetDisplayIcon() const override;

    // The value of the column-th field of the style as one line of plain text: texts with
    // line breaks as blanks, dates as the user's date, links as the names of their
    // targets; empty for other types and for a column the style does not have.
    _variant_t GetColumnDisplayText(int column) const override;
    using WebEntityBase::GetColumnDisplayText;
    // The row order of the database (column is ignored): by the style's SortBy field, or
    // by the first field when it names none; negative when this row comes first.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    // By the style's field named name; 0 when the style has no such field.
    int CompareColumn(EntityDisplayBase* const other, const CString& name) const override;
    // By the column-th field of the style: texts and links without letter case, dates by
    // day (a valid date after an empty or invalid one); reversed when the style sorts
    // descending. Fields that do not compare (and missing columns) give 0.
    int CompareFieldColumn(const WebDatabaseItem* other, int column) const;
    // The column-th field definition of the database's style; null when there is none.
    WebGenericStyleFieldDefinitionBase* GetStyleFieldByColumn(int column) const;

    // The owning database (not owned).
    WebDatabase* Database;
    // Unique within the database; 0 for a new row.
    long ID;
    ValueMap Values;

protected:
    friend class WebDatabase;

    // Reads one "row" element: "id" (absent: 0) and its "column" children. Raises
    // Kavo::Xml::XmlException for an id that is no number.
    virtual void LoadValues(const IXMLDOMNodePtr& row);
    // Fills an empty "row" element; a new row draws its ID first.
    virtual void StoreValues(const IXMLDOMElementPtr& row);

private:
    explicit WebDatabaseItem(WebDatabase* database);
    WebDatabaseItem(const WebDatabaseItem& other);
    WebDatabaseItem& operator=(const WebDatabaseItem& other);

    int CompareField(const WebDatabaseItem& other, const WebGenericStyleFieldDefinitionBase& field,
                     bool& applies) const;
};

} // namespace Common::Webbing
