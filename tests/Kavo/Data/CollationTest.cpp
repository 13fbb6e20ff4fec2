// Our collation and LIKE under names of their own, as other SQLite programs see the
// files, and the upgrade that rebuilds older files with them.
#include "DataTestSupport.h"
#include "Support/RawSqlite.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SqlQuote.h"

#include <functional>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

// Runs the query and joins the first column of each row, in the order the rows come, with single
// spaces. No rows gives an empty string, and a NULL cell becomes an empty word. So the rows 'kept'
// and NULL give "kept ".
std::string Names(DataConnection& db, const char* sql) {
    std::string names;
    for (DataRecordset rs = db.Execute(sql); !rs.Eof(); rs.MoveNext())
        names += (names.empty() ? "" : " ") + Convert::ToString(rs[0]).str();
    return names;
}

// Opens the file as a Web project database with empty user and password. The upgrade tests below
// show that this open is also what rebuilds an older file.
void OpenWeb(DataConnection& db, const CString& file) {
    db.Open(GenerateJetConnectionString(file, Schema::DatabaseKind::Web), DataConnection::EmptyString,
            DataConnection::EmptyString);
}

class CollationTest : public DataTest::WebDatabaseTest {};

// A program without our collation stops at our indexes instead of reading them in
// another order; ours finds the file sound and keeps names unique whatever their case.
TEST_F(CollationTest, OtherSQLiteProgramsFailLoudlyInsteadOfDamagingTheFile) {
    // These names differ only in Latin letter case or accents. 'ÄA' below equals 'äa' when case is
    // ignored, so the unique index on Name rejects it.
    for (const char* name : {"Äb", "äa", "Zed", "ab"})
        db.Execute(Sql::Format("INSERT INTO ArticleStyle (Name) VALUES ('%s')", name));
    EXPECT_THROW(db.Execute("INSERT INTO ArticleStyle (Name) VALUES ('ÄA')"), DatabaseException);
    // Plain ASCII names sort before accented ones, and 'äa' comes before 'Äb' because the case of
    // Ä is ignored, leaving a before b.
    EXPECT_EQ(Names(db, "SELECT Name FROM ArticleStyle ORDER BY Name"), "ab Zed äa Äb") << "CompareNoCase's order";
    EXPECT_EQ(Names(db, "SELECT Name FROM ArticleStyle WHERE Name = 'ÄB'"), "Äb");
    EXPECT_TRUE(db.CheckIntegrity().empty());
    db.Close();

    // This opens the file with plain SQLite, where KTWEB_NOCASE is not registered. Every statement
    // that touches the indexes, even a plain read, then fails instead of returning rows.
    DataTest::RawDatabase raw(file.str());
    for (const char* sql : {"PRAGMA integrity_check", "SELECT * FROM ArticleStyle WHERE Name = 'äa'",
                            "INSERT INTO ArticleStyle (Name) VALUES ('ÄA')", "REINDEX"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(raw.Run(sql), "error: no such collation sequence: KTWEB_NOCASE");
    }
}

// LIKE runs as our function, with Latin letters folded, whatever stands around it.
TEST_F(CollationTest, LikeRunsAsOurFunctionWithItsOperands) {
    // '50%off' holds a literal percent sign so that the ESCAPE case has something to match.
    for (const char* name : {"Müller", "Zoë", "adam", "50%off"})
        db.Execute(Sql::Format("INSERT INTO [User] (Name) VALUES ('%s')", name));
    // NOT LIKE becomes NOT ktweb_like with the pattern bound as ?1 and the column as the second
    // argument. Brackets become double quotes and TRUE becomes 1.
    EXPECT_EQ(db.TranslateSql("SELECT * FROM [User] WHERE Name NOT LIKE 'a%' AND Active = TRUE").str(),
              "SELECT * FROM \"User\" WHERE (NOT ktweb_like(?1, \"Name\")) AND \"Active\" = 1");
    struct Case {
        const char* where;
        const char* names;
    };
    // Expected names are sorted and space-joined, and digits sort before letters. The last case
    // shows that '[' is a literal character, so 'M[u]%' matches nothing. The '||' case shows that
    // the pattern can be built by an expression.
    const Case cases[] = {
        {"Name LIKE '%ÜLL%'", "Müller"},
        {"Name NOT LIKE '%ÜLL%'", "50%off adam Zoë"},
        {"Name LIKE 'zo_' OR [User].[Name] LIKE 'A%'", "adam Zoë"},
        {"Name LIKE '50!%%' ESCAPE '!'", "50%off"},
        {"lower(Name) LIKE 'a' || '%'", "adam"},
        {"(Name LIKE 'm%') = 0 AND Name LIKE '%o%'", "50%off Zoë"},
        {"CASE WHEN Name LIKE 'a%' THEN 1 ELSE 0 END = 1", "adam"},
        {"Name LIKE (SELECT Name FROM [User] WHERE Name LIKE 'AD%')", "adam"},
        {"Name LIKE 'M[u]%'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // ORDER BY Name keeps the expected strings independent of storage order.
        const std::string sql = std::string("SELECT Name FROM [User] WHERE ") + c.where + " ORDER BY Name";
        EXPECT_EQ(Names(db, sql.c_str()), c.names);
    }
    // A LIKE with no left operand, one with no pattern, and one mixed into an equality must all
    // throw rather than be rewritten.
    for (const char* where : {"LIKE 'a'", "Name LIKE", "Active = Name LIKE 'a'"})
        EXPECT_THROW(db.Execute(std::string("SELECT Name FROM [User] WHERE ") + where), DatabaseException) << where;
}

// A project database as the library wrote it before our collation had its own name:
// the same tables with SQLite's NOCASE, schema version 1.
void MakeVersion1File(const std::string& file, const std::string& rows) {
    DataTest::RawDatabase raw(file);
    // Each create statement of the current schema is run with KTWEB_NOCASE swapped for SQLite's
    // built-in NOCASE.
    for (const CString& statement : Schema::GetCreateStatements(Schema::DatabaseKind::Web)) {
        std::string sql = statement.str();
        // The 12 is the length of "KTWEB_NOCASE". Every replacement removes one occurrence, so
        // searching again from the start always ends.
        for (std::size_t at; (at = sql.find("KTWEB_NOCASE")) != std::string::npos;) sql.replace(at, 12, "NOCASE");
        raw.Exec(sql);
    }
    // Stamps the Web application id and user_version 1, which marks the file for the upgrade when
    // it is opened.
    raw.Exec("PRAGMA application_id = " + std::to_string(Schema::WebApplicationId) + "; PRAGMA user_version = 1");
    raw.Exec(rows);
}

TEST(CollationUpgrade, AVersion1FileIsRebuiltWithOurCollation) {
    DataTest::TempFolder folder;
    const std::string file = folder.File("web.mdb").str();
    // The deleted row 3, the extra column, and the user's own index, view and trigger are all here
    // to prove that the rebuild keeps them.
    MakeVersion1File(file, "INSERT INTO Page (ID, Name, Title) VALUES (1, 'Home', 'Start'), (2, 'Äb', 'x'), "
                           "(3, 'gone', 'y'); DELETE FROM Page WHERE ID = 3;"
                           "INSERT INTO ArticleStyle (Name, Type) VALUES ('Äb', 1), ('äa', 2), ('Zed', 3);"
                           "INSERT INTO PageItem (ID, PageID, Name) VALUES (7, 1, 'item');"
                           "INSERT INTO Article (ID, ArticleStyle, FieldValues) VALUES (7, 'äa', '<fields/>');"
                           "ALTER TABLE Page ADD COLUMN Extra TEXT; UPDATE Page SET Extra = 'kept' WHERE ID = 1;"
                           "CREATE INDEX Mine ON Page (Title); CREATE VIEW MyPages AS SELECT Name FROM Page;"
                           "CREATE TRIGGER Stamp AFTER INSERT ON Page BEGIN UPDATE Page SET Extra = 'new' "
                           "WHERE ID = new.ID; END;");

    DataConnection db;
    OpenWeb(db, CString(file));
    EXPECT_EQ(Convert::ToLong(db.Execute("PRAGMA user_version")[0]), Schema::CurrentVersion);
    EXPECT_EQ(Names(db, "SELECT Name FROM ArticleStyle ORDER BY Name"), "Zed äa Äb");
    // Types follow the names' order (Zed 3, äa 2, Äb 1), so each row kept its values together.
    EXPECT_EQ(Names(db, "SELECT Type FROM ArticleStyle ORDER BY Name"), "3 2 1");
    // Page 2 has no Extra, and Names turns that NULL into an empty word, hence the trailing space.
    EXPECT_EQ(Names(db, "SELECT Extra FROM Page ORDER BY ID"), "kept ") << "unknown columns are kept";
    EXPECT_EQ(Names(db, "SELECT Name FROM MyPages ORDER BY Name"), "Home Äb");
    EXPECT_EQ(Names(db, "SELECT [Article.FieldValues] FROM PageItemView"), "<fields/>");
    db.Execute("INSERT INTO Page (Name) VALUES ('New')");
    // The new page gets ID 4 and not 3 because the AUTOINCREMENT counter was carried over.
    EXPECT_EQ(Names(db, "SELECT ID FROM Page WHERE Name = 'new'"), "4") << "a deleted auto-number is not given again";
    EXPECT_EQ(Names(db, "SELECT Extra FROM Page WHERE ID = 4"), "new") << "the trigger was made again";
    EXPECT_THROW(db.Execute("INSERT INTO ArticleStyle (Name) VALUES ('ÄA')"), DatabaseException);
    EXPECT_TRUE(db.CheckIntegrity().empty());
    db.Close();

    DataTest::RawDatabase raw(file);
    // No schema entry keeps NOCASE, yet the user's index survives. Plain SQLite now fails because
    // the indexes use KTWEB_NOCASE, and the file is left in WAL mode.
    EXPECT_EQ(raw.Run("SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%COLLATE NOCASE%'"), "0");
    EXPECT_EQ(raw.Run("SELECT count(*) FROM sqlite_schema WHERE name = 'Mine'"), "1");
    EXPECT_EQ(raw.Run("PRAGMA integrity_check"), "error: no such collation sequence: KTWEB_NOCASE");
    EXPECT_EQ(raw.Run("PRAGMA journal_mode"), "wal");
}

// An upgrade that cannot keep every value and constraint is refused with the table, row
// or index and the value, and the file stays as it was.
TEST(CollationUpgrade, AFailedUpgradeLeavesTheFileAsItWas) {
    // name labels the trace, make builds the file, and says lists substrings the error message
    // must contain.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::vector<const char*> says;
    };
    // Makes a file with only Page and PageItem plus the given SQL, with no application id or
    // user_version set.
    const auto version0 = [](const char* sql) {
        return [sql](const std::string& file) {
            DataTest::RawDatabase raw(file);
            raw.Exec("CREATE TABLE Page (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);"
                     "CREATE TABLE PageItem (ID INTEGER PRIMARY KEY AUTOINCREMENT, PageID INTEGER);");
            raw.Exec(sql);
        };
    };
    // Each file holds data the rebuilt schema rejects: duplicates differing only in case under a
    // unique index, a NULL in a NOT NULL column, or a text over the 50 characters of its column.
    const Case cases[] = {
        {"names equal but for Latin letter case",
         [](const std::string& file) {
             MakeVersion1File(file, "INSERT INTO ArticleStyle (Name) VALUES ('Äb'), ('x'), ('äB')");
         },
         {"unique index 'ArticleStyle_Name'", "rows 1, 3 share Name = '"}},
        {"duplicate user names made elsewhere",
         version0("CREATE TABLE User (Name TEXT, Active INTEGER); INSERT INTO User VALUES ('adam', 1), ('ADAM', 0)"),
         {"unique index 'User_Name'", "rows 1, 2 share Name = '"}},
        {"a name the column does not allow",
         version0("CREATE TABLE Settings (Name TEXT, Value TEXT); INSERT INTO Settings VALUES ('a', '1'), (NULL, '2')"),
         {"table 'Settings', row 2: column 'Name' is NULL, which it may not be"}},
        {"a text too long for its column",
         version0("CREATE TABLE ArticleStyle (Name TEXT); INSERT INTO ArticleStyle VALUES "
                  "('a name that is much longer than the fifty characters a style name holds')"),
         {"table 'ArticleStyle', row 1: column 'Name' holds 'a name that is much longer",
          "longer than the 50 characters it takes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataTest::TempFolder folder;
        const std::string file = folder.File("web.mdb").str();
        c.make(file);
        // The bytes are taken before the open so the check below can prove that a failed upgrade
        // left the file byte for byte unchanged.
        const std::string before = DataTest::FileBytes(file);
        DataConnection db;
        try {
            OpenWeb(db, CString(file));
            ADD_FAILURE() << "upgraded";
        } catch (const DatabaseException& e) {
            const std::string message = e.what();
            // The message must name the file being upgraded, then the table, row or index and the
            // value.
            EXPECT_NE(message.find("Upgrading '" + file + "'"), std::string::npos) << message;
            for (const char* part : c.says) EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        // A refused upgrade must not leave the connection open.
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(DataTest::FileBytes(file), before);
    }
}

// Values the upgrade of a file made elsewhere cannot read stay as they were.
TEST(CollationUpgrade, UnreadableValuesAreKept) {
    DataTest::TempFolder folder;
    const std::string file = folder.File("web.mdb").str();
    {
        DataTest::RawDatabase raw(file);
        // 'maybe' and 'someday' cannot be read as a yes/no value or a date. -1 and 'No' can, and
        // so can the 2005 text as a date.
        raw.Exec("CREATE TABLE Page (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Active YESNO, "
                 "DateCreated DATETIME, DateChanged DATETIME);"
                 "CREATE TABLE PageItem (ID INTEGER PRIMARY KEY AUTOINCREMENT, PageID INTEGER);"
                 "INSERT INTO Page VALUES (1, 'a', 'maybe', 'someday', '2005-03-01 12:00:00'), "
                 "(2, 'b', -1, NULL, NULL), (3, 'c', 'No', NULL, NULL)");
    }
    DataConnection db;
    OpenWeb(db, CString(file));
    // Unreadable values stay as they were, -1 becomes 1, 'No' becomes 0, and the readable date is
    // now stored as a real.
    EXPECT_EQ(DataTest::RawDatabase(file).Run("SELECT Active, DateCreated, typeof(DateChanged) FROM Page ORDER BY ID"),
              "maybe|someday|real\n1|NULL|null\n0|NULL|null");
}

} // namespace
