/*
 * Tests of article and database styles against a loaded web project. Definitions are read from
 * "style" elements through the fixture's StyleOf and checked in memory for order, lookup, errors
 * and copying. They are then stored as rows and read back through Reload or the raw FieldDefs
 * column. Later tests rename and delete rows, and use stored styles to fill and index articles;
 * each of those stores its style under a name before building an article that only names it.
 */
#include "Web/Style/StyleFixture.h"

#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Xml/XmlException.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Web/WebArticle.h"
#include "Web/WebGenericStyleFieldDefinitionSingleLine.h"
#include "Web/WebStyleManager.h"

namespace WebTest {
namespace {

using namespace KtCommonWebTemplate::Resources;

// ---- Field definitions in the style ----

TEST_F(StyleTest, LoadingSortsDefinitionsByPositionKeepingDocumentOrderForTies) {
    // Positions are 3, 1, 2, missing, 2 and 2. The sort is stable, so the missing one (0) comes
    // first, then a, then b1, b2 and b3 in the order they appear whatever their types, then c.
    const auto style = StyleOf("<style type='text-singleline' name='c' position='3'/>"
                               "<style type='text-singleline' name='a' position='1'/>"
                               "<style type='datetime' name='b1' position='2'/>"
                               "<style type='text-singleline' name='none'/>"
                               "<style type='list' name='b2' position='2'/>"
                               "<style type='text-singleline' name='b3' position='2'/>");
    EXPECT_EQ(Names(*style), (std::vector<CString>{"none", "a", "b1", "b2", "b3", "c"}))
        << "a missing position sorts as 0";
}

TEST_F(StyleTest, FieldAccessByIndexAndID) {
    // Ids may be negative, and lookup by id goes by the id attribute, not by the place in the
    // list.
    const auto style = StyleOf("<style type='text-singleline' name='a' id='7'/><style type='line' name='b' id='-9'/>");
    ASSERT_EQ(style->GetFieldCount(), 2);
    EXPECT_EQ(style->GetField(1)->Name, "b");
    // GetField gives null past the end instead of throwing, and GetFieldAP reports indexes out of
    // range on either side as empty.
    EXPECT_EQ(style->GetField(2), nullptr) << "index equal to the count";
    EXPECT_FALSE(style->GetFieldAP(2));
    EXPECT_FALSE(style->GetFieldAP(-1));
    EXPECT_EQ(style->GetFieldByID(-9)->Name, "b");
    EXPECT_FALSE(style->GetFieldByID(8));
}

TEST_F(StyleTest, BadFieldDefinitionsRaiseTheirErrors) {
    // Built directly rather than through StyleOf, so this XML has no declaration and a bare styles
    // root is enough.
    ArticleStylePtr style(new WebArticleStyle(&web));
    try {
        // Reading stops at the bad type 'Line', so 'after' is never read, while 'kept' was added
        // before the error.
        style->put_FieldDefsXml("<styles><style type='text-singleline' name='kept'/><style type='Line' name='x'/>"
                                "<style type='line' name='after'/></styles>");
        FAIL() << "a type in another letter case is no type";
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_EQ(e.GetMessageId(), IDS_STYLE_UNKNOWN_FIELDTYPE);
        // The message carries the offending type exactly as written.
        EXPECT_STREQ(e.what(), "Unbekannter Webstyle-Elemententyp: Line");
    }
    EXPECT_EQ(Names(*style), std::vector<CString>{"kept"}) << "definitions read before stay";

    try {
        // Loading again first clears the earlier list: after this failure the count is 0, not 1.
        style->put_FieldDefsXml("<styles><style type='list' name='x' subtype='List-FormAsset'/></styles>");
        FAIL() << "subtypes compare exactly";
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_EQ(e.GetMessageId(), IDS_FIELD_UNKNOWN_SUBTYPE);
        EXPECT_STREQ(e.what(), "Unknown style subtype: List-FormAsset");
    }
    EXPECT_EQ(style->GetFieldCount(), 0);

    try {
        style->put_FieldDefsXml("<styles>\n<style type='line' name='x'>\n</styles>");
        FAIL() << "malformed XML";
    } catch (const Kavo::Xml::XmlException& e) {
        EXPECT_TRUE(e.IsParseError());
        EXPECT_EQ(e.GetLine(), 3);
    }
}

TEST_F(StyleTest, ACopyOwnsCopiesOfTheDefinitions) {
    ArticleStylePtr original = StyleOf("<style type='text-singleline' name='Title' id='5'/>");
    // The original is released before any check, so the assertions would fail if the copy's
    // definitions still belonged to it.
    WebArticleStyle copy(*original);
    original.reset();

    ASSERT_EQ(copy.GetFieldCount(), 1);
    // Each copied definition's Style pointer points at the copy, not the original.
    EXPECT_EQ(copy.GetField(0)->Style, &copy);
    EXPECT_EQ(copy.GetField(0)->ID, 5);
    EXPECT_TRUE(copy.Find(copy.GetField(0))) << "registered with the copy";
    // A definition created on the copy and stored joins its list after the copied one.
    const auto added = Common::Webbing::WebGenericStyleFieldDefinitionSingleLine::Create(&copy);
    added->Name = "Body";
    added->Store();
    EXPECT_EQ(Names(copy), (std::vector<CString>{"Title", "Body"}));
}

TEST_F(StyleTest, ExternEditFieldIsTheFirstMultiLineField) {
    // text-multiline-relative counts as multi-line, so b wins over the later c. Neither singleline
    // nor infotext counts, which leaves no field at all.
    EXPECT_EQ(StyleOf("<style type='text-singleline' name='a'/><style type='text-multiline-relative' name='b'/>"
                      "<style type='text-multiline' name='c'/>")
                  ->GetExternEditStyleField()
                  ->Name,
              "b");
    EXPECT_FALSE(StyleOf("<style type='text-singleline' name='a'/><style type='infotext' name='b'/>")
                     ->GetExternEditStyleField());
}

// ---- Rows ----

TEST_F(StyleTest, StoredFieldDefsHoldEveryDefinitionAndAnEmptyStyleHoldsNone) {
    WebArticleStyle style(&web);
    // Storing with no definitions still writes a styles root, only without children, and reloading
    // that row gives zero fields.
    style.Store("Empty");
    const IXMLDOMDocumentPtr empty = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(FieldDefsColumn("Empty"));
    EXPECT_TRUE(empty.SelectSingleNode("/styles"));
    EXPECT_FALSE(empty.SelectSingleNode("/styles").HasChildNodes());
    EXPECT_EQ(Reload("Empty")->GetFieldCount(), 0);

    // The row keeps the position attributes, so reloading sorts again: Date (1) comes before Title
    // (2).
    StyleOf(
        "<style type='text-singleline' name='Title' position='2'/><style type='datetime' name='Date' position='1'/>")
        ->Store("News");
    EXPECT_EQ(Names(*Reload("News")), (std::vector<CString>{"Date", "Title"}));
}

TEST_F(StyleTest, StoreUnderATakenNameFailsAndKeepsTheName) {
    WebArticleStyle first(&web), second(&web);
    first.Store("A");
    second.Store("B");
    // The database refuses the case-only clash, and the style keeps its former name and its single
    // row.
    EXPECT_THROW(second.Store("a"), Kavo::Data::DatabaseException) << "names are unique in any letter case";
    EXPECT_EQ(second.Name, "B");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ArticleStyle WHERE Name='B'"), 1);
}

TEST_F(StyleTest, RenameChecksTheNameAndChangesOnlyTheRowName) {
    auto style = StyleOf("<style type='text-singleline' name='Title'/>");
    style->Kind = WebArticleStyle::KindAlternative;
    style->Store("News");
    WebArticleStyle other(&web);
    other.Store("Teaser");

    try {
        // Rename checks the name before touching the row, compares in any letter case, and puts
        // the requested text in its message.
        style->Rename("TEASER");
        FAIL() << "a taken name";
    } catch (const ValidationException& e) {
        EXPECT_EQ(e.GetMessageId(), IDS_ARTICLESTYLE_NAME_IN_USE);
        EXPECT_STREQ(
            e.what(),
            "The articlestyle cannot be renamed to 'TEASER', because an articlestyle with this name already exists.");
    }
    EXPECT_EQ(style->Name, "News");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ArticleStyle WHERE Name='News'"), 1);

    // A successful rename keeps Kind and the definitions and updates the existing row, so there
    // are still two rows.
    style->Rename("Blog");
    EXPECT_EQ(style->Name, "Blog");
    const auto renamed = Reload("Blog");
    EXPECT_EQ(renamed->Kind, WebArticleStyle::KindAlternative);
    EXPECT_EQ(Names(*renamed), std::vector<CString>{"Title"});
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ArticleStyle"), 2);

    WebArticleStyle fresh(&web);
    // A style never stored gets its row inserted by the rename.
    fresh.Rename("Fresh");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ArticleStyle WHERE Name='Fresh'"), 1) << "a new style is inserted";

    // Without a project any query would fail: renaming to the own name runs none.
    WebArticleStyle detached(nullptr);
    detached.Name = "Same";
    EXPECT_NO_THROW(detached.Rename("Same"));
}

TEST_F(StyleTest, DeleteRemovesTheRowAndResets) {
    WebDatabaseStyle database(&web);
    database.SortBy = "Price";
    database.IsUserSelectable = false;
    database.Store("Products");
    // Delete resets the object to defaults as well as removing the row: IsUserSelectable goes back
    // to true and SortBy to empty.
    database.Delete();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM DatabaseStyle"), 0);
    EXPECT_TRUE(database.IsEmpty());
    EXPECT_TRUE(database.IsUserSelectable);
    EXPECT_EQ(database.SortBy, "");

    auto article = StyleOf("<style type='text-singleline' name='Title'/>");
    article->Store("News");
    // Deleting an article style also drops its definitions from memory.
    article->Delete();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ArticleStyle"), 0);
    EXPECT_EQ(article->GetFieldCount(), 0);

    // An empty style runs no statement (a detached one would fail to).
    WebArticleStyle detached(nullptr);
    detached.IsUserSelectable = false;
    EXPECT_NO_THROW(detached.Delete());
    EXPECT_TRUE(detached.IsUserSelectable);
}

// ---- Project and page items ----

TEST_F(StyleTest, TheProjectMakesItsStyleManager) {
    ASSERT_NE(web.StyleManager, nullptr);
    EXPECT_EQ(web.StyleManager->GetWeb(), &web);
}

TEST_F(StyleTest, DefaultValuesOfTheStyleFillAnArticle) {
    StyleOf("<style type='text-singleline' name='Title'><defaultvalue>Untitled</defaultvalue></style>"
            "<style type='text-multiline' name='Body'/>"
            "<style type='datetime' name='Date'><defaultvalue>2004-05-01</defaultvalue></style>")
        ->Store("News");
    Common::Webbing::WebArticle article(&web);
    // FillDefaultValuesFromStyle finds the stored style through this name.
    article.ArticleStyleName = "News";
    article.Values["Title"] = _variant_t("Mine");
    article.Values["Other"] = _variant_t("kept");
    // Defaults overwrite values already set (Title becomes Untitled), while names the style lacks
    // stay untouched. Body has no default and gets none, so three values remain.
    web.PageItemManager->FillDefaultValuesFromStyle(&article);
    EXPECT_EQ(article.Values.size(), 3u) << "no value for a field without default";
    EXPECT_EQ(article.Values["Title"], _variant_t("Untitled"));
    EXPECT_EQ(article.Values["Date"], _variant_t("2004-05-01"));
    EXPECT_EQ(article.Values["Other"], _variant_t("kept"));
}

TEST_F(StyleTest, ArticleTextsComeFromTheStyleFields) {
    StyleOf(
        "<style type='text-multiline-relative' name='Body' position='1'/>"
        "<style type='datetime' name='Date' position='2'/><style type='text-singleline' name='Title' position='3'/>")
        ->Store("News");
    Common::Webbing::WebArticle article(&web);
    article.ArticleStyleName = "News";
    // The Excerpt comes from Body alone: tags are stripped, the entity is decoded, and the line
    // break and tab become one blank. The five blanks between now and here leave two, and the
    // edges are trimmed.
    article.Values["Body"] = _variant_t("  <p>Fish <b>&amp;</b> chips</p>\r\n\tnow     here  ");
    article.Values["Date"] = _variant_t("2004-05-01 10:00:00");
    article.UpdateCalculatedFields();
    EXPECT_EQ(article.Excerpt, "Fish & chips now  here") << "runs of up to four blanks become one";
    // The index joins the raw values in position order with blanks between them, without stripping
    // tags, and ends with the empty Title.
    EXPECT_EQ(article.Index, CString("  <p>Fish <b>&amp;</b> chips</p>\r\n\tnow     here   2004-05-01 10:00:00  "));
    EXPECT_EQ(article.Values.count("Title"), 1u) << "every field gets a value";
}

} // namespace
} // namespace WebTest
