// Reading and writing rows through DataRecordset, DataField and SettingsRecordset.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SettingsRecordset.h"
#include "Kavo/Data/SqlQuote.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

class RecordsetTest : public DataTest::EngineTest {
protected:
    // A page with a value of every kind; returns its new ID.
    long AddPage(const char* name, const char* objectId) {
        DataRecordset rs;
        rs.OpenForUpdate(db, "Page");
        rs.AddNew();
        rs["Name"] = CString(name);
        rs["ObjectID"] = objectId;
        rs["Position"] = 7;
        rs["Active"] = true;
        rs["Visible"] = false;
        // A leap day with a time to the second, so the read-back check at the end covers both the
        // date part and the time part.
        rs["DateCreated"] = COleDateTime(2024, 2, 29, 13, 14, 15);
        rs.Update();
        // ID is read only after Update, when it holds the auto number given to the new row;
        // AutoNumbersAreNotReusedAfterADelete relies on this giving 1, 2 and 3 on a fresh table.
        return Convert::ToLong(rs["ID"]);
    }
};

TEST_P(RecordsetTest, ValuesReadBackAsTheirColumnTypes) {
    const long id = AddPage("Home", "home");
    DataRecordset rs = db.Execute(Sql::Format("SELECT * FROM Page WHERE ID=%d", id));
    ASSERT_FALSE(rs.Eof());
    const _variant_t name = rs["name"]; // letter case of column names does not matter
    EXPECT_EQ(name.GetType(), VT_BSTR);
    EXPECT_EQ(name.GetString(), "Home");
    const _variant_t position = rs["Position"];
    // Integer columns come back as VT_I4, which is why IDs and counts below are compared as int
    // variants.
    EXPECT_EQ(position.GetType(), VT_I4);
    EXPECT_EQ(position.GetInt(), 7);
    EXPECT_EQ(_variant_t(rs["Active"]), _variant_t(true));
    EXPECT_EQ(_variant_t(rs["Visible"]), _variant_t(false));
    const _variant_t created = rs["DateCreated"];
    EXPECT_EQ(created.GetType(), VT_DATE);
    EXPECT_EQ(COleDateTime(created.GetDate()), COleDateTime(2024, 2, 29, 13, 14, 15));
    // ParentPageID was never set by AddPage, so it stays NULL; it is seen both through IsNull and
    // as a VT_NULL variant.
    EXPECT_TRUE(rs["ParentPageID"].IsNull());
    EXPECT_EQ(_variant_t(rs["ParentPageID"]).GetType(), VT_NULL);
    // Index 0 is ID because SELECT * returns the columns in table order, as the next check
    // confirms.
    EXPECT_EQ(_variant_t(rs[0]), _variant_t(static_cast<int>(id)));
    EXPECT_EQ(rs.GetFieldName(0), "ID");
    EXPECT_TRUE(rs.HasField("OBJECTID"));
    EXPECT_FALSE(rs.HasField("NoSuchColumn"));

    // The one-row aggregate is read by index straight from the temporary record set.
    const _variant_t count = db.Execute("SELECT COUNT(*) FROM Page")[0];
    EXPECT_EQ(count.GetType(), VT_I4);
    EXPECT_EQ(count.GetInt(), 1);

    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    // At Eof a known name is still found, and only reading its value throws; an unknown name or an
    // index out of range throws at the lookup itself, as does any lookup on a record set that was
    // never opened.
    EXPECT_THROW(rs["Name"].GetValue(), DatabaseException);
    EXPECT_THROW(rs.MoveNext(), DatabaseException);
    EXPECT_THROW(rs["NoSuchColumn"], DatabaseException);
    EXPECT_THROW(rs[99], DatabaseException);
    EXPECT_THROW(DataRecordset()["Name"], DatabaseException);

    // Texts in place: a NULL and an empty text are told apart by the view alone.
    db.Execute(Sql::Format("UPDATE Page SET Title = '', Description = NULL WHERE ID=%d", id));
    DataRecordset texts = db.Execute(Sql::Format("SELECT Name, Title, Description FROM Page WHERE ID=%d", id));
    std::string_view text;
    ASSERT_TRUE(texts.GetTextView(0, text));
    EXPECT_EQ(text, "Home");
    ASSERT_TRUE(texts.GetTextView(1, text));
    EXPECT_TRUE(text.empty());
    // An empty text gives a view of size 0 whose data pointer is not null; at the NULL below
    // GetTextView still returns true but the pointer is null.
    EXPECT_NE(text.data(), nullptr);
    ASSERT_TRUE(texts.GetTextView(2, text));
    EXPECT_EQ(text.data(), nullptr);
}

TEST_P(RecordsetTest, RowBytesDifferWheneverAValueDoes) {
    // Name, Title, Position: a NULL and an empty text, texts run together, a number.
    const char* rows[] = {"'a', NULL, 7", "'a', '', 7", "'a', '', 8", "'a', '', 8", "'ab', '', 8", "'a', 'b', 8"};
    // Sql::Format fills in only the ID, 1 to 6; the row's values are appended as literal SQL text.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        db.Execute(Sql::Format("INSERT INTO Page (ID, Name, Title, Position) VALUES (%d, ", static_cast<int>(i + 1)) +
                   rows[i] + ")");
    std::vector<std::string> bytes;
    DataRecordset rs = db.Execute("SELECT ID, Name, Title, Position FROM Page ORDER BY ID");
    for (; !rs.Eof(); rs.MoveNext()) {
        // The text is seeded so the check below can prove that AppendRowBytes appends and leaves
        // what was there.
        std::string row = "kept";
        // Columns 1 to 3 are Name, Title and Position; ID at 0 is left out, so rows 3 and 4, which
        // differ only in ID, must give equal bytes.
        rs.AppendRowBytes(row, {1, 2, 3});
        ASSERT_EQ(row.substr(0, 4), "kept");
        bytes.push_back(row);
    }
    ASSERT_EQ(bytes.size(), std::size(rows));
    // Only the pair i=2, j=3 may be equal. Rows 1 and 2 differ only by NULL against empty text.
    // Rows 5 and 6 both join to the text "ab" ('ab' + '' against 'a' + 'b'), so the bytes must
    // keep values apart rather than just run them together.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        for (std::size_t j = i + 1; j < bytes.size(); ++j)
            EXPECT_EQ(bytes[i] == bytes[j], i == 2 && j == 3) << rows[i] << " / " << rows[j];
    std::string after;
    // The loop leaves rs at Eof, so there is no row to append.
    EXPECT_THROW(rs.AppendRowBytes(after, {1}), DatabaseException);
    DataRecordset first = db.Execute("SELECT ID, Name FROM Page ORDER BY ID");
    // This record set has two columns, so index 2 is out of range and throws.
    EXPECT_THROW(first.AppendRowBytes(after, {0, 2}), DatabaseException);
}

TEST_P(RecordsetTest, ColumnsAreFoundByNameInAnyOrderAndLetterCase) {
    AddPage("Home", "home");
    DataRecordset rs = db.Execute("SELECT * FROM Page");
    ASSERT_GT(rs.GetFieldCount(), 30);
    // Backwards, so that no column is the one read after the last.
    for (int i = rs.GetFieldCount() - 1; i >= 0; --i) {
        const CString name = rs.GetFieldName(i);
        CString upper = name;
        upper.MakeUpper();
        // GetName gives the name as the table spells it, even when the column is looked up in
        // upper case.
        EXPECT_EQ(rs[name].GetName(), name);
        EXPECT_EQ(rs[upper].GetName(), name);
    }
    // Of equal names the first counts, in any letter case.
    DataRecordset twice = db.Execute("SELECT Name AS Label, ObjectID AS LABEL FROM Page");
    // Both spellings find column 0, Name, which holds "Home"; the second Label column, ObjectID,
    // is reached only by its index.
    EXPECT_EQ(twice.GetText("label"), "Home");
    EXPECT_EQ(twice.GetText("LABEL"), "Home");
    EXPECT_EQ(Convert::ToString(twice[1]), "home");
}

TEST_P(RecordsetTest, AutoNumbersAreNotReusedAfterADelete) {
    EXPECT_EQ(AddPage("a", "a"), 1);
    EXPECT_EQ(AddPage("b", "b"), 2);
    // GetRecordsAffected reports the row count of the last Execute; here that is the one deleted
    // row. The next AddPage must get 3, not the freed 2.
    db.Execute("DELETE FROM Page WHERE ID=2");
    EXPECT_EQ(db.GetRecordsAffected(), 1);
    EXPECT_EQ(AddPage("c", "c"), 3);
}

TEST_P(RecordsetTest, AnOpenedRowIsWrittenBackByItsRowId) {
    AddPage("a", "a");
    const long id = AddPage("b", "b");
    DataRecordset rs;
    // Opening for update also accepts a SELECT that picks out one row, instead of a bare table
    // name.
    rs.OpenForUpdate(db, Sql::Format("SELECT * FROM Page WHERE ID=%d", id));
    ASSERT_FALSE(rs.Eof());
    rs["Title"] = "Changed";
    // A Null COleDateTime is stored as NULL, which the check further down confirms.
    rs["DateCreated"] = COleDateTime::Null();
    rs.Update();
    rs["Position"] = 9; // a second update of the same row
    rs.Update();
    // After Update the record set still shows the values just written.
    EXPECT_EQ(Convert::ToString(rs["Title"]), "Changed");

    DataRecordset check = db.Execute("SELECT ID, Title, Position, DateCreated FROM Page ORDER BY ID");
    // The rows are ordered by ID, so the first one is page "a", which must have no Title.
    EXPECT_TRUE(check["Title"].IsNull()) << "the other row is untouched";
    check.MoveNext();
    EXPECT_EQ(Convert::ToString(check["Title"]), "Changed");
    EXPECT_EQ(Convert::ToLong(check["Position"]), 9);
    EXPECT_TRUE(check["DateCreated"].IsNull());

    db.Execute(Sql::Format("DELETE FROM Page WHERE ID=%d", id));
    rs["Title"] = "Gone";
    // Once another statement has deleted the row it was opened on, Update is expected to throw.
    EXPECT_THROW(rs.Update(), DatabaseException);
}

TEST_P(RecordsetTest, ValuesAreConvertedToTheColumnType) {
    DataRecordset rs;
    rs.OpenForUpdate(db, "Page");
    rs.AddNew();
    rs["Position"] = "12";             // text to whole number
    rs["Name"] = 42;                   // number to text
    rs["Active"] = CString("TRUE");    // text to yes/no
    rs["Visible"] = -1;                // any non-zero number is yes
    rs["ActiveBegin"] = 45000.5;       // a double in a date column is an OLE date
    rs["ActiveEnd"] = "2024-05-06 07:08:09";
    rs.Update();
    DataRecordset check = db.Execute("SELECT * FROM Page");
    EXPECT_EQ(_variant_t(check["Position"]), _variant_t(12));
    EXPECT_EQ(_variant_t(check["Name"]), _variant_t("42"));
    EXPECT_EQ(_variant_t(check["Active"]), _variant_t(true));
    EXPECT_EQ(_variant_t(check["Visible"]), _variant_t(true));
    EXPECT_EQ(_variant_t(check["ActiveBegin"]), _variant_t::FromDate(45000.5));
    EXPECT_EQ(COleDateTime(_variant_t(check["ActiveEnd"]).GetDate()), COleDateTime(2024, 5, 6, 7, 8, 9));
    // Filtering on TRUE in SQL checks that the stored yes values match the engine's TRUE, and not
    // only that they read back as true.
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page WHERE Visible=TRUE AND Active=TRUE")[0]), 1);

    // Each bad value below throws at the assignment itself, before any Update.
    rs.AddNew();
    EXPECT_THROW(rs["Position"] = "twelve", DatabaseException);
    EXPECT_THROW(rs["ActiveBegin"] = "not a date", DatabaseException);
    COleDateTime invalid;
    // A COleDateTime marked invalid counts as a bad date, just like unparsable text.
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_THROW(rs["ActiveBegin"] = invalid, DatabaseException);
}

TEST_P(RecordsetTest, TextLongerThanItsColumnIsRefused) {
    DataRecordset rs;
    rs.OpenForUpdate(db, "Page");
    EXPECT_EQ(rs.GetFieldDefinedSize("ObjectID"), 50);
    EXPECT_EQ(rs.GetFieldDefinedSize("Name"), 255);
    EXPECT_EQ(rs.GetFieldDefinedSize("Settings"), 536870910);
    EXPECT_EQ(rs.GetFieldDefinedSize("ID"), 4);
    EXPECT_EQ(rs.GetFieldDefinedSize("Active"), 2);
    rs.AddNew();
    // Sizes count characters, not bytes.
    std::string umlauts;
    // Fifty repeats of a two-byte sequence make 100 bytes, yet they must fit the 50-wide ObjectID.
    for (int i = 0; i < 50; ++i) umlauts += "\xC3\xA4";
    EXPECT_NO_THROW(rs["ObjectID"] = umlauts.c_str());
    try {
        // 51 characters in a 50-wide column are refused with a message naming both the column and
        // its size.
        rs["ObjectID"] = CString(std::string(51, 'x'));
        FAIL() << "no exception";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetMessage().Find("ObjectID"), -1) << e.what();
        EXPECT_NE(e.GetMessage().Find("50"), -1) << e.what();
    }
    // The refused assignment left ObjectID as it was, so the row is written with the umlauts
    // value.
    rs.Update();
    EXPECT_EQ(Convert::ToString(db.Execute("SELECT ObjectID FROM Page")[0]), CString(umlauts));
    // Statements that bypass the record set are held to the size too.
    EXPECT_THROW(db.Execute(Sql::Format("UPDATE Page SET ObjectID='%s'", CString(std::string(51, 'y')))),
                 DatabaseException);
    // The refused UPDATE changed nothing in the stored row.
    EXPECT_EQ(Convert::ToString(db.Execute("SELECT ObjectID FROM Page")[0]), CString(umlauts));
    // The sizes are known through the views as well.
    EXPECT_EQ(db.Execute("SELECT * FROM PageItemView").GetFieldDefinedSize("ObjectID"), 50);
}

TEST_P(RecordsetTest, OnlyRecordSetsOpenedForUpdateOfOneTableWrite) {
    AddPage("a", "a");
    DataRecordset read = db.Execute("SELECT * FROM Page");
    // A record set from Execute is for reading only: assigning, AddNew and Update all throw.
    EXPECT_THROW(read["Name"] = "x", DatabaseException);
    EXPECT_THROW(read.AddNew(), DatabaseException);
    EXPECT_THROW(read.Update(), DatabaseException);

    DataRecordset rs;
    // Views and unknown tables are refused when the record set is opened, whether given by name or
    // by SELECT.
    EXPECT_THROW(rs.OpenForUpdate(db, "PageItemView"), DatabaseException);
    EXPECT_THROW(rs.OpenForUpdate(db, "SELECT * FROM PageItemView"), DatabaseException);
    EXPECT_THROW(rs.OpenForUpdate(db, "NoSuchTable"), DatabaseException);
    // A SELECT over one table opens even with a calculated column; only writing that column
    // throws.
    rs.OpenForUpdate(db, "SELECT ID, Name, Position + 1 AS NextPosition FROM Page");
    EXPECT_THROW(rs["NextPosition"] = 3, DatabaseException) << "a calculated column cannot be written";
}

TEST_P(RecordsetTest, CopiesShareTheirPositionAndFieldsOutliveTheirRecordSet) {
    AddPage("a", "a");
    AddPage("b", "b");
    DataRecordset first = db.Execute("SELECT Name FROM Page ORDER BY ID");
    DataRecordset copy;
    // After the assignment both objects share one position, so moving the copy moves first as
    // well.
    copy = first;
    copy.MoveNext();
    EXPECT_EQ(Convert::ToString(first["Name"]), "b");

    // The record set is a temporary that is gone after this line, yet the field it gave is still
    // readable.
    DataField field = db.Execute("SELECT Name FROM Page ORDER BY ID")["Name"];
    EXPECT_EQ(Convert::ToString(field), "a");

    // The same statement open twice at once: each keeps its own position.
    const char* sql = "SELECT Name FROM Page ORDER BY ID";
    DataRecordset outer = db.Execute(sql);
    std::string seen;
    for (; !outer.Eof(); outer.MoveNext())
        for (DataRecordset inner = db.Execute(sql); !inner.Eof(); inner.MoveNext())
            seen += Convert::ToString(outer[0]).str() + Convert::ToString(inner[0]).str() + " ";
    // The outer position stays on each row while the inner statement runs through both rows: a
    // then b against a, b.
    EXPECT_EQ(seen, "aa ab ba bb ");
}

TEST_P(RecordsetTest, DumpNamesEveryColumnOfTheRow) {
    // The doubled quote is SQL's escape for a single quote in a literal.
    db.Execute("INSERT INTO Attribute (Name, [Value], Entail) VALUES ('it''s', 'x', TRUE)");
    DataRecordset rs = db.Execute("SELECT * FROM Attribute");
    // Dump lists every column as Name=value, separated by "; ". Texts are quoted as stored,
    // without escaping, NULL stands for null, and yes/no columns show as true or false.
    EXPECT_EQ(rs.Dump(), "ID=1; ArticleID=NULL; PageID=NULL; Name='it's'; Value='x'; Entail=true");
    rs.MoveNext();
    // Past the last row, Dump still returns a marker text instead of throwing.
    EXPECT_EQ(rs.Dump(), "(no current row)");
}

TEST_P(RecordsetTest, SettingsKeepOneRowPerName) {
    SettingsRecordset settings(db);
    settings.StoreValue("ModifyDate", _variant_t(45000.25));
    settings.StoreValue("BadUrlAddress", _variant_t("oid://page/x"));
    settings.StoreValue("MODIFYDATE", _variant_t(45001.5)); // the same name, as Jet compares it
    settings.StoreValue("Empty", _variant_t::Null());

    DataRecordset rs = db.Execute("SELECT * FROM Settings ORDER BY [Name]");
    std::string rows;
    for (; !rs.Eof(); rs.MoveNext())
        rows += Convert::ToString(rs["Name"]).str() + "=" +
                (rs["Value"].IsNull() ? std::string("NULL") : Convert::ToString(rs["Value"]).str()) + ";";
    // Four stores give three rows. The upper-case name replaced the value of ModifyDate but kept
    // the spelling that was stored first, and a Null value is stored as NULL.
    EXPECT_EQ(rows, "BadUrlAddress=oid://page/x;Empty=NULL;ModifyDate=45001.5;");
    // The value was given as a double, yet it is stored and read back as text.
    EXPECT_EQ(_variant_t(db.Execute("SELECT [Value] FROM Settings WHERE [Name]='ModifyDate'")[0]).GetType(), VT_BSTR);
}

// Instantiates every TEST_P of RecordsetTest, with db opened on each engine in turn.
KTWEB_ON_BOTH_ENGINES(RecordsetTest);

} // namespace
