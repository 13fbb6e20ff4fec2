// DataRecordset::GetText/GetLong/GetBool/GetDate give what converting the field's
// variant gives, NULL reading as 0, "", false or a null date.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/DatabaseException.h"

#include <functional>
#include <optional>
#include <string_view>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

// The variant conversion runs first. If it throws a std::exception, expected stays empty and the
// typed read must throw as well; otherwise both must give the same value.
template <typename T> void Compare(const std::function<T()>& typed, const std::function<T()>& viaVariant) {
    std::optional<T> expected;
    try {
        expected = viaVariant();
    } catch (const std::exception&) {
    }
    if (expected) EXPECT_EQ(typed(), *expected);
    else EXPECT_ANY_THROW(typed());
}

// Every typed read of every column agrees with the variant, or both raise.
void ExpectSameAsVariant(DataRecordset& rs, const char* label) {
    // The field's variant is read once per column. Every lambda captures it and rs by reference,
    // so all the reads see the same current row.
    for (int i = 0; i < rs.GetFieldCount(); ++i) {
        const CString name = rs.GetFieldName(i);
        const _variant_t value = rs[name];
        SCOPED_TRACE(std::string(label) + " " + name.str());
        Compare<CString>([&] { return rs.GetText(name.GetString()); }, [&] { return Convert::ToString(value); });
        Compare<long>([&] { return rs.GetLong(name.GetString()); },
                      [&] { return value.IsEmptyOrNull() ? 0L : Convert::ToLong(value); });
        Compare<bool>([&] { return rs.GetBool(name.GetString()); }, [&] { return Convert::ToBoolean(value); });
        Compare<COleDateTime>([&] { return rs.GetDate(name.GetString()); },
                              [&] { return Convert::ToDateTime(value); });
        // By position the same, and a text in place, when given, reads as the copy.
        Compare<CString>([&] { return rs.GetText(i); }, [&] { return Convert::ToString(value); });
        Compare<long>([&] { return rs.GetLong(i); }, [&] { return value.IsEmptyOrNull() ? 0L : Convert::ToLong(value); });
        Compare<bool>([&] { return rs.GetBool(i); }, [&] { return Convert::ToBoolean(value); });
        Compare<COleDateTime>([&] { return rs.GetDate(i); }, [&] { return Convert::ToDateTime(value); });
        EXPECT_EQ(rs.IsNull(i), value.IsEmptyOrNull());
        std::string_view text;
        // GetTextView may decline to give a view. In that case only the copying reads above are
        // checked.
        if (rs.GetTextView(i, text)) {
            EXPECT_EQ(CString(text), Convert::ToString(value));
            // NULL and an empty text are told apart by the view alone.
            EXPECT_EQ(text.data() == nullptr, value.IsEmptyOrNull());
        }
    }
}

class TypedReadTest : public DataTest::WebDatabaseTest {
protected:
    // Row 1 holds values of the declared types, and row 2 sets only ID. Row 3 puts texts into
    // number, boolean and date columns, so conversions from stored text are covered.
    void SetUp() override {
        WebDatabaseTest::SetUp();
        // A row of values stored as declared, one of NULLs, one of values stored as texts.
        db.Execute("INSERT INTO Page (ID, ParentPageID, Position, Name, Title, Active, DateCreated) "
                   "VALUES (1, 5, -3, 'Home', '', 1, 45351.5)");
        db.Execute("INSERT INTO Page (ID) VALUES (2)");
        db.Execute("INSERT INTO Page (ID, Name, Title, Active, Visible, DateCreated, DateChanged, Description) "
                   "VALUES (3, '42', 'x', 'true', 'no', '2024-02-29 13:14:15', 'not a date', '7.6')");
        db.Execute("UPDATE Page SET ActiveBegin = NULL, ActiveEnd = NULL");
    }
};

TEST_F(TypedReadTest, ReadsAgreeWithTheVariantForEveryColumnAndStorage) {
    int rows = 0;
    for (DataRecordset rs = db.Execute("SELECT * FROM Page ORDER BY ID"); !rs.Eof(); rs.MoveNext(), ++rows)
        ExpectSameAsVariant(rs, "table");
    EXPECT_EQ(rows, 3);

    // Expressions have no declared type.
    DataRecordset rs = db.Execute("SELECT ID * 2 AS Twice, 1.5 AS Half, '12' AS Digits, NULL AS Nothing, Name "
                                  "FROM Page WHERE ID=1");
    ExpectSameAsVariant(rs, "expressions");

    // Both the record set opened for update and its AddNew row, before anything is stored in it,
    // must agree with the variant.
    DataRecordset update;
    update.OpenForUpdate(db, "SELECT * FROM Page WHERE ID=3");
    ExpectSameAsVariant(update, "for update");
    update.AddNew();
    ExpectSameAsVariant(update, "new row");
}

TEST_F(TypedReadTest, NullsAndStoredValues) {
    DataRecordset rs = db.Execute("SELECT * FROM Page ORDER BY ID");
    EXPECT_EQ(rs.GetLong("ParentPageID"), 5);
    EXPECT_EQ(rs.GetLong("position"), -3); // letter case does not matter
    EXPECT_EQ(rs.GetText("Name"), "Home");
    EXPECT_EQ(rs.GetText("ID"), "1");
    EXPECT_TRUE(rs.GetBool("Active"));
    EXPECT_EQ(rs.GetDate("DateCreated"), COleDateTime(45351.5));
    rs.MoveNext();
    EXPECT_EQ(rs.GetLong("ParentPageID"), 0);
    EXPECT_EQ(rs.GetText("Name"), "");
    // AlwaysBuild was never set on row 2 and reads as false.
    EXPECT_FALSE(rs.GetBool("AlwaysBuild"));
    EXPECT_TRUE(rs.GetDate("ActiveBegin").IsNull());
    rs.MoveNext();
    // Row 3 stored Name as the text '42', and Active as the text 'true', which reads as true.
    EXPECT_EQ(rs.GetLong("Name"), 42);
    EXPECT_TRUE(rs.GetBool("Active"));
    EXPECT_EQ(rs.GetDate("DateCreated"), COleDateTime(2024, 2, 29, 13, 14, 15));
    // The text 'not a date' cannot become a date, and Title 'x' cannot become a number, so both
    // reads throw.
    EXPECT_ANY_THROW(rs.GetDate("DateChanged"));
    EXPECT_ANY_THROW(rs.GetLong("Title"));

    EXPECT_THROW(rs.GetText("NoSuchColumn"), DatabaseException);
    // GetFieldCount is one past the last position, and -1 is one before the first. Both are
    // refused.
    EXPECT_THROW(rs.GetText(rs.GetFieldCount()), DatabaseException);
    EXPECT_THROW(rs.GetLong(-1), DatabaseException);
    // The third MoveNext passes the last row, so reads at EOF throw. A record set that was never
    // opened throws as well.
    rs.MoveNext();
    EXPECT_THROW(rs.GetText("Name"), DatabaseException);
    std::string_view text;
    EXPECT_THROW(rs.GetTextView(0, text), DatabaseException);
    EXPECT_THROW(DataRecordset().GetLong("ID"), DatabaseException);
    EXPECT_THROW(DataRecordset().GetLong(0), DatabaseException);
}

// A server's rows are kept as the server sent them and converted when a field is read.
class TypedReadOnEngineTest : public DataTest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // When the base SetUp failed or skipped the engine, this returns before inserting into a
        // connection that is not there.
        if (HasFatalFailure() || IsSkipped()) return;
        // ID is left to the engine, so ORDER BY ID gives the rows in insert order.
        db.Execute("INSERT INTO Page (ParentPageID, Position, Name, Title, Active, Visible, DateCreated) "
                   "VALUES (5, -3, 'Home', '', TRUE, FALSE, 45351.5)");
        db.Execute("INSERT INTO Page (Name) VALUES ('Second')");
    }
};

TEST_P(TypedReadOnEngineTest, ReadsAgreeWithTheVariant) {
    int rows = 0;
    for (DataRecordset rs = db.Execute("SELECT * FROM Page ORDER BY ID"); !rs.Eof(); rs.MoveNext(), ++rows)
        ExpectSameAsVariant(rs, "table");
    EXPECT_EQ(rows, 2);
    DataRecordset rs = db.Execute("SELECT ID * 2 AS Twice, 1.5 AS Half, '12' AS Digits, NULL AS Nothing, Name "
                                  "FROM Page ORDER BY ID");
    ExpectSameAsVariant(rs, "expressions");
}

TEST_P(TypedReadOnEngineTest, FieldsReadTheCurrentRowAsOftenAsAsked) {
    DataRecordset rs = db.Execute("SELECT Name, Title, ParentPageID, Active, DateCreated FROM Page ORDER BY ID");
    const DataField name = rs["Name"];
    const DataField title = rs["Title"];
    // An empty text is not NULL, however often it is read.
    for (int read = 0; read < 2; ++read) {
        EXPECT_FALSE(title.IsNull());
        EXPECT_EQ(_variant_t(title), _variant_t(""));
        EXPECT_EQ(rs.GetText("Name"), "Home");
    }
    EXPECT_EQ(_variant_t(rs["Active"]), _variant_t(true));
    // DateCreated was inserted as a number and reads back as a VT_DATE variant.
    EXPECT_EQ(_variant_t(rs["DateCreated"]).GetType(), VT_DATE);
    rs.MoveNext();
    EXPECT_EQ(Convert::ToString(name), "Second"); // a field follows its record set
    EXPECT_TRUE(title.IsNull());
    EXPECT_EQ(_variant_t(title).GetType(), VT_NULL);
    // Title is NULL on the second row. GetText gives "" for it while the field itself reports
    // NULL.
    EXPECT_EQ(rs.GetText("Title"), "");
    EXPECT_TRUE(rs["ParentPageID"].IsNull());
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    // Past the last row, reading through a kept field throws, just as reading by name does.
    EXPECT_THROW(name.GetValue(), DatabaseException);
    EXPECT_THROW(rs.GetText("Name"), DatabaseException);

    // No rows at all.
    DataRecordset none = db.Execute("SELECT Name FROM Page WHERE ID < 0");
    EXPECT_TRUE(none.Eof());
    EXPECT_THROW(none.GetText("Name"), DatabaseException);
}

KTWEB_ON_BOTH_ENGINES(TypedReadOnEngineTest);

} // namespace
