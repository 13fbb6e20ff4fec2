/*
 * Checks how grid templates are stored, found and cached by a project loaded from the fixture's
 * template folder. Each test stores templates through Make, then reads them back either through
 * the project's GridTemplateManager or straight from the GridTemplate table with Rows. Rows uses
 * its own database handle, so it shows exactly which rows a Store, Rename or Delete left, whatever
 * the manager holds. The tests establish that name and type together key a row, and that a lookup
 * of a missing key returns an empty template rather than null. They also cover how the cache keeps
 * found templates until the project clears it.
 */
#include "Template/TemplateDatabase.h"
#include "Template/TemplateFixture.h"

#include "Template/GridTemplate.h"
#include "Template/TemplateProject.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace {

using Common::Template::GridTemplate;
using Common::Template::GridTemplateManager;
using Common::Template::TemplateProject;
using TemplateTest::TemplateFolders;
using GridPtr = boost::shared_ptr<GridTemplate>;
using Names = std::vector<CString>;

class GridTemplateTest : public ::testing::Test {
protected:
    // Every test needs a loaded project, and the managers used below are taken from it, so loading
    // happens before each test body.
    void SetUp() override { project.Load(folders.folder.c_str()); }

    // Stores the template at once, so its row exists when the test goes on. The returned pointer
    // lets a test change the same object and store it again under the same key.
    GridPtr Make(const char* name, GridTemplate::TypeEnum type, const char* start = "") {
        auto grid = boost::make_shared<GridTemplate>(&project);
        grid->Name = name;
        grid->Type = type;
        grid->StartCode = start;
        grid->Store();
        return grid;
    }

    GridTemplateManager& Manager() { return *project.GetGridTemplateManager(); }

    // Rows as "Name|Type|Start", in a stable order.
    Names Rows() {
        // Reads through a separate database handle rather than the manager, so cached templates
        // cannot hide what was written.
        auto db = TemplateTest::OpenTemplateDatabase(folders.folder);
        Names rows;
        // Sorting on name, then type, puts two rows of one name in a fixed order, e.g. Bar with
        // Database before Bar with Navigation.
        for (auto r = db->Execute("SELECT * FROM GridTemplate ORDER BY [Name], [Type]"); !r.Eof(); r.MoveNext())
            rows.push_back(r.GetText("Name") + "|" + r.GetText("Type") + "|" + r.GetText("Start"));
        return rows;
    }

    TemplateFolders folders;
    // Both constructor pointers are null, which is enough for these tests.
    TemplateProject project{nullptr, nullptr};
};

// The name holds both quote kinds, and each code holds single quotes, so quoting in the stored
// statement is exercised on every column.
TEST_F(GridTemplateTest, EveryCodeIsStoredAndReadBack) {
    GridTemplate grid(&project);
    grid.Name = "It's \"the\" grid";
    grid.Type = GridTemplate::TypeFormular;
    grid.Description = "d";
    CString* const codes[] = {&grid.StartCode,        &grid.EndCode,         &grid.Row1StartCode,
                              &grid.Row1EndCode,      &grid.RowSeparatorCode, &grid.Row2StartCode,
                              &grid.Row2EndCode,      &grid.ColumnStartCode, &grid.ColumnEndCode,
                              &grid.ColumnSeparatorCode, &grid.EmptyGridCode};
    // Each field gets its own index in its text, e.g. index 2 (Row1StartCode) becomes <c2 a='1'>,
    // so two columns read back swapped would not compare equal.
    for (std::size_t i = 0; i < std::size(codes); ++i) codes[i]->Format("<c%d a='%d'>", static_cast<int>(i), 1);
    grid.Store();
    // The type column holds the type's name as text, not a number.
    EXPECT_EQ(TemplateTest::OpenTemplateDatabase(folders.folder)
                  ->Execute("SELECT [Type] FROM GridTemplate")
                  .GetText("Type"),
              "Formular");

    const GridPtr found = Manager().GetGridTemplate("It's \"the\" grid", GridTemplate::TypeFormular);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Type, GridTemplate::TypeFormular);
    EXPECT_EQ(found->Description, "d");
    // Comparing a copy also checks that the copy constructor carries every code field.
    GridTemplate copy(*found);
    CString* const read[] = {&copy.StartCode,        &copy.EndCode,         &copy.Row1StartCode,
                             &copy.Row1EndCode,      &copy.RowSeparatorCode, &copy.Row2StartCode,
                             &copy.Row2EndCode,      &copy.ColumnStartCode, &copy.ColumnEndCode,
                             &copy.ColumnSeparatorCode, &copy.EmptyGridCode};
    // Streaming the index into the message tells which field differs on failure.
    for (std::size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(*read[i], *codes[i]) << i;

    // Reset keeps only the description.
    copy.Reset();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.Type, GridTemplate::TypeNone);
    for (CString* code : read) EXPECT_EQ(*code, "");
    EXPECT_EQ(copy.Description, "d");
}

TEST_F(GridTemplateTest, NameAndTypeTogetherIdentifyARow) {
    auto nav = Make("Bar", GridTemplate::TypeNavigation, "nav");
    Make("Bar", GridTemplate::TypeDatabase, "db");
    nav->StartCode = "nav2";
    // Only one row of this key may remain, holding the new start code.
    nav->Store(); // the same key: updated, not added
    EXPECT_EQ(Rows(), (Names{"Bar|Database|db", "Bar|Navigation|nav2"}));

    // Rename must change the stored row as well as the object, and leave the other Bar row of
    // another type alone.
    nav->Rename("Side");
    EXPECT_EQ(nav->Name, "Side");
    EXPECT_EQ(Rows(), (Names{"Bar|Database|db", "Side|Navigation|nav2"}));
    // Delete removes the row but keeps the object's fields, so Name still reads Side afterwards.
    nav->Delete();
    EXPECT_EQ(nav->Name, "Side");
    EXPECT_EQ(Rows(), Names{"Bar|Database|db"});

    // Only the type is set, so the row that Rename inserts has the new name and an empty start
    // code.
    GridTemplate fresh(&project);
    fresh.Type = GridTemplate::TypeToc;
    fresh.Rename("Contents"); // never stored: renaming stores it
    EXPECT_EQ(Rows(), (Names{"Bar|Database|db", "Contents|Toc|"}));
}

// Templates are stored out of name order, so the expected a, b shows that the listing sorts by
// name rather than by insertion.
TEST_F(GridTemplateTest, ListsByType) {
    Make("b", GridTemplate::TypeNavigation);
    Make("a", GridTemplate::TypeNavigation);
    Make("c", GridTemplate::TypeFormular);
    Make("d", GridTemplate::TypeFormular);
    Names names;
    Manager().GetGridTemplateNamesByType(names, GridTemplate::TypeNavigation);
    EXPECT_EQ(names, (Names{"a", "b"}));
    GridTemplateManager::GridTemplateList list;
    Manager().GetGridTemplatesByType(list, GridTemplate::TypeFormular);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front()->Name, "c");
    EXPECT_EQ(list.back()->Type, GridTemplate::TypeFormular);
    // The same vector is passed again. The expected result shows that the call replaces its
    // contents rather than appending to a and b.
    Manager().GetDistinctTypes(names);
    EXPECT_EQ(names, (Names{"Formular", "Navigation"}));
    // Returns the names of the Formular templates, c and d, again replacing the vector's contents.
    project.GetAllFormGridTemplateNames(names);
    EXPECT_EQ(names, (Names{"c", "d"}));
}

TEST_F(GridTemplateTest, CacheKeepsFoundTemplatesButNotMisses) {
    // The cache is switched on at the project and read back from the manager, showing the setting
    // is passed on.
    project.SetCacheActive(true);
    ASSERT_TRUE(Manager().IsCacheActive());
    // A miss still yields an object, an empty one, so callers test IsEmpty instead of null.
    const GridPtr missing = Manager().GetGridTemplate("Bar", GridTemplate::TypeArea);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->IsEmpty());

    // Added after the miss: found on the next call, then kept.
    Make("Bar", GridTemplate::TypeArea, "v1");
    const GridPtr first = Manager().GetGridTemplate("Bar", GridTemplate::TypeArea);
    EXPECT_EQ(first->StartCode, "v1");
    Make("Bar", GridTemplate::TypeArea, "v2");
    // The same pointer comes back while the row already holds v2, so a found template is served
    // from the cache without rereading.
    EXPECT_EQ(Manager().GetGridTemplate("Bar", GridTemplate::TypeArea), first);
    // A different type is a different key, as is a name that runs into the type.
    EXPECT_TRUE(Manager().GetGridTemplate("Bar", GridTemplate::TypeToc)->IsEmpty());
    // MakeCacheKey is static, so key collisions are checked directly, with no rows needed.
    EXPECT_NE(GridTemplateManager::MakeCacheKey("a1", GridTemplate::TypeArea),
              GridTemplateManager::MakeCacheKey("a", static_cast<GridTemplate::TypeEnum>(11)));

    // Clearing drops the kept entry, so the next lookup rereads the row and sees v2.
    project.ClearCache();
    EXPECT_EQ(Manager().GetGridTemplate("Bar", GridTemplate::TypeArea)->StartCode, "v2");
    // With the cache off, every lookup queries again, so v3 is seen at once.
    project.SetCacheActive(false);
    Make("Bar", GridTemplate::TypeArea, "v3");
    EXPECT_EQ(Manager().GetGridTemplate("Bar", GridTemplate::TypeArea)->StartCode, "v3");
}

} // namespace
