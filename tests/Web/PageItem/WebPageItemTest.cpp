// Page items on a real project: defaults, object ids, the view round trip, import and
// export values, position, deep copy, delete, transactions and announcements.
#include "Web/PageItem/PageItemFixture.h"

#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Exception.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Web/Dependency/DependencyJournal.h"

#include <string>
#include <vector>

using namespace WebTest;
namespace Sql = Kavo::Data::Sql;

namespace {

// True for the 8-4-4-4-12 layout of a 36-character GUID text whose characters also pass
// IsValidObjectID.
bool LooksLikeGuid(const CString& text) {
    return text.GetLength() == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-' &&
           StringHelper::IsValidObjectID(text);
}

TEST_F(PageItemTest, NewItemIsInitialAndCarriesTheCurrentUser) {
    // Constructed but not stored. Creator and CurrentEditor come from the project's user name at
    // construction; LastEditor stays empty until a Store.
    WebArticle article(page.get());
    EXPECT_TRUE(article.IsEmpty());
    EXPECT_EQ(article.PageID, 0) << "the caller places the item";
    EXPECT_EQ(article.WorkflowState, 0);
    EXPECT_TRUE(article.Active);
    EXPECT_EQ(article.Creator, "editor");
    EXPECT_EQ(article.CurrentEditor, "editor");
    EXPECT_EQ(article.LastEditor, "");
    EXPECT_EQ(article.GetItemType(), WebPageItem::ItemTypeArticle);
    EXPECT_EQ(WebDatabase(&web).GetItemType(), WebPageItem::ItemTypeDatabase);

    // The user is changed before MakeArticle, so LastEditor is the user at store time, in memory
    // and after reload.
    web.Settings.put_UserName("second");
    ArticlePtr stored = MakeArticle("Teaser");
    EXPECT_EQ(stored->LastEditor, "second");
    EXPECT_EQ(Reload<WebArticle>(stored->ID)->LastEditor, "second");
    EXPECT_EQ(stored->GetPage()->ID, page->ID);
    EXPECT_TRUE(article.GetPage()->IsEmpty()) << "no page: an empty one, not null";
}

TEST_F(PageItemTest, ObjectIdIsTrimmedAndBlankOrOverlongBecomesGuid) {
    // 50 characters is the longest object ID that is kept; one character more makes Store put in a
    // GUID.
    const std::string fits(50, 'x');
    struct Case {
        const char* what;
        std::string given;
        const char* expected; // null: a GUID
    } cases[] = {
        {"blank", "    ", nullptr},
        {"empty", "", nullptr},
        {"longer than the column", std::string(51, 'x'), nullptr},
        {"exactly the column", fits, fits.c_str()},
        {"padded", "  teaser  ", "teaser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebArticle article(page.get());
        article.PageID = page->ID;
        article.ItemTemplateName = "Standard";
        // Store trims the object ID or replaces it with a GUID, and the object holds the result.
        article.ObjectID = CString(c.given.c_str());
        article.Store();
        if (c.expected)
            EXPECT_EQ(article.ObjectID, c.expected);
        else
            EXPECT_TRUE(LooksLikeGuid(article.ObjectID)) << article.ObjectID;
        // The value in memory after Store is what was written, so the reload matches it.
        EXPECT_EQ(Reload<WebArticle>(article.ID)->ObjectID, article.ObjectID);
    }
}

TEST_F(PageItemTest, EveryColumnAndTheBackpackComeBackThroughTheView) {
    ArticlePtr article(new WebArticle(page.get()));
    article->PageID = page->ID;
    article->Area = "side";
    article->WorkflowState = 2;
    article->Position = 7;
    article->Name = "Teaser";
    article->ObjectID = "teaser";
    article->DateCreated = COleDateTime(2020, 1, 2, 3, 4, 5);
    article->Creator = "author";
    // An empty editor must come back empty; the view is not to fill it in.
    article->CurrentEditor = "";
    article->Active = false;
    article->DontCache = true;
    article->AlwaysBuild = true;
    article->ActiveBegin = COleDateTime(2024, 5, 1, 0, 0, 0);
    // Store turns the invalid date into no date, and ActiveEnd is null in memory right after
    // Store, not only after reload.
    article->ActiveEnd.SetStatus(COleDateTime::invalid);
    article->AutoImport = true;
    // The backpack pairs hold a text and a number, and the number 5 reads back as the text "5".
    article->BackpackInfos = {{"origin", _variant_t("feed")}, {"count", _variant_t(5)}};
    article->ItemTemplateName = "Standard";
    article->Store();

    EXPECT_TRUE(article->ActiveEnd.IsNull()) << "an invalid date is stored as no date";
    ArticlePtr loaded = Reload<WebArticle>(article->ID);
    EXPECT_EQ(loaded->ID, article->ID);
    EXPECT_EQ(loaded->PageID, page->ID);
    EXPECT_EQ(loaded->Area, "side");
    EXPECT_EQ(loaded->WorkflowState, 2);
    EXPECT_EQ(loaded->Position, 7);
    EXPECT_EQ(loaded->Name, "Teaser");
    EXPECT_EQ(loaded->ObjectID, "teaser");
    EXPECT_EQ(loaded->DateCreated.GetOleDate(), COleDateTime(2020, 1, 2, 3, 4, 5).GetOleDate());
    // DateChanged is set by Store, and the loaded value must equal the one in memory.
    EXPECT_EQ(loaded->DateChanged.GetOleDate(), article->DateChanged.GetOleDate());
    EXPECT_EQ(loaded->Creator, "author");
    // LastEditor is the current user "editor", not the Creator set above.
    EXPECT_EQ(loaded->LastEditor, "editor");
    EXPECT_EQ(loaded->CurrentEditor, "");
    EXPECT_FALSE(loaded->Active);
    EXPECT_TRUE(loaded->DontCache);
    EXPECT_TRUE(loaded->AlwaysBuild);
    EXPECT_EQ(loaded->ActiveBegin.GetOleDate(), COleDateTime(2024, 5, 1, 0, 0, 0).GetOleDate());
    EXPECT_TRUE(loaded->ActiveEnd.IsNull());
    EXPECT_TRUE(loaded->AutoImport);
    ASSERT_EQ(loaded->BackpackInfos.size(), 2u);
    EXPECT_EQ(Kavo::Convert::ToString(loaded->BackpackInfos["origin"]), "feed");
    EXPECT_EQ(Kavo::Convert::ToString(loaded->BackpackInfos["count"]), "5");
}

TEST_F(PageItemTest, EmptyImportExportColumnGivesEmptyMapsAndEmptyLists) {
    ArticlePtr article = MakeArticle("Teaser");
    // Reads the raw column: an item stored without import or export values still gets a settings
    // document with empty import and export lists.
    const IXMLDOMDocumentPtr stored = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(
        Text(Sql::Format("SELECT ImportExportValues FROM PageItem WHERE ID=%d", article->ID)));
    for (const char* list : {"/settings/import", "/settings/export"}) {
        const IXMLDOMNodePtr node = stored.SelectSingleNode(list);
        ASSERT_TRUE(node) << list;
        EXPECT_FALSE(node.HasChildNodes()) << list;
    }

    // A reused object does not keep the values of what it held before.
    Connection().Execute(Sql::Format("UPDATE PageItem SET ImportExportValues=NULL WHERE ID=%d", article->ID));
    WebArticle reused(&web);
    // The reused object holds values before Load, and Load clears them instead of keeping them.
    reused.ImportValues = {{"file", "a.csv"}};
    reused.ExportValues = {{"file", "b.csv"}};
    auto rows = Connection().Execute(Sql::Format("SELECT * FROM PageItemView WHERE [PageItem].[ID]=%d", article->ID));
    reused.Load(rows);
    EXPECT_TRUE(reused.ImportValues.empty());
    EXPECT_TRUE(reused.ExportValues.empty());
}

TEST_F(PageItemTest, ImportExportValuesKeepQuotesMarkupAndNonAsciiText) {
    ArticlePtr article(new WebArticle(page.get()));
    article->PageID = page->ID;
    article->ItemTemplateName = "Standard";
    // Keys and values with quotes, markup, non-ASCII text and "]]>" (which would end a CDATA
    // section) check that the stored document keeps them exactly.
    article->ImportValues = {{"source 'A'", "He said \"hi\" & <b>left</b>"}, {"Grüße", "€ 5 ]]> end"}};
    article->ExportValues = {{"target", ""}, {"path", "C:\\out\\x.xml"}};
    article->Store();

    ArticlePtr loaded = Reload<WebArticle>(article->ID);
    EXPECT_EQ(loaded->ImportValues, (WebPageItem::ValueMap{{"source 'A'", "He said \"hi\" & <b>left</b>"},
                                                           {"Grüße", "€ 5 ]]> end"}}));
    EXPECT_EQ(loaded->ExportValues, (WebPageItem::ValueMap{{"target", ""}, {"path", "C:\\out\\x.xml"}}));
    // The stored document is declared as UTF-8, which the non-ASCII keys and values need.
    EXPECT_NE(Text(Sql::Format("SELECT ImportExportValues FROM PageItem WHERE ID=%d", article->ID)).Find("UTF-8"), -1);
}

TEST_F(PageItemTest, StorePositionWritesOnlyThePosition) {
    ArticlePtr article = MakeArticle("Teaser");
    article->Name = "Renamed in memory";
    article->Position = 12;
    // Only the position is written; the rename made in memory is not stored.
    article->StorePosition();
    ArticlePtr loaded = Reload<WebArticle>(article->ID);
    EXPECT_EQ(loaded->Position, 12);
    EXPECT_EQ(loaded->Name, "Teaser");

    WebDatabase fresh(page.get());
    fresh.PageID = page->ID;
    fresh.Name = "Fresh";
    // An item that was never stored is stored whole, so it gets an ID and its name.
    fresh.StorePosition();
    EXPECT_FALSE(fresh.IsEmpty()) << "an unstored item is stored whole";
    EXPECT_EQ(Reload<WebDatabase>(fresh.ID)->Name, "Fresh");
}

TEST_F(PageItemTest, CopyIsANewStoredItemOnTheTargetPageWithItsBackpack) {
    PagePtr target = MakePage(shop.get(), "Target");
    ArticlePtr source(new WebArticle(page.get()));
    source->PageID = page->ID;
    source->Area = "main";
    source->Name = "Big News";
    source->ObjectID = "news-main";
    source->Creator = "someone else";
    source->ArticleStyleName = "News";
    source->ItemTemplateName = "Standard";
    source->Values = {{"Title", _variant_t("Hello")}};
    source->BackpackInfos = {{"origin", _variant_t("feed")}};
    source->Store();
    // Written straight to the project's backpack store, not to the in-memory BackpackInfos, so the
    // copy (2 pairs) must read the stored pairs of its source.
    web.StoreBackpackInfoValue(source->ID, WebProject::BackpackInfoTypePageItem, "stored only", _variant_t("yes"));

    // A copy's object ID is built from the name, not from the source's ObjectID, with a counter:
    // the first copy ends in _01 and the second in _02.
    const CString base = StringHelper::MakeValidObjectID("Big News");
    WebArticle copy(&web);
    copy.CopyAndStoreDeepFrom(source.get(), target.get());
    WebArticle second(&web);
    second.CopyAndStoreDeepFrom(source.get(), target.get());

    EXPECT_EQ(copy.ObjectID, base + "_01");
    EXPECT_EQ(second.ObjectID, base + "_02");
    ArticlePtr loaded = Reload<WebArticle>(copy.ID);
    EXPECT_NE(loaded->ID, source->ID);
    EXPECT_EQ(loaded->PageID, target->ID);
    EXPECT_EQ(loaded->ObjectID, base + "_01");
    // The copy's Creator is the current user, not the source's creator.
    EXPECT_EQ(loaded->Creator, "editor");
    EXPECT_EQ(loaded->Area, "main");
    EXPECT_EQ(loaded->ArticleStyleName, "News");
    EXPECT_EQ(Kavo::Convert::ToString(loaded->Values["Title"]), "Hello");
    EXPECT_EQ(loaded->BackpackInfos.size(), 2u);
    EXPECT_EQ(Kavo::Convert::ToString(loaded->BackpackInfos["stored only"]), "yes");

    // The source keeps its object ID, page and both backpack pairs, in the database and in memory.
    ArticlePtr sourceAgain = Reload<WebArticle>(source->ID);
    EXPECT_EQ(sourceAgain->ObjectID, "news-main");
    EXPECT_EQ(sourceAgain->PageID, page->ID);
    EXPECT_EQ(sourceAgain->BackpackInfos.size(), 2u);
    EXPECT_EQ(source->ObjectID, "news-main");
}

TEST_F(PageItemTest, CopyKeepsTheTableTextAndRefusesTheOtherKind) {
    // The XML declaration and newline stay in the expected text, so the copy must keep the stored
    // table text exactly as written.
    const CString table = "<?xml version='1.0' encoding='UTF-8'?>\n<table><row id=\"7\"><column name=\"a\">1</column></row></table>";
    DatabasePtr source = MakeDatabase("Prices", table);
    WebDatabase copy(&web);
    copy.CopyAndStoreDeepFrom(source.get(), page.get());
    EXPECT_EQ(copy.GetRawFieldValuesXml(), table);
    EXPECT_EQ(Reload<WebDatabase>(copy.ID)->DatabaseStyleName, "Products");

    const long items = CountRows("SELECT COUNT(*) FROM PageItem");
    WebArticle article(&web);
    // An article refuses a database source and a null source. Neither call stores anything, and
    // the article stays empty.
    EXPECT_THROW(article.CopyAndStoreDeepFrom(source.get(), page.get()), Kavo::ApplicationException);
    EXPECT_THROW(article.CopyAndStoreDeepFrom(nullptr, page.get()), Kavo::ApplicationException);
    EXPECT_TRUE(article.IsEmpty());
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM PageItem"), items);
}

TEST_F(PageItemTest, DeleteRemovesTheItemsRowsAndOnlyItsBackpack) {
    ArticlePtr article = MakeArticle("Gone");
    ArticlePtr other = MakeArticle("Stays");
    DatabasePtr database = MakeDatabase("Prices");
    // In the queries below, RefType 2 counts page item pairs and RefType 1 counts page pairs.
    for (long id : {article->ID, other->ID, database->ID})
        web.StoreBackpackInfoValue(id, WebProject::BackpackInfoTypePageItem, "key", _variant_t("v"));
    // A page may have the same number as the item: its pairs are not the item's.
    web.StoreBackpackInfoValue(article->ID, WebProject::BackpackInfoTypePage, "key", _variant_t("page"));

    article->Delete();
    database->Delete();

    for (long id : {article->ID, database->ID}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CountRows(Sql::Format("SELECT COUNT(*) FROM PageItem WHERE ID=%d", id)), 0);
        EXPECT_EQ(CountRows(Sql::Format("SELECT COUNT(*) FROM BackpackInfo WHERE RefID=%d AND RefType=2", id)), 0);
    }
    EXPECT_EQ(CountRows(Sql::Format("SELECT COUNT(*) FROM Article WHERE ID=%d", article->ID)), 0);
    EXPECT_EQ(CountRows(Sql::Format("SELECT COUNT(*) FROM [Database] WHERE ID=%d", database->ID)), 0);
    // The page pair with the same number as the deleted article stays.
    EXPECT_EQ(CountRows(Sql::Format("SELECT COUNT(*) FROM BackpackInfo WHERE RefID=%d AND RefType=1", article->ID)), 1);
    EXPECT_EQ(Reload<WebArticle>(other->ID)->BackpackInfos.size(), 1u);
    // Delete removes the rows but leaves the object's fields as they were.
    EXPECT_FALSE(article->IsEmpty()) << "the object keeps its fields";

    WebArticle empty(&web);
    // Deleting an item that was never stored does not throw.
    EXPECT_NO_THROW(empty.Delete());
}

TEST_F(PageItemTest, FailedContentRowLeavesNothingAndTheItemEmpty) {
    // 60 characters is too long for the style column, so the content row cannot be written.
    const CString tooLong(std::string(60, 's').c_str());
    WebArticle article(page.get());
    article.PageID = page->ID;
    article.ItemTemplateName = "Standard";
    article.ArticleStyleName = tooLong;
    article.BackpackInfos = {{"k", _variant_t("v")}};
    WebDatabase database(page.get());
    database.PageID = page->ID;
    database.DatabaseStyleName = tooLong;

    for (WebPageItem* item : std::vector<WebPageItem*>{&article, &database}) {
        SCOPED_TRACE(item->GetItemType());
        // Store throws and leaves the item empty, without an ID, so a later Store inserts it
        // again.
        EXPECT_THROW(item->Store(), Kavo::Data::DatabaseException);
        EXPECT_TRUE(item->IsEmpty());
    }
    // Nothing remains: the PageItem row and the backpack pair are undone together with the failed
    // content row.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM PageItem"), 0);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM BackpackInfo"), 0);

    MakeArticle("Someone else's"); // may be given the number the failed insert had
    // With a valid style the same object stores as a new item, and the count of 2 shows it did not
    // overwrite the other article.
    article.ArticleStyleName = "News";
    article.Store();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM PageItem"), 2);
    EXPECT_EQ(Reload<WebArticle>(article.ID)->ArticleStyleName, "News");
}

// Notes each item announcement as "kind name id before deleting".
class JournalDependencies : public DependencyJournal {
public:
    using DependencyJournal::DependencyJournal;

    // Each override notes its kind with the item's details through NoteNamed, so the journal keeps
    // every announcement in call order.
    void CheckDependencies(WebArticle* const item, bool before, bool deleting) override {
        NoteNamed("article", item, before, deleting);
    }
    void CheckDependencies(WebDatabase* const item, bool before, bool deleting) override {
        NoteNamed("database", item, before, deleting);
    }
    void CheckDependenciesPosition(WebArticle* const item, bool before, bool deleting) override {
        NoteNamed("article-position", item, before, deleting);
    }
    void CheckDependenciesPosition(WebDatabase* const item, bool before, bool deleting) override {
        NoteNamed("database-position", item, before, deleting);
    }
};

TEST_F(PageItemTest, StorePositionAndDeleteAreAnnounced) {
    auto* dependencies = new JournalDependencies(&web);
    web.DependencyManager = dependencies; // owned by the project
    ArticlePtr article = MakeArticle("A");
    DatabasePtr database = MakeDatabase("D");
    const std::string a = std::to_string(article->ID), d = std::to_string(database->ID);
    article->StorePosition();
    database->StorePosition();
    article->Delete();
    database->Delete();
    // Each Store is announced before (ID 0, not yet stored) and after (new ID). StorePosition uses
    // the position announcements, before and after. Delete is announced only before, with deleting
    // set.
    EXPECT_EQ(dependencies->journal,
              (std::vector<std::string>{"article A 0 1 0", "article A " + a + " 0 0", "database D 0 1 0",
                                        "database D " + d + " 0 0", "article-position A " + a + " 1 0",
                                        "article-position A " + a + " 0 0", "database-position D " + d + " 1 0",
                                        "database-position D " + d + " 0 0", "article A " + a + " 1 1",
                                        "database D " + d + " 1 1"}));
}

} // namespace
