// How Jet statements become SQLite statements, and what is refused.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"

using namespace Kavo::Data;

namespace {

struct Translation {
    const char* jet;
    const char* sqlite;
};

const Translation kTranslations[] = {
    // TOP n moves to the end of its SELECT, also inside a subquery; constants become parameters.
    {"SELECT TOP 1 * FROM [Page] WHERE Active=TRUE ORDER BY [Position]",
     "SELECT * FROM \"Page\" WHERE \"Active\"=1 ORDER BY \"Position\" LIMIT 1"},
    {"SELECT * FROM Page WHERE ID IN (SELECT TOP 2 PageID FROM PageItem ORDER BY Position) AND Visible=FALSE",
     "SELECT * FROM \"Page\" WHERE \"ID\" IN (SELECT \"PageID\" FROM \"PageItem\" ORDER BY \"Position\" LIMIT 2) AND "
     "\"Visible\"=0"},
    // Qualified names against a view name its columns; against a table they stay qualified.
    {"SELECT * FROM PageItemView WHERE [PageItem].[ID]=5", "SELECT * FROM \"PageItemView\" WHERE \"PageItem.ID\"=?1"},
    {"SELECT Name FROM PageItemView WHERE Article.ID IS NOT NULL",
     "SELECT \"Name\" FROM \"PageItemView\" WHERE \"Article.ID\" IS NOT NULL"},
    {"SELECT * FROM PageItemView WHERE [PageItem].[ObjectID]='x'",
     "SELECT * FROM \"PageItemView\" WHERE \"ObjectID\"=?1"},
    {"SELECT [Asset].[ID] AS [ID],* FROM AssetFormView WHERE [Type] = 2",
     "SELECT \"Asset.ID\" AS \"ID\",* FROM \"AssetFormView\" WHERE \"Type\" = ?1"},
    {"SELECT * FROM PageItem WHERE PageItem.ID=5", "SELECT * FROM \"PageItem\" WHERE \"PageItem\".\"ID\"=?1"},
    // Dates and texts are constants like numbers; column positions in ORDER BY are not.
    {"SELECT * FROM Publishing WHERE Date=#01/02/2024 03:04:05# AND Path='a''b' ORDER BY 2",
     "SELECT * FROM \"Publishing\" WHERE \"Date\"=?1 AND \"Path\"=?2 ORDER BY 2"},
    // A compared subquery must give one row; an aggregate always does.
    {"SELECT * FROM [Page] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='k')",
     "SELECT * FROM \"Page\" WHERE \"ID\"=(SELECT ktweb_single_value(\"RefID\") FROM \"BackpackInfo\" WHERE "
     "\"Name\"=?1)"},
    {"SELECT * FROM Page WHERE Position=(SELECT MAX(Position) FROM Page)",
     "SELECT * FROM \"Page\" WHERE \"Position\"=(SELECT MAX(\"Position\") FROM \"Page\")"},
    // ... on either side of the operator, in any number of parentheses.
    {"SELECT * FROM Page WHERE (SELECT ID FROM Page) = ID",
     "SELECT * FROM \"Page\" WHERE (SELECT ktweb_single_value(\"ID\") FROM \"Page\") = \"ID\""},
    {"SELECT * FROM Page WHERE ID=((SELECT DISTINCT ID FROM Page))",
     "SELECT * FROM \"Page\" WHERE \"ID\"=((SELECT ktweb_single_value(DISTINCT \"ID\") FROM \"Page\"))"},
    {"SELECT * FROM Page WHERE ((SELECT ID FROM Page))+1 > ID",
     "SELECT * FROM \"Page\" WHERE ((SELECT ktweb_single_value(\"ID\") FROM \"Page\"))+?1 > \"ID\""},
    {"SELECT * FROM Page WHERE ID IN ((SELECT PageID FROM PageItem)) OR EXISTS (SELECT ID FROM Page)",
     "SELECT * FROM \"Page\" WHERE \"ID\" IN ((SELECT \"PageID\" FROM \"PageItem\")) OR EXISTS (SELECT \"ID\" FROM "
     "\"Page\")"},
    // A number may start with "." after a keyword; after a name the dot qualifies it.
    {"SELECT .5, Page.ID FROM Page WHERE Position>.5", "SELECT ?1, \"Page\".\"ID\" FROM \"Page\" WHERE \"Position\">?2"},
    // Jet forms with another spelling in SQLite.
    {"DELETE * FROM [FileChange]", "DELETE FROM \"FileChange\""},
    {"SELECT ID MOD 2 FROM Page", "SELECT \"ID\" % ?1 FROM \"Page\""},
    {"SELECT [Index], Excerpt FROM Article;", "SELECT \"Index\", \"Excerpt\" FROM \"Article\""},
    {"SELECT COUNT(*),[Name] FROM ArticleStyle WHERE [Name]=\"Box\"",
     "SELECT COUNT(*),\"Name\" FROM \"ArticleStyle\" WHERE \"Name\"=?1"},
};

class TranslationTest : public DataTest::WebDatabaseTest {};

TEST_F(TranslationTest, GivesTheSqliteText) {
    for (const Translation& t : kTranslations) {
        SCOPED_TRACE(t.jet);
        EXPECT_EQ(db.TranslateSql(t.jet), CString(t.sqlite));
        EXPECT_NO_THROW(db.Execute(t.jet)) << "the translation must also run";
    }
}

struct Refused {
    const char* sql;
    const char* reason; // part of the message
};

const Refused kRefused[] = {
    {"SELECT * FROM Page WHERE Name='abc", "Unterminated text literal"},
    {"SELECT * FROM [Page WHERE ID=1", "Unterminated bracketed name"},
    {"SELECT * FROM Page WHERE DateCreated=#13/45/2024#", "Invalid date literal"},
    {"SELECT * FROM Page; DROP TABLE Page", "Only one statement"},
    // Names travel in brackets: a "]" in a back-quoted name would end it early there.
    {"DELETE FROM `Page];`", "back quotes"},
    {"SELECT * FROM `Page]; DELETE FROM [Page`", "back quotes"},
    {"SELECT * FROM Page WHERE ID=?", "Parameter markers"},
    {"SELECT Name & Title FROM Page", "& operator"},
    {"SELECT TOP 10 PERCENT * FROM Page", "PERCENT"},
    // A condition built from no flags leaves a bare WHERE.
    {"SELECT  * FROM [Publishing] WHERE  ORDER BY [Path], [Template]", "syntax error"},
    {"DELETE FROM [Publishing] WHERE ", "incomplete input"},
    {"SELECT * FROM NoSuchTable", "no such table"},
    {"SELECT NoSuchColumn FROM Page", "no such column"},
};

TEST_F(TranslationTest, RefusesWithTheStatementAndTheReason) {
    for (const Refused& r : kRefused) {
        SCOPED_TRACE(r.sql);
        try {
            db.Execute(r.sql);
            ADD_FAILURE() << "no exception";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.GetSql(), CString(r.sql));
            EXPECT_NE(e.GetMessage().Find(r.reason), -1) << e.what();
            EXPECT_NE(e.GetMessage().Find(r.sql), -1) << e.what();
        }
        EXPECT_NO_THROW(db.Execute("SELECT COUNT(*) FROM Page")) << "the connection stays usable";
    }
}

// The engine reads a statement only up to a NUL: the rest would be dropped unseen.
TEST_F(TranslationTest, RefusesANulOutsideTextLiterals) {
    db.Execute("INSERT INTO Page (ID, Name, Active) VALUES (2, 'b', FALSE)");
    using namespace std::string_view_literals;
    const std::string_view cut = "DELETE FROM Page WHERE ID=2 \0AND Active=TRUE"sv;
    const std::string_view inName = "SELECT * FROM [Pa\0ge]"sv;
    // A statement the translator leaves as written keeps its literals in the text.
    const std::string_view inDefinition = "CREATE VIEW V AS SELECT 'a\0' AS x"sv;
    for (const std::string_view sql : {cut, inName, inDefinition}) {
        try {
            db.Execute(CString(sql));
            ADD_FAILURE() << "no exception";
        } catch (const DatabaseException& e) {
            EXPECT_NE(e.GetMessage().Find("NUL"), -1) << e.what();
        }
    }
    EXPECT_EQ(Kavo::Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page")[0]), 1) << "nothing was deleted";
    // In a text literal it is a value like any other.
    db.Execute(CString("UPDATE Page SET Name='x\0y' WHERE ID=2"sv));
    EXPECT_EQ(db.Execute("SELECT Name FROM Page").GetText("Name"), CString("x\0y"sv));
}

TEST_F(TranslationTest, ABackQuotedNameCannotEndTheStatementEarly) {
    db.Execute("INSERT INTO Page (ID, Name) VALUES (1, 'a')");
    EXPECT_THROW(db.Execute("DELETE FROM `Page];`"), DatabaseException);
    EXPECT_EQ(Kavo::Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page")[0]), 1);
    EXPECT_NO_THROW(db.Execute("SELECT `Name` FROM `Page` WHERE `ID`=1"));
}

// Jet refuses a compared subquery that yields several rows; comparing with whichever
// row comes first would hand out an arbitrary page.
TEST_F(TranslationTest, OneValueSubqueryWithSeveralRowsFails) {
    db.Execute("INSERT INTO Page (ID, Name) VALUES (1, 'a')");
    db.Execute("INSERT INTO Page (ID, Name) VALUES (2, 'b')");
    db.Execute("INSERT INTO BackpackInfo (RefID, RefType, Name, [Value]) VALUES (1, 1, 'k', 'x')");
    const char* sql = "SELECT * FROM [Page] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] WHERE [RefType]=1 AND [Name]='k')";
    DataRecordset one = db.Execute(sql);
    ASSERT_FALSE(one.Eof());
    EXPECT_EQ(Kavo::Convert::ToLong(one["ID"]), 1);
    one.Close();

    db.Execute("INSERT INTO BackpackInfo (RefID, RefType, Name, [Value]) VALUES (2, 1, 'k', 'y')");
    try {
        db.Execute(sql);
        FAIL() << "no exception";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetMessage().Find("At most one record"), -1) << e.what();
    }
    // TOP 1 asks for the first row, so it is allowed.
    EXPECT_FALSE(db.Execute("SELECT * FROM [Page] WHERE [ID]=(SELECT TOP 1 [RefID] FROM [BackpackInfo] WHERE "
                            "[RefType]=1 AND [Name]='k' ORDER BY [RefID] DESC)")
                     .Eof());
    // Left of the operator or in double parentheses it is the same comparison.
    for (const char* other : {"SELECT * FROM [Page] WHERE (SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='k') = [ID]",
                              "SELECT * FROM [Page] WHERE [ID]=((SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='k'))"}) {
        SCOPED_TRACE(other);
        EXPECT_THROW(db.Execute(other), DatabaseException);
    }
    // No row: the comparison is with NULL and finds nothing.
    EXPECT_TRUE(db.Execute("SELECT * FROM [Page] WHERE [ID]=(SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='none')").Eof());
}

} // namespace
