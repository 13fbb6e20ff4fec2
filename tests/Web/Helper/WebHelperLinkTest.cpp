// Object links and URL checks: building, parsing, checking and completing.
#include "Template/TemplateFixture.h"

#include "Common/MessageRaising.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Web/WebHelper.h"
#include "Web/WebPage.h"
#include "Web/WebProjectFolder.h"

#include <gtest/gtest.h>

namespace {

using Common::Webbing::WebHelper;
using Common::Webbing::WebPage;
using Common::Webbing::WebProjectFolder;
using Type = WebHelper::ObjectTypeEnum;
using namespace KtCommonWebTemplate::Resources;

CString Message(unsigned int id) { return Common::LoadMessageText(id); }

TEST(WebHelperLinkTest, DetectObjectTypeSplitsKindTitleAndObjectID) {
    struct Case {
        const char* url;
        Type type;
        const char* objectID;
        const char* title;
    };
    const Case cases[] = {
        {"oid://page/home", WebHelper::ObjectTypePage, "home", ""},
        {"oid://article/news_01", WebHelper::ObjectTypeArticle, "news_01", ""},
        {"oid://text/t", WebHelper::ObjectTypeText, "t", ""},
        {"oid://form/f", WebHelper::ObjectTypeForm, "f", ""},
        {"oid://image/i", WebHelper::ObjectTypeImage, "i", ""},
        {"oid://file/f", WebHelper::ObjectTypeFile, "f", ""},
        {"oid://folder/f", WebHelper::ObjectTypeFolder, "f", ""},
        {"oid://projectfolder/site", WebHelper::ObjectTypeProjectFolder, "site", ""},
        // Everything after the first "/" is the object id, "$" and "/" included.
        {"oid://page/site$home/x", WebHelper::ObjectTypePage, "site$home/x", ""},
        {"oid://page/", WebHelper::ObjectTypePage, "", ""},
        // A design title in front of the kind; a title with a dot stays whole.
        {"oid://Blue.page/home", WebHelper::ObjectTypePage, "home", "Blue"},
        {"oid://Blue.Design.page/home", WebHelper::ObjectTypePage, "home", "Blue.Design"},
        {"oid://Blue./home", WebHelper::ObjectTypeNone, "home", "Blue"},
        // Case-sensitive, and only known kinds.
        {"oid://Page/home", WebHelper::ObjectTypeNone, "home", ""},
        {"OID://page/home", WebHelper::ObjectTypeNone, "", ""},
        {"oid://pages/home", WebHelper::ObjectTypeNone, "home", ""},
        {"oid:///home", WebHelper::ObjectTypeNone, "home", ""},
        // No "/" after the scheme, or no scheme at all.
        {"oid://page", WebHelper::ObjectTypeNone, "", ""},
        {"oid://", WebHelper::ObjectTypeNone, "", ""},
        {"http://www.example.com/page/home", WebHelper::ObjectTypeNone, "", ""},
        {"", WebHelper::ObjectTypeNone, "", ""},
    };
    for (const auto& c : cases) {
        CString objectID = "stale", title = "stale";
        EXPECT_EQ(c.type, WebHelper::DetectObjectType(c.url, objectID, &title)) << c.url;
        EXPECT_EQ(CString(c.objectID), objectID) << c.url;
        EXPECT_EQ(CString(c.title), title) << c.url;
        // The title is optional.
        EXPECT_EQ(c.type, WebHelper::DetectObjectType(c.url, objectID, nullptr)) << c.url;
    }
}

TEST(WebHelperLinkTest, BuiltLinksReadBackAsTheirType) {
    for (int t = WebHelper::ObjectTypePage; t <= WebHelper::ObjectTypeProjectFolder; ++t) {
        const auto type = static_cast<Type>(t);
        const CString link = WebHelper::BuildObjectIDString("my_id", type);
        CString objectID;
        EXPECT_EQ(type, WebHelper::DetectObjectType(link, objectID, nullptr)) << link;
        EXPECT_EQ(CString("my_id"), objectID);
        EXPECT_EQ(CString("my_id"), WebHelper::ExtractObjectIDString(link, type));
    }
    EXPECT_EQ(CString("oid://projectfolder/x"), WebHelper::BuildObjectIDString("x", WebHelper::ObjectTypeProjectFolder));
    EXPECT_EQ(CString(), WebHelper::BuildObjectIDString("x", WebHelper::ObjectTypeNone));
    EXPECT_EQ(CString(), WebHelper::BuildObjectIDString("x", static_cast<Type>(9)));
    EXPECT_EQ(CString(), WebHelper::BuildObjectIDString("x", static_cast<Type>(-1)));
}

TEST(WebHelperLinkTest, ExtractObjectIDStringCutsThePrefixLengthWithoutComparing) {
    EXPECT_EQ(CString("home"), WebHelper::ExtractObjectIDString("oid://page/home", WebHelper::ObjectTypePage));
    // A wrong type cuts as many characters as its own prefix has.
    EXPECT_EQ(CString("le/news"), WebHelper::ExtractObjectIDString("oid://article/news", WebHelper::ObjectTypePage));
    EXPECT_EQ(CString(), WebHelper::ExtractObjectIDString("oid://page/home", WebHelper::ObjectTypeProjectFolder));
    EXPECT_EQ(CString(), WebHelper::ExtractObjectIDString("oid://page/", WebHelper::ObjectTypePage));
}

TEST(WebHelperLinkTest, EntityLinksUseTheirKind) {
    WebPage page(static_cast<Common::Webbing::WebProject*>(nullptr));
    page.ObjectID = "home";
    WebProjectFolder folder(nullptr);
    folder.ObjectID = "site";
    EXPECT_EQ(CString("oid://page/home"), WebHelper::BuildObjectIDString(&page));
    EXPECT_EQ(CString("oid://projectfolder/site"), WebHelper::BuildObjectIDString(&folder));
    EXPECT_EQ(CString(), WebHelper::BuildObjectIDString(static_cast<const WebPage*>(nullptr)));

    // The design's title is its folder name, dot and all, and must survive parsing.
    TemplateTest::TemplateFolders designs;
    Common::Template::TemplateProject design(nullptr, nullptr);
    design.Load(designs.Add("Designs/Blue.Design").c_str());
    const CString link = WebHelper::BuildObjectIDString(&page, &design);
    EXPECT_EQ(CString("oid://Blue.Design.page/home"), link);
    CString objectID, title;
    EXPECT_EQ(WebHelper::ObjectTypePage, WebHelper::DetectObjectType(link, objectID, &title));
    EXPECT_EQ(CString("home"), objectID);
    EXPECT_EQ(CString("Blue.Design"), title);
    EXPECT_TRUE(WebHelper::IsUrlWellFormed(link, nullptr, nullptr));
    design.Close();
}

TEST(WebHelperLinkTest, IsUrlWellFormedNamesTheFirstFailedCheck) {
    struct Case {
        const char* url;
        unsigned int message; // 0: well-formed
    };
    const Case cases[] = {
        {"", 0},
        {"http://www.example.com/a/b.html?x=1&y=%20#top", 0},
        {"http://localhost:8080/admin", 0},
        {"https://user:secret@example.com/", 0},
        {"www.example.com/index.html", 0},
        {"info@example.com", 0},
        {"mailto:info@example.com?subject=Hello", 0},
        {"../docs/index.html", 0},
        {"oid://page/home", 0},
        {"oid://Blue.page/home#top", 0},
        {"oid://file/no_such_file", 0}, // the target is not looked up
        {"http://example.com/a|b", IDS_URL_INVALID_CHARS},
        {"http://example.com/a<b>", IDS_URL_INVALID_CHARS},
        {"docs\\index.html", IDS_URL_INVALID_CHARS},
        {"http://example.com/#part/two", IDS_URL_INVALID_TEXTMARK},
        {"http://example.com/a?q=a b", IDS_URL_INVALID_PARAMS},
        {"http://example.com/a?q=<script>", IDS_URL_INVALID_PARAMS},
        {"http://example.com/a?q=100%", IDS_URL_INVALID_PARAMS},
        {"ht tp://example.com/", IDS_URL_INVALID_PROTOCOL},
        {"1http://example.com/", IDS_URL_INVALID_PROTOCOL},
        {"oid://page", IDS_URL_INVALID_INTERNAL_LINK},
        {"oid://Page/home", IDS_URL_INVALID_INTERNAL_LINK},
        {"oid://bogus/a@b", IDS_URL_INVALID_INTERNAL_LINK},
    };
    for (const auto& c : cases) {
        CString error = "stale";
        EXPECT_EQ(c.message == 0, WebHelper::IsUrlWellFormed(c.url, nullptr, &error)) << c.url;
        EXPECT_EQ(c.message == 0 ? CString("stale") : Message(c.message), error) << c.url;
        EXPECT_EQ(c.message == 0, WebHelper::IsUrlWellFormed(c.url, nullptr, nullptr)) << c.url;
    }
}

TEST(WebHelperLinkTest, AdjustProtocolCompletesKnownFormsOnly) {
    struct Case {
        const char* url;
        const char* adjusted;
        bool result;
        CString message;
    };
    const CString notDetected = Common::LoadMessageText(IDS_URL_PROTOCOL_NOT_DETECTED, CString("https://"));
    const Case cases[] = {
        {"www.example.com", "http://www.example.com", true, ""},
        {"WWW.Example.com", "http://WWW.Example.com", true, ""},
        {"www.example.com:8080/shop", "http://www.example.com:8080/shop", true, ""},
        {"ftp.example.com", "ftp://ftp.example.com", true, ""},
        {"news.example.com", "news:news.example.com", true, ""},
        {"info@example.com", "mailto:info@example.com", true, ""},
        {"http://example.com", "http://example.com", true, ""},
        {"oid://page/home", "oid://page/home", true, ""},
        {"", "", true, ""},
        {"example.com", "https://example.com", false, notDetected},
        {"@example.com", "https://@example.com", false, notDetected},
        {"ht tp://example.com", "ht tp://example.com", false, Message(IDS_URL_ADJUST_PROTOCOL_INVALID)},
    };
    for (const auto& c : cases) {
        CString url = c.url, message;
        EXPECT_EQ(c.result, WebHelper::AdjustProtocol(url, &message, "https://")) << c.url;
        EXPECT_EQ(CString(c.adjusted), url) << c.url;
        EXPECT_EQ(c.message, message) << c.url;
        url = c.url;
        EXPECT_EQ(c.result, WebHelper::AdjustProtocol(url, nullptr, "https://")) << c.url;
    }
}

} // namespace
