// Rows of databases: lazy parsing, order by the style, display texts, storing and copying.
#include "Web/PageItem/PageItemFixture.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Xml/XmlException.h"
#include "Web/WebDatabaseItem.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebGenericStyleFieldDefinitionDateTime.h"
#include "Web/WebPageItemManager.h"

#include <vector>

using namespace WebTest;
using Common::Webbing::WebDatabaseItem;
using Common::Webbing::WebDatabaseStyle;
using Common::Webbing::WebGenericStyleFieldDefinitionDateTime;
namespace Sql = Kavo::Data::Sql;

namespace {

// Adds to PageItemTest the helpers these tests share: storing the "Products" style with a chosen
// sort field, writing one table row as XML, and reading a loaded database's row IDs in list order.
class WebDatabaseRowsTest : public PageItemTest {
protected:
    // The "Products" style: Title (text), Day (date), Note (multi-line text).
    void MakeStyle(const char* sortBy, bool descending = false) {
        WebDatabaseStyle style(&web);
        // The position attributes set the column indexes 0, 1 and 2 that GetColumnDisplayText,
        // GetStyleFieldByColumn and CompareFieldColumn use below. Only Title has a default value
        // ("New"), which FillDefaultValuesFromStyle puts in.
        style.put_FieldDefsXml("<?xml version='1.0' encoding='UTF-8'?><styles>"
                               "<style type='text-singleline' name='Title' position='0'><defaultvalue>New</defaultvalue></style>"
                               "<style type='datetime' name='Day' position='1'/>"
                               "<style type='text-multiline' name='Note' position='2'/></styles>");
        style.SortBy = sortBy;
        style.SortDescending = descending;
        // The sort test deletes all DatabaseStyle rows before each call, so only one "Products"
        // style exists when a database is reloaded.
        style.Store("Products");
    }

    static CString Row(const char* id, const char* title, const char* day) {
        CString row;
        // The arguments go into the format string as they are, without escaping, so titles and
        // days passed here must hold no markup characters. Note is never written, and an empty day
        // gives an empty Day column.
        row.Format("<row id='%s'><column name='Title'>%s</column><column name='Day'>%s</column></row>", id, title, day);
        return row;
    }

    // The IDs of a loaded database's rows in list order.
    static std::vector<long> Ids(WebDatabase& database) {
        std::vector<long> ids;
        // get_Items is where a reloaded database parses its stored table (see the lazy-load and
        // malformed-table tests), so this call can throw an XmlException.
        for (const auto& row : database.get_Items()) ids.push_back(row->ID);
        return ids;
    }
};

TEST_F(WebDatabaseRowsTest, RowsFollowTheSortFieldOfTheStyle) {
    // The five rows are chosen to show each rule: rows 1 and 3 have the same day at different
    // hours, row 2 has an empty date, row 4 has an unparsable one, and "Apple" and "apple" differ
    // only in letter case.
    const CString table = "<?xml version='1.0' encoding='UTF-8'?><table>" + Row("1", "banana", "2004-05-01 18:00:00") +
                          Row("2", "Apple", "") + Row("3", "cherry", "2004-05-01 10:00:00") +
                          Row("4", "apple", "no date") + Row("5", "Date", "2003-12-31") + "</table>";
    // Descending turns the comparison around, not the list: rows 1 and 3 (same day) and rows 2 and
    // 4 (no usable day) stay in stored order in both directions, so the sort is stable.
    struct Case {
        const char* sortBy;
        bool descending;
        std::vector<long> ids;
    } cases[] = {
        // Same day whatever the hour: stored order kept; empty and invalid dates first.
        {"Day", false, {2, 4, 5, 1, 3}},
        {"Day", true, {1, 3, 5, 2, 4}},
        // Without letter case; "Apple" and "apple" are equal and keep their order.
        {"Title", false, {2, 4, 1, 3, 5}},
        {"Title", true, {5, 3, 1, 2, 4}},
        {"  ", false, {2, 4, 1, 3, 5}}, // blanks: the first field
        {"Missing", false, {1, 2, 3, 4, 5}},
    };
    // The database is stored before any style exists and refers to its style only by name, so each
    // style stored later in the loop applies when the database is reloaded.
    const long id = MakeDatabase("Prices", table)->ID;
    for (const Case& c : cases) {
        Connection().Execute("DELETE FROM DatabaseStyle");
        MakeStyle(c.sortBy, c.descending);
        // Each case reloads by the same ID, so the rows are read again under the style just
        // stored.
        DatabasePtr loaded = Reload<WebDatabase>(id);
        EXPECT_EQ(Ids(*loaded), c.ids) << "sort by '" << c.sortBy << "' descending " << c.descending;
    }

    Connection().Execute("DELETE FROM DatabaseStyle");
    // With no style at all the rows keep the order of the stored table, just as with the unknown
    // sort field "Missing".
    EXPECT_EQ(Ids(*Reload<WebDatabase>(id)), (std::vector<long>{1, 2, 3, 4, 5})) << "unknown style: stored order";
}

TEST_F(WebDatabaseRowsTest, DatesCompareByDayAndTextsWithoutCase) {
    MakeStyle("Day");
    DatabasePtr database = MakeDatabase("Prices");
    auto morning = WebDatabaseItem::Create(database.get());
    auto evening = WebDatabaseItem::Create(database.get());
    auto later = WebDatabaseItem::Create(database.get());
    auto none = WebDatabaseItem::Create(database.get());
    // Dates go in as text and are parsed when compared. The fourth row, none, gets no Day at all.
    morning->Values["Day"] = _variant_t(CString("2004-05-01 10:00:00"));
    evening->Values["Day"] = _variant_t(CString("2004-05-01 18:00:00"));
    later->Values["Day"] = _variant_t(CString("2004-05-04"));
    morning->Values["Title"] = _variant_t(CString("ÄPFEL"));
    evening->Values["Title"] = _variant_t(CString("äpfel"));

    // 10:00 and 18:00 on the same day compare as equal because only whole days count.
    EXPECT_EQ(morning->CompareColumn(evening.get(), "Day"), 0);
    // The result is the difference in days (May 1 minus May 4 = -3), not just its sign.
    EXPECT_EQ(morning->CompareColumn(later.get(), "Day"), -3) << "whole days";
    // With a number in place of a field name, the result is still the day difference (3), although
    // the style has no column 7.
    EXPECT_EQ(later->CompareColumn(morning.get(), 7), 3) << "row order ignores the column";
    // A row without a date sorts before any dated row, and two undated rows are equal. The sort
    // test's "empty and invalid dates first" rests on this.
    EXPECT_GT(morning->CompareColumn(none.get(), "Day"), 0);
    EXPECT_LT(none->CompareColumn(morning.get(), "Day"), 0);
    EXPECT_EQ(none->CompareColumn(none.get(), "Day"), 0);
    // "ÄPFEL" and "äpfel" compare as equal, so case is ignored for non-ASCII letters too.
    EXPECT_EQ(morning->CompareColumn(evening.get(), "Title"), 0);
    // An unknown field name gives 0, which is why sorting by "Missing" keeps the stored order.
    EXPECT_EQ(morning->CompareColumn(evening.get(), "Unknown"), 0);
    // CompareFieldColumn takes a style position: 1 is Day, so the day difference comes back.
    // Position 9 has no field and gives 0.
    EXPECT_EQ(morning->CompareFieldColumn(later.get(), 1), -3);
    EXPECT_EQ(morning->CompareFieldColumn(later.get(), 9), 0);
}

TEST_F(WebDatabaseRowsTest, DisplayTextsFollowTheFieldTypes) {
    MakeStyle("");
    DatabasePtr database = MakeDatabase("Prices");
    auto row = WebDatabaseItem::Create(database.get());
    // The title holds a tag, an entity and mixed line breaks and blanks, so the test shows what
    // the display text strips.
    row->Values["Title"] = _variant_t(CString("<b>Tea</b> &amp;\r\nmore\n\n  cakes"));
    row->Values["Day"] = _variant_t(CString("2004-05-01 18:30:00"));
    // Tags are dropped, &amp; becomes &, and each run of line breaks and spaces becomes a single
    // space.
    EXPECT_EQ(Kavo::Convert::ToString(row->GetColumnDisplayText(0)), "Tea & more cakes");
    // Column 1 is the datetime field. The expected text is FormatUserDateTime for the same day at
    // midnight, so the 18:30 time does not show.
    EXPECT_EQ(Kavo::Convert::ToString(row->GetColumnDisplayText(1)),
              WebGenericStyleFieldDefinitionDateTime::FormatUserDateTime(COleDateTime(2004, 5, 1, 0, 0, 0), true));
    EXPECT_EQ(Kavo::Convert::ToString(row->GetColumnDisplayText(2)), "") << "no value";
    EXPECT_EQ(Kavo::Convert::ToString(row->GetColumnDisplayText(3)), "") << "no such column";
    // Column numbers map to style positions: 2 is Note, and 3 is past the last field, so it gives
    // null.
    ASSERT_NE(row->GetStyleFieldByColumn(2), nullptr);
    EXPECT_EQ(row->GetStyleFieldByColumn(2)->Name, "Note");
    EXPECT_EQ(row->GetStyleFieldByColumn(3), nullptr);

    // The style default replaces the Title value already set. Day has no default and keeps its
    // entry.
    web.PageItemManager->FillDefaultValuesFromStyle(row.get());
    EXPECT_EQ(Kavo::Convert::ToString(row->Values["Title"]), "New");
    EXPECT_EQ(row->Values.count("Day"), 1u);
}

TEST_F(WebDatabaseRowsTest, NewRowsGetKeptIdsAndValuesSurviveEscaped) {
    MakeStyle("Title");
    DatabasePtr database = MakeDatabase("Prices");
    auto row = WebDatabaseItem::Create(database.get());
    // Markup characters in a value check that storing escapes them.
    row->Values["Title"] = _variant_t(CString("a < b & c"));
    // A key that no style field names is still stored and read back.
    row->Values["Extra"] = _variant_t(CString("not in the style"));
    // Create links the row to its database but does not add it to the list; Store does.
    EXPECT_TRUE(database->get_Items().empty()) << "not a row before its Store";
    row->Store();
    // A second Store of the same row does not add it again.
    row->Store();
    ASSERT_EQ(database->get_Items().size(), 1u);
    database->Store();
    // The row ID is read only after the database is stored, and storing the database again keeps
    // that ID.
    const long id = row->ID;
    EXPECT_NE(id, 0);
    database->Store();
    EXPECT_EQ(row->ID, id);

    const CString raw = database->GetRawFieldValuesXml();
    // The stored table escapes the value as entities instead of wrapping it in a CDATA section.
    EXPECT_NE(raw.Find("a &lt; b &amp; c"), -1) << raw;
    EXPECT_EQ(raw.Find("CDATA"), -1) << raw;

    DatabasePtr loaded = Reload<WebDatabase>(database->ID);
    // Loading leaves the rows unparsed. Dump reports a cached item count of 0 until a lookup or
    // get_Items reads them.
    EXPECT_NE(loaded->Dump(0).Find("Items_.size (cached) = 0"), -1) << "not parsed by loading";
    // The lookup parses the rows and gives the row with Database set to the reloaded object.
    auto found = loaded->GetItemByID(id);
    EXPECT_EQ(found->ID, id);
    EXPECT_EQ(found->Database, loaded.get());
    EXPECT_EQ(Kavo::Convert::ToString(found->Values["Title"]), "a < b & c");
    EXPECT_EQ(Kavo::Convert::ToString(found->Values["Extra"]), "not in the style");

    // An unknown ID gives a row with ID 0 instead of null, and the lookup does not add that row to
    // the list.
    auto unknown = loaded->GetItemByID(id + 1);
    EXPECT_EQ(unknown->ID, 0);
    EXPECT_EQ(loaded->get_Items().size(), 1u);

    // A copied row is a new one; deleting takes it out of the list only.
    auto copy = WebDatabaseItem::Create(loaded.get());
    // CopyFrom takes the values but not the ID, so Store adds the copy as a new row.
    copy->CopyFrom(found.get());
    EXPECT_EQ(copy->ID, 0);
    copy->Store();
    EXPECT_EQ(loaded->get_Items().size(), 2u);
    // Delete only takes the row out of the in-memory list. The database is not stored afterwards.
    found->Delete();
    ASSERT_EQ(loaded->get_Items().size(), 1u);
    EXPECT_EQ(loaded->get_Items().front(), copy);
    // ReloadItems reads the stored text again, dropping the unstored copy and deletion. The row
    // created and stored afterwards comes after the stored row and still has ID 0, because the
    // database has not been stored since.
    loaded->ReloadItems();
    auto late = WebDatabaseItem::Create(loaded.get());
    late->Store();
    EXPECT_EQ(Ids(*loaded), (std::vector<long>{id, 0})) << "unsaved changes dropped, a row made before reading joins";
}

// The editing dialog edits a row as it edits an article: through the provider interface.
TEST_F(WebDatabaseRowsTest, RowsAreEditedThroughTheDialogInterface) {
    MakeStyle("Title");
    DatabasePtr database = MakeDatabase("Prices");
    auto row = WebDatabaseItem::Create(database.get());
    // The row is used only through IDynamicDialogPartProvider, the interface the editing dialog
    // works with.
    Common::Webbing::IDynamicDialogPartProvider& provider = *row;
    EXPECT_TRUE(provider.IsElementEmpty());
    // The element style is the database's style, "Products".
    ASSERT_TRUE(provider.GetElementStyle());
    EXPECT_EQ(provider.GetElementStyle()->Name, "Products");
    // Values written through the provider are the row's own Values, as the reload shows. Non-ASCII
    // letters and double quotes check that they survive storing.
    provider.GetElementValues()["Title"] = _variant_t(CString("Größe \"XL\""));
    row->Store();
    database->Store();
    EXPECT_FALSE(provider.IsElementEmpty());
    DatabasePtr loaded = Reload<WebDatabase>(database->ID);
    EXPECT_EQ(Kavo::Convert::ToString(loaded->GetItemByID(row->ID)->Values["Title"]), "Größe \"XL\"");
}

TEST_F(WebDatabaseRowsTest, MalformedTableRaisesAndStaysStored) {
    DatabasePtr database = MakeDatabase("Prices", "<table>" + Row("1", "a", "") + "</table>");
    const CString bad = "<table><row id='1'><column name='Title'>a</row></table>";
    // The stored table is overwritten in SQL with XML whose column element is never closed,
    // bypassing the item object.
    Connection().Execute(Sql::Format("UPDATE [Database] SET FieldValues='%s' WHERE ID=%d", bad, database->ID));

    DatabasePtr loaded = Reload<WebDatabase>(database->ID);
    try {
        // The parse error appears on the first get_Items, not on Reload.
        loaded->get_Items();
        FAIL() << "no exception";
    } catch (const Kavo::Xml::XmlException& e) {
        EXPECT_TRUE(e.IsParseError());
        EXPECT_GT(e.GetOffset(), 0);
    }
    // The bad text is kept, so every later call fails again instead of giving an empty list.
    EXPECT_THROW(loaded->get_Items(), Kavo::Xml::XmlException) << "the text is kept";
    loaded->Name = "Renamed";
    // Store fails too and writes nothing: the raw text is still the bad text, and the PageItem row
    // keeps the name "Prices" despite the rename.
    EXPECT_THROW(loaded->Store(), Kavo::Xml::XmlException);
    EXPECT_EQ(loaded->GetRawFieldValuesXml(), bad);
    EXPECT_EQ(Text(Sql::Format("SELECT Name FROM PageItem WHERE ID=%d", database->ID)), "Prices");

    Connection().Execute(Sql::Format("UPDATE [Database] SET FieldValues='%s' WHERE ID=%d",
                                     CString("<table><row id='x'/></table>"), database->ID));
    // A row id that is not a number also fails when the rows are parsed.
    EXPECT_THROW(Reload<WebDatabase>(database->ID)->get_Items(), Kavo::Xml::XmlException) << "an id that is no number";
}

TEST_F(WebDatabaseRowsTest, DeepCopyKeepsRowIdsAndLeavesTheSourceAlone) {
    MakeStyle("Title");
    DatabasePtr source = MakeDatabase("Prices", "<table>" + Row("7", "b", "") + Row("8", "a", "") + "</table>");
    DatabasePtr loaded = Reload<WebDatabase>(source->ID);
    // Sorted by Title, row 8 ("a") comes first, so row 8 is the one changed, in memory only.
    loaded->get_Items().front()->Values["Title"] = _variant_t(CString("changed"));

    DatabasePtr copy(new WebDatabase(page.get()));
    // The deep copy takes the loaded rows, including the unstored change, and stores them under a
    // new database ID.
    copy->CopyAndStoreDeepFrom(loaded.get(), page.get());
    EXPECT_NE(copy->ID, loaded->ID);
    // Afterwards each row points to the database that holds it, so the source's rows are not moved
    // to the copy.
    for (const auto& row : loaded->get_Items()) EXPECT_EQ(row->Database, loaded.get());
    for (const auto& row : copy->get_Items()) EXPECT_EQ(row->Database, copy.get());

    DatabasePtr stored = Reload<WebDatabase>(copy->ID);
    // Row IDs are kept, and sorting by Title now puts 7 ("b") before 8 ("changed").
    EXPECT_EQ(Ids(*stored), (std::vector<long>{7, 8})) << "'b' < 'changed'";
    EXPECT_EQ(Kavo::Convert::ToString(stored->GetItemByID(8)->Values["Title"]), "changed");

    // Clone gives a WebDatabase with the rows in the same order, but as separate row objects.
    auto clone = boost::dynamic_pointer_cast<WebDatabase>(loaded->Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(Ids(*clone), Ids(*loaded));
    EXPECT_NE(clone->get_Items().front(), loaded->get_Items().front()) << "rows are copied";
}

} // namespace
