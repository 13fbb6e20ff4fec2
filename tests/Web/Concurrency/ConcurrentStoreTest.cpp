// Two connections on one project: a store of an object whose row the other connection
// changed or deleted since the object read it is refused, and choosing a new page's
// object id and position inside one write transaction keeps two writers apart.
#include "Web/PageItem/PageItemFixture.h"

#include "Kavo/Data/ConcurrencyException.h"
#include "Kavo/Data/DataConnection.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebAssetManager.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebTextAsset.h"

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace WebTest {
namespace {

using Common::Webbing::WebArticleStyle;
using Common::Webbing::WebDatabaseStyle;
using Kavo::Data::ConcurrencyException;

// The fixture's project, and a second WebProject (its own connection) on the same folder.
class ConcurrentStore : public PageItemTest {
protected:
    void SetUp() override {
        PageItemTest::SetUp();
        other.Init();
        other.Load(folder.Path().c_str());
    }
    void TearDown() override {
        other.Close();
        PageItemTest::TearDown();
    }

    // Runs store, which must be refused; returns the exception's message.
    template <typename Store> std::string Refused(Store store, bool deleted) {
        try {
            store();
        } catch (const ConcurrencyException& e) {
            EXPECT_EQ(deleted, e.IsRowDeleted()) << e.what();
            return e.what();
        }
        ADD_FAILURE() << "the store was not refused";
        return {};
    }

    Common::Template::TemplateProjectsManager otherTemplates;
    WebProject other{nullptr, &otherTemplates};
};

TEST_F(ConcurrentStore, APageChangedElsewhereIsNotOverwritten) {
    const PagePtr mine = web.PageManager->GetPageByID(page->ID);
    const PagePtr theirs = other.PageManager->GetPageByID(page->ID);
    theirs->Title = "theirs";
    theirs->Store();
    theirs->Description = "stored twice";
    theirs->Store(); // its own stores move its version along

    mine->Title = "mine";
    const std::string message = Refused([&] { mine->Store(); }, false);
    EXPECT_NE(message.find("The page " + std::to_string(page->ID) + " was changed by someone else"), std::string::npos)
        << message;
    EXPECT_EQ("theirs", Fetch(page->ID)->Title);
    EXPECT_EQ("stored twice", Fetch(page->ID)->Description);
    // Moving it is a store as well.
    mine->Position = 7;
    Refused([&] { mine->StorePosition(); }, false);
    EXPECT_EQ(0, Fetch(page->ID)->Position);

    // Read again, the change goes through.
    mine->Reload();
    mine->Title = "mine";
    mine->Store();
    EXPECT_EQ("mine", Fetch(page->ID)->Title);
    EXPECT_EQ("stored twice", Fetch(page->ID)->Description);
    Refused([&] { theirs->Store(); }, false);
}

TEST_F(ConcurrentStore, AnArticleChangedElsewhereKeepsTheOtherChange) {
    const ArticlePtr article = MakeArticle("Welcome");
    const auto mine = boost::dynamic_pointer_cast<WebArticle>(web.PageItemManager->GetPageItemByID(article->ID));
    const auto theirs = boost::dynamic_pointer_cast<WebArticle>(other.PageItemManager->GetPageItemByID(article->ID));
    ASSERT_TRUE(mine && theirs);
    theirs->Values["Author"] = _variant_t(CString("Ann"));
    theirs->Store();

    mine->Values["Title"] = _variant_t(CString("Hello"));
    const std::string message = Refused([&] { mine->Store(); }, false);
    EXPECT_NE(message.find("The article " + std::to_string(article->ID) + " was changed"), std::string::npos) << message;
    auto stored = Reload<WebArticle>(article->ID);
    EXPECT_EQ("Ann", Kavo::Convert::ToString(stored->Values["Author"]));
    EXPECT_EQ(0u, stored->Values.count("Title"));

    // The store rolled back entirely: the object still matches the row it read, so a
    // store of a reloaded copy with the same change succeeds and keeps both values.
    stored->Values["Title"] = _variant_t(CString("Hello"));
    stored->Store();
    stored = Reload<WebArticle>(article->ID);
    EXPECT_EQ("Ann", Kavo::Convert::ToString(stored->Values["Author"]));
    EXPECT_EQ("Hello", Kavo::Convert::ToString(stored->Values["Title"]));
}

TEST_F(ConcurrentStore, ARowDeletedElsewhereIsNotMadeAgain) {
    const ArticlePtr article = MakeArticle("Welcome");
    const PagePtr mine = web.PageManager->GetPageByID(page->ID);
    const auto mineItem = web.PageItemManager->GetPageItemByID(article->ID);
    other.PageItemManager->GetPageItemByID(article->ID)->Delete();
    other.PageManager->GetPageByID(page->ID)->Delete();

    const std::string message = Refused([&] { mineItem->Store(); }, true);
    EXPECT_NE(message.find("was deleted by someone else"), std::string::npos) << message;
    Refused([&] { mine->Store(); }, true);
    EXPECT_EQ(0, CountRows("SELECT COUNT(*) FROM PageItem"));
    EXPECT_EQ(1, CountRows("SELECT COUNT(*) FROM Page")) << "only the project folder is left";
    EXPECT_EQ(page->ID, mine->ID) << "a refused store keeps the object's id";

    // An object deleted through itself is stored as a new row, as before.
    const ArticlePtr second = MakeArticle("Second");
    const long oldID = second->ID;
    second->Delete();
    second->Store();
    EXPECT_NE(oldID, second->ID);
}

TEST_F(ConcurrentStore, AssetsAndStylesAreCheckedToo) {
    Common::Webbing::WebTextAsset text(&web);
    text.put_Name("Greeting");
    text.Store();
    WebArticleStyle articleStyle(&web);
    articleStyle.Store("News");
    WebDatabaseStyle databaseStyle(&web);
    databaseStyle.Store("Prices");

    auto theirText = other.AssetManager->GetTextAssetByID(text.get_ID());
    auto mineText = web.AssetManager->GetTextAssetByID(text.get_ID());
    theirText->put_Value("theirs");
    theirText->Store();
    mineText->put_Value("mine");
    EXPECT_NE(Refused([&] { mineText->Store(); }, false).find("The asset "), std::string::npos);
    EXPECT_EQ("theirs", web.AssetManager->GetTextAssetByID(text.get_ID())->get_Value());

    auto theirStyle = other.PageItemManager->GetArticleStyleByName("News");
    auto mineStyle = web.PageItemManager->GetArticleStyleByName("News");
    theirStyle->IsUserSelectable = false;
    theirStyle->Store();
    EXPECT_NE(Refused([&] { mineStyle->Store(); }, false).find("The article style 'News'"), std::string::npos);

    auto theirTable = other.PageItemManager->GetDatabaseStyleByName("Prices");
    auto mineTable = web.PageItemManager->GetDatabaseStyleByName("Prices");
    theirTable->SortBy = "Price";
    theirTable->Store();
    mineTable->SortBy = "Name";
    EXPECT_NE(Refused([&] { mineTable->Store(); }, false).find("The database style 'Prices'"), std::string::npos);
    EXPECT_EQ("Price", other.PageItemManager->GetDatabaseStyleByName("Prices")->SortBy);
}

// Each project chooses a new page's position and stores the page inside one write
// transaction. The transaction is a writer from its start, so the second one waits for
// the first to commit before it reads the highest position.
TEST_F(ConcurrentStore, NewPagesThroughBothGetTheirOwnObjectIdAndPosition) {
    const auto addPage = [](WebProject& project, long folderID, const std::function<void()>& chosen) {
        auto transaction = project.Settings.get_Connection().BeginTransaction();
        const auto parent = project.PageManager->GetProjectFolderByID(folderID);
        WebPage added(parent.get());
        added.Name = "News";
        added.Position = project.PageManager->GetHighestChildPagePosition(parent.get()) + 1;
        chosen();
        added.Store();
        transaction.Commit();
        return added;
    };
    std::future<WebPage> second;
    const WebPage first = addPage(web, shop->ID, [&] {
        second = std::async(std::launch::async, [&] {
            return addPage(other, shop->ID, [] {});
        });
        // Gives the other writer time to reach its transaction, which must wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    const WebPage next = second.get();

    EXPECT_EQ(first.Position + 1, next.Position);
    EXPECT_EQ("shop$News", first.ObjectID);
    EXPECT_EQ("shop$News_01", next.ObjectID);
    EXPECT_EQ(0, CountRows("SELECT COUNT(*) FROM (SELECT Position FROM Page WHERE ParentPageID IS NOT NULL "
                           "GROUP BY ParentPageID, Position HAVING COUNT(*) > 1)"));
}

} // namespace
} // namespace WebTest
