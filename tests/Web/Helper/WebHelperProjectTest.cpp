// Object links of stored objects: the link each entity gives, and its description.
#include "Web/Page/PageFixture.h"

#include "Common/MessageRaising.h"
#include "Resources/ResourceIds.h"
#include "Web/WebArticle.h"
#include "Web/WebAssetCategory.h"
#include "Web/WebDatabase.h"
#include "Web/WebFileAsset.h"
#include "Web/WebFolderAsset.h"
#include "Web/WebFormAsset.h"
#include "Web/WebHelper.h"
#include "Web/WebImageAsset.h"
#include "Web/WebTextAsset.h"

namespace {

using namespace Common::Webbing;
using namespace KtCommonWebTemplate::Resources;

// A project folder "site" with the page "Home", an article and a database on it, and
// one asset of every type; the image and the text sit in categories.
class WebHelperProjectTest : public WebTest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        folder_ = MakeFolder("site", "Site");
        home_ = MakePage(folder_.get(), "Home");

        article_.reset(new WebArticle(home_.get()));
        article_->PageID = home_->ID;
        article_->Name = "News";
        article_->ObjectID = "news";
        article_->ItemTemplateName = "Standard";
        article_->Store();
        database_.reset(new WebDatabase(home_.get()));
        database_->PageID = home_->ID;
        database_->Name = "Prices";
        database_->ObjectID = "prices";
        database_->Store();

        text_ = Store(new WebTextAsset(&web), "Greeting", "greeting", Category("Snippets", WebAsset::AssetTypeText));
        form_ = Store(new WebFormAsset(&web), "Contact", "contact");
        image_ = Store(new WebImageAsset(&web), "Logo", "logo", Category("Photos", WebAsset::AssetTypeImage));
        manual_.reset(new WebFileAsset(&web));
        manual_->put_SourceFolderRelative("docs/en");
        StoreAsset(manual_.get(), "Manual", "manual");
        readme_ = Store(new WebFileAsset(&web), "Readme", "readme");
        sync_ = Store(new WebFolderAsset(&web), "Sync", "sync");
    }

    long Category(const char* name, WebAsset::AssetTypeEnum type) {
        WebAssetCategory category(&web);
        category.put_Name(name);
        category.put_Type(type);
        category.Store();
        return category.get_ID();
    }

    template <typename T> boost::shared_ptr<T> Store(T* asset, const char* name, const char* objectID, long category = 0) {
        boost::shared_ptr<T> stored(asset);
        StoreAsset(asset, name, objectID, category);
        return stored;
    }
    void StoreAsset(WebAsset* asset, const char* name, const char* objectID, long category = 0) {
        asset->put_Name(name);
        asset->put_ObjectID(objectID);
        asset->put_CategoryID(category);
        asset->Store();
    }

    WebTest::FolderPtr folder_;
    WebTest::PagePtr home_;
    boost::shared_ptr<WebArticle> article_;
    boost::shared_ptr<WebDatabase> database_;
    boost::shared_ptr<WebTextAsset> text_;
    boost::shared_ptr<WebFormAsset> form_;
    boost::shared_ptr<WebImageAsset> image_;
    boost::shared_ptr<WebFileAsset> manual_, readme_;
    boost::shared_ptr<WebFolderAsset> sync_;
};

TEST_F(WebHelperProjectTest, EachEntityLinksWithItsKind) {
    EXPECT_EQ(CString("oid://article/news"), WebHelper::BuildObjectIDString(article_.get()));
    EXPECT_EQ(CString("oid://article/prices"), WebHelper::BuildObjectIDString(database_.get()));
    EXPECT_EQ(CString("oid://text/greeting"), WebHelper::BuildObjectIDString(text_.get()));
    EXPECT_EQ(CString("oid://form/contact"), WebHelper::BuildObjectIDString(form_.get()));
    EXPECT_EQ(CString("oid://image/logo"), WebHelper::BuildObjectIDString(image_.get()));
    EXPECT_EQ(CString("oid://file/manual"), WebHelper::BuildObjectIDString(manual_.get()));
    EXPECT_EQ(CString("oid://folder/sync"), WebHelper::BuildObjectIDString(sync_.get()));

    // Through the base class the asset type picks the kind.
    const std::pair<const WebAsset*, const char*> assets[] = {
        {text_.get(), "oid://text/greeting"}, {form_.get(), "oid://form/contact"},
        {image_.get(), "oid://image/logo"},   {manual_.get(), "oid://file/manual"},
        {sync_.get(), "oid://folder/sync"},
    };
    for (const auto& [asset, link] : assets) EXPECT_EQ(CString(link), WebHelper::BuildObjectIDString(asset));
}

TEST_F(WebHelperProjectTest, ReadableNamesDescribeTheTarget) {
    using Common::LoadMessageText;
    const CString none;
    struct Case {
        CString url;
        CString text;
    };
    const Case cases[] = {
        {WebHelper::BuildObjectIDString(home_.get()), LoadMessageText(IDS_LINK_PAGE, CString("Home"))},
        {"oid://Blue.page/" + home_->ObjectID, LoadMessageText(IDS_LINK_PAGE_TEMPLATE, CString("Home"), CString("Blue"))},
        {"oid://article/news", LoadMessageText(IDS_LINK_ARTICLE, CString("News"), CString("Home"))},
        {"oid://article/prices", LoadMessageText(IDS_LINK_DATABASE, CString("Prices"), CString("Home"))},
        {"oid://text/greeting", LoadMessageText(IDS_LINK_TEXT, CString("Greeting"))},
        {"oid://form/contact", LoadMessageText(IDS_LINK_FORM, CString("Contact"))},
        {"oid://image/logo", LoadMessageText(IDS_LINK_IMAGE, CString("Logo"), CString("Photos"))},
        {"oid://file/manual", LoadMessageText(IDS_LINK_FILE, CString("Manual"), CString("docs/en"))},
        {"oid://file/readme", LoadMessageText(IDS_LINK_FILE, CString("Readme"), LoadMessageText(IDS_LINK_ROOT_FOLDER))},
        // Missing targets show empty names.
        {"oid://page/gone", LoadMessageText(IDS_LINK_PAGE, none)},
        {"oid://article/gone", LoadMessageText(IDS_LINK_ARTICLE, none, none)},
        {"oid://text/gone", LoadMessageText(IDS_LINK_TEXT, none)},
        {"oid://image/gone", LoadMessageText(IDS_LINK_IMAGE, none, none)},
        // A text asset is no image: looked up by kind.
        {"oid://image/greeting", LoadMessageText(IDS_LINK_IMAGE, none, none)},
        // Kinds without a description, and other URLs, stay as they are.
        {"oid://folder/sync", "oid://folder/sync"},
        {"oid://projectfolder/site", "oid://projectfolder/site"},
        {"oid://Page/home", "oid://Page/home"},
        {"http://www.example.com/", "http://www.example.com/"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, WebHelper::GetUserReadableObjectName(c.url, &web)) << c.url;
    EXPECT_EQ(CString("Page 'Home'"), WebHelper::GetUserReadableObjectName("oid://page/" + home_->ObjectID, &web));
    EXPECT_EQ(CString("oid://page/x"), WebHelper::GetUserReadableObjectName("oid://page/x", nullptr));
}

} // namespace
