// Template links of a web project against real template project folders: opening them
// when the web project loads, lookups by template project, display texts and icons, and
// the output paths of pages built with a primary and a non-primary template.
#include "Template/TemplateFixture.h"
#include "Support/TestEngine.h"

#include "Common/TemplateProjectException.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SettingsRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebSettingsTemplateLink.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Common::Template::TemplateProject;
using Common::Template::TemplateProjectNotFoundException;
using Common::Template::TemplateProjectsManager;
using Common::Webbing::WebPage;
using Common::Webbing::WebProject;
using Common::Webbing::WebProjectFolder;
using Common::Webbing::WebSettingsTemplateLink;
using Kavo::IO::Filename;
using LinkPtr = boost::shared_ptr<WebSettingsTemplateLink>;

// Each test gets a fresh site with a web project, the fixture's own template folder (linked as
// Blue) and a second template folder Red.
class TemplateLinksTest : public ::testing::Test {
protected:
    // site and red are built from designs, which is declared first and so already exists. Blue
    // gets a default.php and Red a default.htm, the extensions the page paths below end in.
    TemplateLinksTest() : site(designs.temp("Sites/MySite")), red(designs.Add("Designs/Red")) {
        WebTest::CreateWebProject(site);
        designs.WriteTemplateFile("default.php", "");
        designs.WriteTemplateFile("default.htm", "", red);
    }
    // The project is closed in the body, which runs before any member is destroyed.
    ~TemplateLinksTest() override { web.Close(); }

    void OpenDatabase(Kavo::Data::DataConnection& db) const {
        db.Open(WebTest::ProjectConnectionText(site), Kavo::Data::DataConnection::EmptyString,
                Kavo::Data::DataConnection::EmptyString);
    }
    // Writes the settings document with these "link" elements, then opens the web project.
    void LoadWithLinks(const CString& links) {
        Kavo::Data::DataConnection db;
        OpenDatabase(db);
        // The settings must be in the database before Load, which reads them and opens each linked
        // template.
        Kavo::Data::SettingsRecordset(db).StoreValue("WebSettingsXml",
                                                     _variant_t("<settings><templatelinks>" + links + "</templatelinks></settings>"));
        web.Init();
        web.Load(site.c_str());
    }
    // The usual pair: Blue primary by a relative folder written with backslashes (and an
    // outdated id), Red with its own output folder.
    void LoadBlueAndRed(const char* redActive = "true") {
        // The relative path climbs from Sites/MySite to the Designs folder beside it.
        LoadWithLinks("<link symbolicname='Blue' templatefolder='..\\..\\Designs\\Blue' primary='true' templateid='12'/>"
                      "<link symbolicname='Red' templatefolder='" +
                      CString(red.c_str()) + "' outputfolder='print' active='" + redActive + "'/>");
    }
    CString StoredSettings() const {
        Kavo::Data::DataConnection db;
        OpenDatabase(db);
        auto rows = db.Execute("SELECT [Value] FROM Settings WHERE [Name]='WebSettingsXml'");
        return rows.Eof() ? CString() : rows.GetText("Value");
    }
    LinkPtr Link(const char* name) const { return web.Settings.GetTemplateLinkBySymbolicName(name, false); }
    boost::shared_ptr<TemplateProject> Project(const std::string& folder) const {
        return registry.GetTemplateByFolder(folder.c_str(), false);
    }

    TemplateTest::TemplateFolders designs;
    std::string site;
    std::string red;
    TemplateProjectsManager registry;
    // web keeps a pointer to registry, so registry must be declared, and therefore built, before
    // it.
    WebProject web{nullptr, &registry};
};

TEST_F(TemplateLinksTest, LoadingOpensEveryLinkedTemplateAndStoresTheirIDs) {
    LoadBlueAndRed();
    ASSERT_EQ(registry.GetTemplates().size(), 2u);
    // Blue, linked by a relative backslash path with the stale id 12, resolves to the fixture's
    // folder. Its id is replaced and written back into the stored settings.
    const auto blue = Project(designs.folder);
    EXPECT_EQ(Link("Blue")->get_TemplateID(), blue->get_ID());
    EXPECT_EQ(Link("Red")->get_TemplateID(), Project(red)->get_ID());
    CString expected;
    expected.Format("templateid=\"%d\"", blue->get_ID());
    EXPECT_NE(StoredSettings().Find(expected), -1) << StoredSettings();
    EXPECT_EQ(web.GetPrimaryTemplate(), blue);

    // With the flag cleared the project has no primary template; no other link takes its place.
    Link("Blue")->put_Primary(false);
    EXPECT_FALSE(web.GetPrimaryTemplate());

    // A link made later learns its id from the folder on first ask.
    auto later = boost::make_shared<WebSettingsTemplateLink>(&web.Settings);
    later->put_RawTemplateFolder(CString(designs.Add("Designs/Green").c_str()));
    // Asking for the id opens the folder's template project and registers it, which raises the
    // count to three.
    EXPECT_NE(later->get_TemplateID(), 0);
    EXPECT_EQ(registry.GetTemplates().size(), 3u);
}

TEST_F(TemplateLinksTest, LinkedFolderWithoutTemplateProjectFailsTheLoad) {
    const std::string plain = designs.temp.MakeDir("Designs/Plain");
    // Blue would open, but Plain has no template project: the load throws, the project stays
    // unloaded, and not even Blue remains registered.
    EXPECT_THROW(LoadWithLinks("<link symbolicname='Blue' templatefolder='" + CString(designs.folder.c_str()) +
                               "'/><link symbolicname='Plain' templatefolder='" + CString(plain.c_str()) + "'/>"),
                 TemplateProjectNotFoundException);
    EXPECT_FALSE(web.IsLoaded());
    EXPECT_TRUE(registry.GetTemplates().empty());
}

TEST_F(TemplateLinksTest, LookupsByTemplateProject) {
    LoadBlueAndRed("false");
    const auto redProject = Project(red);
    const LinkPtr redLink = Link("Red");
    // Lookups accept a shared pointer, a raw pointer or an id. Passing true limits them to active
    // links, so the inactive Red link is not found.
    EXPECT_EQ(web.Settings.LookupTemplateLink(redProject, false), redLink);
    EXPECT_EQ(web.Settings.LookupTemplateLink(redProject.get(), false), redLink);
    EXPECT_EQ(web.Settings.GetTemplateLinkByTemplateID(redProject->get_ID(), false), redLink);
    EXPECT_FALSE(web.Settings.LookupTemplateLink(redProject, true)); // inactive
    EXPECT_FALSE(web.Settings.GetTemplateLinkByTemplateID(redProject->get_ID(), true));
    EXPECT_FALSE(web.Settings.GetTemplateLinkByTemplateID(-5, false));

    const auto stranger = registry.GetTemplateByFolder(designs.Add("Designs/Green").c_str(), true);
    EXPECT_FALSE(web.Settings.LookupTemplateLink(stranger, false));
    // Removing a project that has no link changes nothing; removing Red leaves only Blue.
    web.Settings.RemoveTemplateLink(stranger);
    EXPECT_EQ(web.Settings.get_TemplateLinks().size(), 2u);
    web.Settings.RemoveTemplateLink(redProject);
    ASSERT_EQ(web.Settings.get_TemplateLinks().size(), 1u);
    EXPECT_EQ(web.Settings.get_TemplateLinks().front(), Link("Blue"));
}

TEST_F(TemplateLinksTest, DisplayTextsIconsAndNameOrder) {
    LoadWithLinks("");
    const std::string plain = designs.temp.MakeDir("Designs/Plain");
    const auto link = [&](const char* name, const std::string& folder, bool active) {
        auto made = boost::make_shared<WebSettingsTemplateLink>(&web.Settings);
        made->put_SymbolicName(name);
        made->put_RawTemplateFolder(CString(folder.c_str()));
        made->put_IsActive(active);
        return made;
    };
    // Column 0 shows the template's own title when its project opens, otherwise the symbolic name
    // with a note. The Plain folder shares the icon of the active found link, and the missing one
    // shares the inactive link's icon.
    const struct {
        LinkPtr link;
        const char* text;
        unsigned int icon;
    } cases[] = {
        {link("b", designs.folder, true), "Blue", 6213},
        {link("b", designs.folder, false), "Blue (inactive)", 6214},
        {link("Gone", designs.temp("Designs/Gone"), true), "Gone (not found)", 6214},
        {link("Plain", plain, true), "Plain (not found)", 6213}, // a folder, but no template project
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kavo::Convert::ToString(c.link->GetColumnDisplayText(0)), c.text);
        EXPECT_EQ(Kavo::Convert::ToString(c.link->GetColumnDisplayText(1)), "");
        EXPECT_EQ(c.link->GetDisplayIcon(), c.icon) << c.text;
    }
    const LinkPtr blue = cases[0].link;
    const LinkPtr gone = cases[2].link;
    const LinkPtr lowerBlue = link("BLUE", designs.temp("Designs/Missing"), true);
    // Column 0 orders by the displayed text, so Blue sorts before Gone; column 1 treats any two
    // links as equal.
    EXPECT_LT(blue->CompareColumn(gone.get(), 0), 0);
    EXPECT_GT(gone->CompareColumn(blue.get(), 0), 0);
    EXPECT_EQ(blue->CompareColumn(lowerBlue.get(), 0), 0); // title against symbolic name, any case
    EXPECT_EQ(blue->CompareColumn(gone.get(), 1), 0);
}

TEST_F(TemplateLinksTest, PagePathsFollowTheTemplateAndItsOutputFolder) {
    LoadBlueAndRed();
    const auto blue = Project(designs.folder);
    const auto redProject = Project(red);
    // A stored folder rooted at '/' with a page 'index' in 'sub' and no file type, so each
    // template's default file decides the extension.
    auto folder = boost::make_shared<WebProjectFolder>(&web);
    folder->ObjectID = "f";
    folder->Name = "Folder";
    folder->RootFolder = "/";
    folder->Store();
    WebPage page(folder.get());
    page.Name = "Index";
    page.Folder = "sub";
    page.FileName = "index";
    page.Store();

    auto& pages = *web.PageManager;
    EXPECT_EQ(pages.GetVirtualPagePath(&page, blue.get()), "/sub/index.php");
    EXPECT_EQ(pages.GetVirtualPagePath(&page, nullptr), "/sub/index.php"); // the primary template
    // Red's output folder 'print' prefixes the path, and its .htm replaces Blue's .php.
    EXPECT_EQ(pages.GetVirtualPagePath(&page, redProject.get()), "/print/sub/index.htm");
    // The file on disk joins the web's output base with the same relative path.
    EXPECT_EQ(registry.GetPageFileName(&page, redProject.get()),
              web.Settings.get_OutputBaseFolder().Combine("print/sub/index.htm"));
    // An explicit file type overrides the template's extension; it is emptied again afterwards so
    // the later checks use the template's.
    page.FileType = ".asp";
    EXPECT_EQ(pages.GetVirtualPagePath(&page, redProject.get()), "/print/sub/index.asp");
    page.FileType.Empty();

    // Without any primary template there is no extension to take.
    Link("Blue")->put_Primary(false);
    // The cache is cleared after each flag change so the next path follows the new flag.
    web.ClearCache();
    EXPECT_EQ(pages.GetVirtualPagePath(&page, nullptr), "/sub/index");
    Link("Blue")->put_Primary(true);
    web.ClearCache();

    // Cached paths are kept per template and per page, also for ids 65536 apart.
    Kavo::Data::DataRecordset row;
    // The row is written straight into the Page table so that its id can be chosen; GetPageByID
    // then loads it as a page.
    row.OpenForUpdate(web.Settings.get_Connection(), "Page");
    row.AddNew();
    row["ID"] = page.ID + 65536;
    row["ParentPageID"] = folder->ID;
    row["ProjectFolderID"] = folder->ID;
    row["Type"] = 0;
    row["Name"] = "Far";
    row["ObjectID"] = "far";
    row["RootFolder"] = "/";
    row["FileName"] = "far";
    row.Update();
    const auto far = pages.GetPageByID(page.ID + 65536);
    ASSERT_EQ(far->ID, page.ID + 65536);
    pages.SetCacheActive(true);
    ASSERT_TRUE(pages.IsCacheActive());
    // The first round fills the cache and the second reads from it. Each time both pages must get
    // their own paths for each template.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(pages.GetVirtualPagePath(&page, blue.get()), "/sub/index.php");
        EXPECT_EQ(pages.GetVirtualPagePath(&page, redProject.get()), "/print/sub/index.htm");
        EXPECT_EQ(pages.GetVirtualPagePath(far.get(), blue.get()), "/far.php");
    }
}

TEST(TemplateLinkOutputFolder, TitleBecomesOneSafeFolderName) {
    const std::vector<std::pair<CString, CString>> cases = {
        {"Blue", "Blue"},
        {"Café Bleu", "Café Bleu"},
        {"../../etc", "_.._etc"},
        {"..", "template"},
        {".", "template"},
        {" .hidden. ", "hidden"},
        {"a\\b/c", "a_b_c"},
        {"line\nbreak\ttab\x7f", "line_break_tab_"},
        {"C:*?\"<>|", "C_______"},
        {"", "template"},
    };
    // Separators and control characters become underscores, and blanks and dots are trimmed from
    // the ends before that. A name left empty becomes 'template'. For example, '../../etc' loses
    // its leading dots to '/../etc', then its slashes to '_.._etc'.
    for (const auto& [title, folder] : cases)
        EXPECT_EQ(WebSettingsTemplateLink::MakeOutputFolderName(title), folder) << title;
}

TEST_F(TemplateLinksTest, OutputFoldersStayBelowTheWebsOutputFolder) {
    // The stored folder climbs two levels, but only its last part, 'escape', is kept below the
    // web's output folder.
    LoadWithLinks("<link symbolicname='Red' templatefolder='" + CString(red.c_str()) +
                  "' outputfolder='../../escape'/>");
    const LinkPtr link = Link("Red");
    ASSERT_TRUE(link);
    Filename output = web.Settings.get_OutputBaseFolder();
    output.SetBackslash(false);
    EXPECT_EQ(link->get_OutputBaseFolder(), output.Combine("escape"));
    EXPECT_EQ(link->get_OutputMediaFolder(), output.Combine("escape/media"));
    // SetupFolders creates the link's output and media folders there, and nothing appears two
    // levels above the web's output folder.
    link->SetupFolders();
    EXPECT_TRUE(output.Combine("escape/media").DirectoryExists());
    EXPECT_FALSE(Filename(output.GetParentPath().GetParentPath().Combine("escape")).DirectoryExists());
}

} // namespace
