// The schema of new project databases, its version, and the upgrade of older files.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"

#include <fstream>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

// Runs sql and collects the first column of each row as text, in row order; with no rows the
// result is empty.
std::vector<CString> Column(DataConnection& db, const char* sql) {
    std::vector<CString> values;
    for (DataRecordset rs = db.Execute(sql); !rs.Eof(); rs.MoveNext()) values.push_back(Convert::ToString(rs[0]));
    return values;
}

// Lists the column names of the record set in field order, without reading any row.
std::vector<CString> FieldNames(DataRecordset rs) {
    std::vector<CString> names;
    for (int i = 0; i < rs.GetFieldCount(); ++i) names.push_back(rs.GetFieldName(i));
    return names;
}

class SchemaTest : public DataTest::EngineTest {};

TEST_P(SchemaTest, ANewWebDatabaseHasEveryTableAndBothViews) {
    KTWEB_FILE_ONLY("the file's own schema table and pragmas");
    // Tables are listed in creation order (rowid), leaving out SQLite's own tables such as
    // sqlite_sequence; they must match GetTableNames in both content and order.
    auto tables = Column(db, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY rowid");
    EXPECT_EQ(tables, Schema::GetTableNames(Schema::DatabaseKind::Web));
    EXPECT_EQ(Column(db, "SELECT name FROM sqlite_schema WHERE type='view' ORDER BY name"),
              (std::vector<CString>{"AssetFormView", "PageItemView"}));
    // The schema version and the kind of file are kept in SQLite's user_version and application_id
    // header fields.
    EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA user_version")[0]), Schema::CurrentVersion);
    EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA application_id")[0]), Schema::WebApplicationId);

    const auto item = FieldNames(db.Execute("SELECT * FROM PageItemView"));
    // Columns that two joined tables share are named with their table, for example Article.ID
    // against Database.ID.
    for (const char* name : {"ID", "PageItem.ID", "Article.ID", "Database.ID", "Article.FieldValues", "Article.Index",
                             "Database.FieldValues", "Database.Index", "ArticleStyle", "DatabaseStyle", "Meta_Info",
                             "ItemTemplate", "Excerpt", "PageID", "Area", "ObjectID", "ImportExportValues"})
        EXPECT_NE(std::find(item.begin(), item.end(), CString(name)), item.end()) << name;
    const auto form = FieldNames(db.Execute("SELECT * FROM AssetFormView"));
    for (const char* name : {"Asset.ID", "Form.ID", "Type", "Name", "ObjectID", "Settings", "EMail", "FieldValues"})
        EXPECT_NE(std::find(form.begin(), form.end(), CString(name)), form.end()) << name;
    // With no plain ID, a caller has to pick one itself, as the [Asset].[ID] AS [ID] query in the
    // next test does.
    EXPECT_EQ(std::find(form.begin(), form.end(), CString("ID")), form.end()) << "the view has no plain ID";
}

TEST_P(SchemaTest, ViewsJoinItemsWithTheirContent) {
    // Item 1 has only an Article row and item 2 only a Database row, so each view row carries one
    // side's values and NULLs for the other.
    db.Execute("INSERT INTO PageItem (ID, PageID, Name) VALUES (1, 7, 'article')");
    db.Execute("INSERT INTO Article (ID, ArticleStyle, FieldValues, [Index]) VALUES (1, 'News', '<fields/>', 'a')");
    db.Execute("INSERT INTO PageItem (ID, PageID, Name) VALUES (2, 7, 'database')");
    db.Execute("INSERT INTO [Database] (ID, DatabaseStyle, FieldValues, [Index]) VALUES (2, 'Prices', '<table/>', 'd')");
    DataRecordset rs = db.Execute("SELECT * FROM PageItemView ORDER BY ID");
    EXPECT_EQ(Convert::ToString(rs["Article.FieldValues"]), "<fields/>");
    EXPECT_TRUE(rs["Database.ID"].IsNull());
    rs.MoveNext();
    EXPECT_EQ(Convert::ToLong(rs["PageItem.ID"]), 2);
    EXPECT_TRUE(rs["Article.ID"].IsNull());
    EXPECT_EQ(Convert::ToString(rs["Database.Index"]), "d");

    // Asset 6 has no Form row, so only asset 5 may appear in AssetFormView.
    db.Execute("INSERT INTO Asset (ID, [Type], Name) VALUES (5, 2, 'Contact')");
    db.Execute("INSERT INTO Asset (ID, [Type], Name) VALUES (6, 3, 'Logo')");
    db.Execute("INSERT INTO Form (ID, EMail) VALUES (5, 'a@example.com')");
    DataRecordset forms = db.Execute("SELECT [Asset].[ID] AS [ID],* FROM AssetFormView");
    EXPECT_EQ(Convert::ToLong(forms["ID"]), 5);
    EXPECT_EQ(Convert::ToString(forms["EMail"]), "a@example.com");
    forms.MoveNext();
    EXPECT_TRUE(forms.Eof()) << "one row per form asset";
}

KTWEB_ON_BOTH_ENGINES(SchemaTest);

TEST(SchemaCreation, TemplateDatabaseAndRefusals) {
    DataTest::TempFolder folder;
    const CString file = folder.File("Template.mdb");
    Schema::CreateTemplateDatabase(file);
    DataConnection db;
    DataTest::Open(db, file);
    EXPECT_EQ(Column(db, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY rowid"),
              Schema::GetTableNames(Schema::DatabaseKind::Template));
    EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA application_id")[0]), Schema::TemplateApplicationId);
    db.Execute("INSERT INTO GridTemplate (Name, [Type]) VALUES ('Main', 'Area')");
    EXPECT_NO_THROW(db.Execute("INSERT INTO GridTemplate (Name, [Type]) VALUES ('Main', 'Navigation')"));
    // Name and Type together must be unique and are compared without regard to letter case:
    // 'MAIN'/'area' clashes with 'Main'/'Area', while 'Main'/'Navigation' does not.
    EXPECT_THROW(db.Execute("INSERT INTO GridTemplate (Name, [Type]) VALUES ('MAIN', 'area')"), DatabaseException)
        << "name and type identify a grid template";

    EXPECT_THROW(Schema::CreateTemplateDatabase(file), DatabaseException) << "an existing file is not replaced";
    EXPECT_THROW(Schema::CreateWebDatabase(folder.File("no/such/folder/web.mdb")), DatabaseException);
    // A failed creation leaves no folder behind.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "no"));
}

// A file whose tables were made elsewhere, without version: Jet's -1 for yes, dates as
// text, columns missing. Opening it brings it to the current schema.
TEST(SchemaUpgrade, AnOlderFileIsBroughtUpToDate) {
    DataTest::TempFolder folder;
    const CString file = folder.File("web.mdb");
    // Creates a zero-byte file on disk, which SQLite opens as a database with no tables.
    std::ofstream(file.GetString()).close(); // an empty file is an empty database
    {
        DataConnection old;
        DataTest::Open(old, file);
        // The declared types YESNO and DATETIME, the -1 for yes and the date as text mimic the
        // older file.
        old.Execute("CREATE TABLE [Page] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [Name] TEXT, [Active] YESNO, "
                    "[DateCreated] DATETIME)");
        old.Execute("CREATE TABLE [PageItem] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [PageID] INTEGER)");
        old.Execute("INSERT INTO Page (Name, Active, DateCreated) VALUES ('Home', -1, '2005-03-01 12:00:00')");
        old.Execute("INSERT INTO Page (Name, Active, DateCreated) VALUES ('Old', 0, NULL)");
        // Opening the still-empty file left it at version 0; the tables made afterwards are
        // upgraded on the next open.
        EXPECT_EQ(Convert::ToLong(old.Execute("PRAGMA user_version")[0]), 0) << "not upgraded while it has no tables";
    }
    DataConnection db;
    DataTest::Open(db, file);
    EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA user_version")[0]), Schema::CurrentVersion);
    EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA application_id")[0]), Schema::WebApplicationId);
    // The row stored with -1 must match TRUE after the upgrade, and its text date must read back
    // as a date.
    DataRecordset home = db.Execute("SELECT * FROM Page WHERE Active=TRUE");
    ASSERT_FALSE(home.Eof());
    EXPECT_EQ(Convert::ToString(home["Name"]), "Home");
    EXPECT_EQ(_variant_t(home["DateCreated"]), _variant_t(COleDateTime(2005, 3, 1, 12, 0, 0)));
    EXPECT_TRUE(home.HasField("ObjectID")) << "missing columns are added";
    EXPECT_TRUE(home["ObjectID"].IsNull());
    EXPECT_NO_THROW(db.Execute("SELECT * FROM PageItemView"));
    // The upgrade also adds tables and views that the old file never had.
    EXPECT_NO_THROW(db.Execute("SELECT * FROM BackpackInfo"));
    EXPECT_EQ(db.Execute("SELECT * FROM Page").GetFieldDefinedSize("ObjectID"), 50);
}

TEST(SchemaUpgrade, NewerFilesAreRefusedAndOtherDatabasesLeftAlone) {
    DataTest::TempFolder folder;
    const CString newer = folder.File("web.mdb");
    Schema::CreateWebDatabase(newer);
    {
        DataConnection db;
        DataTest::Open(db, newer);
        // Sets a schema version above the current one, so the next open has to refuse the file.
        db.Execute("PRAGMA user_version = 99");
    }
    DataConnection db;
    try {
        DataTest::Open(db, newer);
        FAIL() << "no exception";
    } catch (const DatabaseException& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }

    // A file with none of the project's tables is opened as it is, without being upgraded.
    const CString other = folder.File("other.db");
    std::ofstream(other.GetString()).close();
    DataTest::Open(db, other);
    db.Execute("CREATE TABLE Notes (Text TEXT)");
    db.Close();
    DataTest::Open(db, other);
    // Reopening added nothing, so Notes is still the only object in the schema.
    EXPECT_EQ(Column(db, "SELECT name FROM sqlite_schema"), std::vector<CString>{"Notes"});
}

} // namespace
