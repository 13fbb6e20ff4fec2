#pragma once

#include "Common/SomeHeapT.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebPageItem.h"

#include <boost/shared_ptr.hpp>

#include <list>

namespace Common::Webbing {

class WebDatabaseItem;
class WebDatabaseStyle;
class WebPage;
class WebProject;

// A page item holding a table whose columns are the fields of a database style. The
// table is kept as the "table" XML document of its "Database" row; it is rendered
// through the grid template named after the style. The rows (WebDatabaseItem, registered
// with the database through SomeHeapT) are parsed from that document the first time
// they are asked for, and kept in the style's sort order. Store writes the PageItem row
// and the Database row in one transaction and announces itself to the project's
// dependency manager, if any; a table whose rows were never asked for is written back
// exactly as read. A table document that is not well-formed raises
// Kavo::Xml::XmlException with its position when the rows are first asked for (or the
// database is stored) and stays as it was. Raises ValidationException 6279, 6280, 6299
// from Validate; database failures pass through. Single-threaded.
class KTWEB_API WebDatabase : public WebPageItem, public SomeHeapT<WebDatabaseItem> {
public:
    using ItemPtr = boost::shared_ptr<WebDatabaseItem>;
    using ItemList = std::list<ItemPtr>;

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
    // Rows not yet asked for are read for this without being taken from the table text.
    void UpdateCalculatedFields() override;
    // The item's text, Index, then every value of every row, each followed by a blank.
    CString CalcExcerpt() const override;

    // The rows in order; parses the table text on first use (see the class comment).
    ItemList& get_Items();
    // Drops the rows, unsaved changes included; a stored database reads its table text
    // again (parsed on the next get_Items).
    void ReloadItems();
    // The first row with that ID; otherwise a new empty row of this database that is not
    // among its rows.
    ItemPtr GetItemByID(long id);

    // The database style named by DatabaseStyleName, kept until the name changes; an
    // empty style (not kept) when there is none.
    boost::shared_ptr<WebDatabaseStyle> GetStyle();
    // GetStyle(), also kept in Style.
    boost::shared_ptr<WebDatabaseStyle> SelfLoadStyle();
    // The style the rows compare and display by: Style, loaded on first use.
    boost::shared_ptr<WebDatabaseStyle> GetRowStyle();
    // The stored FieldValues text; empty for an unstored database (no query then).
    CString GetRawFieldValuesXml() const;
    // The grid template that renders the database carries the style's name.
    const CString& get_GridTemplateName() const { return DatabaseStyleName; }

    // The table as the "table" document that Store writes.
    CString get_FieldValuesXml() const { return StoreValues(); }
    // Replaces the rows by those of xml (parsed on the next get_Items).
    void put_FieldValuesXml(const CString& xml);

    CString DatabaseStyleName;
    CString Index;
    boost::shared_ptr<WebDatabaseStyle> Style;

protected:
    void LoadValues(const CString& xml) override;
    CString StoreValues() const override;
    void AnnounceChange(bool before, bool deleting) override;
    void AnnouncePositionChange(bool before) override;
    void LoadRenderingContent(Kavo::Data::DataRecordset& row) override;

    friend class WebDatabaseItem;

    // The rows of a table text, in document order, sorted by the row order; not
    // registered. Raises Kavo::Xml::XmlException for text that is not well-formed.
    ItemList ParseRows(const CString& xml);
    void SortRows(ItemList& rows);
    // Empties the row list and takes its rows out of the registry.
    void DropRows();
    // A random row ID that no row has; never 0.
    long DrawRowID() const;
    // Copies of other's rows (IDs kept) that belong to this database.
    void CopyRowsFrom(const WebDatabase& other);

    // The table document as read (or put) while its rows were not asked for; written
    // back unchanged.
    CString m_fieldValues;
    ItemList m_items;
    boost::shared_ptr<WebDatabaseStyle> m_styleCache;
    CString m_styleCacheName;
};

} // namespace Common::Webbing
