/*
 * Checks item templates, whose rows are keyed by name, type and article style together, and the
 * manager that finds, lists and caches them. Make stores a template at once, and Rows reads the
 * ItemTemplate table through its own database handle, so cached objects cannot mask what was
 * written. The tests cover Reset and the "-" style marker, names with quotes, the type texts of
 * TypeNone and of unknown types, and Store, Rename and Delete that each touch only the row of
 * their key. They also cover the sort order of the listing calls and a cache that, once on, keeps
 * both found templates and misses until the project clears it.
 */
#include "Template/TemplateDatabase.h"
#include "Template/TemplateFixture.h"

#include "Kavo/Data/DatabaseException.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProject.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <tuple>

namespace {

using Common::Template::ItemTemplate;
using Common::Template::ItemTemplateManager;
using Common::Template::TemplateProject;
using TemplateTest::TemplateFolders;
using ItemPtr = boost::shared_ptr<ItemTemplate>;
using Names = std::vector<CString>;

class ItemTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { project.Load(folders.folder.c_str()); }

    // The style is part of the key, so every caller must give one; "-" is the marker for no style.
    ItemPtr Make(const char* name, ItemTemplate::TypeEnum type, const char* style, const char* text = "") {
        auto item = boost::make_shared<ItemTemplate>(&project);
        item->Name = name;
        item->Type = type;
        item->ArticleStyleName = style;
        item->TextCode = text;
        item->Store();
        return item;
    }

    ItemTemplateManager& Manager() { return *project.GetItemTemplateManager(); }

    // Rows as "Name|Type|ArticleStyle|Text", in a stable order.
    Names Rows() {
        auto db = TemplateTest::OpenTemplateDatabase(folders.folder);
        Names rows;
        // Sorting on all three key columns keeps the order fixed even when rows share name and
        // type.
        for (auto r = db->Execute("SELECT * FROM ItemTemplate ORDER BY [Name], [Type], [ArticleStyle]"); !r.Eof(); r.MoveNext())
            rows.push_back(r.GetText("Name") + "|" + r.GetText("Type") + "|" + r.GetText("ArticleStyle") + "|" +
                           r.GetText("Text"));
        return rows;
    }

    TemplateFolders folders;
    TemplateProject project{nullptr, nullptr};
};

TEST_F(ItemTemplateTest, ResetLeavesDescriptionAndMarksNoStyle) {
    ItemTemplate item(&project);
    // A new template is already empty and carries "-" as its style, the same value Reset restores
    // below.
    EXPECT_TRUE(item.IsEmpty());
    EXPECT_EQ(item.ArticleStyleName, "-");
    item.Name = "n";
    item.Description = "kept";
    item.Type = ItemTemplate::TypeToc;
    item.ArticleStyleName = "News";
    item.TextCode = "t";
    item.EmptyItemCode = "e";
    // Every field is set first, so each check after Reset shows what it cleared: type, style and
    // both codes, while Description survives.
    item.Reset();
    EXPECT_TRUE(item.IsEmpty());
    EXPECT_EQ(item.Type, ItemTemplate::TypeNone);
    EXPECT_EQ(item.ArticleStyleName, "-");
    EXPECT_EQ(item.TextCode, "");
    EXPECT_EQ(item.EmptyItemCode, "");
    EXPECT_EQ(item.Description, "kept");
}

TEST_F(ItemTemplateTest, StoredTemplateIsFoundByItsWholeKey) {
    // The single quote in the name must survive storing for the lookup below to match.
    auto stored = Make("O'Brien", ItemTemplate::TypeArticle, "News", "<p>$text$</p>");
    stored->Description = "quoted";
    stored->EmptyItemCode = "<p/>";
    stored->Store(); // the same key: the row is updated, not added
    // A second row differs only in style. It must be added beside the first, not overwrite it.
    Make("O'Brien", ItemTemplate::TypeArticle, "Teaser", "teaser");

    const ItemPtr found = Manager().GetItemTemplate("O'Brien", ItemTemplate::TypeArticle, "News");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name, "O'Brien");
    EXPECT_EQ(found->Description, "quoted");
    EXPECT_EQ(found->Type, ItemTemplate::TypeArticle);
    EXPECT_EQ(found->ArticleStyleName, "News");
    EXPECT_EQ(found->TextCode, "<p>$text$</p>");
    EXPECT_EQ(found->EmptyItemCode, "<p/>");
    EXPECT_EQ(Manager().GetItemTemplate("O'Brien", ItemTemplate::TypeArticle, "Teaser")->TextCode, "teaser");
    EXPECT_EQ(Rows(), (Names{"O'Brien|Article|News|<p>$text$</p>", "O'Brien|Article|Teaser|teaser"}));

    // Each tuple changes one key part (type, style or name) of a stored row. Any one difference
    // makes a miss, returned as an empty template rather than null.
    for (const auto& [name, type, style] : {std::tuple{"O'Brien", ItemTemplate::TypeToc, "News"},
                                            std::tuple{"O'Brien", ItemTemplate::TypeArticle, "Other"},
                                            std::tuple{"Nobody", ItemTemplate::TypeArticle, "News"}}) {
        const ItemPtr missing = Manager().GetItemTemplate(name, type, style);
        ASSERT_TRUE(missing);
        EXPECT_TRUE(missing->IsEmpty());
    }
}

TEST_F(ItemTemplateTest, TypeTextsOfNoneAndUnknownTypes) {
    // The row plain||-| shows that TypeNone is stored as an empty type text.
    Make("plain", ItemTemplate::TypeNone, "-");
    EXPECT_EQ(Rows(), Names{"plain||-|"});
    // Inserted directly, bypassing the manager, with a type text that matches no enum value.
    TemplateTest::OpenTemplateDatabase(folders.folder)
        ->Execute("INSERT INTO ItemTemplate ([Name], [Type], [ArticleStyle]) VALUES ('odd', 'Weird', '-')");
    Names types;
    Manager().GetDistinctTypes(types);
    // Distinct types are returned as the stored texts, so both the empty text of TypeNone and the
    // unknown text appear, the empty one first.
    EXPECT_EQ(types, (Names{"", "Weird"}));
    ItemTemplateManager::ItemTemplateList list;
    // Only plain is listed for TypeNone: the query does not match the unknown text, even though
    // Load below reads that text as TypeNone.
    Manager().GetItemTemplatesByType(list, ItemTemplate::TypeNone);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->Name, "plain");
    // An unknown type text reads as no type.
    auto db = TemplateTest::OpenTemplateDatabase(folders.folder);
    auto row = db->Execute("SELECT * FROM ItemTemplate WHERE [Name]='odd'");
    ItemTemplate odd(&project);
    odd.Load(row);
    EXPECT_EQ(odd.Type, ItemTemplate::TypeNone);
}

// Store writes under the current name, type and style. After the style and then the type change,
// each Store adds a row and the earlier rows keep their values, giving three rows in the end.
TEST_F(ItemTemplateTest, ChangedStyleOrTypeStoresANewRow) {
    auto item = Make("card", ItemTemplate::TypeArticle, "News", "v1");
    item->ArticleStyleName = "Teaser";
    item->Store();
    item->Type = ItemTemplate::TypeOverview;
    item->Store();
    EXPECT_EQ(Rows(), (Names{"card|Article|News|v1", "card|Article|Teaser|v1", "card|Overview|Teaser|v1"}));
}

TEST_F(ItemTemplateTest, RenameChangesExactlyTheRowOfItsKey) {
    auto item = Make("card", ItemTemplate::TypeArticle, "News", "mine");
    // Both neighbours share the name and differ from the renamed row in one key part each, style
    // or type. Rename must leave both unchanged.
    Make("card", ItemTemplate::TypeArticle, "Teaser", "other style");
    Make("card", ItemTemplate::TypeToc, "News", "other type");
    item->Rename("box");
    EXPECT_EQ(item->Name, "box");
    EXPECT_EQ(Rows(), (Names{"box|Article|News|mine", "card|Article|Teaser|other style", "card|Toc|News|other type"}));

    // Never stored: renaming stores it under the new name.
    ItemTemplate fresh(&project);
    fresh.Type = ItemTemplate::TypeNavigation;
    fresh.Rename("nav");
    // No style was set, so the stored row carries the "-" marker, and the lookup must ask for it.
    EXPECT_EQ(Manager().GetItemTemplate("nav", ItemTemplate::TypeNavigation, "-")->Name, "nav");

    // Onto a key that exists (names compare in any letter case): refused, nothing lost.
    Make("taken", ItemTemplate::TypeArticle, "News", "theirs");
    const Names before = Rows();
    // The refused rename surfaces as the database's exception. Comparing with the snapshot shows
    // the row still has its old name and nothing was added.
    EXPECT_THROW(item->Rename("TAKEN"), Kavo::Data::DatabaseException);
    EXPECT_EQ(Rows(), before);
}

TEST_F(ItemTemplateTest, DeleteRemovesOnlyItsRowAndKeepsTheFields) {
    auto item = Make("card", ItemTemplate::TypeArticle, "News", "gone");
    Make("card", ItemTemplate::TypeArticle, "Teaser", "stays");
    // Only the row of this key is removed. The object keeps its fields, and a later Store puts the
    // row back.
    item->Delete();
    EXPECT_EQ(item->Name, "card");
    EXPECT_EQ(item->TextCode, "gone");
    EXPECT_EQ(Rows(), Names{"card|Article|Teaser|stays"});
    item->Store(); // a deleted template can be stored again
    EXPECT_EQ(Rows().size(), 2u);

    // A template that was never stored has no row to remove: Delete leaves both rows as they were
    // and does not throw.
    ItemTemplate empty(&project);
    empty.Delete();
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(ItemTemplateTest, ListsAreOrderedAsAsked) {
    Make("b", ItemTemplate::TypeArticle, "Teaser");
    Make("a", ItemTemplate::TypeArticle, "Teaser");
    Make("b", ItemTemplate::TypeArticle, "News");
    Make("c", ItemTemplate::TypeToc, "-");

    // The list starts with one element. The three names expected below show that the call replaces
    // the contents rather than appending.
    ItemTemplateManager::ItemTemplateList list{boost::make_shared<ItemTemplate>(&project)};
    Manager().GetItemTemplatesByType(list, ItemTemplate::TypeArticle);
    Names names;
    for (const auto& item : list) names.push_back(item->Name);
    // The list is sorted by name, and b appears twice, once for each of its styles.
    EXPECT_EQ(names, (Names{"a", "b", "b"}));

    // The same list is refilled with b's Article templates, which come back sorted by style: News
    // before Teaser.
    Manager().GetItemTemplates(list, "b", ItemTemplate::TypeArticle);
    Names styles;
    for (const auto& item : list) styles.push_back(item->ArticleStyleName);
    EXPECT_EQ(styles, (Names{"News", "Teaser"}));

    Manager().GetItemTemplateNamesByType(names, ItemTemplate::TypeToc);
    EXPECT_EQ(names, Names{"c"});
    // Only the types present are listed, alphabetically, and they replace the Toc names left in
    // the vector.
    Manager().GetDistinctTypes(names);
    EXPECT_EQ(names, (Names{"Article", "Toc"}));
}

TEST_F(ItemTemplateTest, CacheHandsOutTheSameObjectsUntilCleared) {
    Make("card", ItemTemplate::TypeArticle, "News", "n");
    Make("card", ItemTemplate::TypeArticle, "Teaser", "t");

    // Off: every lookup is a fresh query.
    const ItemPtr first = Manager().GetItemTemplate("card", ItemTemplate::TypeArticle, "News");
    // With the cache off, each lookup builds a new object, so the two pointers differ.
    EXPECT_NE(Manager().GetItemTemplate("card", ItemTemplate::TypeArticle, "News"), first);

    // The cache is switched on at the manager itself here, not through the project.
    Manager().SetCacheActive(true);
    const ItemPtr news = Manager().GetItemTemplate("card", ItemTemplate::TypeArticle, "News");
    const ItemPtr teaser = Manager().GetItemTemplate("card", ItemTemplate::TypeArticle, "Teaser");
    EXPECT_NE(news, teaser);
    EXPECT_EQ(teaser->TextCode, "t");
    // This miss is kept in the cache too, as the same pointer coming back after the store shows.
    const ItemPtr missing = Manager().GetItemTemplate("later", ItemTemplate::TypeArticle, "News");
    EXPECT_TRUE(missing->IsEmpty());

    // Stores do not reach the cache: the miss and the old text stay until ClearCache.
    Make("later", ItemTemplate::TypeArticle, "News");
    Make("card", ItemTemplate::TypeArticle, "News", "changed");
    EXPECT_EQ(Manager().GetItemTemplate("card", ItemTemplate::TypeArticle, "News"), news);
    EXPECT_EQ(Manager().GetItemTemplate("later", ItemTemplate::TypeArticle, "News"), missing);

    // Clearing the project's cache reaches the item manager: the changed text and the template
    // that was missing are both read afresh.
    project.ClearCache();
    EXPECT_EQ(Manager().GetItemTemplate("card", ItemTemplate::TypeArticle, "News")->TextCode, "changed");
    EXPECT_FALSE(Manager().GetItemTemplate("later", ItemTemplate::TypeArticle, "News")->IsEmpty());

    // Templates whose texts would run together alike keep keys, and cache entries, of their own.
    EXPECT_NE(ItemTemplateManager::MakeCacheKey("a", ItemTemplate::TypeArticle, "1x"),
              ItemTemplateManager::MakeCacheKey("a1", ItemTemplate::TypeArticle, "x"));
    // A bar inside a name or a style must not make two different keys equal.
    EXPECT_NE(ItemTemplateManager::MakeCacheKey("a|1", ItemTemplate::TypeArticle, "x"),
              ItemTemplateManager::MakeCacheKey("a", ItemTemplate::TypeArticle, "1|x"));
}

// Beyond the keys differing, cached lookups must not hand back one of these templates for the
// other.
TEST_F(ItemTemplateTest, CacheKeepsTemplatesWithRunTogetherKeysApart) {
    Make("a", ItemTemplate::TypeArticle, "1x", "first");
    Make("a1", ItemTemplate::TypeArticle, "x", "second");
    Manager().SetCacheActive(true);
    EXPECT_EQ(Manager().GetItemTemplate("a", ItemTemplate::TypeArticle, "1x")->TextCode, "first");
    EXPECT_EQ(Manager().GetItemTemplate("a1", ItemTemplate::TypeArticle, "x")->TextCode, "second");
}

} // namespace
