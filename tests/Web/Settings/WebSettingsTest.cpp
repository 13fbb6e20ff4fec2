// Web settings on real project folders: defaults, the settings document round trip,
// folders, title, dynamic parameters, the bad-URL pair, template link elements.
#include "Web/Project/WebProjectFixture.h"

#include "Kavo/Convert.h"
#include "Kavo/Exception.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Web/IWebSettingsProvider.h"
#include "Web/WebSettings.h"
#include "Web/WebSettingsTemplateLink.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <fstream>

using Common::Webbing::WebSettings;
using Common::Webbing::WebSettingsTemplateLink;
using Kavo::IO::Filename;
namespace fs = std::filesystem;

namespace {

// Settings start unloaded, and each test chooses when to Load, so a settings row can be written
// into the database first.
class WebSettingsTest : public ::testing::Test {
protected:
    WebTest::ProjectFolder folder;
    WebSettings settings;

    // With false, Load reads the settings document from the project database rather than a
    // document held in memory.
    void Load() { settings.Load(folder.Path().c_str(), false); }
    // Stores, then loads the document again into fresh settings.
    void Reload() {
        settings.Store();
        // Reset clears the settings and removes their temporary files, so the Load that follows
        // starts from an empty state.
        settings.Reset();
        Load();
    }
};

TEST_F(WebSettingsTest, ProjectWithoutDocumentLoadsDefaultsAndMakesItsFolders) {
    Load();
    EXPECT_TRUE(settings.get_IsLoaded());
    EXPECT_FALSE(settings.IsEmpty());
    EXPECT_TRUE(settings.get_WorkflowEnabled());
    EXPECT_TRUE(settings.get_UseRenderCache());
    EXPECT_FALSE(settings.get_UserManagementDisabled());
    EXPECT_FALSE(settings.get_UseHttpProxy());
    // With no document, the title is taken from the project folder's name.
    EXPECT_EQ(settings.get_Title(), "MySite");
    const Filename base(folder.Path().c_str());
    EXPECT_EQ(settings.get_BaseFolder(), base);
    EXPECT_EQ(settings.get_OutputBaseFolder(), base);
    EXPECT_EQ(settings.get_MediaImagesFolder(), base.Combine("media/images"));
    EXPECT_EQ(settings.get_MediaFilesFolder(), base.Combine("media/files"));
    // The temp folder is "Temp" in the project's parent folder, not inside the project.
    EXPECT_EQ(settings.get_TempFolder(), Filename(folder.temp("Sites/Temp").c_str()));
    // Load only names the temp folder and does not create it.
    EXPECT_FALSE(fs::exists(folder.temp("Sites/Temp"))) << "made when first used";
    EXPECT_TRUE(settings.get_PublishingServers().empty());
    EXPECT_TRUE(settings.get_TemplateLinks().empty());
}

TEST_F(WebSettingsTest, StoreThenLoadKeepsEveryOption) {
    Load();
    settings.put_StartpageFilename("index.html");
    settings.put_WwwAddress("https://example.org/");
    settings.put_LocalPreviewCmdline("firefox \"%1\"");
    settings.put_LogfileFolder(Filename(folder.temp("logs").c_str()));
    settings.put_WorkflowEnabled(false);
    settings.put_UserManagementDisabled(true);
    settings.put_UseRenderCache(false);
    settings.put_AutoLogonUserName("admin");
    settings.put_KT99LayoutName("Layout <1> & 'more'");
    settings.put_KT99DesignName("Design");
    settings.put_UseHttpProxy(true);
    Kavo::Net::HttpProxy proxy;
    proxy.ProxyType = Kavo::Net::HttpProxy::ProxyTypeSocks5;
    proxy.ProxyName = "proxy.lan";
    proxy.ProxyPort = 1080;
    proxy.ProxyUsername = "pu";
    proxy.ProxyPassword = "proxy-secret";
    settings.put_HttpProxy(proxy);
    settings.get_Attributes()["Colour"] = _variant_t("blue");
    settings.get_Attributes()["Count"] = _variant_t(3);

    Reload();
    EXPECT_EQ(settings.get_StartpageFilename(), "index.html");
    EXPECT_EQ(settings.get_WwwAddress(), "https://example.org/");
    EXPECT_EQ(settings.get_LocalPreviewCmdline(), "firefox \"%1\"");
    EXPECT_EQ(settings.get_LogfileFolder(), Filename(folder.temp("logs").c_str()));
    EXPECT_FALSE(settings.get_WorkflowEnabled());
    EXPECT_TRUE(settings.get_UserManagementDisabled());
    EXPECT_FALSE(settings.get_UseRenderCache());
    EXPECT_EQ(settings.get_AutoLogonUserName(), "admin");
    EXPECT_EQ(settings.get_KT99LayoutName(), "Layout <1> & 'more'");
    EXPECT_EQ(settings.get_KT99DesignName(), "Design");
    EXPECT_TRUE(settings.get_UseHttpProxy());
    EXPECT_EQ(settings.get_HttpProxy(), proxy);
    ASSERT_EQ(settings.get_Attributes().size(), 2u);
    EXPECT_EQ(settings.get_Attributes().at("Colour"), _variant_t("blue"));
    // Attribute values are stored as text, so the number 3 comes back as the string "3".
    EXPECT_EQ(settings.get_Attributes().at("Count"), _variant_t("3")); // values come back as text

    // The password is neither in the document nor in the dump.
    const CString document = folder.GetSettingsRow("WebSettingsXml");
    EXPECT_EQ(document.Find("proxy-secret"), -1) << document;
    EXPECT_NE(document.Find("<settings>"), -1) << document;
    const CString dump = settings.Dump(0);
    EXPECT_EQ(dump.Find("proxy-secret"), -1);
    // The dump shows the proxy password as a fixed mask.
    EXPECT_NE(dump.Find("HttpProxy.ProxyPassword = ********\n"), -1) << dump;
    EXPECT_NE(dump.Find("Title = MySite\n"), -1) << dump;
}

TEST_F(WebSettingsTest, OutputFolderIsKeptRelativeSoItMovesWithTheProject) {
    Load();
    settings.put_OutputBaseFolder(Filename(folder.temp("Sites/Output").c_str()));
    settings.Store();
    // The output folder is stored relative to the project: Sites/Output seen from Sites/MySite is
    // "../Output".
    EXPECT_NE(folder.GetSettingsRow("WebSettingsXml").Find("OutputBaseFolder=\"../Output\""), -1);
    settings.Reset();

    // The whole parent folder moves, so the relative path now resolves to Moved/Output.
    fs::rename(folder.temp("Sites"), folder.temp("Moved"));
    settings.Load(folder.temp("Moved/MySite").c_str(), false);
    EXPECT_EQ(settings.get_OutputBaseFolder(), Filename(folder.temp("Moved/Output").c_str()));
    // Output next to the project: the common parent is the project root.
    EXPECT_EQ(settings.TryGetProjectRoot(), Filename((folder.temp("Moved") + "/").c_str()));
    settings.put_OutputBaseFolder(Filename(folder.temp("elsewhere/out").c_str()));
    // Once the output folder leaves the project's parent, the project root falls back to the base
    // folder.
    EXPECT_EQ(settings.TryGetProjectRoot(), settings.get_BaseFolder());
}

// Closing removes the project's own temporary folder, and "Temp" only when the project
// made it and nothing else is left in it: a "Temp" the user keeps next to the project,
// and the files of another project in the same parent folder, survive.
TEST_F(WebSettingsTest, ResetDeletesOnlyTheTemporaryFilesTheProjectMade) {
    const std::string temp = folder.temp("Sites/Temp");
    Load();
    // Asking for the private temp folder creates it inside the shared temp folder, which Load had
    // not created.
    const Filename own = settings.GetPrivateTempFolder();
    EXPECT_EQ(own.GetParentPath().GetPath(), settings.get_TempFolder().GetPath());
    std::ofstream(fs::path(own.GetPath().str()) / "scratch.txt") << "x";
    fs::create_directories(fs::path(own.GetPath().str()) / "sub");
    settings.Reset();
    // Reset removes the private folder with its files and subfolders, then "Temp" itself, because
    // this project made it and left it empty.
    EXPECT_FALSE(fs::exists(temp)) << "made by the project and empty again";
    EXPECT_FALSE(settings.get_IsLoaded());
    EXPECT_TRUE(settings.IsEmpty());
    EXPECT_TRUE(settings.get_BaseFolder().IsEmpty());
    EXPECT_TRUE(fs::is_directory(folder.Path("media"))); // the project itself stays

    // The user's own "Temp" (think ~/Temp next to ~/site).
    folder.temp.Write("Sites/Temp/keep.txt", "mine");
    Load();
    EXPECT_TRUE(fs::is_directory(settings.GetPrivateTempFolder().GetPath().str()));
    settings.Reset();
    EXPECT_EQ(TempFolder::Read(folder.temp("Sites/Temp/keep.txt")), "mine");
    // The private folder is gone and only the user's file is left in "Temp".
    EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
    fs::remove_all(temp);

    // Two projects in one parent folder, open at once.
    WebTest::CreateWebProject(folder.temp("Sites/Other"));
    WebSettings other;
    Load();
    // The second project sits in the same parent folder, so both use the same "Temp".
    other.Load(folder.temp("Sites/Other").c_str(), false);
    const std::string mine = settings.GetPrivateTempFolder().GetPath().str();
    const std::string theirs = other.GetPrivateTempFolder().GetPath().str();
    // Each project gets its own private folder inside the shared one.
    EXPECT_NE(mine, theirs);
    std::ofstream(fs::path(theirs) / "work.txt") << "theirs";
    settings.Reset();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_EQ(TempFolder::Read(theirs + "/work.txt"), "theirs") << "closing one project keeps the other's files";
    other.Reset();
    EXPECT_FALSE(fs::exists(theirs));
    // The first project made "Temp" but could not remove it while the other used it;
    // the other did not make it, so it stays, empty.
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(WebSettingsTest, FailedLoadLeavesNothingOpen) {
    struct Case {
        const char* document;
        bool xmlError;
    };
    const Case cases[] = {
        {"<settings><general>", true},
        {"<settings><general WorkflowEnabled='perhaps'/></settings>", false},
        {"<settings><general HttpProxyPassword='not encrypted'/></settings>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        folder.PutSettingsRow("WebSettingsXml", c.document);
        // Malformed XML throws an XML exception. A bad boolean and a password that does not
        // decrypt throw other Kavo exceptions.
        if (c.xmlError) EXPECT_THROW(Load(), Kavo::Xml::XmlException);
        else EXPECT_THROW(Load(), Kavo::Exception);
        EXPECT_FALSE(settings.get_IsLoaded());
        EXPECT_TRUE(settings.IsEmpty());
        // After each failure nothing is loaded and no temp folder has been made.
        EXPECT_FALSE(fs::exists(folder.temp("Sites/Temp")));
    }
    // A folder that is no web project.
    EXPECT_THROW(settings.Load(folder.temp("Sites").c_str(), false), Kavo::ApplicationException);
    EXPECT_FALSE(settings.get_IsLoaded());
}

TEST_F(WebSettingsTest, HeldDocumentIsReadInsteadOfTheDatabase) {
    folder.PutSettingsRow("WebSettingsXml", "<settings><general WwwAddress='from-db'/></settings>");
    settings.put_SettingsXml("<?xml version='1.0'?><settings><general WwwAddress='held'/></settings>");
    // With true, the held document is read and the database row is ignored.
    settings.Load(folder.Path().c_str(), true);
    EXPECT_EQ(settings.get_WwwAddress(), "held");
    settings.Load(folder.Path().c_str(), false);
    EXPECT_EQ(settings.get_WwwAddress(), "from-db");
    // An empty folder name loads the folder loaded before.
    settings.Load("", true);
    EXPECT_EQ(settings.get_WwwAddress(), "held");
}

TEST(WebSettingsTitleTest, TitleComesFromTheFolderOrTheTresselFile) {
    TempFolder temp;
    temp.MakeDir("MySite/Web");
    temp.MakeDir("Plain.Site");
    // A folder named "Web" takes its parent's name as the title, so MySite/Web gives "MySite". A
    // trailing slash or lower-case "web" gives the same result.
    EXPECT_EQ(WebSettings::CalculateWebTitle(Filename(temp("MySite/Web").c_str())), "MySite");
    EXPECT_EQ(WebSettings::CalculateWebTitle(Filename((temp("MySite/web") + "/").c_str())), "MySite");
    EXPECT_EQ(WebSettings::CalculateWebTitle(Filename(temp("Plain.Site").c_str())), "Plain.Site");

    struct Case {
        const char* content;
        const char* title;
    };
    const Case cases[] = {
        {"<kavoTressel><configuration version='1' alternativeTitle='My Own Site'/></kavoTressel>", "My Own Site"},
        {"<kavoTressel><configuration version='1' alternativeTitle=''/></kavoTressel>", "MySite"},
        {"<kavoTressel><other alternativeTitle='no'/></kavoTressel>", "MySite"},
        {"<kavoTressel><configuration", "MySite"}, // unreadable: the folder name
    };
    for (const Case& c : cases) {
        // The title file sits beside the Web folder and is named after it. A non-empty
        // alternativeTitle on the configuration element wins, and anything else falls back to the
        // folder name.
        temp.Write("MySite/Web.Tressel", c.content); // found whatever its letter case
        EXPECT_EQ(WebSettings::CalculateWebTitle(Filename(temp("MySite/Web").c_str())), c.title) << c.content;
    }
}

TEST_F(WebSettingsTest, DynamicParametersAndDates) {
    Load();
    EXPECT_EQ(settings.GetDynParam("Missing", _variant_t(7)), _variant_t(7));
    settings.SetDynParam("Name's", _variant_t("O'Hara"));
    EXPECT_EQ(settings.GetDynParam("Name's", _variant_t()), _variant_t("O'Hara"));

    const COleDateTime fallback(2001, 2, 3, 4, 5, 6);
    EXPECT_EQ(settings.GetDynParamDateTime("BuildDate", fallback), fallback);
    // Six decimals do not hold a second exactly; dates still come back equal, also
    // just before midnight and before 1899.
    for (const COleDateTime& date : {COleDateTime(2023, 11, 5, 17, 45, 30), COleDateTime(2024, 2, 29, 23, 59, 59),
                                      COleDateTime(1850, 6, 15, 13, 14, 15), COleDateTime(1899, 12, 29, 23, 59, 59)}) {
        settings.SetDynParamDateTime("BuildDate", date);
        // A date is stored as its OLE day count with six decimals. One second is about 0.0000116
        // of a day, so the stored value resolves about 0.09 s and reads back as the same second.
        EXPECT_EQ(folder.GetSettingsRow("BuildDate"), CString(fmt::sprintf("%f", date.GetOleDate())));
        EXPECT_EQ(settings.GetDynParamDateTime("BuildDate", fallback), date) << date.Format();
    }

    for (const char* text : {"yesterday", "45123.5x", "", "12/30/1899", "nan"}) {
        settings.SetDynParam("PublishDate", _variant_t(text));
        // Words, trailing junk, empty text, a written date and "nan" all give the fallback instead
        // of a date.
        EXPECT_EQ(settings.GetDynParamDateTime("PublishDate", fallback), fallback) << text;
    }
    settings.SetDynParam("PublishDate", _variant_t(" 45123.5 "));
    // Spaces around a plain day count are accepted.
    EXPECT_EQ(settings.GetDynParamDateTime("PublishDate", fallback), COleDateTime(45123.5));

    EXPECT_EQ(settings.GetVolatileParam("v", _variant_t(1)), _variant_t(1));
    // Volatile parameters live in memory only and are never written to the database rows.
    settings.SetVolatileParam("v", _variant_t("x"));
    EXPECT_EQ(settings.GetVolatileParam("v", _variant_t(1)), _variant_t("x"));
    EXPECT_EQ(settings.GetDynParam("v", _variant_t()), _variant_t()); // memory only
}

TEST_F(WebSettingsTest, BadUrlPairMovesFromTheDocumentToTheParametersOnce) {
    folder.PutSettingsRow("WebSettingsXml",
                          "<settings><general BadUrlAddress=' /404.html ' BadUrlTarget='_top'/></settings>");
    Load();
    // Loading moves the document's pair into parameter rows and trims the address's spaces.
    EXPECT_EQ(folder.GetSettingsRow("BadUrlAddress"), "/404.html");
    EXPECT_EQ(folder.GetSettingsRow("BadUrlTarget"), "_top");

    // Parameters that hold an address win over the document.
    settings.SetDynParam("BadUrlAddress", _variant_t("/missing.html"));
    settings.SetDynParam("BadUrlTarget", _variant_t("_self"));
    settings.Reset();
    Load();
    // Once the parameter row holds an address, the document's older value no longer replaces it on
    // load.
    EXPECT_EQ(folder.GetSettingsRow("BadUrlAddress"), "/missing.html");

    // Storing writes the parameters' pair into the document.
    settings.Store();
    // Store writes the parameters' pair back onto the "general" element.
    const IXMLDOMDocumentPtr stored = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(folder.GetSettingsRow("WebSettingsXml"));
    const IXMLDOMNodePtr general = stored.SelectSingleNode("/settings/general");
    ASSERT_TRUE(general);
    EXPECT_EQ(general.GetAttributeText("BadUrlAddress"), "/missing.html");
    EXPECT_EQ(general.GetAttributeText("BadUrlTarget"), "_self");
}

// The provider keeps the workflow value itself and counts the writes, so the test can see that
// settings route this option through it.
class CountingProvider : public Common::Webbing::IWebSettingsProvider {
public:
    bool GetWorkflowEnabled(const WebSettings*) override { return value; }
    void PutWorkflowEnabled(WebSettings*, bool enabled) override {
        value = enabled;
        ++puts;
    }
    bool value = false;
    int puts = 0;
};

TEST_F(WebSettingsTest, ProviderOwnsTheWorkflowOption) {
    CountingProvider provider;
    settings.SetProvider(&provider);
    // With a provider set, the getter reads the provider's false, though the default without one
    // is true.
    EXPECT_FALSE(settings.get_WorkflowEnabled());
    folder.PutSettingsRow("WebSettingsXml", "<settings><general WorkflowEnabled='false'/></settings>");
    Load(); // Reset sets it true, the document false, both through the provider
    EXPECT_FALSE(provider.value);
    EXPECT_GE(provider.puts, 2);
    settings.put_WorkflowEnabled(true);
    EXPECT_TRUE(settings.get_WorkflowEnabled());
    // The provider is a local that is destroyed before the fixture's settings, so the pointer is
    // cleared first.
    settings.SetProvider(nullptr);
}

// "link" elements keep everything they hold through a load and store, whatever
// attributes or content a newer writer gave them.
TEST_F(WebSettingsTest, TemplateLinkElementsSurviveARoundTrip) {
    // The first link has an unknown attribute and a child element, and the test checks that both
    // are written back unchanged.
    const char* links =
        "<templatelinks>"
        "<link symbolicname='Blue' templatefolder='..\\Designs\\Blue' outputfolder='' primary='True' "
        "useSharedAssetFiles='0' active='-1' templateid='12' extra='kept'><note lang='de'>x &amp; y</note></link>"
        "<link symbolicname='Print' templatefolder='/abs/Print' outputfolder='print' active='false'/>"
        "</templatelinks>";
    folder.PutSettingsRow("WebSettingsXml", CString("<settings>") + links + "</settings>");
    Load();
    ASSERT_EQ(settings.get_TemplateLinks().size(), 2u);
    const auto blue = settings.get_TemplateLinks().front();
    EXPECT_EQ(blue->get_SymbolicName(), "Blue");
    EXPECT_TRUE(blue->get_Primary());
    EXPECT_TRUE(blue->get_IsActive());
    EXPECT_EQ(blue->get_TemplateID(), 12);
    EXPECT_EQ(blue->get_RawTemplateFolder(), "..\\Designs\\Blue");
    // The raw folder keeps its backslashes, but the resolved folder is taken relative to the
    // project: ..\Designs\Blue from Sites/MySite is Sites/Designs/Blue.
    EXPECT_EQ(blue->get_TemplateFolder(), Filename(folder.temp("Sites/Designs/Blue").c_str()));

    const auto storedLinks = [&] {
        settings.Store();
        return Kavo::Xml::XmlHelper::LoadDomDocumentFromString(folder.GetSettingsRow("WebSettingsXml"))
            .SelectSingleNode("/settings/templatelinks")
            .GetXml();
    };
    // The expected text is the same markup parsed and serialized by the same library, so
    // formatting differences cannot cause a mismatch.
    const CString expected = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(links).GetDocumentElement().GetXml();
    EXPECT_EQ(storedLinks(), expected);

    // A change rewrites only the changed attribute.
    settings.get_TemplateLinks().back()->put_IsActive(true);
    CString changed = expected;
    changed.Replace("active=\"false\"", "active=\"true\"");
    // Only the changed attribute differs, and every other attribute and child keeps its text.
    EXPECT_EQ(storedLinks(), changed);

    // A link made in memory writes all seven attributes in order.
    auto made = boost::make_shared<WebSettingsTemplateLink>(&settings);
    made->put_SymbolicName("New");
    settings.get_TemplateLinks().push_back(made);
    settings.Store();
    const IXMLDOMNodePtr newLink =
        Kavo::Xml::XmlHelper::LoadDomDocumentFromString(folder.GetSettingsRow("WebSettingsXml"))
            .SelectSingleNode("/settings/templatelinks/link[@symbolicname='New']");
    ASSERT_TRUE(newLink);
    const std::vector<CString> order{"symbolicname", "templatefolder", "outputfolder", "primary",
                                     "useSharedAssetFiles", "active", "templateid"};
    EXPECT_EQ(newLink.GetAttributeNames(), order);
}

TEST_F(WebSettingsTest, TemplateLinkLookupsAndPrimaryFlag) {
    folder.PutSettingsRow("WebSettingsXml",
                          "<settings><templatelinks>"
                          "<link symbolicname='A' templatefolder='a' primary='true'/>"
                          "<link symbolicname='B' templatefolder='b' outputfolder='X' active='false'/>"
                          "<link symbolicname='B' templatefolder='b2' outputfolder='Y'/>"
                          "</templatelinks></settings>");
    Load();
    const auto& links = settings.get_TemplateLinks();
    const auto a = links.front();
    const auto inactiveB = *std::next(links.begin());
    const auto activeB = links.back();
    // With true only active links are searched, so the second "B" is found. With false the first
    // link of that name is returned, even if inactive.
    EXPECT_EQ(settings.GetTemplateLinkBySymbolicName("B", true), activeB);
    EXPECT_EQ(settings.GetTemplateLinkBySymbolicName("B", false), inactiveB);
    EXPECT_FALSE(settings.GetTemplateLinkBySymbolicName("b", false)); // case-sensitive
    // A link without an active attribute counts as active, giving A and the second B.
    EXPECT_EQ(settings.get_ActiveTemplates().size(), 2u);
    EXPECT_EQ(settings.GetPrimaryTemplateLink(), a);

    // Output folders: the primary link builds into the web's output folder.
    const Filename output = settings.get_OutputBaseFolder();
    // The primary link writes media straight into the output folder, and a non-primary one writes
    // into its own output folder, here Y.
    EXPECT_EQ(a->get_OutputMediaFolder(), output.Combine("media"));
    EXPECT_EQ(a->get_OutputTemplateMediaFolder(), output.Combine("_media"));
    EXPECT_EQ(activeB->get_OutputMediaFolder(), output.Combine("Y/media"));
    EXPECT_EQ(activeB->get_OutputTemplateMediaFolder(), output.Combine("Y/_media"));
    EXPECT_EQ(activeB->get_OutputMediaImagesFolder(), output.Combine("Y/media/images"));

    // Making B primary clears A's flag and B's own output folder. It also creates the primary's
    // _media folder in the output folder.
    activeB->put_Primary(true);
    EXPECT_FALSE(a->get_Primary());
    EXPECT_TRUE(activeB->get_Primary());
    EXPECT_EQ(activeB->get_RawOutputBaseFolder(), "");
    EXPECT_EQ(settings.GetPrimaryTemplateLink(), activeB);
    EXPECT_TRUE(fs::is_directory(output.Combine("_media").GetString()));

    // Deleting a link takes it out of the list and stores the settings.
    inactiveB->Delete();
    EXPECT_EQ(links.size(), 2u);
    EXPECT_EQ(folder.GetSettingsRow("WebSettingsXml").Find("templatefolder=\"b\""), -1);
    // RemoveTemplateLink only changes the list, so A is still in the stored document.
    settings.RemoveTemplateLink(a);
    EXPECT_EQ(links.size(), 1u);
    EXPECT_NE(folder.GetSettingsRow("WebSettingsXml").Find("symbolicname=\"A\""), -1); // not stored
}

} // namespace
