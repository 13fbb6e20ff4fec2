// DataRecordset::GetText/GetLong/GetBool/GetDate give what converting the field's
// variant gives, NULL reading as 0, "", false or a null date.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/DatabaseException.h"

#include <functional>
#include <optional>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

class TypedReadTest : public DataTest::WebDatabaseTest {
protected:
    void SetUp() override {
        WebDatabaseTest::SetUp();
        // A row of values stored as declared, one of NULLs, one of values stored as texts.
        db.Execute("INSERT INTO Page (ID, ParentPageID, Position, Name, Active, DateCreated) "
                   "VALUES (1, 5, -3, 'Home', 1, 45351.5)");
        db.Execute("INSERT INTO Page (ID) VALUES (2)");
        db.Execute("INSERT INTO Page (ID, Name, Title, Active, Visible, DateCreated, DateChanged, Description) "
                   "VALUES (3, '42', 'x', 'true', 'no', '2024-02-29 13:14:15', 'not a date', '7.6')");
        db.Execute("UPDATE Page SET ActiveBegin = NULL, ActiveEnd = NULL");
    }

    // Every typed read of every column agrees with the variant, or both raise.
    void ExpectSameAsVariant(DataRecordset& rs, const char* label) {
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
        }
    }

    template <typename T> static void Compare(const std::function<T()>& typed, const std::function<T()>& viaVariant) {
        std::optional<T> expected;
        try {
            expected = viaVariant();
        } catch (const std::exception&) {
        }
        if (expected) EXPECT_EQ(typed(), *expected);
        else EXPECT_ANY_THROW(typed());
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
    EXPECT_FALSE(rs.GetBool("AlwaysBuild"));
    EXPECT_TRUE(rs.GetDate("ActiveBegin").IsNull());
    rs.MoveNext();
    EXPECT_EQ(rs.GetLong("Name"), 42);
    EXPECT_TRUE(rs.GetBool("Active"));
    EXPECT_EQ(rs.GetDate("DateCreated"), COleDateTime(2024, 2, 29, 13, 14, 15));
    EXPECT_ANY_THROW(rs.GetDate("DateChanged"));
    EXPECT_ANY_THROW(rs.GetLong("Title"));

    EXPECT_THROW(rs.GetText("NoSuchColumn"), DatabaseException);
    rs.MoveNext();
    EXPECT_THROW(rs.GetText("Name"), DatabaseException);
    EXPECT_THROW(DataRecordset().GetLong("ID"), DatabaseException);
}

} // namespace
