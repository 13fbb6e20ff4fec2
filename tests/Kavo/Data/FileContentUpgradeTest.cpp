// Files of schema version 3 get the size and content hash columns of FileChange, in
// place, keeping their records; an upgrade that fails leaves the file as it was.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Support/RawSqlite.h"

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

long Count(DataConnection& db, const char* sql) { return Convert::ToLong(db.Execute(CString(sql))[0]); }

long ContentColumns(DataConnection& db) {
    return Count(db, "SELECT COUNT(*) FROM pragma_table_info('FileChange') "
                     "WHERE name IN ('FileSize', 'ContentHash')");
}

// A version 3 file: FileChange as it was then, holding one record.
CString VersionThreeFile(DataTest::TempFolder& folder, bool duplicateRecords = false) {
    const CString file = folder.File("web.mdb");
    Schema::CreateWebDatabase(file);
    DataConnection old;
    DataTest::Open(old, file);
    old.Execute("ALTER TABLE FileChange DROP COLUMN ContentHash");
    old.Execute("ALTER TABLE FileChange DROP COLUMN FileSize");
    old.Execute("INSERT INTO FileChange (FilePath, [Unique], FileDate) VALUES ('out/index.html', 'ftp', 45000.5)");
    if (duplicateRecords) {
        // Written by a program that did not keep the unique index: the upgrade cannot make it again.
        old.Execute("DROP INDEX FileChange_Key");
        old.Execute("INSERT INTO FileChange (FilePath, [Unique], FileDate) VALUES ('out/index.html', 'ftp', 1)");
    }
    old.Execute("PRAGMA user_version = 3");
    return file;
}

TEST(FileContentUpgrade, AVersionThreeFileGetsTheColumnsAndKeepsItsRecords) {
    DataTest::TempFolder folder;
    const CString file = VersionThreeFile(folder);
    DataConnection db;
    DataTest::Open(db, file);
    EXPECT_EQ(Count(db, "PRAGMA user_version"), Schema::CurrentVersion);
    EXPECT_EQ(ContentColumns(db), 2);
    DataRecordset record = db.Execute("SELECT * FROM FileChange");
    ASSERT_FALSE(record.Eof());
    EXPECT_EQ(record.GetText("FilePath"), "out/index.html");
    EXPECT_DOUBLE_EQ(record.GetDate("FileDate").GetOleDate(), 45000.5);
    EXPECT_TRUE(record["ContentHash"].IsNull()) << "not known for records made before";
    EXPECT_TRUE(db.CheckIntegrity().empty());
}

TEST(FileContentUpgrade, AFailedUpgradeLeavesTheFileAsItWas) {
    DataTest::TempFolder folder;
    const CString file = VersionThreeFile(folder, true);
    {
        DataConnection db;
        EXPECT_THROW(DataTest::Open(db, file), DatabaseException);
    }
    DataTest::RawDatabase raw(file.str());
    EXPECT_EQ(raw.Run("PRAGMA user_version"), "3");
    EXPECT_EQ(raw.Run("SELECT COUNT(*) FROM pragma_table_info('FileChange') WHERE name IN ('FileSize', 'ContentHash')"),
              "0");
    EXPECT_EQ(raw.Run("SELECT FileDate FROM FileChange NOT INDEXED ORDER BY FileDate"), "1\n45000.5");
}

} // namespace
