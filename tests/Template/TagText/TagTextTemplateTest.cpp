/*
 * Tests the tag and text template managers of a loaded project: storing, reading, renaming and
 * deleting by name, how text kinds are stored as type texts, per-key caches, and generated unique
 * names. SetUp loads a fresh project for each test. AddTag and AddText write through the template
 * classes, while InsertNames and Rows go straight to the database. This lets each test check what
 * the managers store and read independently of the managers themselves.
 */
#include "Template/TemplateDatabase.h"
#include "Template/TemplateFixture.h"

#include "Kavo/Exception.h"
#include "Resources/ResourceIds.h"
#include "Template/TagTemplate.h"
#include "Template/TemplateProject.h"
#include "Template/TextTemplate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Common::Template::TagTemplate;
using Common::Template::TagTemplateManager;
using Common::Template::TemplateProject;
using Common::Template::TextTemplate;
using Common::Template::TextTemplateManager;
using TemplateTest::TemplateFolders;
using Names = std::vector<CString>;

class TagTextTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { project.Load(folders.folder.c_str()); }

    // Stores a tag with a fixed end code; an existing row of the same name is updated.
    void AddTag(const CString& name, const char* type = "HtmlStyle", const char* start = "<b>") {
        TagTemplate tag(&project);
        tag.Name = name;
        tag.Type = type;
        tag.StartTagCode = start;
        tag.EndTagCode = "</b>";
        tag.Store();
    }
    void AddText(const CString& name, TextTemplate::TypeEnum type, const char* typeName, const char* value = "v") {
        TextTemplate text(&project);
        text.Name = name;
        text.Type = type;
        text.TypeName = typeName;
        text.Value = value;
        text.Store();
    }
    // Rows of table as "Name|Type", by name.
    Names Rows(const char* table) {
        auto db = TemplateTest::OpenTemplateDatabase(folders.folder);
        Names rows;
        for (auto r = db->Execute(CString("SELECT * FROM ") + table + " ORDER BY [Name]"); !r.Eof(); r.MoveNext())
            rows.push_back(r.GetText("Name") + "|" + r.GetText("Type"));
        return rows;
    }
    // Inserts names directly, in one transaction.
    void InsertNames(const char* table, const std::vector<CString>& names) {
        // The rows are written inside one transaction that commits when the loop ends.
        auto db = TemplateTest::OpenTemplateDatabase(folders.folder);
        auto transaction = db->BeginTransaction();
        for (const CString& name : names)
            db->Execute(Kavo::Data::Sql::Format("INSERT INTO %s ([Name], [Type]) VALUES ('%s', 'x')",
                                                Kavo::Data::Sql::Fragment(table), name));
        transaction.Commit();
    }

    // Dereferences the manager the project created during SetUp's Load.
    TagTemplateManager& Tags() { return *project.GetTagTemplateManager(); }
    TextTemplateManager& Texts() { return *project.GetTextTemplateManager(); }

    TemplateFolders folders;
    TemplateProject project{nullptr, nullptr};
};

TEST_F(TagTextTemplateTest, TagTemplateIsStoredRenamedAndDeletedByName) {
    // Quotes in the name and the start code must be stored and read back unchanged.
    AddTag("It's \"bold\"", "HtmlStyle", "<b class='x'>");
    AddTag("Quote", "Block");
    const auto tag = Tags().GetTagTemplateByName("It's \"bold\"");
    ASSERT_FALSE(tag->IsEmpty());
    EXPECT_EQ(tag->Type, TagTemplate::HtmlStyleType());
    EXPECT_EQ(tag->StartTagCode, "<b class='x'>");
    EXPECT_EQ(tag->EndTagCode, "</b>");

    tag->StartTagCode = "<strong>";
    // Store updates the row of this name instead of adding one, and Rename changes the name in
    // place, so two rows remain.
    tag->Store(); // updates the row of its name
    tag->Rename("Strong");
    EXPECT_EQ(Rows("TagTemplate"), (Names{"Quote|Block", "Strong|HtmlStyle"}));
    EXPECT_EQ(Tags().GetTagTemplateByName("Strong")->StartTagCode, "<strong>");
    tag->Delete();
    EXPECT_EQ(Rows("TagTemplate"), Names{"Quote|Block"});
    // After Delete, lookups give an empty template rather than null, as does a null name.
    EXPECT_TRUE(Tags().GetTagTemplateByName("Strong")->IsEmpty());
    EXPECT_TRUE(Tags().GetTagTemplateByName(nullptr)->IsEmpty());

    // Reset keeps the type.
    tag->Reset();
    EXPECT_TRUE(tag->IsEmpty());
    EXPECT_EQ(tag->StartTagCode, "");
    EXPECT_EQ(tag->Type, "HtmlStyle");

    AddTag("Em");
    Names names;
    // Only Em remains of type HtmlStyle once Strong is deleted, while the distinct types still
    // include Block from Quote.
    Tags().GetTagTemplateNamesByType(names, "HtmlStyle");
    EXPECT_EQ(names, Names{"Em"});
    Tags().GetDistinctTypes(names);
    EXPECT_EQ(names, (Names{"Block", "HtmlStyle"}));
    TagTemplateManager::TagTemplateList list;
    Tags().GetTagTemplatesByType(list, "Block");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->Name, "Quote");
}

TEST_F(TagTextTemplateTest, TextTypesAreStoredAsTheirTextOrTheFreeName) {
    // TypeNone stores the free TypeName. A known kind stores its own text ("Form", "Sitesearch")
    // and ignores the given TypeName.
    AddText("legal", TextTemplate::TypeNone, "Legal", "Imprint");
    AddText("send", TextTemplate::TypeForm, "ignored");
    AddText("search", TextTemplate::TypeSitesearch, "");
    EXPECT_EQ(Rows("TextTemplate"), (Names{"legal|Legal", "search|Sitesearch", "send|Form"}));

    const auto legal = Texts().GetTextTemplate("legal");
    EXPECT_EQ(legal->Type, TextTemplate::TypeNone);
    EXPECT_EQ(legal->TypeName, "Legal");
    EXPECT_EQ(legal->Value, "Imprint");
    const auto send = Texts().GetTextTemplate("send", TextTemplate::TypeForm);
    EXPECT_EQ(send->Type, TextTemplate::TypeForm);
    EXPECT_EQ(send->TypeName, "Form");
    // A lookup by name and kind needs both to match.
    EXPECT_TRUE(Texts().GetTextTemplate("send", TextTemplate::TypeSitesearch)->IsEmpty());

    TextTemplateManager::TextTemplateList list;
    Texts().GetTextTemplatesByType(list, TextTemplate::TypeForm);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->Name, "send");
    Texts().GetTextTemplatesByType(list, CString("Legal"));
    ASSERT_EQ(list.size(), 1u);
    Names names;
    Texts().GetDistinctTypes(names);
    EXPECT_EQ(names, (Names{"Form", "Legal", "Sitesearch"}));
    Texts().GetTextTemplateNamesByType(names, "Sitesearch");
    EXPECT_EQ(names, Names{"search"});

    legal->Rename("O'Brien");
    EXPECT_EQ(Texts().GetTextTemplate("O'Brien")->Value, "Imprint");
    legal->Delete();
    EXPECT_TRUE(Texts().GetTextTemplate("O'Brien")->IsEmpty());
}

TEST_F(TagTextTemplateTest, CachesKeepHitsApartByKeyUntilCleared) {
    project.SetCacheActive(true);
    // These misses happen while caching is on, yet the stored rows are found below.
    EXPECT_TRUE(Tags().GetTagTemplateByName("b")->IsEmpty());
    EXPECT_TRUE(Texts().GetTextTemplate("t")->IsEmpty());
    // Misses are not kept.
    AddTag("b", "HtmlStyle", "<b>");
    AddText("t", TextTemplate::TypeForm, "", "v1");
    const auto tag = Tags().GetTagTemplateByName("b");
    const auto byName = Texts().GetTextTemplate("t");
    const auto byNameAndType = Texts().GetTextTemplate("t", TextTemplate::TypeForm);
    EXPECT_EQ(byName->Value, "v1");
    // Lookups by name and by name plus type use separate caches, so they return separate objects.
    EXPECT_NE(byName, byNameAndType); // two caches
    // The rows are rewritten after the first hits, and lookups still return the cached objects
    // with the old content.
    AddTag("b", "HtmlStyle", "<i>");
    AddText("t", TextTemplate::TypeForm, "", "v2");
    EXPECT_EQ(Tags().GetTagTemplateByName("b"), tag);
    EXPECT_EQ(Texts().GetTextTemplate("t"), byName);
    EXPECT_EQ(Texts().GetTextTemplate("t", TextTemplate::TypeForm), byNameAndType);
    // A key that was never looked up reads the database, and no row has this type.
    EXPECT_TRUE(Texts().GetTextTemplate("t", TextTemplate::TypeSitesearch)->IsEmpty());

    project.ClearCache();
    // After ClearCache every lookup reads the new rows again.
    EXPECT_EQ(Tags().GetTagTemplateByName("b")->StartTagCode, "<i>");
    EXPECT_EQ(Texts().GetTextTemplate("t")->Value, "v2");
    EXPECT_EQ(Texts().GetTextTemplate("t", TextTemplate::TypeForm)->Value, "v2");
}

TEST_F(TagTextTemplateTest, UniqueNamesGrowByTheCounter) {
    InsertNames("TagTemplate", {"Box", "Box2", "It's"});
    InsertNames("TextTemplate", {"box"});
    const std::pair<const char*, const char*> tagCases[] = {
        {"Free", "Free"}, {"Box", "Box23"}, {"BOX", "BOX23"}, {"It's", "It's2"}, {"", ""}};
    for (const auto& [wanted, expected] : tagCases) EXPECT_EQ(Tags().GetUniqueTagTemplateName(wanted), expected) << wanted;
    // The text table holds only "box", so "Box2" is free there: each manager checks its own table.
    EXPECT_EQ(Texts().GetUniqueTextTemplateName("Box"), "Box2");
}

TEST_F(TagTextTemplateTest, UniqueNameGivesUpRatherThanOfferANameTooLongToStore) {
    // Box, Box2, Box23, ... taken as long as a name fits the column (50 characters).
    std::vector<CString> taken{"Box"};
    for (int counter = 2;; ++counter) {
        CString next;
        // Builds the chain Box, Box2, Box23, Box234, ..., each candidate adding the next counter
        // to the one before.
        next.Format("%s%d", taken.back(), counter);
        if (next.GetLength() > 50) break;
        taken.push_back(next);
    }
    // Every name but the last one that fits is taken, so the last one is offered.
    InsertNames("TagTemplate", {taken.begin(), taken.end() - 1});
    EXPECT_EQ(Tags().GetUniqueTagTemplateName("Box"), taken.back());

    // Once that last name is taken too, the next candidate would exceed 50 characters, so both
    // managers raise their own message id with the same text.
    InsertNames("TagTemplate", {taken.back()});
    InsertNames("TextTemplate", taken);
    for (const auto& [call, id] :
         {std::pair{std::function<void()>([&] { Tags().GetUniqueTagTemplateName("Box"); }),
                    KtCommonWebTemplate::Resources::IDS_TAGTEMPLATE_NAME_GENERATION_FAILED},
          std::pair{std::function<void()>([&] { Texts().GetUniqueTextTemplateName("Box"); }),
                    KtCommonWebTemplate::Resources::IDS_TEXTTEMPLATE_NAME_GENERATION_FAILED}}) {
        try {
            call();
            ADD_FAILURE() << "no exception for message " << id;
        } catch (const Kavo::ApplicationException& e) {
            EXPECT_EQ(e.GetMessageId(), id);
            EXPECT_STREQ(e.what(), "Cannot generate name (tried too often).");
        }
    }
}

} // namespace
