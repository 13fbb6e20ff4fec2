// Pages in damaged trees: parents that run in a circle, refused on store and stopped on
// by every walk; deep delete and deep copy that fail midway and leave nothing changed.
#include "Web/Page/PageFixture.h"

#include "Kavo/Core/ValidationException.h"
#include "Kavo/Gui/Abstractor.h"
#include "Support/RawSqlite.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

using namespace WebTest;
using Common::Webbing::WebPageManager;

namespace {

// Collects what the library writes to the host's log while installed.
class LogCapture : public Gui::LogTarget {
public:
    LogCapture() : m_previous(Gui::Abstractor::SetCurrent(&m_abstractor)) {}
    ~LogCapture() override { Gui::Abstractor::SetCurrent(m_previous); }
    void Write(const CString& text) override { lines.push_back(text.str()); }

    std::vector<std::string> lines;

private:
    Gui::Abstractor m_abstractor{this, nullptr};
    Gui::Abstractor* m_previous;
};

std::string Message(const std::exception& e) { return e.what(); }

class PageTreeDamageTest : public PageTest {
protected:
    // shop > top > middle > bottom, stored through the library.
    void SetUp() override {
        PageTest::SetUp();
        shop = MakeFolder("shop");
        top = MakePage(shop.get(), "Top");
        middle = MakePage(top.get(), "Middle");
        bottom = MakePage(middle.get(), "Bottom");
    }

    // Changes rows behind the library's back.
    void Raw(const std::string& sql) {
        if (WebTest::OnServer())
            folder.Execute(CString(sql));
        else
            DataTest::RawDatabase(folder.Database(), SQLITE_OPEN_READWRITE).Exec(sql);
    }
    // A trigger that refuses the event on the pages that match when, as a failing disk
    // would midway; Allow removes it.
    void Refuse(const std::string& name, const std::string& event, const std::string& when) {
        if (WebTest::OnServer())
            WebTest::RunServerSql(folder.Path(), "CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql "
                                                 "AS $$BEGIN RAISE EXCEPTION 'refused'; END$$; CREATE TRIGGER " +
                                                     name + " BEFORE " + event + " ON \"Page\" FOR EACH ROW WHEN (" +
                                                     when + ") EXECUTE FUNCTION refuse()");
        else
            Raw("CREATE TRIGGER " + name + " BEFORE " + event + " ON Page WHEN " + when +
                " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    void Allow(const std::string& name) {
        if (WebTest::OnServer())
            WebTest::RunServerSql(folder.Path(), "DROP TRIGGER " + name + " ON \"Page\"");
        else
            Raw("DROP TRIGGER " + name);
    }
    // Makes top a child of bottom in the file, as a damaged file would hold it.
    void MakeCircle() { Raw("UPDATE Page SET ParentPageID=" + Id(bottom) + " WHERE ID=" + Id(top)); }
    static std::string Id(const PagePtr& page) { return std::to_string(page->ID); }
    long Pages() { return CountRows("SELECT COUNT(*) FROM Page"); }
    WebPageManager& Manager() { return *web.PageManager; }

    FolderPtr shop;
    PagePtr top, middle, bottom;
};

TEST_F(PageTreeDamageTest, StoreRefusesAParentAtOrBelowThePage) {
    for (const PagePtr& parent : {top, middle, bottom}) {
        PagePtr page = Fetch(top->ID);
        page->ParentPageID = parent->ID;
        EXPECT_THROW(page->Store(), ValidationException) << parent->Name;
        EXPECT_EQ(Fetch(top->ID)->ParentPageID, shop->ID);
    }
    // Moving a page elsewhere, or a descendant up, is fine.
    bottom->ParentPageID = top->ID;
    EXPECT_NO_THROW(bottom->Store());
    EXPECT_EQ(Fetch(bottom->ID)->ParentPageID, top->ID);
}

TEST_F(PageTreeDamageTest, WalksUpACircleRaiseAnErrorNamingItsPages) {
    MakeCircle();
    const std::string circle = Id(top) + " -> " + Id(bottom) + " -> " + Id(middle) + " -> " + Id(top);
    EXPECT_EQ(Manager().FindParentCycle(top->ID),
              (std::vector<long>{top->ID, bottom->ID, middle->ID, top->ID}));

    const PagePtr damaged = Fetch(top->ID);
    WebPageManager::PageVector path;
    WebPageManager::PageList level;
    const std::vector<std::pair<const char*, std::function<void()>>> walks = {
        {"project folder", [&] { damaged->GetProjectFolder(); }},
        {"path to root", [&] { Manager().GetPathToRootPages(path, shop.get(), middle->ID); }},
        {"path ignoring folders", [&] { Manager().GetPathToRootPagesIgnoreProjectFolders(path, bottom->ID); }},
        {"navigation level", [&] { Manager().GetPagesForLevel(level, shop.get(), middle->ID, 2); }},
        {"virtual path of a page below", [&] { Manager().GetBadUrlAddress(Fetch(middle->ID).get(), nullptr); }},
        {"store below the circle", [&] { MakePage(Fetch(middle->ID).get(), "New"); }},
        // Each page's folders depend on its project folder.
        {"folder propagation", [&] { Manager().PropagatePageFolders(top->ID); }},
    };
    for (const auto& [name, walk] : walks) {
        try {
            walk();
            ADD_FAILURE() << name << ": no error";
        } catch (const Kavo::ApplicationException& e) {
            EXPECT_NE(Message(e).find("circle"), std::string::npos) << name << ": " << e.what();
        }
    }
    try {
        damaged->GetProjectFolder();
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_NE(Message(e).find(circle), std::string::npos) << e.what();
    }
}

TEST_F(PageTreeDamageTest, WalksDownACircleStopAndLogIt) {
    MakeCircle();
    LogCapture log;

    std::list<long> ids;
    Manager().GetAllChildPageIDs(ids, top->ID, false, false);
    EXPECT_EQ(ids, (std::list<long>{middle->ID, bottom->ID}));
    EXPECT_EQ(Fetch(top->ID)->GetChildCountDeep(false, false), 2);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.front().find("circle"), std::string::npos) << log.lines.front();

    // A copy would never end: refused, and nothing of it stays.
    const long before = Pages();
    WebPage copy(&web);
    EXPECT_THROW(copy.CopyAndStoreDeepFrom(Fetch(top->ID).get(), shop.get()), Kavo::ApplicationException);
    EXPECT_EQ(Pages(), before);
    EXPECT_TRUE(copy.IsEmpty());

    // Deleting one page of the circle removes the circle, each page once.
    log.lines.clear();
    Fetch(middle->ID)->Delete();
    EXPECT_EQ(Pages(), before - 3);
    EXPECT_FALSE(log.lines.empty());
}

TEST_F(PageTreeDamageTest, FindTreeDamageListsCirclesAndMissingParents) {
    EXPECT_TRUE(Manager().FindTreeDamage().empty());
    MakeCircle();
    PagePtr orphan = MakePage(shop.get(), "Orphan");
    PagePtr self = MakePage(shop.get(), "Self");
    Raw("UPDATE Page SET ParentPageID=999999 WHERE ID=" + Id(orphan));
    Raw("UPDATE Page SET ParentPageID=" + Id(self) + " WHERE ID=" + Id(self));

    const std::vector<CString> damage = Manager().FindTreeDamage();
    ASSERT_EQ(damage.size(), 3u);
    EXPECT_EQ(damage[0], "Page " + Id(orphan) + ": its parent page 999999 does not exist.");
    EXPECT_EQ(damage[1], ("Pages " + Id(top) + " -> " + Id(bottom) + " -> " + Id(middle) + " -> " + Id(top) +
                          ": their parents run in a circle.")
                             .c_str());
    EXPECT_EQ(damage[2], ("Pages " + Id(self) + " -> " + Id(self) + ": their parents run in a circle.").c_str());

    // Storing a page of the circle below the folder mends the tree.
    PagePtr mended = Fetch(top->ID);
    mended->ParentPageID = shop->ID;
    mended->Store();
    EXPECT_EQ(Manager().FindTreeDamage().size(), 2u);
}

TEST_F(PageTreeDamageTest, DeleteFailingMidwayChangesNothing) {
    PagePtr sibling = MakePage(middle.get(), "Sibling");
    const long before = Pages();
    // The top page's own row goes last: everything below it is gone by then.
    Refuse("RefuseTop", "DELETE", "OLD.\"ID\"=" + Id(top));
    EXPECT_ANY_THROW(top->Delete());
    EXPECT_EQ(Pages(), before);
    for (const PagePtr& page : {top, middle, bottom, sibling}) EXPECT_FALSE(Fetch(page->ID)->IsEmpty()) << page->Name;

    Allow("RefuseTop");
    top->Delete();
    EXPECT_EQ(Pages(), before - 4);
}

TEST_F(PageTreeDamageTest, CopyFailingMidwayLeavesNoHalfCopy) {
    const long before = Pages();
    Refuse("RefuseBottomCopy", "INSERT", "NEW.\"Name\"='Bottom'");
    WebPage copy(&web);
    EXPECT_ANY_THROW(copy.CopyAndStoreDeepFrom(top.get(), shop.get()));
    EXPECT_EQ(Pages(), before);
    EXPECT_TRUE(copy.IsEmpty());

    Allow("RefuseBottomCopy");
    WebPage second(&web);
    second.CopyAndStoreDeepFrom(top.get(), shop.get());
    EXPECT_EQ(Pages(), before + 3);
}

} // namespace
