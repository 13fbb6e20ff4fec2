// Opening databases, waiting for a busy one, Jet-like text comparison and quoting.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SqlQuote.h"

#include <chrono>
#include <fstream>
#include <thread>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

std::string OpenError(const CString& file) {
    DataConnection connection;
    try {
        DataTest::Open(connection, file);
    } catch (const DatabaseException& e) {
        EXPECT_FALSE(connection.IsOpen());
        return e.what();
    }
    return "opened";
}

void WriteFile(const CString& file, const std::string& bytes) {
    std::ofstream(file.GetString(), std::ios::binary) << bytes;
}

TEST(ConnectionTest, FilesThatAreNoProjectDatabaseAreNamed) {
    DataTest::TempFolder folder;
    EXPECT_NE(OpenError(folder.File("missing.mdb")).find("does not exist"), std::string::npos);

    // The first page of databases of the original engine.
    std::string jet4(64, '\0');
    jet4.replace(0, 4, std::string("\x00\x01\x00\x00", 4));
    jet4.replace(4, 16, std::string("Standard Jet DB\0", 16));
    jet4[20] = 1;
    WriteFile(folder.File("jet.mdb"), jet4);
    const std::string jetError = OpenError(folder.File("jet.mdb"));
    EXPECT_NE(jetError.find("Jet database (Jet 4, Access 2000-2003 format)"), std::string::npos) << jetError;

    std::string ace = jet4;
    ace.replace(4, 16, std::string("Standard ACE DB\0", 16));
    WriteFile(folder.File("ace.accdb"), ace);
    EXPECT_NE(OpenError(folder.File("ace.accdb")).find("ACE"), std::string::npos);

    WriteFile(folder.File("notes.mdb"), "just some text, no database at all");
    EXPECT_NE(OpenError(folder.File("notes.mdb")).find("not a SQLite database"), std::string::npos);

    DataConnection connection;
    EXPECT_THROW(connection.Open("Provider=x;", "", ""), DatabaseException);
    EXPECT_THROW(connection.Execute("SELECT 1"), DatabaseException) << "not open";
}

TEST(ConnectionTest, ConnectionStringCarriesAnyPath) {
    DataTest::TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "a;b \"c\"");
    const CString file((folder.Path() / "a;b \"c\"" / "web.mdb").string());
    Schema::CreateWebDatabase(file);
    DataConnection connection;
    DataTest::Open(connection, file);
    EXPECT_EQ(connection.GetDatabaseFile(), file);
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    connection.Open(file, DataConnection::EmptyString, DataConnection::EmptyString); // a bare path works too
    EXPECT_TRUE(connection.IsOpen());
}

// A second process (here a second connection) writing the same database waits for the
// busy timeout before it gives up, and succeeds when the first one finishes in time.
TEST(ConnectionTest, ABusyDatabaseIsWaitedFor) {
    DataTest::TempFolder folder;
    const CString file = folder.File("web.mdb");
    Schema::CreateWebDatabase(file);
    DataConnection first, second;
    DataTest::Open(first, file);
    DataTest::Open(second, file, "Busy Timeout=300;");

    DataTransactionGuard writing = first.BeginTransaction();
    first.Execute("INSERT INTO Page (Name) VALUES ('first')");
    const auto start = std::chrono::steady_clock::now();
    try {
        second.Execute("INSERT INTO Page (Name) VALUES ('second')");
        FAIL() << "no exception";
    } catch (const DatabaseException& e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

    std::thread finisher([&writing] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writing.Commit();
    });
    DataConnection patient;
    DataTest::Open(patient, file); // the default timeout of 5 s
    EXPECT_NO_THROW(patient.Execute("INSERT INTO Page (Name) VALUES ('third')"));
    finisher.join();
    EXPECT_EQ(Convert::ToLong(patient.Execute("SELECT COUNT(*) FROM Page")[0]), 2);
}

class TextComparisonTest : public DataTest::EngineTest {};

// Text compares as Jet compares it: letter case is ignored, also for accented letters.
TEST_P(TextComparisonTest, IgnoresLetterCaseOfLatinLetters) {
    db.Execute("INSERT INTO [User] (Name) VALUES ('Müller')");
    db.Execute("INSERT INTO [User] (Name) VALUES ('Zoë')");
    db.Execute("INSERT INTO [User] (Name) VALUES ('adam')");
    EXPECT_FALSE(db.Execute("SELECT * FROM [User] WHERE [Name]='MÜLLER'").Eof());
    EXPECT_FALSE(db.Execute("SELECT * FROM [User] WHERE [Name] LIKE '%ÜLL%'").Eof());
    EXPECT_FALSE(db.Execute("SELECT * FROM [User] WHERE [Name] LIKE 'zo_'").Eof());
    EXPECT_TRUE(db.Execute("SELECT * FROM [User] WHERE [Name] LIKE 'M[u]%'").Eof()) << "[ is no wildcard";
    EXPECT_THROW(db.Execute("INSERT INTO [User] (Name) VALUES ('müller')"), DatabaseException) << "names are unique";

    std::string order;
    for (DataRecordset rs = db.Execute("SELECT Name FROM [User] ORDER BY Name"); !rs.Eof(); rs.MoveNext())
        order += Convert::ToString(rs[0]).str() + " ";
    EXPECT_EQ(order, "adam Müller Zoë ");
}

KTWEB_ON_BOTH_ENGINES(TextComparisonTest);

TEST(SqlQuoteTest, ValuesAreQuotedAndFragmentsAreNot) {
    EXPECT_EQ(Sql::Quote("O'Hara's"), "O''Hara''s");
    EXPECT_EQ(Sql::Quote(""), "");
    const Sql::Fragment active(" AND Active=TRUE");
    EXPECT_EQ(Sql::Format("SELECT * FROM Page WHERE [Name]='%s' AND ID=%d%s", CString("it's"), 5, active),
              "SELECT * FROM Page WHERE [Name]='it''s' AND ID=5 AND Active=TRUE");
    EXPECT_EQ(Sql::Fragment::Format("Object LIKE '%s'", "a'%").GetText(), "Object LIKE 'a''%'");
    EXPECT_EQ(Sql::DateLiteral(COleDateTime(2024, 1, 2, 3, 4, 5)).GetText(), "#01/02/2024 03:04:05#");
    EXPECT_TRUE(Sql::DateLiteral(COleDateTime::Null()).IsEmpty());
}

TEST(SqlQuoteTest, EveryConversionFormatsAsPrintfWould) {
    enum Kind { Nine = 9 };
    const Sql::Fragment fragment("a'b");
    EXPECT_EQ(Sql::Format("%d %i %ld %lld", -5, 7, 2147483648L, -9000000000LL), "-5 7 2147483648 -9000000000");
    EXPECT_EQ(Sql::Format("%d|'%s'|'%s'|%s", Nine, std::string("x'"), std::string_view("'"), fragment),
              "9|'x'''|''''|a'b");
    EXPECT_EQ(Sql::Format("100%% '%s'", static_cast<const char*>(nullptr)), "100% ''");
    EXPECT_EQ(Sql::Format("no conversions"), "no conversions");
    // What the plain path leaves to fmt: widths, other conversions, other argument types.
    EXPECT_EQ(Sql::Format("%3d|%x|%u|%.1f|%d", 4, 255, 7u, 2.25, true), "  4|ff|7|2.2|1");
    EXPECT_EQ(Sql::Format("%d", 1, 2), "1");
    EXPECT_THROW(Sql::Format("%d AND %d", 1), fmt::format_error);
}

// A text outside single quotes would be read as SQL, so Format refuses it, on the plain
// path and on the one left to fmt alike; SQL text goes in as a Fragment.
TEST(SqlQuoteTest, RefusesATextThatWouldStandOutsideQuotes) {
    const CString id("1 OR 1=1");
    const char* const misplaced[] = {
        "SELECT * FROM Page WHERE ID=%s",     "SELECT * FROM Page WHERE ID=%5s",
        "SELECT * FROM [%s]",                 "SELECT * FROM Page WHERE Name=\"%s\"",
        "SELECT * FROM Page WHERE Name='a' AND ID=%s", "SELECT * FROM Page WHERE Name='it''s' AND ID=%s",
    };
    for (const char* format : misplaced) {
        SCOPED_TRACE(format);
        try {
            Sql::Format(format, id);
            ADD_FAILURE() << "no exception";
        } catch (const DatabaseException& e) {
            EXPECT_NE(e.GetMessage().Find("outside single quotes"), -1) << e.what();
            EXPECT_EQ(e.GetSql(), CString(format));
        }
    }
    // A fragment that opens the quotes counts; one that closes them too.
    EXPECT_EQ(Sql::Format("WHERE %s%s'", Sql::Fragment("Name='"), id), "WHERE Name='1 OR 1=1'");
    EXPECT_THROW(Sql::Format("WHERE %s%s", Sql::Fragment("Name='x' AND ID="), id), DatabaseException);
    EXPECT_THROW(Sql::Format("WHERE Name='%.3s'", CString("ab'")), DatabaseException) << "a cut could split a ''";
    EXPECT_THROW(Sql::Format("WHERE Name='%c'", 39), DatabaseException);
}

TEST(SqlQuoteTest, RefusesTextThatIsNotUtf8) {
    const CString latin1("Caf\xE9");
    for (const char* format : {"SELECT * FROM Page WHERE Name='%s'", "SELECT * FROM Page WHERE Name='%-8s'"}) {
        SCOPED_TRACE(format);
        try {
            Sql::Format(format, latin1);
            ADD_FAILURE() << "no exception";
        } catch (const DatabaseException& e) {
            EXPECT_NE(e.GetMessage().Find("not valid UTF-8 (byte 0xE9 at offset 3)"), -1) << e.what();
        }
    }
    EXPECT_EQ(Sql::Format("Name='%s'", CString("Café")), "Name='Café'");
}

class QuotingTest : public DataTest::EngineTest {};

TEST_P(QuotingTest, AValueHoldingQuotesCannotChangeTheStatement) {
    db.Execute("INSERT INTO Page (Name, ObjectID) VALUES ('Home', 'home')");
    const char* const attacks[] = {"x' OR '1'='1", "Robert'); DELETE FROM Page; --", "'; DROP TABLE Page; SELECT '"};
    for (const char* value : attacks) {
        EXPECT_TRUE(db.Execute(Sql::Format("SELECT * FROM Page WHERE [ObjectID]='%s'", value)).Eof()) << value;
        db.Execute(Sql::Format("INSERT INTO Page (Name) VALUES ('%s')", value));
        EXPECT_FALSE(db.Execute(Sql::Format("SELECT * FROM Page WHERE [Name]='%s'", value)).Eof()) << value;
    }
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page")[0]), 4);
    // A value pasted without quoting fails loudly instead of running a second statement.
    EXPECT_THROW(db.Execute("SELECT * FROM Page WHERE [Name]=''; DROP TABLE Page; --'"), DatabaseException);
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page")[0]), 4);
}

KTWEB_ON_BOTH_ENGINES(QuotingTest);

class StatementCacheTest : public DataTest::WebDatabaseTest {
protected:
    // Every row, its columns joined by "|", the rows by ","; "!" and the message when it fails.
    std::string Rows(const char* sql) {
        std::string text;
        try {
            for (DataRecordset rs = db.Execute(sql); !rs.Eof(); rs.MoveNext()) {
                if (!text.empty()) text += ',';
                for (int i = 0; i < rs.GetFieldCount(); ++i) {
                    if (i) text += '|';
                    text += rs[i].IsNull() ? "NULL" : Convert::ToString(rs[i]).str();
                }
            }
        } catch (const DatabaseException& e) {
            return std::string("!") + e.GetMessage().str();
        }
        return text;
    }
};

struct CacheStep {
    const char* sql;
    const char* rows; // as Rows gives them; for a failure "!" and part of the message
};

// Run in order on one connection: texts that differ from one run before only in their
// constants reuse its statement, and must still give their own rows.
const CacheStep kCacheSteps[] = {
    {"INSERT INTO Page (ID, Name, Position, DateCreated) VALUES (1, 'a', 3, #01/02/2024#)", ""},
    {"INSERT INTO Page (ID, Name, Position, DateCreated) VALUES (2, 'O''Hara', 1, #01/03/2024#)", ""},
    {"INSERT INTO Page (ID, Name, Position, DateCreated) VALUES (3, '1', 2, #01/04/2024#)", ""},
    {"SELECT Name FROM Page WHERE ID=1", "a"},
    {"SELECT Name FROM Page WHERE ID=2", "O'Hara"},
    {"SELECT Name FROM Page WHERE ID=2.0", "O'Hara"},
    {"SELECT Name FROM Page WHERE ID=3e0", "1"},
    {"SELECT Name FROM Page WHERE ID=12", ""},
    {"SELECT Name FROM Page WHERE ID=1 OR ID=3 ORDER BY ID", "a,1"},
    {"SELECT Name FROM Page WHERE ID=1 ", "a"},
    // Column positions and TOP counts are part of the statement, not constants.
    {"SELECT Name, Position FROM Page WHERE ID>=1 ORDER BY 1", "1|2,a|3,O'Hara|1"},
    {"SELECT Name, Position FROM Page WHERE ID>=1 ORDER BY 2", "O'Hara|1,1|2,a|3"},
    {"SELECT TOP 1 Name FROM Page ORDER BY Position", "O'Hara"},
    {"SELECT TOP 2 Name FROM Page ORDER BY Position", "O'Hara,1"},
    // Texts: doubled quotes, the other quote, a number where a text stood.
    {"SELECT ID FROM Page WHERE Name='a' OR ID=1", "1"},
    {"SELECT ID FROM Page WHERE Name='a'' OR ID=''' OR ID=3", "3"},
    {"SELECT ID FROM Page WHERE Name=\"O'Hara\" OR ID=3 ORDER BY ID", "2,3"},
    {"SELECT ID FROM Page WHERE Name=1 OR ID=1 ORDER BY ID", "1,3"},
    {"SELECT ID FROM Page WHERE Name='a", "!Unterminated text literal"},
    {"SELECT ID FROM Page WHERE Name='a' OR ID=1; DROP TABLE Page", "!Only one statement"},
    // A number may start with "." only where no operand stands before it.
    {"SELECT ID FROM Page WHERE Position>.5 AND ID=1", "1"},
    {"SELECT ID FROM Page WHERE Position>2.5 AND ID=2", ""},
    {"SELECT ID FROM Page WHERE Position>.5 AND ID=2", "2"},
    {"SELECT 7 FROM Page WHERE ID=1", "7"},
    {"SELECT .5 FROM Page WHERE ID=1", "0.5"},
    {"SELECT .25 FROM Page WHERE ID=1", "0.25"},
    {"SELECT Page.ID FROM Page WHERE ID=1", "1"},
    {"SELECT Name FROM Page WHERE DateCreated=#01/02/2024#", "a"},
    {"SELECT Name FROM Page WHERE DateCreated=#01/03/2024#", "O'Hara"},
    {"SELECT Name FROM Page WHERE DateCreated=#13/45/2024#", "!Invalid date literal"},
    // A changed table gives its new columns.
    {"CREATE TABLE Extra (ID INTEGER PRIMARY KEY, Label TEXT(10))", ""},
    {"INSERT INTO Extra (ID, Label) VALUES (1, 'one')", ""},
    {"SELECT * FROM Extra WHERE ID=1", "1|one"},
    {"DROP TABLE Extra", ""},
    {"CREATE TABLE Extra (ID INTEGER PRIMARY KEY, Note TEXT(10), Label TEXT(10))", ""},
    {"INSERT INTO Extra (ID, Note, Label) VALUES (2, 'n', 'two')", ""},
    {"SELECT * FROM Extra WHERE ID=2", "2|n|two"},
};

TEST_F(StatementCacheTest, TextsThatDifferInTheirConstantsGetTheirOwnRows) {
    for (const CacheStep& step : kCacheSteps) {
        SCOPED_TRACE(step.sql);
        const std::string rows = Rows(step.sql);
        if (step.rows[0] == '!') EXPECT_NE(rows.find(step.rows + 1), std::string::npos) << rows;
        else EXPECT_EQ(rows, step.rows);
    }
}

TEST_F(StatementCacheTest, SchemaChangesAndClearingKeepOpenRecordSetsWorking) {
    for (int i = 0; i < 3; ++i) db.Execute(Sql::Format("INSERT INTO Page (Name) VALUES ('p%d')", i));
    DataRecordset open = db.Execute("SELECT Name FROM Page ORDER BY ID");
    db.ClearStatementCache();
    db.Execute("CREATE TABLE Extra (ID INTEGER PRIMARY KEY, Label TEXT(10))");
    db.Execute("INSERT INTO Extra (Label) VALUES ('new')");
    EXPECT_EQ(Convert::ToString(db.Execute("SELECT Label FROM Extra")[0]), "new");
    int rows = 0;
    for (; !open.Eof(); open.MoveNext()) ++rows;
    EXPECT_EQ(rows, 3);
    // Many statements that differ only in their constants.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(db.Execute(Sql::Format("SELECT * FROM Page WHERE Name='p%d'", i % 4)).Eof(), i % 4 == 3);
}

// A long session runs any number of distinct queries, stores of distinct column sets
// and lookups of names that are no tables: the connection's caches stay bounded.
TEST_F(StatementCacheTest, CachesStayBoundedWhateverRuns) {
    db.Execute("CREATE TABLE Wide (ID INTEGER PRIMARY KEY, C0 INTEGER, C1 INTEGER, C2 INTEGER, C3 INTEGER, "
               "C4 INTEGER, C5 INTEGER, C6 INTEGER, C7 INTEGER, C8 INTEGER, C9 INTEGER)");
    DataTransactionGuard transaction = db.BeginTransaction();
    DataRecordset wide;
    wide.OpenForUpdate(db, "Wide");
    for (int set = 1; set < 1024; ++set) { // every column set once: 1023 INSERT texts
        wide.AddNew();
        for (int column = 0; column < 10; ++column)
            if (set & (1 << column)) wide[CString(fmt::format("C{}", column))] = set;
        wide.Update();
    }
    transaction.Commit();
    for (int i = 0; i < 600; ++i) {
        // Distinct shapes: the alias is part of the text, not a constant.
        db.Execute(CString(fmt::format("SELECT ID AS a{} FROM Wide WHERE ID=1", i)));
        DataRecordset rows;
        rows.OpenForUpdate(db, CString(fmt::format("SELECT ID, C0 AS b{} FROM Wide WHERE ID=1", i)));
        EXPECT_THROW(rows.OpenForUpdate(db, CString(fmt::format("Missing{}", i))), DatabaseException);
    }
    const DataConnection::CacheSizes sizes = db.GetCacheSizes();
    EXPECT_LE(sizes.statements, 400u);
    EXPECT_LE(sizes.updateStatements, 100u);
    EXPECT_LE(sizes.writeStatements, 200u);
    EXPECT_LE(sizes.writeTexts, 64u);
    EXPECT_LE(sizes.missingTables, 64u);
    EXPECT_GE(sizes.tables, 1u);
    // What was evicted comes back when asked for again.
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT ID AS a0 FROM Wide WHERE ID=1")[0]), 1);
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Wide WHERE C9 IS NULL")[0]), 511);
}

} // namespace
