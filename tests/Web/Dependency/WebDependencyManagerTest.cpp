// The dependency hook: which announcements pages make, in which order, with which ids.
#include "Web/Page/PageFixture.h"

#include "Web/Dependency/DependencyJournal.h"

#include <string>
#include <vector>

using namespace WebTest;
using Common::Webbing::WebDependencyManager;

namespace {

// Writes each page announcement as "kind name id before deleting", e.g. "page A 0 1 0".
class JournalDependencies : public DependencyJournal {
public:
    using DependencyJournal::DependencyJournal;

    // Each override only turns the call into one journal line through NoteNamed, so a test can
    // compare the whole journal with an expected list, and the kind word shows which overload was
    // reached.
    void CheckDependencies(WebPage* const page, bool before, bool deleting) override {
        NoteNamed("page", page, before, deleting);
    }
    void CheckDependencies(WebProjectFolder* const folder, bool before, bool deleting) override {
        NoteNamed("folder", folder, before, deleting);
    }
    // The position overloads write their own kinds, "position" and "folder-position", so a
    // position announcement is never confused with a plain store.
    void CheckDependenciesPosition(WebPage* const page, bool before, bool deleting) override {
        NoteNamed("position", page, before, deleting);
    }
    void CheckDependenciesPosition(WebProjectFolder* const folder, bool before, bool deleting) override {
        NoteNamed("folder-position", folder, before, deleting);
    }
};

// Installs the journal before every test, so each store, delete or position change made through
// the PageTest helpers lands in dependencies->journal in call order.
class WebDependencyTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        dependencies = new JournalDependencies(&web);
        web.DependencyManager = dependencies; // owned and deleted by the project
    }
    std::string Id(const PagePtr& page) const { return std::to_string(page->ID); }

    // Kept only for reading the journal; it stays valid as long as web holds it.
    JournalDependencies* dependencies = nullptr;
};

// A first store is announced twice, before the row exists with id 0 and flags "1 0", then after
// with the assigned id and "0 0". The folder's pair comes before the page's pair because
// MakeFolder runs first.
TEST_F(WebDependencyTest, StoreAnnouncesBeforeWithoutIdAndAfterWithIt) {
    FolderPtr shop = MakeFolder("shop", "Shop");
    PagePtr page = MakePage(shop.get(), "A");
    const std::string folderId = std::to_string(shop->ID);
    EXPECT_EQ(dependencies->journal, (std::vector<std::string>{"folder Shop 0 1 0", "folder Shop " + folderId + " 0 0",
                                                               "page A 0 1 0", "page A " + Id(page) + " 0 0"}));
}

TEST_F(WebDependencyTest, DeleteAnnouncesDescendantsFirst) {
    FolderPtr shop = MakeFolder("shop", "Shop");
    PagePtr a = MakePage(shop.get(), "A");
    PagePtr b = MakePage(a.get(), "B");
    PagePtr c = MakePage(b.get(), "C");
    PagePtr d = MakePage(a.get(), "D", 1);
    // Drops the store announcements of the four MakePage calls, so only the delete's lines are
    // compared.
    dependencies->journal.clear();
    // Deleting A announces descendants depth first: C (under B) before B, then A's other child D,
    // and A itself last, each with before and deleting set.
    a->Delete();
    EXPECT_EQ(dependencies->journal,
              (std::vector<std::string>{"page C " + Id(c) + " 1 1", "page B " + Id(b) + " 1 1",
                                        "page D " + Id(d) + " 1 1", "page A " + Id(a) + " 1 1"}));
}

// StorePosition announces only through the position overloads, once before and once after, and
// never through CheckDependencies.
TEST_F(WebDependencyTest, PositionChangesMakeOnlyThePositionPair) {
    FolderPtr shop = MakeFolder("shop", "Shop");
    PagePtr a = MakePage(shop.get(), "A");
    dependencies->journal.clear();
    a->Position = 4;
    a->StorePosition();
    shop->Position = 2;
    shop->StorePosition();
    EXPECT_EQ(dependencies->journal,
              (std::vector<std::string>{"position A " + Id(a) + " 1 0", "position A " + Id(a) + " 0 0",
                                        "folder-position Shop " + std::to_string(shop->ID) + " 1 0",
                                        "folder-position Shop " + std::to_string(shop->ID) + " 0 0"}));
}

// A plain WebPage whose Type is PageTypeProjectFolder reaches the folder overload, so the choice
// follows Type and not the C++ class of the object; only the first line is checked.
TEST_F(WebDependencyTest, AFolderRowHeldAsAPlainPageUsesTheFolderOverload) {
    WebPage legacy(&web);
    legacy.Type = WebPage::PageTypeProjectFolder;
    legacy.Name = "Old";
    legacy.ObjectID = "old";
    legacy.Store();
    EXPECT_EQ(dependencies->journal.front(), "folder Old 0 1 0");
}

// Both force flags start false and are kept apart: setting one leaves the other unchanged.
TEST_F(WebDependencyTest, ForceFlagsAreKept) {
    EXPECT_FALSE(dependencies->GetForcePropagateObjectID());
    EXPECT_FALSE(dependencies->GetForcePropagateProjectFolderPrefix());
    dependencies->SetForcePropagateObjectID(true);
    EXPECT_TRUE(dependencies->GetForcePropagateObjectID());
    EXPECT_FALSE(dependencies->GetForcePropagateProjectFolderPrefix());
    dependencies->SetForcePropagateProjectFolderPrefix(true);
    EXPECT_TRUE(dependencies->GetForcePropagateProjectFolderPrefix());
}

} // namespace
