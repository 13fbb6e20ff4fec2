// The web project on real project folders: opening and closing with sinks, failures
// that leave nothing open, dates, caching switch and backpack pairs.
#include "Web/Project/WebProjectFixture.h"

#include "Common/NotifySinks.h"
#include "Kavo/Configuration/ConfigurationSettings.h"
#include "Kavo/Convert.h"
#include "Kavo/Exception.h"
#include "Kavo/Xml/XmlException.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebAssetManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebTextAsset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Common::Webbing::IWebProjectNotifySink;
using Common::Webbing::WebProject;
using Kavo::IO::Filename;
namespace fs = std::filesystem;

namespace {

// Writes every call into a shared journal, e.g. "A:loading", and answers as told.
class JournalSink : public IWebProjectNotifySink {
public:
    // The journal is held by reference, so every sink built over one vector appends to the same
    // list, and a test can compare the order of calls across sinks.
    JournalSink(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}
    // Answers with allowLoading, so a test refuses loading by clearing that flag before calling
    // Load.
    bool OnWebProjectLoading(WebProject*) override { return Note("loading", allowLoading); }
    void OnWebProjectLoaded(WebProject* web) override {
        Note("loaded", true);
        // Records IsLoaded at the moment of the notice; the first test expects true, so the loaded
        // notice comes after the project already counts as open.
        loadedWhileOpen = web->IsLoaded();
    }
    // Answers with allowClosing; false makes Close throw the closing-canceled exception, and
    // during a failed Load it is asked but not obeyed.
    bool OnWebProjectClosing(WebProject*) override { return Note("closing", allowClosing); }
    void OnWebProjectClosed(WebProject*) override { Note("closed", true); }

    bool allowLoading = true;
    bool allowClosing = true;
    bool loadedWhileOpen = false;

private:
    // Appends "name:what", for example "B:closing" for sink B asked about closing, and hands the
    // answer back unchanged so the question callbacks can return it directly.
    bool Note(const char* what, bool answer) {
        m_journal.push_back(m_name + ":" + what);
        return answer;
    }
    std::string m_name;
    std::vector<std::string>& m_journal;
};

using Journal = std::vector<std::string>;

// Each test gets a fresh project folder, an empty journal and two sinks A and B writing into it;
// the journal is declared before the sinks because they bind a reference to it during
// construction.
class WebProjectTest : public ::testing::Test {
protected:
    WebTest::ProjectFolder folder;
    Journal journal;
    JournalSink sinkA{"A", journal};
    JournalSink sinkB{"B", journal};
    Common::Template::TemplateProjectsManager templates;

    // The shared Temp folder beside the project, a sibling of Sites/MySite; tests expect it only
    // while a project is loaded or after a refused close.
    std::string TempPath() const { return folder.temp("Sites/Temp"); }
};

TEST_F(WebProjectTest, LoadAndCloseNotifyEverySinkOnceInOrder) {
    WebProject web(&sinkA, &templates);
    web.AddSink(&sinkB);
    // The journal below lists B before A, so adding a sink that is already present puts it at the
    // end instead of adding a second entry.
    web.AddSink(&sinkA); // moves A behind B, still once
    // A null sink and removing a sink that was never added must both pass without a throw and
    // without a journal entry.
    web.AddSink(nullptr);
    JournalSink stranger("C", journal);
    web.RemoveSink(&stranger);
    web.Init();

    web.Load(folder.Path().c_str());
    EXPECT_TRUE(web.IsLoaded());
    EXPECT_FALSE(web.IsClosed());
    // B is told first, and inside its loaded notice the project must already report IsLoaded.
    EXPECT_TRUE(sinkB.loadedWhileOpen);
    EXPECT_EQ(web.Settings.get_Title(), "MySite");
    // Loading creates two folders on disk: the private temp folder and the Temp folder beside the
    // project.
    EXPECT_TRUE(fs::is_directory(web.Settings.GetPrivateTempFolder().GetPath().str()));
    EXPECT_TRUE(fs::is_directory(TempPath()));

    web.Close();
    EXPECT_FALSE(web.IsLoaded());
    EXPECT_TRUE(web.IsClosed());
    // Close removes the Temp folder and empties the settings.
    EXPECT_FALSE(fs::exists(TempPath()));
    EXPECT_TRUE(web.Settings.IsEmpty());
    // Each sink hears each of the four events once, in list order B then A, and every loading
    // question comes before any loaded notice.
    EXPECT_EQ(journal, (Journal{"B:loading", "A:loading", "B:loaded", "A:loaded", "B:closing", "A:closing",
                                "B:closed", "A:closed"}));

    // Closing again, or a project never loaded, tells no one.
    journal.clear();
    web.Close();
    // A project built without a templates manager and never loaded can also be closed, again
    // without telling any sink.
    WebProject fresh(&sinkA, nullptr);
    fresh.Close();
    EXPECT_TRUE(journal.empty());
}

// Three inputs are tried: a missing folder with a trailing slash, an existing empty folder, and an
// empty path; each must fail with the same message id and the path quoted exactly as passed.
TEST_F(WebProjectTest, FolderThatIsNoProjectGetsMessage6272WithThePathAsGiven) {
    WebProject web(&sinkA, &templates);
    const std::string missing = folder.temp("Sites/Nothing/");
    fs::create_directories(folder.temp("Sites/Empty"));
    for (const std::string& path : {missing, folder.temp("Sites/Empty"), std::string()}) {
        try {
            web.Load(path.c_str());
            ADD_FAILURE() << "loaded " << path;
        } catch (const Kavo::ApplicationException& e) {
            EXPECT_EQ(e.GetMessageId(), KtCommonWebTemplate::Resources::IDS_WEBPROJECT_INVALID_PATH);
            EXPECT_EQ(e.GetMessage(), CString(("The specified path '" + path + "' is no valid webproject.").c_str()));
        }
        // The same WebProject is reused across the failures, and each one leaves it closed.
        EXPECT_TRUE(web.IsClosed());
    }
    // No sink was asked anything, so the path is rejected before the loading question.
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(fs::exists(TempPath()));
}

TEST_F(WebProjectTest, DatabaseFileOrWebSubfolderOpensTheFolderOfTheDatabase) {
    WebProject web(nullptr, &templates);
    // Passing the database file itself instead of the folder still makes the folder holding it the
    // base folder.
    web.Load(folder.Database().c_str());
    EXPECT_EQ(web.Settings.get_BaseFolder(), Filename(folder.Path().c_str()));
    // The run's engine holds the database: a server run must not fall back to a file.
    EXPECT_EQ(web.Settings.get_Connection().IsOnServer(), WebTest::OnServer());

    // The database in "Web" makes that subfolder the project folder; the title is the site's.
    WebTest::ProjectFolder nested("Other/Shop/Web");
    // The same WebProject loads again without Close; given "Other/Shop", the project is found in
    // its "Web" subfolder because the database is there.
    web.Load(nested.temp("Other/Shop").c_str());
    EXPECT_EQ(web.Settings.get_BaseFolder(), Filename(nested.temp("Other/Shop/Web").c_str()));
    // The title is taken from "Shop", the folder above Web, and the temp folder sits beside Web at
    // Other/Shop/Temp.
    EXPECT_EQ(web.Settings.get_Title(), "Shop");
    EXPECT_EQ(web.Settings.get_TempFolder(), Filename(nested.temp("Other/Shop/Temp").c_str()));
}

TEST_F(WebProjectTest, RefusedLoadingAsksNoFurtherSinkAndLeavesNothingOpen) {
    WebProject web(&sinkA, &templates);
    web.AddSink(&sinkB);
    // A is first in the list and refuses, so B is never asked.
    sinkA.allowLoading = false;
    try {
        web.Load(folder.Path().c_str());
        ADD_FAILURE() << "loading was not refused";
    } catch (const Kavo::ApplicationException& e) {
        // The refusal surfaces as an ApplicationException with this exact message.
        EXPECT_EQ(e.GetMessage(), "The loading of the web project was canceled.");
    }
    EXPECT_EQ(journal, Journal{"A:loading"}); // no closing question or notice
    EXPECT_TRUE(web.IsClosed());
    EXPECT_FALSE(web.IsLoaded());
    // Neither the project nor its settings count as loaded, and no Temp folder was created or it
    // was removed again.
    EXPECT_FALSE(web.Settings.get_IsLoaded());
    EXPECT_FALSE(fs::exists(TempPath()));
}

TEST_F(WebProjectTest, MalformedSettingsDocumentFailsLoadWithTheXmlError) {
    // Writes a settings document whose "general" element is never closed, through a connection of
    // its own, into the row the project reads its settings from.
    folder.PutSettingsRow("WebSettingsXml", "<settings><general></settings>");
    WebProject web(&sinkA, &templates);
    // The XML exception reaches the caller as such, not wrapped in an ApplicationException.
    EXPECT_THROW(web.Load(folder.Path().c_str()), Kavo::Xml::XmlException);
    EXPECT_TRUE(web.IsClosed());
    EXPECT_FALSE(web.Settings.get_IsLoaded());
    EXPECT_FALSE(fs::exists(TempPath()));
    // Sink A heard nothing, so the settings document is read before the loading question is asked.
    EXPECT_TRUE(journal.empty());

    // A project without a settings row opens with the defaults.
    WebTest::ProjectFolder plain("Plain/Site");
    // The same WebProject loads another folder after the failed load, and a project with no
    // settings row gets workflow and render cache switched on.
    web.Load(plain.Path().c_str());
    EXPECT_TRUE(web.Settings.get_WorkflowEnabled());
    EXPECT_TRUE(web.Settings.get_UseRenderCache());
}

// A sink that fails while told about the loaded project: the project is closed again.
class ThrowingSink : public JournalSink {
public:
    using JournalSink::JournalSink;
    // Writes its journal entry first and then throws, so the journal shows the loaded notice
    // before the failure.
    void OnWebProjectLoaded(WebProject* web) override {
        JournalSink::OnWebProjectLoaded(web);
        throw std::runtime_error("host failed");
    }
};

TEST_F(WebProjectTest, FailureAfterLoadingClosesTheProjectEvenWhenClosingIsRefused) {
    ThrowingSink failing("F", journal);
    WebProject web(&failing, &templates);
    // The only sink refuses closing, yet the failure path must still close the project.
    failing.allowClosing = false;
    EXPECT_THROW(web.Load(folder.Path().c_str()), std::runtime_error);
    // After the loaded notice throws, Load asks F about closing; F refuses, and the project still
    // ends closed, settings unloaded, Temp folder gone, with no closed notice sent.
    EXPECT_EQ(journal, (Journal{"F:loading", "F:loaded", "F:closing"}));
    EXPECT_TRUE(web.IsClosed());
    EXPECT_FALSE(web.Settings.get_IsLoaded());
    EXPECT_FALSE(fs::exists(TempPath()));
}

TEST_F(WebProjectTest, RefusedClosingCountsAsClosedButKeepsTheSettings) {
    WebProject web(&sinkA, &templates);
    web.Load(folder.Path().c_str());
    web.Settings.GetPrivateTempFolder();
    sinkA.allowClosing = false;
    journal.clear();
    try {
        // With A refusing, Close throws the closing-canceled message id after asking A once.
        web.Close();
        ADD_FAILURE() << "closing was not refused";
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_EQ(e.GetMessageId(), KtCommonWebTemplate::Resources::IDS_WEBPROJECT_CLOSING_CANCELED);
    }
    EXPECT_EQ(journal, Journal{"A:closing"});
    // A refused close leaves the project counted as closed and not closing, but the settings stay
    // loaded and the Temp folder stays on disk.
    EXPECT_TRUE(web.IsClosed());
    EXPECT_FALSE(web.IsClosing());
    EXPECT_TRUE(web.Settings.get_IsLoaded());
    EXPECT_TRUE(fs::is_directory(TempPath()));

    // The next Load replaces what was kept.
    sinkA.allowClosing = true;
    // Load over the kept state works without a successful Close first.
    web.Load(folder.Path().c_str());
    EXPECT_TRUE(web.IsLoaded());
}

TEST_F(WebProjectTest, DatesAreZeroUntilStoredAndSurviveReopening) {
    // The OLE date 0.0 is what each of the three dates reads before any is stored.
    const COleDateTime zero(0.0);
    const COleDateTime modified(2024, 2, 29, 23, 59, 59);
    {
        // The inner scope destroys this WebProject open, without Close or Store, so the dates put
        // below must already be in the database.
        WebProject web(nullptr, &templates);
        web.Load(folder.Path().c_str());
        EXPECT_EQ(web.get_ModifyDate(), zero);
        EXPECT_EQ(web.get_BuildDate(), zero);
        EXPECT_EQ(web.get_PublishDate(), zero);
        web.put_ModifyDate(modified);
        web.put_BuildDate(COleDateTime(2024, 3, 1, 0, 0, 0));
    }
    WebProject web(nullptr, &templates);
    web.Load(folder.Path().c_str());
    EXPECT_EQ(web.get_ModifyDate(), modified);
    EXPECT_EQ(web.get_BuildDate(), COleDateTime(2024, 3, 1, 0, 0, 0));
    // The publish date was never put and reads zero after reopening, while the other two survive.
    EXPECT_EQ(web.get_PublishDate(), zero);
}

TEST_F(WebProjectTest, CachingCanBeSwitchedOffForTheProcess) {
    using Kavo::Configuration::ConfigurationSettings;
    WebProject allowed(nullptr, &templates);
    // Without the app setting, SetCacheActive switches caching on and off.
    allowed.SetCacheActive(true);
    EXPECT_TRUE(allowed.IsCacheActive());
    allowed.SetCacheActive(false);
    EXPECT_FALSE(allowed.IsCacheActive());

    // With "true" set before construction, the next WebProject refuses to turn caching on.
    ConfigurationSettings::SetAppSettingValue("disableInternalCaching", "true");
    WebProject disabled(nullptr, &templates);
    ConfigurationSettings::SetAppSettingValue("disableInternalCaching", "TRUE"); // read once, at construction
    disabled.SetCacheActive(true);
    EXPECT_FALSE(disabled.IsCacheActive());
    // Removing the setting later does not bring caching back, and both cache sizes read zero.
    ConfigurationSettings::RemoveAppSettingValue("disableInternalCaching");
    EXPECT_EQ(disabled.GetCacheMaxSize(), 0u);
    EXPECT_EQ(disabled.GetCacheTotalSize(), 0u);
}

class BackpackTest : public WebProjectTest {
protected:
    // Every backpack test starts with the fixture's project loaded in a WebProject that has no
    // sinks.
    void SetUp() override { web.Load(folder.Path().c_str()); }
    WebProject web{nullptr, &templates};
    // Short names for the two object kinds that key backpack pairs together with the object ID and
    // the name.
    static constexpr auto Page = WebProject::BackpackInfoTypePage;
    static constexpr auto Asset = WebProject::BackpackInfoTypeAsset;
};

TEST_F(BackpackTest, PairsAreStoredOncePerObjectAndNameAndReadAsText) {
    // A name never stored reads as an empty value rather than throwing.
    EXPECT_TRUE(web.ReadBackpackInfoValue(1, Page, "missing").IsEmpty());
    web.StoreBackpackInfoValue(1, Page, "count", _variant_t(5));
    // Values go in as any variant type and come back as text: the integer 5 reads as "5", and
    // below the boolean true reads as "true".
    EXPECT_EQ(web.ReadBackpackInfoValue(1, Page, "count"), _variant_t("5"));
    web.StoreBackpackInfoValue(1, Page, "count", _variant_t(6)); // replaces
    // The same object ID and name under the Asset kind is a separate pair and does not replace the
    // Page one.
    web.StoreBackpackInfoValue(1, Asset, "count", _variant_t(true));
    EXPECT_EQ(web.ReadBackpackInfoValue(1, Page, "count"), _variant_t("6"));
    EXPECT_EQ(web.ReadBackpackInfoValue(1, Asset, "count"), _variant_t("true"));
    // Object 1 of kind Page holds a single pair, because the second store replaced the first.
    EXPECT_EQ(web.ReadBackpackInfos(1, Page).size(), 1u);

    // Empty map: nothing changes; a map adds and replaces, and leaves other pairs.
    WebProject::BackpackInfoMap none;
    web.StoreBackpackInfos(1, Page, none);
    WebProject::BackpackInfoMap values{{"a", _variant_t("x")}, {"count", _variant_t(7)}};
    web.StoreBackpackInfos(2, Page, values);
    // On object 1 the map adds "a" and replaces "count", turning 6 into "7"; object 2 gets its own
    // copy.
    web.StoreBackpackInfos(1, Page, values);
    const auto read = web.ReadBackpackInfos(1, Page);
    EXPECT_EQ(read, (WebProject::BackpackInfoMap{{"a", _variant_t("x")}, {"count", _variant_t("7")}}));

    // Arguments are kind, target 9, source 1, as the read of object 9 shows.
    web.CopyBackpackInfos(Page, 9, 1);
    EXPECT_EQ(web.ReadBackpackInfos(9, Page), read);
    // Deleting by name removes only "a" from object 9, leaving "count".
    web.DeleteBackpackInfo(9, Page, "a");
    EXPECT_EQ(web.ReadBackpackInfos(9, Page).size(), 1u);
    web.DeleteBackpackInfos(1, Page);
    EXPECT_TRUE(web.ReadBackpackInfos(1, Page).empty());
    EXPECT_EQ(web.ReadBackpackInfos(1, Asset).size(), 1u); // other kinds untouched
}

TEST_F(BackpackTest, FindsObjectsByKeyAndValueWithAnyTextInThem) {
    // A key holding quotes, a statement separator and a comment marker, so every lookup below must
    // treat it as plain text.
    const CString quoted = "O'Hara'; DROP TABLE Page; --";
    web.StoreBackpackInfoValue(3, Page, quoted, _variant_t("it's"));
    web.StoreBackpackInfoValue(4, Page, quoted, _variant_t("other"));
    web.StoreBackpackInfoValue(5, Page, "plain", _variant_t("it's"));
    web.StoreBackpackInfoValue(6, Asset, quoted, _variant_t("it's"));

    // Key search stays within the kind: object 6 has the same key as an Asset and is not listed.
    EXPECT_EQ(web.FindObjectsWithBackpackInfoWithKey(Page, quoted), (std::list<long>{3, 4}));
    // Key and value together pick only object 3, since object 4 has another value and object 5
    // another key.
    EXPECT_EQ(web.FindObjectsWithBackpackInfoWithValue(Page, quoted, "it's"), std::list<long>{3});
    std::list<long> byValue = web.FindObjectsWithBackpackInfoWithValue(Page, "it's");
    // Sorted first, so the check holds whatever order the value-only search returns.
    byValue.sort();
    EXPECT_EQ(byValue, (std::list<long>{3, 5}));
    EXPECT_EQ(web.ReadBackpackInfoValue(3, Page, quoted), _variant_t("it's"));
    EXPECT_TRUE(web.FindObjectsWithBackpackInfoWithKey(Page, "nobody").empty());

    // The table "Page" is still there.
    EXPECT_NO_THROW(web.Settings.get_Connection().Execute("SELECT COUNT(*) FROM Page"));
}

TEST_F(WebProjectTest, StoreWritesTheSettingsAndDestructionNeedsNoClose) {
    {
        WebProject web(&sinkA, &templates);
        web.Init();
        // Before any Load, a relative path comes back unchanged.
        EXPECT_EQ(web.CompletePathes("rel/x.html"), Filename("rel/x.html"));
        EXPECT_EQ(WebProject::NewstickerMetaInfo(), "8");
        web.Load(folder.Path().c_str());
        // Store writes the changed address into the settings document row, read back below through
        // a connection of its own.
        web.Settings.put_WwwAddress("https://shop.example/");
        web.Store();
        journal.clear();
    } // destroyed open: no sink is told
    // The journal was cleared after Store, and destroying the open project added nothing to it.
    EXPECT_TRUE(journal.empty());
    // Find returns -1 when the text is absent, so this checks the stored document contains the
    // address.
    EXPECT_NE(folder.GetSettingsRow("WebSettingsXml").Find("https://shop.example/"), -1);
}

// One WebProject opens two projects in turn with caching on: nothing looked up in the
// first may be handed out, or stored, as a row of the second.
TEST_F(WebProjectTest, CachesDoNotOutliveTheirProject) {
    using namespace Common::Webbing;
    // A second project at Other/Site in a temporary folder of its own.
    WebTest::ProjectFolder second("Other/Site");
    WebProject web(nullptr, &templates);
    web.Init();
    // Caching is switched on before the first project is loaded, so the lookups below fill the
    // caches.
    web.SetCacheActive(true);

    web.Load(folder.Path().c_str());
    // A top-level project folder is stored in the first project; its ID is used for the page item
    // and for the lookups.
    boost::shared_ptr<WebProjectFolder> top(new WebProjectFolder(&web));
    top->ObjectID = "first";
    top->Name = "First";
    top->Store();
    auto& db = web.Settings.get_Connection();
    db.Execute(Kavo::Data::Sql::Format("INSERT INTO PageItem (PageID, Area, Active, WorkflowState) VALUES (%d, 'main', "
                                       "TRUE, 2)",
                                       top->ID));
    // The new page item's ID is read back as the highest ID in PageItem, right after the insert.
    const long itemID = Kavo::Convert::ToLong(db.Execute("SELECT MAX(ID) FROM PageItem")[0]);
    // An Article row with the page item's ID is added in the same database.
    db.Execute(Kavo::Data::Sql::Format("INSERT INTO Article (ID) VALUES (%d)", itemID));
    boost::shared_ptr<WebTextAsset> asset(new WebTextAsset(&web));
    asset->put_Name("Greeting");
    asset->Store();
    // Each lookup in the first project must find its object; ASSERT stops the test if any comes
    // back empty, since the later checks would then prove nothing.
    ASSERT_FALSE(web.PageManager->GetPageByID(top->ID)->IsEmpty());
    ASSERT_FALSE(web.PageItemManager->GetPageItemByID(itemID)->IsEmpty());
    ASSERT_FALSE(web.AssetManager->GetTextAssetByID(asset->get_ID())->IsEmpty());
    web.Close();

    web.Load(second.Path().c_str());
    EXPECT_TRUE(web.IsCacheActive());
    // The same IDs and object ID must miss in the second project, so no cached object survives the
    // Close and Load.
    EXPECT_TRUE(web.PageManager->GetPageByID(top->ID)->IsEmpty());
    EXPECT_TRUE(web.PageManager->GetProjectFolderByObjectID("first")->IsEmpty());
    EXPECT_TRUE(web.PageItemManager->GetPageItemByID(itemID)->IsEmpty());
    EXPECT_TRUE(web.AssetManager->GetTextAssetByID(asset->get_ID())->IsEmpty());
    // The second project's Page table is still empty, so nothing cached from the first was written
    // into it.
    EXPECT_EQ(Kavo::Convert::ToLong(web.Settings.get_Connection().Execute("SELECT COUNT(*) FROM Page")[0]), 0);
    web.Close();
}

} // namespace
