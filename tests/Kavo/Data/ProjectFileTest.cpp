// Opening checks the file before writing anything to it, and opens read-only files for
// reading.
#include "DataTestSupport.h"
#include "Support/RawSqlite.h"
#include "Kavo/Data/ReadOnlyFolder.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"

#include <functional>

using namespace Kavo::Data;
using Kavo::Convert;
namespace fs = std::filesystem;

namespace {

std::string OpenError(const CString& file, Schema::DatabaseKind kind) {
    DataConnection db;
    try {
        db.Open(GenerateJetConnectionString(file, kind), DataConnection::EmptyString, DataConnection::EmptyString);
    } catch (const DatabaseException& e) {
        EXPECT_FALSE(db.IsOpen());
        return e.what();
    }
    return "opened";
}

// Each file that is not a project database of the kind expected is refused with what it
// is, and stays byte for byte as it was, journal mode included.
TEST(ProjectFileTest, AFileOfAnotherKindIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        Schema::DatabaseKind kind;
        const char* says;
    };
    const auto raw = [](const char* sql) {
        return [sql](const std::string& file) { DataTest::RawDatabase(file).Exec(sql); };
    };
    const Case cases[] = {
        {"empty file", [](const std::string& file) { std::ofstream(file).close(); }, Schema::DatabaseKind::Web,
         "is an empty file, not a web project database"},
        {"template database", [](const std::string& file) { Schema::CreateTemplateDatabase(CString(file)); },
         Schema::DatabaseKind::Web, "is a template project database, not a web project database"},
        {"web database", [](const std::string& file) { Schema::CreateWebDatabase(CString(file)); },
         Schema::DatabaseKind::Template, "is a web project database, not a template project database"},
        {"other application", raw("CREATE TABLE Page (ID INTEGER); PRAGMA application_id = 305419896"),
         Schema::DatabaseKind::Web, "is a SQLite database of another application (application id 0x12345678)"},
        {"other tables", raw("CREATE TABLE Notes (Text TEXT)"), Schema::DatabaseKind::Web,
         "its tables are not those of a project database"},
        {"other user version", raw("CREATE TABLE Page (ID INTEGER); CREATE TABLE PageItem (ID INTEGER); "
                                   "PRAGMA user_version = 7"),
         Schema::DatabaseKind::Web, "(no application id, user version 7)"},
        {"no tables", raw("CREATE TABLE t (x); DROP TABLE t"), Schema::DatabaseKind::Template,
         "is an empty SQLite database, not a template project database"},
        {"other application with changes waiting in its WAL",
         [](const std::string& file) {
             DataTest::RawDatabase db(file);
             db.Exec("PRAGMA journal_mode = WAL; CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('a')");
             db.Exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO Notes VALUES ('b')");
             db.KeepWalOnClose();
         },
         Schema::DatabaseKind::Web, "its tables are not those of a project database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataTest::TempFolder folder;
        const std::string file = folder.File("web.mdb").str();
        c.make(file);
        const std::string before = DataTest::FileBytes(file);
        const std::string walBefore = DataTest::FileBytes(file + "-wal");
        const std::string error = OpenError(CString(file), c.kind);
        EXPECT_NE(error.find("'" + file + "' "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(DataTest::FileBytes(file), before);
        EXPECT_EQ(DataTest::FileBytes(file + "-wal"), walBefore);
    }
}

// Without a kind any SQLite file opens, and reading it writes nothing: another
// application's file is not switched to WAL.
TEST(ProjectFileTest, OpeningAndReadingWriteNothing) {
    DataTest::TempFolder folder;
    const std::string other = folder.File("other.db").str();
    DataTest::RawDatabase(other).Exec("CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('a')");
    const std::string web = folder.File("web.mdb").str();
    Schema::CreateWebDatabase(CString(web));
    {
        DataConnection db;
        DataTest::Open(db, CString(web));
        db.Execute("INSERT INTO Page (Name) VALUES ('Home')");
    }
    for (const std::string& file : {other, web}) {
        SCOPED_TRACE(file);
        const std::string before = DataTest::FileBytes(file);
        const auto mtime = fs::last_write_time(file);
        {
            DataConnection db;
            DataTest::Open(db, CString(file));
            EXPECT_FALSE(db.IsReadOnly());
            EXPECT_FALSE(db.Execute(file == web ? "SELECT * FROM Page" : "SELECT * FROM Notes").Eof());
            EXPECT_TRUE(db.CheckIntegrity().empty());
        }
        EXPECT_EQ(DataTest::FileBytes(file), before);
        EXPECT_EQ(fs::last_write_time(file), mtime);
    }
    EXPECT_EQ(DataTest::RawDatabase(other).Run("PRAGMA journal_mode"), "delete");
}

void ExpectReadOnly(DataConnection& db, const std::string& file) {
    EXPECT_TRUE(db.IsReadOnly());
    EXPECT_EQ(Convert::ToString(db.Execute("SELECT Name FROM Page")[0]), "Home");
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM PageItemView")[0]), 0);
    DataTransactionGuard reading = db.BeginTransaction();
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page")[0]), 1) << "reading in a transaction";
    reading.Commit();
    try {
        db.Execute("INSERT INTO Page (Name) VALUES ('New')");
        ADD_FAILURE() << "written";
    } catch (const DatabaseException& e) {
        EXPECT_NE(std::string(e.what()).find("'" + file + "' is read-only"), std::string::npos) << e.what();
    }
}

class ReadOnlyTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder.Path() / "site");
        file = (folder.Path() / "site" / "web.mdb").string();
        Schema::CreateWebDatabase(CString(file));
        DataConnection db;
        DataTest::Open(db, CString(file));
        db.Execute("INSERT INTO Page (Name) VALUES ('Home')");
    }

    DataTest::TempFolder folder;
    std::string file;
};

// "Read Only=true" opens for reading in a folder that could be written; an older file
// that would need an upgrade is refused rather than changed.
TEST_F(ReadOnlyTest, TheReadOnlyOptionOpensForReading) {
    const std::string before = DataTest::FileBytes(file);
    {
        DataConnection db;
        DataTest::Open(db, CString(file), "Read Only=true;Project Kind=Web;");
        ExpectReadOnly(db, file);
    }
    EXPECT_EQ(DataTest::FileBytes(file), before);

    DataTest::RawDatabase(file).Exec("PRAGMA user_version = 1");
    DataConnection db;
    try {
        DataTest::Open(db, CString(file), "Read Only=true;");
        ADD_FAILURE() << "opened";
    } catch (const DatabaseException& e) {
        EXPECT_NE(std::string(e.what()).find("must be upgraded to version " + std::to_string(Schema::CurrentVersion) +
                                             ", but it is read-only"),
                  std::string::npos)
            << e.what();
    }
}

// A WAL file in a folder that cannot be written (no -shm can be made there) opens for
// reading; nothing appears in the folder.
TEST_F(ReadOnlyTest, AFileInAReadOnlyFolderOpensForReading) {
    ASSERT_FALSE(fs::exists(file + "-wal"));
    const std::string before = DataTest::FileBytes(file);
    DataTest::ReadOnlyFolder view(folder.Path() / "site", folder.Path() / "view");
    if (!view.Usable()) GTEST_SKIP() << view.Reason();
    {
        DataConnection db;
        DataTest::Open(db, CString(view.Path("web.mdb")), "Project Kind=Web;");
        ExpectReadOnly(db, view.Path("web.mdb"));
        EXPECT_TRUE(db.CheckIntegrity().empty());
    }
    EXPECT_EQ(DataTest::FileBytes(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "site"), fs::directory_iterator()), 1);
}

} // namespace
