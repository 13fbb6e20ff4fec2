// The template project registry on real folders: opening by folder, lookups, the
// openable folder scan, page template files, output files, template file names and
// item template names with their intersections, and the caches.
#include "Template/TemplateFixture.h"

#include "Common/TemplateProjectException.h"
#include "Support/TestEngine.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebSettingsTemplateLink.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Common::Template::ItemTemplate;
using Common::Template::TemplateProject;
using Common::Template::TemplateProjectException;
using Common::Template::TemplateProjectNotFoundException;
using Common::Template::TemplateProjectsManager;
using Common::Webbing::WebPage;
using Common::Webbing::WebProject;
using Common::Webbing::WebProjectFolder;
using Common::Webbing::WebSettingsTemplateLink;
using Kavo::IO::Filename;

// The message id of what call raises as E; 0 when it raises nothing.
template <typename E, typename F> unsigned int RaisedId(F call) {
    // Only exceptions of type E are caught; any other type propagates and fails the test. A normal
    // return gives 0, which none of the checked ids use.
    try {
        call();
    } catch (const E& e) {
        return e.GetMessageId();
    }
    return 0;
}

// Reduces paths to name plus extension and sorts them, so comparisons ignore the folders and the
// order in which a scan yields entries.
std::vector<CString> Names(const std::vector<CString>& paths) {
    std::vector<CString> names;
    for (const CString& path : paths) names.push_back(Filename(path).GetNameAndExt());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets fresh fixture folders, holding the ready-made "Blue" project at designs.folder,
// and an empty registry.
class RegistryTest : public ::testing::Test {
protected:
    TemplateTest::TemplateFolders designs;
    TemplateProjectsManager registry;
};

TEST_F(RegistryTest, ValidTemplatePathNeedsAFolderWithTheDatabaseInAnyCase) {
    const std::string upper = designs.temp.MakeDir("Upper");
    // The database file name is written in upper case and still counts, so the check ignores the
    // case of that name.
    designs.temp.Write("Upper/TEMPLATE.MDB", "");
    const std::string empty = designs.temp.MakeDir("Empty");
    const std::string file = designs.temp.Write("file.txt", "x");
    // Valid are the project folder with or without a trailing slash and the upper-case case; a
    // folder without the database, a plain file, a missing path and the empty string are not.
    const struct {
        std::string path;
        bool valid;
    } cases[] = {
        {designs.folder, true}, {designs.folder + "/", true}, {upper, true},   {empty, false},
        {file, false},          {designs.temp("Missing"), false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TemplateProjectsManager::IsValidTemplatePath(c.path.c_str()), c.valid) << c.path;
    // A null path gives false rather than raising.
    EXPECT_FALSE(TemplateProjectsManager::IsValidTemplatePath(nullptr));
}

TEST_F(RegistryTest, OpenableFoldersFollowLinksOnceAndDoNotDescend) {
    designs.Add("Designs/Red");
    // Plain is not a template project, so Deep below it must not be reported: the scan looks only
    // one level down.
    designs.Add("Designs/Plain/Deep"); // below a folder that is no template project
    designs.Add("Other/Green");
    designs.Add("More/Yellow");
    fs::create_directory_symlink(designs.temp("Other"), designs.temp("Designs/ToOther"));
    // ToOther leads from Designs to Other, and BackToDesigns leads back again, so following links
    // without limit would never end.
    fs::create_directory_symlink(designs.temp("Designs"), designs.temp("Other/BackToDesigns")); // a circle
    designs.temp.Write("Designs/More.lnk", designs.temp("More") + "\n");
    // A .lnk file holds a target folder path; Gone points to a folder that does not exist, so it
    // adds nothing.
    designs.temp.Write("Designs/Gone.LNK", designs.temp("Gone") + "\n");

    // "kept" shows this call appends to the list rather than clearing it.
    std::vector<CString> list{"kept"};
    TemplateProjectsManager::GetOpenableTemplatesPathList(list, designs.temp("Designs").c_str());
    // Blue and Red come from Designs itself, Green through the directory link and Yellow through
    // the .lnk file. Deep is missing, and nothing appears twice despite the circle.
    EXPECT_EQ(Names(list), (std::vector<CString>{"Blue", "Green", "Red", "Yellow", "kept"}));
}

TEST_F(RegistryTest, SameFolderInAnotherFormOpensNothingNew) {
    // Runs with the cache off and on, so matching folder forms does not depend on the cache.
    for (const bool cache : {false, true}) {
        TemplateProjectsManager local;
        local.SetCacheActive(cache);
        // true lets the registry open and register the folder; false only looks it up, and raises
        // for an unknown folder.
        const auto blue = local.GetTemplateByFolder(designs.folder.c_str(), true);
        ASSERT_TRUE(blue);
        EXPECT_TRUE(blue->get_IsLoaded());
        CString upper(designs.folder.c_str());
        upper.MakeUpper();
        CString backslashed = CString(designs.folder.c_str()) + "\\";
        backslashed.Replace('/', '\\');
        // A trailing slash, upper case and backslashes all find the same project, so folder
        // comparison ignores case, separator style and a trailing separator.
        for (const CString& form : {CString(designs.folder.c_str()) + "/", upper, backslashed}) {
            EXPECT_EQ(local.GetTemplateByFolder(form, false), blue) << form;
            EXPECT_EQ(local.GetTemplateByFolder(form, true), blue) << form;
        }
        // All these lookups registered just the one project.
        EXPECT_EQ(local.GetTemplates().size(), 1u);
    }
}

TEST_F(RegistryTest, UnknownOrUnopenableFoldersRaiseAndRegisterNothing) {
    const std::string missing = designs.temp("Designs/Missing");
    try {
        // A lookup-only call for an unregistered folder raises id 6270, with the folder's path in
        // the message.
        registry.GetTemplateByFolder(missing.c_str(), false);
        FAIL() << "no exception";
    } catch (const TemplateProjectException& e) {
        EXPECT_EQ(e.GetMessageId(), 6270u);
        EXPECT_NE(e.GetMessage().Find(missing.c_str()), -1) << e.GetMessage();
    }
    // The empty path raises the same id even when opening is allowed.
    EXPECT_EQ(RaisedId<TemplateProjectException>([&] { registry.GetTemplateByFolder("", true); }), 6270u);

    const std::string empty = designs.temp.MakeDir("Designs/NoDatabase");
    // Folders without a database, or missing ones, raise the not-found exception from the load,
    // and a failed open leaves nothing registered.
    EXPECT_THROW(registry.GetTemplateByFolder(empty.c_str(), true), TemplateProjectNotFoundException);
    EXPECT_THROW(registry.GetTemplateByFolder(missing.c_str(), true), TemplateProjectNotFoundException);
    EXPECT_TRUE(registry.GetTemplates().empty());
}

TEST_F(RegistryTest, LookupsByIDAndRemoval) {
    const auto blue = registry.GetTemplateByFolder(designs.folder.c_str(), true);
    const auto red = registry.GetTemplateByFolder(designs.Add("Designs/Red").c_str(), true);
    ASSERT_NE(blue->get_ID(), red->get_ID());
    EXPECT_EQ(registry.GetTemplateByID(red->get_ID()), red);
    // An ID no project has gives an empty pointer rather than raising.
    EXPECT_FALSE(registry.GetTemplateByID(red->get_ID() + 1));
    EXPECT_TRUE(registry.HasTemplate(blue));

    // A project that was never registered is silently ignored.
    registry.RemoveTemplate(boost::make_shared<TemplateProject>(nullptr, &registry)); // unknown: ignored
    registry.RemoveTemplate(red);
    EXPECT_EQ(registry.GetTemplates().size(), 1u);
    EXPECT_FALSE(registry.GetTemplateByID(red->get_ID()));
    EXPECT_FALSE(registry.HasTemplate(red));

    // Closing a registered project unregisters it, without any call to RemoveTemplate.
    blue->Close();
    EXPECT_FALSE(registry.HasTemplate(blue));
}

TEST_F(RegistryTest, CachesForwardToProjectsAndDropRemovedProjects) {
    const auto blue = registry.GetTemplateByFolder(designs.folder.c_str(), true);
    // Switching the registry's cache on reaches projects already registered, and projects opened
    // later start with it on.
    registry.SetCacheActive(true);
    EXPECT_TRUE(blue->IsCacheActive());
    const std::string redFolder = designs.Add("Designs/Red");
    const auto red = registry.GetTemplateByFolder(redFolder.c_str(), true);
    EXPECT_TRUE(red->IsCacheActive()); // opened while the cache is on
    const long redID = red->get_ID();
    EXPECT_EQ(registry.GetTemplateByID(redID), red);
    EXPECT_EQ(registry.GetTemplateByFolder(redFolder.c_str(), false), red);

    registry.RemoveTemplate(red);
    EXPECT_FALSE(registry.GetTemplateByID(redID));
    // After removal the folder is unknown again: a lookup-only call raises, while opening loads a
    // new project that gets the same ID, redID, back.
    EXPECT_THROW(registry.GetTemplateByFolder(redFolder.c_str(), false), TemplateProjectException);
    EXPECT_EQ(registry.GetTemplateByFolder(redFolder.c_str(), true)->get_ID(), redID); // opened anew

    // Removed projects leave the caches with the list.
    registry.RemoveAllTemplates();
    EXPECT_FALSE(registry.GetTemplateByID(redID));
    EXPECT_THROW(registry.GetTemplateByFolder(redFolder.c_str(), false), TemplateProjectException);

    registry.SetCacheActive(false);
    // blue was dropped by RemoveAllTemplates, so switching the cache off no longer reaches it.
    EXPECT_TRUE(blue->IsCacheActive()); // no longer registered: not switched
    EXPECT_FALSE(registry.IsCacheActive());
}

TEST_F(RegistryTest, TemplateFileNamesLeaveOutFramesAndFolders) {
    designs.WriteTemplateFile("page.html", "");
    designs.WriteTemplateFile("page.frame.top.html", "");
    designs.WriteTemplateFile("Home.htm", "");
    // A subfolder inside templates, which must not be listed as a template file.
    designs.temp.MakeDir("Designs/Blue/templates/images");
    const auto blue = registry.GetTemplateByFolder(designs.folder.c_str(), true);

    std::vector<CString> names{"old"};
    // true strips extensions. The frame file and the images folder are left out, and "old" is
    // replaced, not kept.
    registry.GetTemplateFileNames(names, blue.get(), true);
    EXPECT_EQ(names, (std::vector<CString>{"Home", "page"}));
    registry.GetTemplateFileNames(names, blue.get(), false);
    // false keeps each file's extension.
    EXPECT_EQ(names, (std::vector<CString>{"Home.htm", "page.html"}));

    // ".frame." in the project's own folder name hides nothing.
    const std::string framed = designs.Add("Designs/Blue.frame.x");
    designs.WriteTemplateFile("page.html", "", framed);
    // Only file names are checked for ".frame.", not the project's path, so Blue.frame.x still
    // lists its page.
    registry.GetTemplateFileNames(names, registry.GetTemplateByFolder(framed.c_str(), true).get(), true);
    EXPECT_EQ(names, std::vector<CString>{"page"});

    // A null project raises an ApplicationException with id 6266, as in the other checks below.
    EXPECT_EQ(RaisedId<Kavo::ApplicationException>([&] { registry.GetTemplateFileNames(names, nullptr, true); }), 6266u);
}

TEST_F(RegistryTest, IntersectionsKeepTheFirstProjectsNamesThatAllHave) {
    std::vector<CString> names{"old"};
    // With no projects registered the intersection is empty, and the vector's old content is
    // cleared.
    registry.GetIntersectTemplatesFileNames(names);
    EXPECT_TRUE(names.empty());

    const std::string red = designs.Add("Designs/Red");
    designs.WriteTemplateFile("home.html", "");
    designs.WriteTemplateFile("news.html", "");
    designs.WriteTemplateFile("News.htm", "", red);
    designs.WriteTemplateFile("contact.html", "", red);
    const auto blue = registry.GetTemplateByFolder(designs.folder.c_str(), true);
    const auto redProject = registry.GetTemplateByFolder(red.c_str(), true);
    registry.GetIntersectTemplatesFileNames(names);
    // Blue has home and news, Red has News.htm and contact; names are compared without extension
    // or case, so only news is shared, spelled as in Blue, the first project opened.
    EXPECT_EQ(names, std::vector<CString>{"news"});

    // Item templates: a quote in a style name is data, not SQL.
    const auto add = [](TemplateProject* project, const char* name, const char* style) {
        ItemTemplate item(project);
        item.Name = name;
        item.Type = ItemTemplate::TypeArticle;
        item.ArticleStyleName = style;
        item.Store();
    };
    add(blue.get(), "teaser", "O'News");
    add(blue.get(), "Standard", "O'News");
    add(blue.get(), "wide", "Other");
    add(redProject.get(), "standard", "O'News");
    // Only Blue's items with style O'News count: teaser and Standard, not wide, and not Red's
    // standard.
    registry.GetItemTemplatesNames("O'News", names, blue.get());
    EXPECT_EQ(names, (std::vector<CString>{"Standard", "teaser"}));
    Common::Template::TemplateProjectsManager::ItemTemplateList items;
    registry.GetItemTemplates("O'News", items, blue.get());
    ASSERT_EQ(items.size(), 2u);
    // The full objects come in the same order as the names, with the stored fields read back.
    EXPECT_EQ(items.front()->Name, "Standard");
    EXPECT_EQ(items.front()->Type, ItemTemplate::TypeArticle);
    EXPECT_EQ(items.front()->ArticleStyleName, "O'News");
    // Red's "standard" matches Blue's "Standard" regardless of case, and Blue's spelling is kept.
    registry.GetIntersectItemTemplatesNames("O'News", names);
    EXPECT_EQ(names, std::vector<CString>{"Standard"});
    // Articles and styles stand for their style's name.
    Common::Webbing::WebArticle article(static_cast<WebProject*>(nullptr));
    article.ArticleStyleName = "O'News";
    registry.GetIntersectItemTemplatesNames(&article, names);
    EXPECT_EQ(names, std::vector<CString>{"Standard"});
    Common::Webbing::WebArticleStyle style(nullptr);
    style.Name = "Other";
    // For a style object its Name serves as the style name, selecting only "wide".
    registry.GetItemTemplatesNames(&style, names, blue.get());
    EXPECT_EQ(names, std::vector<CString>{"wide"});

    EXPECT_EQ(RaisedId<Kavo::ApplicationException>([&] { registry.GetItemTemplates("O'News", items, nullptr); }), 6266u);
    EXPECT_EQ(RaisedId<Kavo::ApplicationException>([&] { registry.GetItemTemplatesNames("x", names, nullptr); }), 6266u);
}

// Page files need a web project whose pages name their templates.
class PageFilesTest : public RegistryTest {
protected:
    // Builds a web project on disk whose template registry is this test's registry, loads it, then
    // opens the Blue design for page lookups.
    void SetUp() override {
        WebTest::CreateWebProject(designs.temp("Sites/MySite"));
        web.Init();
        web.Load(designs.temp("Sites/MySite").c_str());
        blue = registry.GetTemplateByFolder(designs.folder.c_str(), true);
    }
    void TearDown() override { web.Close(); }

    // Each folder gets a distinct ObjectID (f1, f2, ...) from the counter, so several folders can
    // be stored in one web project.
    boost::shared_ptr<WebProjectFolder> MakeFolder(const char* templateName) {
        auto folder = boost::make_shared<WebProjectFolder>(&web);
        folder->ObjectID.Format("f%d", ++folders);
        folder->Name = "Folder";
        folder->Template = templateName;
        folder->Store();
        return folder;
    }
    boost::shared_ptr<WebPage> MakePage(WebProjectFolder* folder, const char* templateName) {
        auto page = boost::make_shared<WebPage>(folder);
        page->Name = "Page";
        page->Template = templateName;
        page->Store();
        return page;
    }
    // Full path of a file in Blue's templates folder, used for expected names and for the pattern
    // expected in error messages.
    CString TemplateFile(const char* name) const {
        return Filename(blue->GetSettings().TemplatesFolder).Combine(name).GetPath();
    }

    // registry is a member of the base class, so it already exists when web is built with its
    // address.
    WebProject web{nullptr, &registry};
    boost::shared_ptr<TemplateProject> blue;
    int folders = 0;
};

TEST_F(PageFilesTest, PageTemplateComesFromThePageTheFolderOrDefault) {
    designs.WriteTemplateFile("page.frame.top.html", "");
    designs.WriteTemplateFile("page.html", "");
    designs.WriteTemplateFile("news.php", "");
    designs.WriteTemplateFile("Default.HTM", "");
    designs.WriteTemplateFile("multi.html", "");
    designs.WriteTemplateFile("multi.htm", "");
    // A folder named like a template file, which lookups must skip.
    designs.temp.MakeDir("Designs/Blue/templates/dir.html");
    const struct {
        const char* folderTemplate;
        const char* pageTemplate;
        const char* file; // null: not found
    } cases[] = {
        {"", "page", "page.html"}, // not the frame file that "page.*" also matches
        {"news", "", "news.php"},  {"", "", "Default.HTM"},     {"news", "PAGE", "page.html"},
        {"", "multi", "multi.htm"}, {"", "dir", nullptr}, // a folder is no template file
        {"", "../Blue/templates/page", nullptr},          {"", "missing", nullptr},
    };
    for (const auto& c : cases) {
        const auto folder = MakeFolder(c.folderTemplate);
        const auto page = MakePage(folder.get(), c.pageTemplate);
        if (c.file) {
            EXPECT_EQ(registry.GetPageTemplateFileName(page.get(), blue.get()), Filename(TemplateFile(c.file)))
                << c.pageTemplate;
        } else {
            try {
                registry.GetPageTemplateFileName(page.get(), blue.get());
                ADD_FAILURE() << c.pageTemplate;
            } catch (const TemplateProjectException& e) {
                // A missing template raises id 6268, and the message contains the searched
                // pattern: the full template path followed by ".*".
                EXPECT_EQ(e.GetMessageId(), 6268u);
                const CString pattern = TemplateFile(c.pageTemplate) + ".*";
                EXPECT_NE(e.GetMessage().Find(pattern), -1) << e.GetMessage();
            }
        }
    }
    // A page with no folder, used only to reach the null-project check.
    WebPage page(&web);
    EXPECT_EQ(RaisedId<Kavo::ApplicationException>([&] { registry.GetPageTemplateFileName(&page, nullptr); }), 6266u);
}

TEST_F(PageFilesTest, OutputExtensionsFollowEachPagesTemplateWhileCached) {
    designs.WriteTemplateFile("page.html", "");
    designs.WriteTemplateFile("news.php", "");
    designs.WriteTemplateFile("Default.HTM", "");
    const auto news = MakeFolder("news");
    const auto plain = MakeFolder("");
    // Siblings with their own, their folder's and the default template, asked in turns: an
    // answer kept for one page must not be handed to another.
    const struct {
        WebProjectFolder* folder;
        const char* pageTemplate;
        const char* ext;
    } cases[] = {{news.get(), "", ".php"},   {news.get(), "page", ".html"}, {plain.get(), "", ".HTM"},
                 {plain.get(), "news", ".php"}, {news.get(), "", ".php"},   {plain.get(), "page", ".html"}};
    std::vector<boost::shared_ptr<WebPage>> pages;
    for (const auto& c : cases) pages.push_back(MakePage(c.folder, c.pageTemplate));
    // Caching is switched on after the pages exist; the second round is served while answers may
    // be kept, and must match the first.
    web.SetCacheActive(true);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            CString name, ext;
            web.PageManager->GetPageFileNameAndExt(pages[i].get(), blue.get(), name, ext);
            EXPECT_EQ(ext, cases[i].ext) << i << " in round " << round;
        }
    }
    // A missing template is not kept: it is asked again, and found once it exists.
    const auto later = MakePage(news.get(), "later");
    CString name, ext;
    // "later" has no file yet, so the lookup raises; once later.txt is written, the same page
    // finds it with extension ".txt".
    EXPECT_THROW(web.PageManager->GetPageFileNameAndExt(later.get(), blue.get(), name, ext), TemplateProjectException);
    designs.WriteTemplateFile("later.txt", "");
    web.PageManager->GetPageFileNameAndExt(later.get(), blue.get(), name, ext);
    EXPECT_EQ(ext, ".txt");
    // Switched off again so TearDown runs with the web project's cache off.
    web.SetCacheActive(false);
}

TEST_F(PageFilesTest, DefaultTemplateMissingNamesThePattern) {
    const auto page = MakePage(MakeFolder("").get(), "");
    try {
        registry.GetPageTemplateFileName(page.get(), blue.get());
        FAIL() << "no exception";
    } catch (const TemplateProjectException& e) {
        EXPECT_EQ(e.GetMessageId(), 6268u);
        // With neither page nor folder naming a template, the message names the default pattern,
        // "<templates folder>/default.*".
        EXPECT_NE(e.GetMessage().Find(TemplateFile("default") + ".*"), -1) << e.GetMessage();
    }
}

TEST_F(PageFilesTest, OutputFilesStayBelowTheOutputFolder) {
    designs.WriteTemplateFile("default.php", "");
    const Filename output(designs.temp("Out").c_str());
    web.Settings.put_OutputBaseFolder(output);
    const auto page = MakePage(MakeFolder("").get(), "");
    page->RootFolder = "/";
    page->Folder = "sub";
    page->FileName = "index";
    // The folder, the file name and the template's extension build Out/sub/index.php; the relative
    // form leaves out the output base.
    EXPECT_EQ(registry.GetPageFileName(page.get(), blue.get()), output.Combine("sub/index.php"));
    EXPECT_EQ(registry.GetRelativePageFileName(page.get(), blue.get()), Filename("sub/index.php"));

    page->Folder = "../../etc";
    page->FileName = "..";
    page->FileType = ".txt";
    // Clears the page manager's cache so the name kept from the first call is not returned for the
    // changed page.
    web.PageManager->ClearCache();
    const CString escaping = registry.GetPageFileName(page.get(), blue.get()).GetPath();
    // Compares the prefix including the separator, so a sibling folder whose name merely starts
    // like Out's would not pass.
    EXPECT_EQ(escaping.Left(output.GetLength() + 1), output.GetPath() + "/") << escaping;
    EXPECT_EQ(escaping.Find("/../"), -1) << escaping;

    EXPECT_EQ(RaisedId<Kavo::ApplicationException>([&] { registry.GetPageFileName(page.get(), nullptr); }), 6266u);
    EXPECT_EQ(RaisedId<Kavo::ApplicationException>([&] { registry.GetRelativePageFileName(page.get(), nullptr); }),
              6266u);
}

TEST_F(PageFilesTest, RelativeOutputFolderOfTheWebsLinkToTheTemplate) {
    const auto red = registry.GetTemplateByFolder(designs.Add("Designs/Red").c_str(), true);
    // Adds a settings link from a template folder to an output base folder, which
    // GetRelativeTemplateOutputFolder looks up per project.
    const auto link = [&](const std::string& folder, const char* output) {
        auto made = boost::make_shared<WebSettingsTemplateLink>(&web.Settings);
        made->put_RawTemplateFolder(CString(folder.c_str()));
        made->put_RawOutputBaseFolder(output);
        web.Settings.get_TemplateLinks().push_back(made);
    };
    link(designs.folder, "");
    CString redUpper(designs.temp("Designs/Red").c_str());
    redUpper.MakeUpper();
    // Red's link uses an upper-case path with a trailing slash and still matches. "print/../../x"
    // cannot climb above the root and becomes "/x".
    link(std::string(redUpper) + "/", "print/../../x"); // cannot climb out either
    // An empty output folder in the link gives an empty Filename.
    EXPECT_EQ(registry.GetRelativeTemplateOutputFolder(&web, blue.get()), Filename());
    EXPECT_EQ(registry.GetRelativeTemplateOutputFolder(&web, red.get()), Filename("/x"));

    const auto green = registry.GetTemplateByFolder(designs.Add("Designs/Green").c_str(), true);
    try {
        registry.GetRelativeTemplateOutputFolder(&web, green.get());
        FAIL() << "no exception";
    } catch (const TemplateProjectException& e) {
        // A project without a link raises id 6269, and the message spells the folder in lower
        // case.
        EXPECT_EQ(e.GetMessageId(), 6269u);
        CString lower(designs.temp("Designs/Green").c_str());
        lower.MakeLower();
        EXPECT_NE(e.GetMessage().Find(lower), -1) << e.GetMessage();
    }
    EXPECT_EQ(RaisedId<Kavo::ApplicationException>([&] { registry.GetRelativeTemplateOutputFolder(&web, nullptr); }),
              6266u);
}

} // namespace
