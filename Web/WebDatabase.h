#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebPageItem.h"

#include <boost/shared_ptr.hpp>

namespace Common::Webbing {

class WebDatabaseStyle;
class WebPage;
class WebProject;

// A page item holding a table whose columns are the fields of a database style. The
// table is kept as the "table" XML document of its "Database" row; it is rendered
// through the grid template named after the style. Store writes the PageItem row and the
// Database row in one transaction and announces itself to the project's dependency
// manager, if any; a table loaded and stored untouched is written back exactly as read.
// Raises ValidationException 6279, 6280, 6299 from Validate; database and XML failures
// pass through. Single-threaded.
class KTWEB_API WebDatabase : public WebPageItem {
public:
    explicit WebDatabase(WebProject* const web);
    explicit WebDatabase(WebPage* const page);
    WebDatabase(const WebDatabase& other);
    WebDatabase& operator=(const WebDatabase& other);
    ~WebDatabase() override;

    void Store() override;
    // Removes the PageItem row, the backpack pairs and the Database row.
    void Delete() override;
    CString Dump(unsigned int indentLevel) const override;
    // From a PageItemView row; the table is read from "Database.FieldValues".
    void Load(Kavo::Data::DataRecordset& row) override;
    using WebPageItem::Store;
    void Reset() override;
    // Group 1 (or -1): validity period order (6279), object id taken (6280), object id
    // invalid (6299).
    void Validate(int part) override;
    using WebPageItem::Validate;
    boost::shared_ptr<WebPageItem> Clone() const override;
    // source must be a database (Kavo::ApplicationException otherwise).
    void CopyAndStoreDeepFrom(const WebPageItem* const source, const WebPage* const page) override;
    void StorePosition() override;
    // Index: the first row's field names and values, then the values of the other rows.
    void UpdateCalculatedFields() override;
    // The item's text, Index, then every value of every row, each followed by a blank.
    CString CalcExcerpt() const override;

    // The database style named by DatabaseStyleName, kept until the name changes; an
    // empty style (not kept) when there is none.
    boost::shared_ptr<WebDatabaseStyle> GetStyle();
    // GetStyle(), also kept in Style.
    boost::shared_ptr<WebDatabaseStyle> SelfLoadStyle();
    // The stored FieldValues text; empty for an unstored database (no query then).
    CString GetRawFieldValuesXml() const;
    // The grid template that renders the database carries the style's name.
    const CString& get_GridTemplateName() const { return DatabaseStyleName; }

    // The table as the "table" document that Store writes.
    CString get_FieldValuesXml() const { return StoreValues(); }
    void put_FieldValuesXml(const CString& xml) { m_fieldValues = xml; }

    CString DatabaseStyleName;
    CString Index;
    boost::shared_ptr<WebDatabaseStyle> Style;

protected:
    void LoadValues(const CString& xml) override;
    CString StoreValues() const override;
    void AnnounceChange(bool before, bool deleting) override;
    void AnnouncePositionChange(bool before) override;

    // The table document as read (or put), written back unchanged.
    CString m_fieldValues;
    boost::shared_ptr<WebDatabaseStyle> m_styleCache;
    CString m_styleCacheName;
};

} // namespace Common::Webbing
