// Project folders (bad-URL pair, dates) and the project and folder statistics.
#include "Web/Page/PageFixture.h"

#include "Web/WebStatisticsProject.h"
#include "Web/WebStatisticsProjectFolder.h"

using namespace WebTest;

namespace {

using WebProjectFolderTest = PageTest;

TEST_F(WebProjectFolderTest, IsAFolderRowWithItsBadUrlPairInTheValueBlock) {
    // A new project folder reports itself as a folder and not as a page.
    FolderPtr shop(new WebProjectFolder(&web));
    EXPECT_TRUE(shop->IsProjectFolder());
    EXPECT_FALSE(shop->IsPage());
    shop->ObjectID = "shop";
    // An address with a query and quote characters, which must come back exactly as stored.
    shop->BadUrlAddress = "/missing.html?a=1&b=\"2\"";
    shop->BadUrlTarget = "_top";
    shop->Store();

    // The folder is stored as a Page row of Type 1 with no parent.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Page WHERE Type=1 AND ParentPageID IS NULL"), 1);
    FolderPtr loaded = web.PageManager->GetProjectFolderByID(shop->ID);
    EXPECT_EQ(loaded->BadUrlAddress, shop->BadUrlAddress);
    EXPECT_EQ(loaded->BadUrlTarget, "_top");
    // Dump lists the target as "BadUrlTarget = _top" followed by a newline.
    EXPECT_NE(loaded->Dump(0).Find("BadUrlTarget = _top\n"), -1);

    // Reset clears the bad-URL address and makes the folder empty, but keeps the project folder
    // type.
    loaded->Reset();
    EXPECT_EQ(loaded->Type, WebPage::PageTypeProjectFolder);
    EXPECT_TRUE(loaded->BadUrlAddress.IsEmpty());
    EXPECT_TRUE(loaded->IsEmpty());
}

TEST_F(WebProjectFolderTest, DatesAreOwnParametersThatAlsoSetTheProjectDates) {
    FolderPtr shop = MakeFolder("shop");
    FolderPtr blog = MakeFolder("blog");
    const COleDateTime built(2024, 3, 4, 5, 6, 7);
    const COleDateTime published(2024, 4, 5, 6, 7, 8);
    // Putting a folder's dates also sets the project's dates, while another folder's dates stay
    // zero.
    shop->put_BuildDate(built);
    shop->put_PublishDate(published);

    EXPECT_EQ(shop->get_BuildDate(), built);
    EXPECT_EQ(shop->get_PublishDate(), published);
    EXPECT_EQ(web.get_BuildDate(), built);
    EXPECT_EQ(web.get_PublishDate(), published);
    EXPECT_EQ(blog->get_BuildDate().GetOleDate(), 0.0);
    // The build date lives in a dynamic settings parameter named after the folder ID, for example
    // "BuildDate_ProjectFolder_12" for ID 12.
    EXPECT_EQ(web.Settings.GetDynParamDateTime(shop->GetBuildDateParamName(), COleDateTime::Null()), built);
    EXPECT_EQ(shop->GetBuildDateParamName(), "BuildDate_ProjectFolder_" + CString(std::to_string(shop->ID).c_str()));
}

TEST_F(WebProjectFolderTest, StatisticsCountPagesAndAssets) {
    FolderPtr shop = MakeFolder("shop");
    FolderPtr blog = MakeFolder("blog");
    PagePtr top = MakePage(shop.get(), "Top");
    // An inactive page under Top, so it belongs to the shop folder through its parent page.
    MakePage(top.get(), "Inactive", 0, false);
    MakePage(blog.get(), "Post");
    for (int type : {3, 3, 0, 1})
        Connection().Execute(Kavo::Data::Sql::Format("INSERT INTO Asset (Type, Name) VALUES (%d, 'a')", type));
    web.put_BuildDate(COleDateTime(2024, 1, 2, 3, 4, 5));

    auto project = web.GetStatistics();
    // Three pages in total, Top, Inactive and Post; the two folders are not counted as pages.
    EXPECT_EQ(project->PageCount, 3u);
    EXPECT_EQ(project->ActivePageCount, 2u);
    EXPECT_EQ(project->InactivePageCount, 1u);
    EXPECT_EQ(project->ImageCount, 2u);
    EXPECT_EQ(project->FileCount, 1u);
    EXPECT_EQ(project->BuildDate, COleDateTime(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(project->GetWeb(), &web);

    auto inShop = shop->GetStatistics();
    // The shop count reaches Inactive, nested under Top, so the count covers the whole subtree.
    EXPECT_EQ(inShop->PageCount, 2u);
    EXPECT_EQ(inShop->ActivePageCount, 1u);
    EXPECT_EQ(inShop->InactivePageCount, 1u);
    EXPECT_EQ(inShop->GetProjectFolder(), shop.get());
    EXPECT_EQ(blog->GetStatistics()->PageCount, 1u);
    EXPECT_NE(shop->GetStatistics(), inShop) << "a new snapshot on every call";
}

} // namespace
