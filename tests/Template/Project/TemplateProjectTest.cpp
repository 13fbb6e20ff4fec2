/*
 * Exercises one TemplateProject on a fixture folder: the load and close life cycle as a counting
 * notify sink sees it, a failed load, the helper conversions between kind enums and their texts,
 * the form grid name query, and the cache switch. Each test builds its own folders and project.
 * The only shared state is the app setting that the last test sets and then removes again.
 */
#include "Template/TemplateDatabase.h"
#include "Template/TemplateFixture.h"

#include "Common/NotifySinks.h"
#include "Common/TemplateProjectException.h"
#include "Kavo/Configuration/ConfigurationSettings.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectHelper.h"

#include <gtest/gtest.h>

namespace {

using Common::Template::GridTemplate;
using Common::Template::ITemplateProjectNotifySink;
using Common::Template::ItemTemplate;
using Common::Template::TemplateProject;
using Common::Template::TemplateProjectHelper;
using Common::Template::TemplateProjectNotFoundException;
using Common::Template::TextTemplate;
using Kavo::Configuration::ConfigurationSettings;
using TemplateTest::TemplateFolders;

// Records how often each notification arrives and which project sent it, so the tests can check
// both count and sender.
struct CountingSink : ITemplateProjectNotifySink {
    void OnTemplateProjectLoaded(TemplateProject* project) override {
        ++loaded;
        last = project;
        // The ID is read inside the callback, not afterwards, so a later Close that resets the ID
        // to 0 cannot hide whether it was already set at notification time.
        idWhenLoaded = project->get_ID();
    }
    void OnTemplateProjectClosed(TemplateProject* project) override {
        ++closed;
        last = project;
    }
    int loaded = 0;
    int closed = 0;
    long idWhenLoaded = 0;
    TemplateProject* last = nullptr;
};

TEST(TemplateProjectTest, LoadAndCloseTellTheSinkAndSetTheFlags) {
    TemplateFolders folders;
    CountingSink sink;
    TemplateProject project(&sink, nullptr);
    EXPECT_FALSE(project.get_IsLoaded());
    EXPECT_TRUE(project.get_IsEmpty());
    // Before a load there is no item template manager; managers only come into being with the
    // load.
    EXPECT_EQ(project.GetItemTemplateManager(), nullptr);

    project.Load(folders.folder.c_str());
    EXPECT_EQ(sink.loaded, 1);
    EXPECT_EQ(sink.closed, 0);
    EXPECT_EQ(sink.last, &project);
    EXPECT_EQ(sink.idWhenLoaded, project.get_ID()); // settings are in place before the sink hears of it
    EXPECT_TRUE(project.get_IsLoaded());
    EXPECT_FALSE(project.get_IsEmpty());
    EXPECT_NE(project.GetItemTemplateManager(), nullptr);
    // Dump(0) is compared exactly: three "Name = value" lines, each ending in a newline, with
    // booleans written as true or false.
    EXPECT_EQ(project.Dump(0), CString("ID = " + std::to_string(project.get_ID()) + "\nIsLoaded = true\nIsEmpty = false\n"));

    project.Close();
    EXPECT_EQ(sink.closed, 1);
    EXPECT_FALSE(project.get_IsLoaded());
    EXPECT_TRUE(project.get_IsEmpty());
    // Close resets the ID to 0 as well as the flags.
    EXPECT_EQ(project.get_ID(), 0);
    // Closing an already closed project notifies again, so closed counts calls rather than state
    // changes.
    project.Close();
    EXPECT_EQ(sink.closed, 2);

    // Loading again: a second notification, the same ID.
    project.Load(folders.folder.c_str());
    EXPECT_EQ(sink.loaded, 2);
    // idWhenLoaded was overwritten by the second callback, so this compares the ID seen at the
    // second notification with the ID afterwards.
    EXPECT_EQ(project.get_ID(), sink.idWhenLoaded);
}

TEST(TemplateProjectTest, FailedLoadClosesTheProjectAndPassesTheErrorOn) {
    TempFolder temp;
    // A folder that exists but holds no template database, so Load must fail.
    const std::string folder = temp.MakeDir("NoDatabase");
    CountingSink sink;
    TemplateProject project(&sink, nullptr);
    EXPECT_THROW(project.Load(folder.c_str()), TemplateProjectNotFoundException);
    EXPECT_EQ(sink.loaded, 0);
    // The failed load sends one close notification and no load notification, and leaves the
    // project unloaded and empty by the time the exception leaves Load.
    EXPECT_EQ(sink.closed, 1);
    EXPECT_FALSE(project.get_IsLoaded());
    EXPECT_TRUE(project.get_IsEmpty());
}

TEST(TemplateProjectTest, KindTextsConvertExactlyBothWays) {
    struct Row {
        int value;
        const char* grid;
        const char* item;
        const char* text;
    };
    // Each row holds one enum value with its grid, item and text names; text kinds have names only
    // for 1 and 2, and the empty string marks the rest.
    const Row rows[] = {
        {1, "Area", "Article", "Sitesearch"}, {2, "Navigation", "Navigation", "Form"}, {3, "Overview", "Overview", ""},
        {4, "Toc", "Toc", ""},                {5, "Database", "Database", ""},     {6, "Formular", "Formular", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(TemplateProjectHelper::GetStringByGridType(static_cast<GridTemplate::TypeEnum>(row.value)), row.grid);
        EXPECT_EQ(TemplateProjectHelper::GetGridTypeByString(row.grid), row.value);
        EXPECT_EQ(TemplateProjectHelper::GetStringByItemType(static_cast<ItemTemplate::TypeEnum>(row.value)), row.item);
        EXPECT_EQ(TemplateProjectHelper::GetItemTypeByString(row.item), row.value);
        EXPECT_EQ(TemplateProjectHelper::GetStringByTextType(static_cast<TextTemplate::TypeEnum>(row.value)), row.text);
        // Rows with no text skip the reverse lookup, because the empty text converts to 0, not to
        // the row's value.
        if (*row.text) {
            EXPECT_EQ(TemplateProjectHelper::GetTextTypeByString(row.text), row.value);
        }
    }
    // 0 and unknown values give the empty text; other letter case, unknown and empty texts give 0.
    for (int value : {0, 7, -1}) {
        EXPECT_EQ(TemplateProjectHelper::GetStringByGridType(static_cast<GridTemplate::TypeEnum>(value)), "");
        EXPECT_EQ(TemplateProjectHelper::GetStringByItemType(static_cast<ItemTemplate::TypeEnum>(value)), "");
        EXPECT_EQ(TemplateProjectHelper::GetStringByTextType(static_cast<TextTemplate::TypeEnum>(value)), "");
    }
    // Matching is exact: "area", "AREA" and "Area " (trailing space) all give 0, like unknown and
    // empty texts.
    for (const char* text : {"area", "AREA", "Area ", "", "Unknown"})
        EXPECT_EQ(TemplateProjectHelper::GetGridTypeByString(text), 0) << text;
    EXPECT_EQ(TemplateProjectHelper::GetItemTypeByString("article"), 0);
    EXPECT_EQ(TemplateProjectHelper::GetTextTypeByString("form"), 0);
}

TEST(TemplateProjectTest, FormGridTemplateNamesAreDistinctAndSorted) {
    TemplateFolders folders;
    {
        // The database handle lives only in this block, so it is released before the project loads
        // the same folder.
        auto db = TemplateTest::OpenTemplateDatabase(folders.folder);
        // 'Zeta' appears once as Formular and once as Area, so the result depends on filtering by
        // type.
        for (const char* sql : {"INSERT INTO GridTemplate ([Name], [Type]) VALUES ('Zeta', 'Formular')",
                                "INSERT INTO GridTemplate ([Name], [Type]) VALUES ('alpha', 'Formular')",
                                "INSERT INTO GridTemplate ([Name], [Type]) VALUES ('Main', 'Area')",
                                "INSERT INTO GridTemplate ([Name], [Type]) VALUES ('Zeta', 'Area')"})
            db->Execute(sql);
    }
    TemplateProject project(nullptr, nullptr);
    project.Load(folders.folder.c_str());
    // The "stale" entry checks that the call replaces the vector's contents instead of appending.
    std::vector<CString> names{"stale"};
    project.GetAllFormGridTemplateNames(names);
    // 'alpha' before 'Zeta' shows the sort ignores case (byte order would put 'Z' first); 'Zeta'
    // appears once because its Area row is filtered out.
    EXPECT_EQ(names, (std::vector<CString>{"alpha", "Zeta"}));
}

TEST(TemplateProjectTest, CacheSwitchReachesTheItemTemplatesAndTheSetting) {
    TemplateFolders folders;
    TemplateProject project(nullptr, nullptr);
    // Switched on before Load, so the managers created during the load must take the setting over.
    project.SetCacheActive(true);
    project.Load(folders.folder.c_str()); // managers made by the load take the switch over
    EXPECT_TRUE(project.IsCacheActive());
    EXPECT_TRUE(project.GetItemTemplateManager()->IsCacheActive());
    project.SetCacheActive(false);
    // Switching off after the load reaches the item template manager that already exists.
    EXPECT_FALSE(project.GetItemTemplateManager()->IsCacheActive());

    // The setting is present only around the constructor and removed right after, so the global
    // configuration is left as it was found.
    ConfigurationSettings::SetAppSettingValue("disableInternalCaching", "true");
    TemplateProject disabled(nullptr, nullptr);
    ConfigurationSettings::RemoveAppSettingValue("disableInternalCaching");
    disabled.SetCacheActive(true);
    EXPECT_FALSE(disabled.IsCacheActive()); // read once, at construction
}

} // namespace
