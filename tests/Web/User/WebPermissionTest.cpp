// Page permissions: keys, validation, display, and rows that follow their pages.
#include "Web/Page/PageFixture.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/ValidationException.h"
#include "Resources/ResourceIds.h"
#include "Web/WebPermission.h"
#include "Web/WebUser.h"

#include <gtest/gtest.h>

namespace WebTest {
namespace {

namespace Ids = KtCommonWebTemplate::Resources;
using Common::Webbing::WebPermission;
using PermissionPtr = boost::shared_ptr<WebPermission>;

// Fixture over the page fixture. Grant writes one permission row for a user and page, and Grants
// reads a page's permissions back as short strings, so that tests can compare whole lists in a
// single expectation.
class WebPermissionTest : public PageTest {
protected:
    // The defaults give edit rights without entail. Storing the same user and page again updates
    // that row, as StoreKeysByUserAndPage shows.
    void Grant(const char* user, long pageID, bool editPage = true, bool entail = false) {
        WebPermission permission(&web);
        permission.UserName = user;
        permission.PageID = pageID;
        permission.EditPage = editPage;
        permission.Entail = entail;
        permission.Store();
    }
    // Each entry is the user name, then "+" when EditPage is set or "-" when it is not, then "e"
    // when Entail is set. For example, a grant for user "x" with EditPage and Entail set reads
    // "x+e". Entries keep the order GetPermissions returns.
    std::vector<CString> Grants(const WebPage& page) {
        std::list<PermissionPtr> list;
        page.GetPermissions(list);
        std::vector<CString> grants;
        for (const auto& p : list) grants.push_back(p->UserName + (p->EditPage ? "+" : "-") + (p->Entail ? "e" : ""));
        return grants;
    }
};

// Returns the message id of the ValidationException that Validate raises, or 0 when validation
// passes. Other exception types propagate to the test.
unsigned int MessageOf(WebPermission& permission) {
    try {
        permission.Validate();
    } catch (const ValidationException& e) {
        return e.GetMessageId();
    }
    return 0;
}

// A permission built from a page takes the page's id but has no user, and one built from a user
// takes the name but has no page. A blank permission reports the page before the user, starts as
// inherited and has every right cleared.
TEST_F(WebPermissionTest, ConstructorsAndValidation) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr page = MakePage(shop.get(), "A");
    WebPermission forPage(page.get());
    EXPECT_EQ(forPage.PageID, page->ID);
    EXPECT_TRUE(forPage.IsEmpty());
    EXPECT_EQ(MessageOf(forPage), Ids::IDS_PERMISSION_USER_MISSING);
    forPage.UserName = "ann";
    EXPECT_FALSE(forPage.IsEmpty());
    EXPECT_EQ(MessageOf(forPage), 0u);

    Common::Webbing::WebUser ann(&web);
    ann.Name = "ann";
    WebPermission forUser(&ann);
    EXPECT_EQ(forUser.UserName, "ann");
    EXPECT_EQ(MessageOf(forUser), Ids::IDS_PERMISSION_PAGE_MISSING);
    WebPermission blank(&web);
    EXPECT_EQ(MessageOf(blank), Ids::IDS_PERMISSION_PAGE_MISSING) << "the page is checked first";
    EXPECT_TRUE(blank.IsInheritedPermission);
    EXPECT_FALSE(blank.EditPage || blank.EditPageItems || blank.Entail);
}

TEST_F(WebPermissionTest, StoreKeysByUserAndPage) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr a = MakePage(shop.get(), "A");
    Grant("bob", a->ID, false);
    Grant("O'Hara", a->ID, true);
    Grant("bob", a->ID, true, true); // same key: the row is updated
    // Two rows, not three: the third grant shares user and page with the first, so it overwrote
    // that row's flags.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Permission"), 2);
    // The lower-case name sorts before the capitalised one, so the list is not in plain byte
    // order, where the capital would come first.
    EXPECT_EQ(Grants(*a), (std::vector<CString>{"bob+e", "O'Hara+"}));

    std::list<PermissionPtr> list;
    a->GetPermissions(list);
    EXPECT_TRUE(list.front()->IsInheritedPermission) << "a loaded permission keeps the in-memory default";
    EXPECT_EQ(list.front()->GetPage()->ID, a->ID);
    // Deleting the last listed permission removes its row and leaves the other grant in place.
    list.back()->Delete();
    EXPECT_EQ(Grants(*a), (std::vector<CString>{"bob+e"}));
}

// Display text shows names as they are, a set flag as the loaded yes text, a cleared flag as
// empty, and an unknown column as empty. CompareColumn columns 1 to 3 are EditPage, EditPageItems
// and Entail. The test expects 1 only when the left side has the flag and the right lacks it, and
// 0 otherwise, including the reverse case.
TEST_F(WebPermissionTest, DisplayColumnsAndComparison) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr a = MakePage(shop.get(), "Products");
    WebPermission granted(a.get());
    granted.UserName = "ann";
    granted.EditPage = true;
    granted.Entail = true;
    const CString yes = Common::LoadMessageText(Ids::IDS_PERMISSION_YES);
    EXPECT_EQ(granted.GetColumnDisplayText(CString("COL_USERNAME")).GetString(), "ann");
    EXPECT_EQ(granted.GetColumnDisplayText(CString("COL_PAGENAME")).GetString(), "Products");
    EXPECT_EQ(granted.GetColumnDisplayText(CString("COL_CANEDITPAGE")).GetString(), yes);
    EXPECT_EQ(granted.GetColumnDisplayText(CString("COL_CANEDITPAGEITEMS")).GetString(), "");
    EXPECT_EQ(granted.GetColumnDisplayText(CString("COL_ENTAIL")).GetString(), yes);
    EXPECT_TRUE(granted.GetColumnDisplayText(CString("COL_OTHER")).IsEmpty());

    WebPermission other(a.get());
    other.UserName = "Bob";
    other.EditPageItems = true;
    EXPECT_LT(granted.CompareColumn(&other, 0), 0) << "names ignore letter case";
    EXPECT_EQ(granted.CompareColumn(&other, 1), 1);
    EXPECT_EQ(other.CompareColumn(&granted, 1), 0);
    EXPECT_EQ(granted.CompareColumn(&other, 2), 0);
    EXPECT_EQ(other.CompareColumn(&granted, 2), 1);
    EXPECT_EQ(granted.CompareColumn(&other, 3), 1);
    EXPECT_EQ(granted.CompareColumn(&granted, 3), 0);
}

// Starts with four grants. The deep copy adds three more (two on the copied page, one on its
// copied child), making seven. Deleting the source removes its two and its child's one, which
// leaves four.
TEST_F(WebPermissionTest, PermissionsGoWithDeletedAndCopiedPages) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr a = MakePage(shop.get(), "A");
    PagePtr child = MakePage(a.get(), "Child");
    PagePtr other = MakePage(shop.get(), "Other");
    Grant("ann", a->ID, true, true);
    Grant("bob", a->ID, false);
    Grant("ann", child->ID);
    Grant("ann", other->ID);

    WebPage copy(&web);
    copy.CopyAndStoreDeepFrom(a.get(), shop.get());
    EXPECT_EQ(Grants(copy), (std::vector<CString>{"ann+e", "bob-"}));
    std::list<PagePtr> copiedChildren;
    copy.GetChildPages(copiedChildren, false, false);
    // ASSERT rather than EXPECT, so front() is never taken on an empty list.
    ASSERT_EQ(copiedChildren.size(), 1u);
    EXPECT_EQ(Grants(*copiedChildren.front()), (std::vector<CString>{"ann+"}));
    EXPECT_EQ(Grants(*a), (std::vector<CString>{"ann+e", "bob-"})) << "the source keeps its own";

    a->Delete();
    EXPECT_EQ(CountRows(Kavo::Data::Sql::Format("SELECT COUNT(*) FROM Permission WHERE PageID IN (%d, %d)", a->ID,
                                                child->ID)),
              0);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Permission"), 4) << "other pages and the copies keep theirs";
}

} // namespace
} // namespace WebTest
