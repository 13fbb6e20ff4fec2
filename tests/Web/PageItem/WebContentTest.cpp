// Article and database content, validation, the choice of an item template, and the
// rows of article and database styles.
#include "Web/PageItem/PageItemFixture.h"


#include "Common/MessageRaising.h"
#include "Common/ProjectCreation.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Exception.h"
#include "Kavo/Xml/XmlException.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebPageItemManager.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace WebTest;
using Common::Webbing::WebArticleStyle;
using Common::Webbing::WebDatabaseStyle;
namespace Ids = KtCommonWebTemplate::Resources;
namespace Sql = Kavo::Data::Sql;

namespace {

using WebArticleTest = PageItemTest;

// Stores an article with awkward values and checks both the raw XML and a reload.
TEST_F(WebArticleTest, ValuesSurviveAStoreLoadCycle) {
    ArticlePtr article(new WebArticle(page.get()));
    article->PageID = page->ID;
    article->ArticleStyleName = "News";
    article->ItemTemplateName = "Standard";
    article->MetaInfo = "1";
    // Store recomputes Excerpt: the "News" style has no fields in this test, so the stale text
    // here is replaced by an empty excerpt.
    article->Excerpt = "stale";
    // The values cover markup and a CDATA terminator in Body, quotes and non-ASCII text in Title,
    // an unnamed entry, and a number.
    article->Values = {{"Body", _variant_t("<p>Tom &amp; Jerry</p> ]]> done")},
                       {"Title", _variant_t("Grüße \"quoted\"")},
                       {"", _variant_t("nameless <x>")},
                       {"Count", _variant_t(42)}};
    // Before Store the raw XML is empty, not a generated document.
    EXPECT_EQ(article->GetRawFieldValuesXml(), "") << "unstored";
    article->Store();

    const CString raw = article->GetRawFieldValuesXml();
    // Named values are written as CDATA, yet the "]]>" inside Body must still come back intact, as
    // the reload below checks.
    EXPECT_NE(raw.Find("<![CDATA[<p>Tom &amp; Jerry</p>"), -1) << raw;
    EXPECT_NE(raw.Find(">nameless &lt;x"), -1) << "an entry without a name is plain text: " << raw;
    ArticlePtr loaded = Reload<WebArticle>(article->ID);
    EXPECT_EQ(loaded->ArticleStyleName, "News");
    EXPECT_EQ(loaded->ItemTemplateName, "Standard");
    EXPECT_EQ(loaded->MetaInfo, "1");
    EXPECT_EQ(loaded->Excerpt, "") << "a style without fields gives no excerpt";
    EXPECT_EQ(loaded->Index, "");
    // All four entries come back, including the one with an empty name.
    ASSERT_EQ(loaded->Values.size(), 4u);
    EXPECT_EQ(Kavo::Convert::ToString(loaded->Values["Body"]), "<p>Tom &amp; Jerry</p> ]]> done");
    EXPECT_EQ(Kavo::Convert::ToString(loaded->Values["Title"]), "Grüße \"quoted\"");
    EXPECT_EQ(Kavo::Convert::ToString(loaded->Values[""]), "nameless <x>");
    // The number comes back as the text "42".
    EXPECT_EQ(Kavo::Convert::ToString(loaded->Values["Count"]), "42");
    // Worked: the empty Name and empty Index each add a space, giving the two leading spaces; then
    // come the values in name order ("", Body, Count, Title), each followed by a space.
    EXPECT_EQ(loaded->CalcExcerpt(), "  nameless <x> <p>Tom &amp; Jerry</p> ]]> done 42 Grüße \"quoted\" ")
        << "name, index, then the values in name order";

    // Loading into a used object gives the row's values only.
    WebArticle reused(&web);
    // A leftover entry that the row does not hold.
    reused.Values = {{"Old", _variant_t("x")}};
    auto rows = Connection().Execute(Sql::Format("SELECT * FROM PageItemView WHERE [PageItem].[ID]=%d", article->ID));
    reused.Load(rows);
    // Load clears Values before filling them, so stale entries do not mix with the loaded ones.
    EXPECT_EQ(reused.Values.count("Old"), 0u);
}

// A style with Title and Body fields is stored first, so the article's store has style fields to
// write.
TEST_F(WebArticleTest, EveryStyleFieldIsStoredAndValuesOfOtherFieldsAreKept) {
    WebArticleStyle style(&web);
    style.put_FieldDefsXml("<?xml version='1.0' encoding='UTF-8'?><styles>"
                           "<style type='text-singleline' name='Title'/><style type='text-multiline' name='Body'/></styles>");
    style.Store("News");
    ArticlePtr article(new WebArticle(page.get()));
    article->PageID = page->ID;
    article->ArticleStyleName = "News";
    article->ItemTemplateName = "Standard";
    // "Gone" is not a field of the style; it stands for a value left over from another style.
    article->Values = {{"Title", _variant_t("Hello")}, {"Gone", _variant_t("from an older style")}};

    // Edited the way the editing dialog does it: through the provider interface.
    Common::Webbing::IDynamicDialogPartProvider& provider = *article;
    // Reports empty while the article is unstored, although Values already hold entries; after
    // Store it reports non-empty.
    EXPECT_TRUE(provider.IsElementEmpty());
    // The style is found from ArticleStyleName.
    ASSERT_TRUE(provider.GetElementStyle());
    EXPECT_EQ(provider.GetElementStyle()->Name, "News");
    provider.GetElementValues()["Title"] = _variant_t("Héllo €");
    article->Store();
    EXPECT_FALSE(provider.IsElementEmpty());

    const CString raw = article->GetRawFieldValuesXml();
    EXPECT_NE(raw.Find("<![CDATA[]]>"), -1) << "Body is written though it had no value: " << raw;
    ArticlePtr loaded = Reload<WebArticle>(article->ID);
    // Body loads as an empty string, and the value of the unknown field "Gone" is kept beside the
    // style's fields.
    EXPECT_EQ(loaded->Values, (WebArticle::FieldValueMap{{"Body", _variant_t("")},
                                                           {"Gone", _variant_t("from an older style")},
                                                           {"Title", _variant_t("Héllo €")}}));
    // "Gone" is not a style field and appears in neither Excerpt nor Index.
    EXPECT_EQ(loaded->Excerpt, "Héllo €");
    EXPECT_EQ(loaded->Index, "Héllo €  ");

    // Stored again untouched, the value of the unknown field is still written back.
    loaded->Store();
    EXPECT_EQ(Kavo::Convert::ToString(Reload<WebArticle>(article->ID)->Values["Gone"]), "from an older style");
}

TEST_F(WebArticleTest, StoredValuesThatAreNotWellFormedRaiseWithTheirPositionAndStayAsTheyAre) {
    ArticlePtr article = MakeArticle("Broken");
    const std::string broken = "<?xml version='1.0'?>\n<fields><field name='A'><![CDATA[x]]></feld></fields>";
    // Written with a raw UPDATE, so Store's own checks never see the text.
    folder.Execute(Kavo::Data::Sql::Format("UPDATE Article SET FieldValues='%s' WHERE ID=%d", broken, article->ID));
    // Loaded alone, and listed for rendering, which reads the row's text in place.
    const std::function<void()> loads[] = {
        [&] { Reload<WebArticle>(article->ID); },
        [&] {
            // Listing for rendering parses the row's text in place, a separate path from Load, so
            // it must report the error too.
            std::map<long, Common::Webbing::WebPageItemManager::ItemList> listed;
            web.PageItemManager->GetPageItemsOfPages({page.get()}, listed,
                                                     Common::Webbing::WebPageItemManager::ListedTexts::ForRendering);
        }};
    // Each load must throw; a load that returns adds a failure, and the next one still runs.
    for (const auto& load : loads) {
        try {
            load();
            ADD_FAILURE() << "loaded";
        } catch (const Kavo::Xml::XmlException& e) {
            EXPECT_TRUE(e.IsParseError());
            EXPECT_EQ(e.GetLine(), 2);
            EXPECT_GT(e.GetColumn(), 1);
            EXPECT_NE(CString(e.what()).Find("article 'Broken'"), -1) << e.what();
        }
    }
    // GetRawFieldValuesXml reads the stored row, which still holds the broken text, so the failed
    // loads neither rewrote nor repaired it.
    EXPECT_EQ(article->GetRawFieldValuesXml(), CString(broken)) << "the stored row is left as it was";
}

// Reports on a pipe once its PageItem row is written in the store transaction, then
// waits to be killed before its own row is written.
class ArticleKilledWhileStoring : public WebArticle {
public:
    // m_ready is the write end of the pipe the parent waits on.
    ArticleKilledWhileStoring(WebProject* web, int ready) : WebArticle(web), m_ready(ready) {}

protected:
    // Overrides the values step of Store, which the class comment places after the PageItem row
    // and before the article's own row, and stops there.
    CString StoreValues() const override {
        const char signal = 'x';
        // If the report cannot be written, the child exits with code 2, so the parent's read fails
        // instead of hanging.
        if (write(m_ready, &signal, 1) != 1) _exit(2);
        // Blocks forever; only the parent's SIGKILL ends the process, so the child never commits
        // or rolls back its transaction.
        for (;;) pause();
    }

private:
    int m_ready;
};

// Kills a child process in the middle of a store and checks that its open transaction left no
// rows.
TEST_F(WebArticleTest, AProcessKilledBetweenTheTwoRowsLeavesNeither) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const long pageID = page->ID;
    // A separate process, so a real kill can interrupt the store.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Child side: only the write end of the pipe is kept.
    if (child == 0) {
        close(ready[0]);
        try {
            // A connection of its own: one inherited through fork must not be used.
            WebProject other{nullptr, &templates};
            other.Init();
            other.Load(folder.Path().c_str());
            ArticleKilledWhileStoring article(&other, ready[1]);
            article.PageID = pageID;
            article.Name = "Half";
            article.ArticleStyleName = "News";
            article.ItemTemplateName = "Standard";
            // Does not return normally, because StoreValues blocks until the kill.
            article.Store();
        } catch (...) {
        }
        // Reached only if Store threw before StoreValues; on exit the write end closes and the
        // parent's read sees end of file.
        _exit(3);
    }
    // With its own write end closed, the parent's read returns 0 if the child exits early instead
    // of blocking.
    close(ready[1]);
    char signal = 0;
    // Waits until the child has written the PageItem row inside its transaction.
    ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the child failed before its article row";
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must have died from the signal and not exited on its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Neither the PageItem row nor an Article row from the killed transaction remains.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM PageItem"), 0);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Article"), 0);
    // The database still accepts a new store after the kill.
    EXPECT_EQ(MakeArticle("After")->Name, "After");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Article"), 1);
}

// Builds a template project whose item templates name article styles, then checks which template
// an article without one is given.
TEST_F(WebArticleTest, ItemTemplateIsStandardOrTheFirstOffered) {
    const std::string design = folder.temp("Designs/Blue");
    // Creates a template project in a temporary folder; its item templates are then inserted
    // straight into Template.mdb.
    Common::ProjectCreation::CreateTemplateProject(CString(design));
    {
        Kavo::Data::DataConnection db;
        db.Open(Kavo::Data::GenerateJetConnectionString(CString((std::filesystem::path(design) / "Template.mdb").string())),
                Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
        // Each entry is "template name|article style".
        for (const char* row : {"Overview|News", "STANDARD|News", "Overview|Teaser", "Summary|Teaser"}) {
            const std::string text(row);
            const auto bar = text.find('|');
            // The part before the bar is the template name and the part after it is the style.
            db.Execute(Sql::Format("INSERT INTO ItemTemplate ([Name], [Type], [ArticleStyle]) VALUES ('%s', 'html', '%s')",
                                   text.substr(0, bar), text.substr(bar + 1)));
        }
    }
    // Loads the design through the template list, so its item templates are offered to articles.
    templates.GetTemplateByFolder(design.c_str(), true);

    struct Case {
        const char* style;
        const char* expected; // null: refused
    } cases[] = {{"News", "STANDARD"}, {"Teaser", "Overview"}, {"Unknown", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // ItemTemplateName is left unset, so Store must choose one.
        WebArticle article(page.get());
        article.PageID = page->ID;
        article.ArticleStyleName = c.style;
        if (c.expected) {
            article.Store();
            EXPECT_EQ(Reload<WebArticle>(article.ID)->ItemTemplateName, c.expected);
            continue;
        }
        try {
            article.Store();
            ADD_FAILURE() << "stored without an item template";
        } catch (const Kavo::ApplicationException& e) {
            // The refusal names the style in its message.
            EXPECT_EQ(e.GetMessageId(), Ids::IDS_ARTICLE_NO_ITEMTEMPLATE);
            EXPECT_NE(CString(e.what()).Find("Unknown"), -1) << e.what();
        }
        // A refused article stays unstored.
        EXPECT_TRUE(article.IsEmpty());
    }
    // Only the News and Teaser articles were stored, which gives two PageItem rows.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM PageItem"), 2);
}

// Runs every case against an article and a database, showing that both check the same rules, each
// with its own messages.
TEST_F(WebArticleTest, ValidationOfArticlesAndDatabasesChecksGroupOne) {
    ArticlePtr taken = MakeArticle("Taken");
    const COleDateTime day(2024, 5, 1, 10, 0, 0);
    const COleDateTime secondLater(2024, 5, 1, 10, 0, 1);
    struct Case {
        const char* what;
        COleDateTime begin, end;
        CString objectID;
        unsigned int articleMessage, databaseMessage; // 0: valid
    } cases[] = {
        {"begin one second after end", secondLater, day, "", Ids::IDS_ARTICLE_VALIDITY_ORDER,
         Ids::IDS_DATABASE_VALIDITY_ORDER},
        {"begin equals end", day, day, "", 0, 0},
        {"id of another item", day, secondLater, taken->ObjectID, Ids::IDS_ARTICLE_OBJECTID_IN_USE,
         Ids::IDS_DATABASE_OBJECTID_IN_USE},
        {"invalid id", day, secondLater, "a b", Ids::IDS_ARTICLE_OBJECTID_INVALID, Ids::IDS_DATABASE_OBJECTID_INVALID},
    };
    // A begin equal to the end is valid, while a begin one second after the end is refused, as are
    // an ObjectID used by another item and one containing a space.
    for (const Case& c : cases) {
        WebArticle article(page.get());
        WebDatabase database(page.get());
        // Both items are driven through the WebPageItem base, so Validate is reached through the
        // base pointer.
        for (auto [item, message] : {std::pair<WebPageItem*, unsigned int>{&article, c.articleMessage},
                                     std::pair<WebPageItem*, unsigned int>{&database, c.databaseMessage}}) {
            SCOPED_TRACE(std::string(c.what) + (item == &article ? " (article)" : " (database)"));
            item->ActiveBegin = c.begin;
            item->ActiveEnd = c.end;
            item->ObjectID = c.objectID;
            // Validate(2) accepts every case, so these rules are checked only in the group that
            // Validate() uses without an argument.
            EXPECT_NO_THROW(item->Validate(2));
            if (message == 0) {
                EXPECT_NO_THROW(item->Validate());
                continue;
            }
            try {
                item->Validate();
                ADD_FAILURE() << "accepted";
            } catch (const ValidationException& e) {
                EXPECT_EQ(e.GetMessageId(), message);
                // The exception text is the loaded message text with nothing added.
                EXPECT_EQ(CString(e.what()), Common::LoadMessageText(message));
            }
        }
    }
    // Validating the taken article itself passes, because its own ObjectID is not counted as in
    // use.
    EXPECT_NO_THROW(taken->Validate()) << "an item's own id is not taken";
}

using WebDatabaseTest = PageItemTest;

// A table stored with odd formatting must be written back byte for byte when its rows are not
// changed.
TEST_F(WebDatabaseTest, UntouchedTableIsWrittenBackAsReadAndIndexed) {
    // Odd but valid formatting that a rewrite would change.
    const CString table = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n  <row id='3'><column name='b'>2</column>"
                          "<column name='a'>1 &amp; &lt;</column></row>\n  <row id='9'><column name='a'>x</column></row>\n"
                          "</table>\n";
    DatabasePtr database = MakeDatabase("Prices", table);
    DatabasePtr loaded = Reload<WebDatabase>(database->ID);
    // Worked: the first row's columns in name order, "a 1 & <" then "b 2", then the second row's
    // "x", each followed by a space; the entities come back decoded.
    EXPECT_EQ(loaded->Index, "a 1 & < b 2 x ") << "first row with names, in name order";
    // Worked: "Prices", a space, the Index, a space, then the values alone in the same order ("1 &
    // < ", "2 ", "x ").
    EXPECT_EQ(loaded->CalcExcerpt(), "Prices a 1 & < b 2 x  1 & < 2 x ");
    // Only a field outside the table changes, so the table XML must not be regenerated.
    loaded->Name = "Renamed";
    loaded->Store();
    EXPECT_EQ(loaded->GetRawFieldValuesXml(), table);

    // Without table XML the stored document is an empty table root, and the index is empty.
    DatabasePtr empty = MakeDatabase("Empty");
    const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(empty->GetRawFieldValuesXml());
    ASSERT_TRUE(document.SelectSingleNode("/table"));
    EXPECT_FALSE(document.SelectSingleNode("/table").HasChildNodes());
    EXPECT_EQ(Reload<WebDatabase>(empty->ID)->Index, "");
}

// A database's style is looked up by name and kept only once it is found.
TEST_F(WebDatabaseTest, StyleIsKeptOnlyOnceFoundAndUntilTheNameChanges) {
    WebDatabase database(&web);
    database.DatabaseStyleName = "Products";
    // No style row exists yet, so an empty style comes back and nothing is kept.
    EXPECT_TRUE(database.GetStyle()->IsEmpty());

    WebDatabaseStyle style(&web);
    style.SortBy = "Title";
    style.Store("Products");
    // SelfLoadStyle now finds the stored row, because the earlier miss was not kept.
    EXPECT_EQ(database.SelfLoadStyle()->SortBy, "Title") << "an unknown name was not kept";
    // The found style is held in Style, and GetStyle returns that same object.
    EXPECT_EQ(database.Style, database.GetStyle());

    // Deleting the rows shows that GetStyle answers from the kept style and not from the table.
    Connection().Execute("DELETE FROM DatabaseStyle");
    EXPECT_EQ(database.GetStyle()->Name, "Products") << "kept while the name stays";
    // Changing the name drops the kept style; the new name has no row, so an empty style results.
    database.DatabaseStyleName = "Other";
    EXPECT_TRUE(database.GetStyle()->IsEmpty());
}

using WebStyleTest = PageItemTest;

// Stores an article style and a database style with non-default settings, then loads each from its
// table row.
TEST_F(WebStyleTest, ArticleAndDatabaseStylesRoundTripTheirRows) {
    const CString defs = "<?xml version='1.0' encoding='UTF-8'?><styles><style type=\"text-singleline\" name=\"Title\"/>"
                         "<style type=\"text-multiline\" name=\"Body\"/></styles>";
    WebArticleStyle article(&web);
    article.Kind = WebArticleStyle::KindAlternative;
    article.IsUserSelectable = false;
    article.OrderPosition = 3;
    article.put_FieldDefsXml(defs);
    // Store supplies the name; the style object is not given one beforehand.
    article.Store("News");
    WebDatabaseStyle database(&web);
    database.SortBy = "Price";
    database.SortDescending = true;
    database.Store("Products");

    WebArticleStyle loadedArticle(&web);
    auto rows = Connection().Execute("SELECT * FROM ArticleStyle WHERE Name='News'");
    loadedArticle.Load(rows);
    EXPECT_EQ(loadedArticle.Name, "News");
    EXPECT_EQ(loadedArticle.Kind, WebArticleStyle::KindAlternative);
    EXPECT_FALSE(loadedArticle.IsUserSelectable);
    EXPECT_EQ(loadedArticle.OrderPosition, 3);
    ASSERT_EQ(loadedArticle.GetFieldCount(), 2);
    EXPECT_EQ(loadedArticle.GetField(0)->Name, "Title");
    EXPECT_EQ(loadedArticle.GetField(1)->Name, "Body");

    WebDatabaseStyle loadedDatabase(&web);
    rows = Connection().Execute("SELECT * FROM DatabaseStyle WHERE Name='Products'");
    loadedDatabase.Load(rows);
    // The database style's name comes back as its grid template name.
    EXPECT_EQ(loadedDatabase.get_GridTemplateName(), "Products");
    EXPECT_EQ(loadedDatabase.SortBy, "Price");
    EXPECT_TRUE(loadedDatabase.SortDescending);
    // IsUserSelectable was never set and loads as true.
    EXPECT_TRUE(loadedDatabase.IsUserSelectable);
    EXPECT_EQ(loadedDatabase.GetFieldCount(), 0);
    const IXMLDOMDocumentPtr empty = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(loadedDatabase.get_FieldDefsXml());
    ASSERT_TRUE(empty.SelectSingleNode("/styles")) << "no definitions: an empty styles document";
    EXPECT_FALSE(empty.SelectSingleNode("/styles").HasChildNodes());
}

// Storing again under another name renames the row instead of adding a second one.
TEST_F(WebStyleTest, StoringUnderANewNameMovesTheRow) {
    WebArticleStyle article(&web);
    article.Store("A");
    article.Store("B");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ArticleStyle WHERE Name='A'"), 0);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ArticleStyle WHERE Name='B'"), 1);

    WebDatabaseStyle database(&web);
    database.Store("Products");
    // Dump shows the grid template name following the name passed to Store.
    EXPECT_NE(database.Dump(0).Find("GridTemplateName = Products\n"), -1);
    database.Store("Catalog");
    EXPECT_NE(database.Dump(0).Find("GridTemplateName = Catalog\n"), -1);
    // Only one DatabaseStyle row remains, and it now carries the name Catalog.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM DatabaseStyle"), 1);
    EXPECT_EQ(Text("SELECT Name FROM DatabaseStyle"), "Catalog");
}

} // namespace
