// Files of schema version 4 get the index that lists page items in order, keeping their rows.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

TEST(ListingOrderUpgrade, AVersionFourFileGetsTheIndexAndKeepsItsItems) {
    DataTest::TempFolder folder;
    const CString file = folder.File("web.mdb");
    Schema::CreateWebDatabase(file);
    {
        DataConnection old;
        DataTest::Open(old, file);
        old.Execute("DROP INDEX PageItem_Order");
        old.Execute("INSERT INTO PageItem (PageID, Position, Name) VALUES (3, 2, 'b')");
        old.Execute("INSERT INTO PageItem (PageID, Position, Name) VALUES (3, 1, 'a')");
        old.Execute("PRAGMA user_version = 4");
    }
    DataConnection db;
    DataTest::Open(db, file);
    EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA user_version")[0]), Schema::CurrentVersion);
    DataRecordset rows = db.Execute("SELECT name FROM pragma_index_info('PageItem_Order') ORDER BY seqno");
    std::string columns;
    for (; !rows.Eof(); rows.MoveNext()) columns += rows.GetText("name").str() + ",";
    EXPECT_EQ(columns, "PageID,Position,Name,");
    std::string names;
    for (rows = db.Execute("SELECT [Name] FROM PageItemView WHERE [PageID] IN (3) ORDER BY [PageID],[Position],[Name]");
         !rows.Eof(); rows.MoveNext())
        names += rows.GetText("Name").str();
    EXPECT_EQ(names, "ab");
    EXPECT_TRUE(db.CheckIntegrity().empty());
}

} // namespace
