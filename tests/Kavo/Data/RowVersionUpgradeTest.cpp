// Files of schema version 1 get the RowVersion column of the tables whose rows are
// stored as objects, whether or not an earlier step made it already.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

const char* const kVersionedTables[] = {"Page", "PageItem", "Asset", "ArticleStyle", "DatabaseStyle"};

long Count(DataConnection& db, const std::string& sql) { return Convert::ToLong(db.Execute(CString(sql))[0]); }

long RowVersionColumns(DataConnection& db, const char* table) {
    return Count(db, std::string("SELECT COUNT(*) FROM pragma_table_info('") + table + "') WHERE name = 'RowVersion'");
}

TEST(RowVersionUpgrade, AVersionOneFileGetsTheColumnOnce) {
    for (const bool columnThere : {false, true}) {
        DataTest::TempFolder folder;
        const CString file = folder.File("web.mdb");
        Schema::CreateWebDatabase(file);
        {
            DataConnection old;
            DataTest::Open(old, file);
            old.Execute("INSERT INTO Page (Name) VALUES ('Home')");
            // A version 1 file: the views name the column, so they go first.
            old.Execute("DROP VIEW PageItemView");
            old.Execute("DROP VIEW AssetFormView");
            if (!columnThere)
                for (const char* table : kVersionedTables)
                    old.Execute(CString(std::string("ALTER TABLE [") + table + "] DROP COLUMN RowVersion"));
            old.Execute("PRAGMA user_version = 1");
        }
        DataConnection db;
        DataTest::Open(db, file);
        EXPECT_EQ(Count(db, "PRAGMA user_version"), Schema::CurrentVersion);
        for (const char* table : kVersionedTables) EXPECT_EQ(1, RowVersionColumns(db, table)) << table;
        EXPECT_EQ(0, RowVersionColumns(db, "Article")) << "stored with its page item, whose version covers it";
        DataRecordset home = db.Execute("SELECT * FROM Page");
        EXPECT_EQ(Convert::ToString(home["Name"]), "Home");
        EXPECT_TRUE(db.Execute("SELECT * FROM PageItemView").HasField("RowVersion")) << "views made anew";
        EXPECT_TRUE(db.Execute("SELECT * FROM AssetFormView").HasField("RowVersion"));
    }
}

} // namespace
