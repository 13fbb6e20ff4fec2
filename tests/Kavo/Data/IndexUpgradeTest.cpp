// Files of schema versions 4 and 5 get the indexes later versions add (listing order,
// pages to build), keeping their rows.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"

#include <string>
#include <vector>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

std::string IndexColumns(DataConnection& db, const char* index) {
    std::string columns;
    for (DataRecordset rows = db.Execute(CString(std::string("SELECT name FROM pragma_index_info('") + index +
                                                 "') ORDER BY seqno"));
         !rows.Eof(); rows.MoveNext())
        columns += rows.GetText("name").str() + ",";
    return columns;
}

TEST(IndexUpgrade, OlderFilesGetTheLaterIndexesAndKeepTheirRows) {
    struct Case {
        int version;
        std::vector<const char*> missing;
    };
    // Each version lists the indexes it lacks; version 4 lacks PageItem_Order as well as the three
    // that version 5 lacks.
    const std::vector<Case> cases = {
        {4, {"PageItem_Order", "Page_BuildState", "Page_AlwaysBuild", "PageItem_AlwaysBuild"}},
        {5, {"Page_BuildState", "Page_AlwaysBuild", "PageItem_AlwaysBuild"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DataTest::TempFolder folder;
        const CString file = folder.File("web.mdb");
        Schema::CreateWebDatabase(file);
        {
            DataConnection old;
            DataTest::Open(old, file);
            for (const char* index : c.missing) old.Execute(CString(std::string("DROP INDEX ") + index));
            // BuildState 1 and AlwaysBuild TRUE make page 3 the one row the count after the
            // upgrade must find.
            old.Execute("INSERT INTO Page (ID, Name, BuildState, AlwaysBuild) VALUES (3, 'p', 1, TRUE)");
            // Position 2 goes in before position 1, so the expected "ab" comes from the ORDER BY
            // and not from insert order.
            old.Execute("INSERT INTO PageItem (PageID, Position, Name) VALUES (3, 2, 'b')");
            old.Execute("INSERT INTO PageItem (PageID, Position, Name) VALUES (3, 1, 'a')");
            // Set last, after the drops and rows, so the file reads as the older version when it
            // is opened again below.
            old.Execute(CString("PRAGMA user_version = " + std::to_string(c.version)));
        }
        DataConnection db;
        DataTest::Open(db, file);
        // Reaching CurrentVersion shows that the second Open upgraded the file.
        EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA user_version")[0]), Schema::CurrentVersion);
        EXPECT_EQ(IndexColumns(db, "PageItem_Order"), "PageID,Position,Name,");
        EXPECT_EQ(IndexColumns(db, "Page_BuildState"), "BuildState,");
        EXPECT_EQ(IndexColumns(db, "Page_AlwaysBuild"), "AlwaysBuild,");
        EXPECT_EQ(IndexColumns(db, "PageItem_AlwaysBuild"), "AlwaysBuild,");
        std::string names;
        for (DataRecordset rows = db.Execute(
                 "SELECT [Name] FROM PageItemView WHERE [PageID] IN (3) ORDER BY [PageID],[Position],[Name]");
             !rows.Eof(); rows.MoveNext())
            names += rows.GetText("Name").str();
        EXPECT_EQ(names, "ab");
        EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page WHERE BuildState=1 AND AlwaysBuild=TRUE")[0]),
                  1);
        EXPECT_TRUE(db.CheckIntegrity().empty());
    }
}

} // namespace
