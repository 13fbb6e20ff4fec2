// The publish store: rows of the "Publishing" table chosen by a pattern item and flags,
// run against a real project database.
#include "Web/Project/WebProjectFixture.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Exception.h"
#include "Web/WebProject.h"
#include "Web/WebPublishStoreItemBase.h"
#include "Web/WebPublishStoreManagerBase.h"

#include <gtest/gtest.h>

#include <cmath>

using Common::Webbing::WebProject;
using Common::Webbing::WebPublishStoreItemBase;
using Common::Webbing::WebPublishStoreManagerBase;
using Flags = WebPublishStoreManagerBase::LoadFlagsEnum;

namespace {

// The host's item and manager, which reach the protected operations.
struct Item : WebPublishStoreItemBase {
    using WebPublishStoreItemBase::WebPublishStoreItemBase;
    using WebPublishStoreItemBase::Delete;
    using WebPublishStoreItemBase::Store;
};

struct Manager : WebPublishStoreManagerBase {
    using WebPublishStoreManagerBase::WebPublishStoreManagerBase;
    using WebPublishStoreManagerBase::DeleteMultipleItems;
    using WebPublishStoreManagerBase::LoadMultipleItems;
    using WebPublishStoreManagerBase::LoadSingleItem;
    using WebPublishStoreManagerBase::StoreSingleItem;

    // Paths runs a multi-item load and keeps only each row's PathName, in the order the load
    // returns them. A whole selection can then be compared as one vector. It fills a fresh list on
    // every call, so nothing from an earlier load is counted again.
    std::vector<CString> Paths(const WebPublishStoreItemBase& pattern, Flags flags) const {
        std::list<boost::shared_ptr<WebPublishStoreItemBase>> items;
        LoadMultipleItems(items, &pattern, flags);
        std::vector<CString> paths;
        for (const auto& item : items) paths.push_back(item->PathName);
        return paths;
    }
};

// Each test gets its own project folder, a project loaded on it and a manager bound to that
// project. Members are built in declaration order, so the folder exists before the project and the
// project before the manager that holds its address.
class PublishStoreTest : public ::testing::Test {
protected:
    // Loading in the constructor body runs after all members exist. It opens the project's
    // database, so Store and the raw SQL helpers work from the first line of every test.
    PublishStoreTest() { web.Load(folder.Path().c_str()); }

    // Add writes one row through the item's own Store and returns the ID the store gave it. The
    // test of a bare item below shows that empty names reach the table as NULL, not as empty text.
    long Add(const char* path, const char* templateName = "", const char* object = "", bool needDelete = false) {
        Item item(&web);
        item.PathName = path;
        item.TemplateName = templateName;
        item.ObjectName = object;
        item.NeedDelete = needDelete;
        item.Store();
        return item.ID;
    }
    // Rows counts the table through plain SQL rather than through the store, so replaces and
    // deletes are checked against what the database really holds.
    long Rows() { return Kavo::Convert::ToLong(Db().Execute("SELECT COUNT(*) FROM Publishing")[0]); }
    // This is the connection the settings hold for the project, and the store's rows are visible
    // through it.
    Kavo::Data::DataConnection& Db() { return web.Settings.get_Connection(); }

    WebTest::ProjectFolder folder;
    WebProject web{nullptr, nullptr};
    Manager manager{&web};
};

TEST_F(PublishStoreTest, ANewItemHasItsDefaultsAndCopiesEveryField) {
    const double before = COleDateTime::GetCurrentTime().GetOleDate();
    Item item(&web);
    EXPECT_TRUE(item.IsEmpty());
    EXPECT_EQ(item.Type, -1);
    // The date lies between a clock reading taken before construction and one taken after, so a
    // new item is stamped with the current time.
    EXPECT_GE(item.Date.GetOleDate(), before);
    EXPECT_LE(item.Date.GetOleDate(), COleDateTime::GetCurrentTime().GetOleDate());
    EXPECT_FALSE(item.NeedDelete || item.IsLocal);

    item.ID = 7;
    item.TemplateName = "t";
    item.Type = 3;
    item.Date = COleDateTime(2024, 2, 29, 13, 5, 9);
    item.NeedDelete = item.IsLocal = true;
    item.ObjectName = "o";
    item.PathName = "p";
    const Item copy(item);
    // Equal dumps check the copy field by field. The line search then shows the dump form is "Name
    // = value" per line, with booleans written as 1.
    EXPECT_EQ(copy.Dump(0), item.Dump(0));
    for (const char* line : {"ID = 7\n", "TemplateName = t\n", "Type = 3\n", "NeedDelete = 1\n", "IsLocal = 1\n",
                             "ObjectName = o\n", "PathName = p\n"})
        EXPECT_NE(copy.Dump(0).Find(line), -1) << line;
}

TEST_F(PublishStoreTest, StoreWritesEveryColumnAndLoadReadsItBack) {
    Item item(&web);
    item.TemplateName = "Main";
    item.Type = 4;
    item.Date = COleDateTime(2024, 2, 29, 13, 5, 9);
    item.IsLocal = true;
    item.ObjectName = "OBJ1";
    item.PathName = "out/index.html";
    item.Store();
    // Store gives the item a row and an ID, after which it no longer counts as empty.
    ASSERT_FALSE(item.IsEmpty());

    Item pattern(&web);
    pattern.ID = item.ID;
    // LoadByID selects by the pattern's ID alone, so the pattern's other default fields play no
    // part.
    const auto loaded = manager.LoadSingleItem(&pattern, Flags::LoadByID);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Dump(0), item.Dump(0));

    Item bare(&web);
    bare.Store();
    // The bare item's empty strings were stored as NULL in the Template, Object and Path columns.
    // This is why an empty template name later finds NULL rows.
    auto row = Db().Execute(Kavo::Data::Sql::Format("SELECT * FROM Publishing WHERE ID=%d", bare.ID));
    for (const char* column : {"Template", "Object", "Path"}) EXPECT_TRUE(row[column].IsNull()) << column;

    item.Delete();
    // Once the row is gone, the same lookup returns an empty pointer instead of throwing.
    EXPECT_FALSE(manager.LoadSingleItem(&pattern, Flags::LoadByID));
}

TEST_F(PublishStoreTest, ConditionsFindTheRowsTheirFieldsSelect) {
    // The apostrophe checks that a path with a quote is stored and matched as written.
    Add("a/it's.html", "T1", "PAGE-1");
    Add("a/other.html", "T2", "PAGE-2", true);
    Add("b/page.html", "", "ITEM-1");
    // This path would change a WHERE clause if it were pasted into SQL text. It is matched below
    // as a plain value.
    Add("x' OR '1'='1");
    // A row written by another program, its flags left NULL.
    Db().Execute("INSERT INTO Publishing ([Path], [Type]) VALUES ('c/null-flags.html', 2)");

    Item pattern(&web);
    pattern.PathName = "a/it's.html";
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByPath), std::vector<CString>{"a/it's.html"});
    pattern.PathName = "x' OR '1'='1";
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByPath).size(), 1u) << "the value never becomes SQL";

    pattern.ObjectName = "PAGE-%";
    // With LoadObjectLike the object name is a LIKE pattern, so "PAGE-%" matches PAGE-1 and PAGE-2
    // but not ITEM-1.
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByObject | Flags::LoadObjectLike),
              (std::vector<CString>{"a/it's.html", "a/other.html"}));
    EXPECT_TRUE(manager.Paths(pattern, Flags::LoadByObject).empty()) << "without LoadObjectLike % is a character";

    pattern.NeedDelete = false;
    // Of the five rows only a/other.html has NeedDelete set. The other four match false, and that
    // includes the raw row whose flag is NULL.
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByDelete).size(), 4u) << "NULL counts as false";
    pattern.IsLocal = false;
    pattern.Type = 2;
    // Conditions combine: the stored items keep the default Type -1, so Type 2 picks only the raw
    // row, and its NULL IsLocal passes as false.
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByLocal | Flags::LoadByType),
              std::vector<CString>{"c/null-flags.html"});

    pattern.TemplateName = "";
    // The three rows are b/page.html, the quoted path and the raw row. Each has no template,
    // either stored from "" or never written.
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByTemplate).size(), 3u) << "an empty name finds the NULL rows";
}

TEST_F(PublishStoreTest, DatesMatchToTheSecondAndANullDateFindsRowsWithoutOne) {
    Item dated(&web);
    dated.PathName = "dated.html";
    dated.Date = COleDateTime(2023, 12, 31, 23, 59, 58);
    dated.Store();
    Item undated(&web);
    undated.PathName = "undated.html";
    undated.Date = COleDateTime::Null();
    undated.Store();

    Item pattern(&web);
    pattern.Date = COleDateTime(2023, 12, 31, 23, 59, 58);
    // The stored date and the pattern are the same to the second, and this finds only the dated
    // row.
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByDate), std::vector<CString>{"dated.html"});
    pattern.Date = COleDateTime::Null();
    EXPECT_EQ(manager.Paths(pattern, Flags::LoadByDate), std::vector<CString>{"undated.html"});
    pattern.Date.SetStatus(COleDateTime::invalid);
    // An invalid date is refused with an exception rather than matched against any row.
    EXPECT_THROW(manager.Paths(pattern, Flags::LoadByDate), Kavo::ApplicationException);
}

TEST_F(PublishStoreTest, SingleLoadTakesTheFirstByPathThenTemplate) {
    Add("b.html", "A", "X");
    Add("a.html", "Z", "X");
    Add("a.html", "B", "X");
    Item pattern(&web);
    pattern.ObjectName = "X";
    const auto first = manager.LoadSingleItem(&pattern, Flags::LoadByObject);
    ASSERT_TRUE(first);
    // All three rows share object X. Ordering by path and then template puts a.html/B first,
    // though b.html and a.html/Z were added before it.
    EXPECT_EQ(first->PathName, "a.html");
    EXPECT_EQ(first->TemplateName, "B");

    std::list<boost::shared_ptr<WebPublishStoreItemBase>> list;
    manager.LoadMultipleItems(list, &pattern, Flags::LoadByObject);
    manager.LoadMultipleItems(list, &pattern, Flags::LoadByObject);
    // Each load adds its three rows to whatever the list already holds, so two loads give 3 + 3.
    EXPECT_EQ(list.size(), 6u) << "the list is appended to";

    pattern.ObjectName = "none";
    // No match gives an empty pointer.
    EXPECT_FALSE(manager.LoadSingleItem(&pattern, Flags::LoadByObject));
}

TEST_F(PublishStoreTest, StoreSingleKeepsOneRowPerPath) {
    const long old = Add("index.html", "Old");
    Add("other.html");
    Item item(&web);
    item.ID = old; // a row read earlier, which the store replaces
    item.PathName = "index.html";
    item.TemplateName = "New";
    // With LoadByPath the store removes every row with the item's path, including the old row the
    // item's ID points at. It then adds a new row, so the ID changes and the count stays at
    // index.html plus other.html.
    manager.StoreSingleItem(&item, Flags::LoadByPath);
    EXPECT_NE(item.ID, old) << "its old row was deleted, so the store added one";
    EXPECT_EQ(Rows(), 2);
    Item pattern(&web);
    pattern.PathName = "index.html";
    EXPECT_EQ(manager.LoadSingleItem(&pattern, Flags::LoadByPath)->TemplateName, "New");

    // Deleting by path leaves only other.html.
    manager.DeleteMultipleItems(&pattern, Flags::LoadByPath);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(PublishStoreTest, FlagsWithoutAConditionAreRefusedBeforeAnythingRuns) {
    Add("keep.html");
    Item pattern(&web);
    // LoadObjectLike only changes how an object condition matches and selects nothing itself. Like
    // zero flags, it is refused with an exception.
    EXPECT_THROW(manager.DeleteMultipleItems(&pattern, Flags::LoadObjectLike), Kavo::ApplicationException);
    EXPECT_THROW(manager.Paths(pattern, static_cast<Flags>(0)), Kavo::ApplicationException);
    // The row is still there, so the refusal happened before any delete reached the table.
    EXPECT_EQ(Rows(), 1);
}

} // namespace
