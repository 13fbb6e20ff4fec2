// One stray byte in a stored value must not lock a page: an article, its page's items and
// the project's styles still load with the byte replaced, and storing such a value is
// refused with the stored one kept.
#include "Web/PageItem/PageItemFixture.h"

#include "Support/RawSqlite.h"

#include "Kavo/Data/DataField.h"
#include "Kavo/System/Diagnostics/Debug.h"
#include "Kavo/Xml/XmlException.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"
#include "Web/WebPageItemManager.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace WebTest {
namespace {

using Common::Webbing::WebArticleStyle;
using Common::Webbing::WebPageItemManager;

const CString kReplacement("\xEF\xBF\xBD"); // U+FFFD

// The text with its first "from" replaced by "to", as bytes.
std::string Damaged(const CString& text, const char* from, const char* to) {
    // Copies the text into a byte string so the search and the replacement work on raw bytes; only
    // the first match is replaced.
    std::string bytes = text.str();
    const std::size_t at = bytes.find(from);
    // Throws instead of returning the text unchanged, so a stored form that lacks the expected
    // word fails the test rather than letting it check undamaged data.
    if (at == std::string::npos) throw std::runtime_error(std::string("no ") + from + " in " + bytes);
    return bytes.replace(at, std::strlen(from), to);
}

class DamagedTextTest : public PageItemTest {
protected:
    // Stores an article through the fixture, then sets its Title and stores it again; the returned
    // ID is what the tests reload by.
    long ArticleWithTitle(const char* name, const CString& title) {
        ArticlePtr article = MakeArticle(name);
        article->Values["Title"] = _variant_t(title);
        article->Store();
        return article->ID;
    }
};

// Storing a Title whose bytes are not UTF-8 must throw an XmlException whose message quotes the
// value with the bad byte shown as the replacement character and names both the field and the
// article.
TEST_F(DamagedTextTest, AnArticleValueThatIsNotUtf8IsRefusedAndTheStoredOneKept) {
    const long id = ArticleWithTitle("Menu", "Café");
    auto article = Reload<WebArticle>(id);
    article->Values["Title"] = _variant_t(CString("Caf\xE9"));
    try {
        article->Store();
        // Reached only if Store accepted the damaged value.
        FAIL() << "no exception";
    } catch (const Kavo::Xml::XmlException& e) {
        EXPECT_NE(e.GetMessage().Find("\"Caf" + kReplacement + "\""), -1) << e.what();
        EXPECT_NE(e.GetMessage().Find("not valid UTF-8"), -1) << e.what();
        EXPECT_NE(e.GetMessage().Find("The field 'Title' of the article 'Menu'"), -1) << e.what();
    }
    // A fresh reload reads the row, so this shows that the refused store wrote nothing over the
    // earlier Title.
    EXPECT_EQ(Kavo::Convert::ToString(Reload<WebArticle>(id)->Values["Title"]), "Café");
}

TEST_F(DamagedTextTest, ADamagedArticleAndStyleStillLoadWithTheBadByteReplaced) {
    // Runs only against a project file, because a server would refuse the damaged bytes written
    // below.
    KTWEB_PROJECT_FILE_ONLY("a server's text columns take no bytes that are not UTF-8");
    const long damagedID = ArticleWithTitle("Menu", "Café");
    ArticleWithTitle("Other", "Fine");
    WebArticleStyle style(&web);
    style.put_FieldDefsXml("<?xml version='1.0' encoding='UTF-8'?><styles><style type='text-singleline' name='Title'>"
                           "<label>Crème</label></style></styles>");
    style.Store("News");

    // Another program writes Latin-1 bytes into the stored XML.
    const std::string database = folder.Database();
    // Reads the article's stored XML, swaps "Café" for a form holding one byte that is not UTF-8,
    // and writes it back with raw SQL so the item code never sees it.
    DataTest::RawDatabase(database).Write("UPDATE Article SET FieldValues=?1 WHERE ID=?2",
                                          Damaged(Text(Kavo::Data::Sql::Format(
                                                      "SELECT FieldValues FROM Article WHERE ID=%d", damagedID)),
                                                  "Café", "Caf\xE9"),
                                          damagedID);
    // Damages the label in the stored style row the same way.
    DataTest::RawDatabase(database).Write("UPDATE ArticleStyle SET FieldDefs=?1",
                                          Damaged(Text("SELECT FieldDefs FROM ArticleStyle"), "Crème", "Cr\xE8me"), 0);
    // Read before any load, so the last check counts only the repairs made by the loads below.
    const long long repairedBefore =
        Kavo::Convert::ToInt64(Kavo::System::Diagnostics::Debug::GetSlotValue(Kavo::Data::DataField::RepairedTextCountSlot));

    // The one bad byte becomes exactly one replacement character, and the rest of the title is
    // kept.
    EXPECT_EQ(Kavo::Convert::ToString(Reload<WebArticle>(damagedID)->Values["Title"]), "Caf" + kReplacement);
    std::list<boost::shared_ptr<WebPageItem>> items;
    // Both articles on the page come back from the item list, the damaged one included.
    page->GetItems(items, false);
    EXPECT_EQ(items.size(), 2u) << "the page's other items load too";
    // Listed for rendering, which reads the values in place where the text allows it.
    std::map<long, WebPageItemManager::ItemList> listed;
    // ForRendering is a different read path from Reload, so the repair is checked here as well.
    web.PageItemManager->GetPageItemsOfPages({page.get()}, listed, WebPageItemManager::ListedTexts::ForRendering);
    ASSERT_EQ(listed[page->ID].size(), 2u);
    for (const auto& item : listed[page->ID]) {
        // The dynamic_cast to a reference throws if an item is not an article, which fails the
        // test.
        auto& values = dynamic_cast<WebArticle&>(*item).Values;
        // Tells the damaged article apart by its ID; the other one must read unchanged.
        EXPECT_EQ(Kavo::Convert::ToString(values["Title"]), item->ID == damagedID ? "Caf" + kReplacement : "Fine");
    }

    const auto loaded = web.PageItemManager->GetArticleStyleByName("News");
    // The damaged definitions still parse into the single Title field.
    ASSERT_EQ(loaded->GetFieldCount(), 1);
    EXPECT_EQ(loaded->FieldDefs.front()->Label, "Cr" + kReplacement + "me");
    std::list<boost::shared_ptr<WebArticleStyle>> styles;
    // Listing every style must not drop the damaged one.
    web.PageItemManager->GetAllArticleStyles(styles, WebArticleStyle::KindAll);
    EXPECT_EQ(styles.size(), 1u);
    // The repair counter must have grown, which shows the replacement was reported and not silent.
    EXPECT_GT(Kavo::Convert::ToInt64(
                  Kavo::System::Diagnostics::Debug::GetSlotValue(Kavo::Data::DataField::RepairedTextCountSlot)),
              repairedBefore)
        << "a warning was given";
}

} // namespace
} // namespace WebTest
