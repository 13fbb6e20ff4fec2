// Text crosses the data layer as UTF-8: text that is not is refused on the way in, and a
// row damaged by another program still loads, repaired and reported.
#include "DataTestSupport.h"
#include "Support/RawSqlite.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/System/Diagnostics/Debug.h"

using namespace Kavo::Data;
using Kavo::Convert;
using Kavo::System::Diagnostics::Debug;

namespace {

// A Latin-1 "é" and "è", as an old source would hand them over.
const std::string_view kLatin1 = "Caf\xE9 cr\xE8me";
const CString kRepaired("Caf\xEF\xBF\xBD cr\xEF\xBF\xBDme");

class TextEncodingTest : public DataTest::WebDatabaseTest {
protected:
    void SetUp() override {
        WebDatabaseTest::SetUp();
        db.Execute("INSERT INTO Page (ID, Name, Title) VALUES (1, 'Café', 'Start')");
    }
    CString Stored(const char* column) {
        return db.Execute(CString("SELECT ") + column + " FROM Page WHERE ID=1").GetText(column);
    }
    static long long RepairedCount() { return Convert::ToInt64(Debug::GetSlotValue(DataField::RepairedTextCountSlot)); }
};

TEST_F(TextEncodingTest, StoringTextThatIsNotUtf8IsRefusedAndKeepsTheStoredValue) {
    DataRecordset row;
    row.OpenForUpdate(db, "SELECT * FROM Page WHERE ID=1");
    try {
        row["Name"] = CString(kLatin1);
        FAIL() << "no exception";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetMessage().Find("column 'Name' of 'Page'"), -1) << e.what();
        EXPECT_NE(e.GetMessage().Find("not valid UTF-8 (byte 0xE9 at offset 3)"), -1) << e.what();
    }
    row["Title"] = "Changed"; // the rest of the row still stores
    row.Update();
    EXPECT_EQ(Stored("Name"), "Café");
    EXPECT_EQ(Stored("Title"), "Changed");

    DataRecordset added;
    added.OpenForUpdate(db, "Page");
    added.AddNew();
    EXPECT_THROW(added["Name"] = CString(kLatin1), DatabaseException);
    EXPECT_THROW(added["Settings"] = _variant_t(CString(kLatin1)), DatabaseException) << "memo columns too";
    // A text constant of a statement is a value stored the same way.
    EXPECT_THROW(db.Execute(CString("UPDATE Page SET Name='") + CString(kLatin1) + "' WHERE ID=1"), DatabaseException);
    EXPECT_EQ(Stored("Name"), "Café");
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page")[0]), 1);
}

TEST_F(TextEncodingTest, ADamagedRowLoadsWithTheBadBytesReplacedAndAWarning) {
    ASSERT_EQ(DataTest::RawDatabase(file.str()).Write("UPDATE Page SET Name=?1 WHERE ID=?2", kLatin1, 1), 1);
    const long long before = RepairedCount();

    // Every way of reading: typed, as a variant, an expression, a record set for update.
    DataRecordset rows = db.Execute("SELECT ID, Name, Name || '' AS Joined FROM Page WHERE ID=1");
    EXPECT_EQ(rows.GetText("Name"), kRepaired);
    EXPECT_EQ(Convert::ToString(rows["Name"]), kRepaired);
    EXPECT_EQ(Convert::ToString(rows["Joined"]), kRepaired);
    EXPECT_NE(rows.Dump().Find(kRepaired), -1);
    // No view of the damaged bytes: the caller reads the repaired copy instead.
    std::string_view inPlace;
    EXPECT_FALSE(rows.GetTextView(1, inPlace));
    EXPECT_EQ(rows.GetText(1), kRepaired);
    DataRecordset update;
    update.OpenForUpdate(db, "SELECT * FROM Page WHERE ID=1");
    EXPECT_EQ(Convert::ToString(update["Name"]), kRepaired);

    EXPECT_GE(RepairedCount(), before + 5);
    const CString warning = Convert::ToString(Debug::GetSlotValue(DataField::RepairedTextWarningSlot));
    EXPECT_NE(warning.Find("column 'Name' of 'Page'"), -1) << warning;
    EXPECT_NE(warning.Find("byte 0xE9 at offset 3"), -1) << warning;

    // Storing the value again repairs the row.
    update["Name"] = "Café crème";
    update.Update();
    EXPECT_EQ(Stored("Name"), "Café crème");
}

// Long texts are checked many bytes at a time: a bad byte is found wherever it lies.
TEST_F(TextEncodingTest, ABadByteAnywhereInALongTextIsFound) {
    const std::string clean(70, 'a');
    ASSERT_EQ(DataTest::RawDatabase(file.str()).Write("UPDATE Page SET Title=?1 WHERE ID=?2", clean, 1), 1);
    std::string_view inPlace;
    EXPECT_TRUE(db.Execute("SELECT Title FROM Page WHERE ID=1").GetTextView(0, inPlace));
    for (const std::size_t at : {0, 7, 8, 31, 32, 33, 63, 64, 69}) {
        SCOPED_TRACE(at);
        std::string damaged = clean;
        damaged[at] = '\xE9';
        ASSERT_EQ(DataTest::RawDatabase(file.str()).Write("UPDATE Page SET Title=?1 WHERE ID=?2", damaged, 1), 1);
        DataRecordset row = db.Execute("SELECT Title FROM Page WHERE ID=1");
        EXPECT_FALSE(row.GetTextView(0, inPlace));
        const CString repaired = row.GetText(0);
        EXPECT_EQ(repaired.GetLength(), 72);
    }
}

} // namespace
