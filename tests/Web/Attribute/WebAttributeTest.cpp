// Attributes at three scopes, the manager's lookups and cache, inheritance up the page
// tree, placeholders, and rows that follow their pages and articles.
#include "Web/PageItem/PageItemFixture.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/ValidationException.h"
#include "Resources/ResourceIds.h"
#include "Web/WebAttribute.h"
#include "Web/WebAttributeManager.h"

#include <gtest/gtest.h>

namespace WebTest {
namespace {

namespace Ids = KtCommonWebTemplate::Resources;
using Common::Webbing::WebAttribute;
using AttributePtr = boost::shared_ptr<WebAttribute>;

// Builds a chain of three pages under the fixture's page, so lookups have ancestors to climb: c's
// parent is b, b's parent is a, and a's parent is the fixture's page.
class WebAttributeTest : public PageItemTest {
protected:
    void SetUp() override {
        // The base SetUp runs first because the page and the web project that MakePage uses come
        // from it.
        PageItemTest::SetUp();
        // shop (folder) > Home > a > b > c
        a = MakePage(page.get(), "A");
        b = MakePage(a.get(), "B");
        c = MakePage(b.get(), "C");
    }
    // With no page it makes a global attribute, with neither page nor article, and otherwise one
    // owned by that page. It stores at once so the row exists before any lookup, and it returns
    // the shared pointer so a test can change the attribute and store it again.
    AttributePtr Put(const char* name, const char* value, WebPage* on = nullptr) {
        AttributePtr attribute(on ? new WebAttribute(on) : new WebAttribute(&web, nullptr, nullptr));
        attribute->Name = name;
        attribute->Value = value;
        attribute->Store();
        return attribute;
    }
    // Passes true for inherit, so the lookup climbs ancestors and then globals. The tests here
    // treat a miss as an empty attribute, not a null one, so a miss resolves to an empty Value.
    CString Resolve(const char* name, const PagePtr& from) { return from->GetAttributeByName(name, true)->Value; }

    PagePtr a, b, c;
};

TEST_F(WebAttributeTest, ScopesAreStoredInTheIdColumns) {
    WebPage later(page.get()); // made for a page that is stored only afterwards
    WebAttribute onLater(&later);
    later.Name = "Later";
    later.Store();
    onLater.Name = "n";
    onLater.Store();
    EXPECT_EQ(onLater.PageID, 0) << "the field stays; the row gets the page's id";
    EXPECT_EQ(CountRows(Kavo::Data::Sql::Format(
                  "SELECT COUNT(*) FROM Attribute WHERE PageID=%d AND ArticleID IS NULL", later.ID)),
              1);

    ArticlePtr article = MakeArticle("News");
    WebAttribute onArticle(article.get());
    onArticle.Name = "n";
    onArticle.Store();
    EXPECT_EQ(CountRows(Kavo::Data::Sql::Format(
                  "SELECT COUNT(*) FROM Attribute WHERE ArticleID=%d AND PageID IS NULL", article->ID)),
              1);

    // A global attribute is stored with both PageID and ArticleID left NULL.
    Put("n", "global");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Attribute WHERE ArticleID IS NULL AND PageID IS NULL"), 1);
    EXPECT_EQ(web.AttributeManager->GetAttributeByName("N")->Value, "global") << "names ignore letter case";
    std::list<AttributePtr> globals;
    web.AttributeManager->GetAttributes(globals);
    // Three rows named n exist by now, but only the one with neither id counts as global.
    ASSERT_EQ(globals.size(), 1u) << "page and article attributes are not global";
    std::vector<CString> names;
    web.AttributeManager->GetDistinctNames(names);
    // All three rows share the name n, so only one distinct name comes back.
    EXPECT_EQ(names, std::vector<CString>{"n"});

    // Stored again: the same row.
    onArticle.Value = "changed";
    onArticle.Store();
    EXPECT_EQ(web.AttributeManager->GetAttributeByID(onArticle.ID)->Value, "changed");
    // Still three rows: storing an attribute that already has an ID updates its row instead of
    // adding one.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Attribute"), 3);
}

TEST_F(WebAttributeTest, ModesAndTheirTexts) {
    ArticlePtr article = MakeArticle("News");
    EXPECT_EQ(WebAttribute(&web, nullptr, nullptr).GetMode(), WebAttribute::AttributeModeGlobal);
    EXPECT_EQ(WebAttribute(a.get()).GetMode(), WebAttribute::AttributeModePage);
    EXPECT_EQ(WebAttribute(article.get()).GetMode(), WebAttribute::AttributeModeArticle);
    // When both a page and an article are given, the page decides the mode.
    EXPECT_EQ(WebAttribute(&web, a.get(), article.get()).GetMode(), WebAttribute::AttributeModePage);

    const struct {
        const char* text;
        WebAttribute::AttributeModeEnum mode;
    } cases[] = {{"global", WebAttribute::AttributeModeGlobal},
                 {"page", WebAttribute::AttributeModePage},
                 {"article", WebAttribute::AttributeModeArticle}};
    for (const auto& c : cases) {
        EXPECT_EQ(WebAttribute::GetModeFromString(c.text), c.mode);
        EXPECT_EQ(WebAttribute::GetStringFromMode(c.mode), c.text);
    }
    // Matching is exact and case-sensitive, and any text that is not a known mode falls back to
    // global.
    for (const char* other : {"Page", "ARTICLE", "", "pages"})
        EXPECT_EQ(WebAttribute::GetModeFromString(other), WebAttribute::AttributeModeGlobal) << other;
    // A value outside the three modes gives an empty string instead of failing.
    EXPECT_EQ(WebAttribute::GetStringFromMode(static_cast<WebAttribute::AttributeModeEnum>(7)), "");
}

TEST_F(WebAttributeTest, DisplayComparisonAndValidation) {
    WebAttribute attribute(&web, nullptr, nullptr);
    try {
        // An attribute with no name must throw a ValidationException whose message id is
        // IDS_ATTRIBUTE_NAME_MISSING.
        attribute.Validate();
        ADD_FAILURE() << "a nameless attribute passed";
    } catch (const ValidationException& e) {
        EXPECT_EQ(e.GetMessageId(), Ids::IDS_ATTRIBUTE_NAME_MISSING);
    }
    attribute.Name = "footer";
    attribute.Value = "first line\r\nsecond  line\nthird\r   end";
    EXPECT_NO_THROW(attribute.Validate());
    EXPECT_EQ(attribute.GetColumnDisplayText(0).GetString(), "footer");
    // Line breaks and runs of spaces collapse to single spaces. For example, "second
    // line\nthird\r   end" shows as "second line third end".
    EXPECT_EQ(attribute.GetColumnDisplayText(1).GetString(), "first line second line third end");
    // Column 2 shows Entail as yes or no. A new attribute reports yes, so Entail starts out true.
    EXPECT_EQ(attribute.GetColumnDisplayText(2).GetString(), Common::LoadMessageText(Ids::IDS_YES));
    attribute.Entail = false;
    EXPECT_EQ(attribute.GetColumnDisplayText(2).GetString(), Common::LoadMessageText(Ids::IDS_NO));

    WebAttribute other(attribute);
    other.Name = "FOOTER";
    other.Value = "zzz";
    // Column 0 compares names without regard to case. Column 1 compares values, and "first
    // line..." sorts before "zzz".
    EXPECT_EQ(attribute.CompareColumn(&other, 0), 0);
    EXPECT_LT(attribute.CompareColumn(&other, 1), 0);
}

TEST_F(WebAttributeTest, PageLookupsWithTheCacheStayPerPage) {
    web.SetCacheActive(true);
    ASSERT_TRUE(web.AttributeManager->IsCacheActive());
    Put("color", "red", a.get());
    Put("color", "blue", b.get());
    EXPECT_EQ(web.AttributeManager->GetAttributeByName("color", a.get())->Value, "red");
    EXPECT_EQ(web.AttributeManager->GetAttributeByName("color", b.get())->Value, "blue");
    EXPECT_EQ(web.AttributeManager->GetAttributeByName("COLOR", b.get())->Value, "blue");
    // The miss still returns an attribute: it is empty and carries the page it was asked for, so
    // callers need no null check.
    AttributePtr miss = web.AttributeManager->GetAttributeByName("color", c.get());
    EXPECT_TRUE(miss->IsEmpty());
    EXPECT_EQ(miss->PageID, c->ID);

    // A miss seen before is no longer one once the attribute is stored.
    Put("color", "green", c.get());
    EXPECT_EQ(web.AttributeManager->GetAttributeByName("color", c.get())->Value, "green");
    EXPECT_EQ(Resolve("color", c), "green");
    std::list<AttributePtr> own;
    // Given a page, GetAttributes returns only that page's own rows. It does not return b's or c's
    // rows, nor the globals.
    web.AttributeManager->GetAttributes(own, a.get());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.front()->Value, "red");

    // The site's own attributes are kept too, misses included, until one is stored.
    EXPECT_TRUE(web.AttributeManager->GetAttributeByName("site")->IsEmpty());
    Put("site", "s");
    EXPECT_EQ(web.AttributeManager->GetAttributeByName("SITE")->Value, "s");
    EXPECT_EQ(Resolve("site", c), "s");
}

TEST_F(WebAttributeTest, LookupClimbsToAncestorsThenGlobals) {
    Put("footer", "global footer");
    Put("only global", "g");
    Put("footer", "from A", a.get());
    AttributePtr notEntailed = Put("logo", "folder logo", shop.get());
    notEntailed->Entail = false; // does not stop the lookup
    notEntailed->Store();

    EXPECT_EQ(Resolve("footer", c), "from A");
    EXPECT_EQ(Resolve("footer", a), "from A");
    // The fixture's page has no footer of its own and neither has the folder above it, so the
    // global one applies.
    EXPECT_EQ(Resolve("footer", page), "global footer");
    EXPECT_EQ(Resolve("logo", c), "folder logo");
    EXPECT_EQ(Resolve("only global", c), "g");
    EXPECT_TRUE(c->GetAttributeByName("missing", true)->IsEmpty());
    // Without inherit only c's own rows are searched, and the footer sits on a.
    EXPECT_TRUE(c->GetAttributeByName("footer", false)->IsEmpty()) << "no climbing without inherit";
    EXPECT_EQ(a->GetAttributeByName("footer", false)->Value, "from A");

    std::list<AttributePtr> applying;
    // Each name appears once, with the value nearest to c. The global footer is hidden by A's,
    // while "only global" still comes from the site.
    web.AttributeManager->GetInheritedAttributes(applying, c.get());
    std::vector<CString> seen;
    for (const auto& attribute : applying) seen.push_back(attribute->Name + "=" + attribute->Value);
    EXPECT_EQ(seen, (std::vector<CString>{"footer=from A", "logo=folder logo", "only global=g"}));
}

TEST_F(WebAttributeTest, LookupEndsInDamagedTrees) {
    Put("footer", "global footer");
    Put("footer", "from A", a.get());
    // b's parent is c, whose parent is b: the walk from c comes round without meeting a.
    Connection().Execute(Kavo::Data::Sql::Format("UPDATE Page SET ParentPageID=%d WHERE ID=%d", c->ID, b->ID));
    // Cached pages and attributes still hold the old parent ids, so the cache is dropped before
    // resolving.
    web.ClearCache();
    // The walk must stop when it comes back round and fall to the global value instead of looping
    // forever.
    EXPECT_EQ(Resolve("footer", c), "global footer");
    // A page that is its own parent, and one whose parent row is gone.
    Connection().Execute(Kavo::Data::Sql::Format("UPDATE Page SET ParentPageID=%d WHERE ID=%d", a->ID, a->ID));
    Connection().Execute(Kavo::Data::Sql::Format("UPDATE Page SET ParentPageID=%d WHERE ID=%d", 99999, page->ID));
    web.ClearCache();
    // Fetch reads fresh copies so each page carries its changed ParentPageID. a owns a footer
    // itself, b is still caught in the cycle with c, and the fixture's page points at a parent id
    // that no row has.
    for (const PagePtr& p : {Fetch(a->ID), Fetch(b->ID), Fetch(page->ID)}) {
        SCOPED_TRACE(p->Name.GetString());
        EXPECT_NE(Resolve("footer", p), "");
        std::list<AttributePtr> applying;
        web.AttributeManager->GetInheritedAttributes(applying, p.get());
        // Only the name footer exists, so each page inherits exactly one attribute, whichever
        // scope supplies it.
        EXPECT_EQ(applying.size(), 1u);
    }
}

// With the cache on, every page of a build resolves through its ancestors from the rows read
// once; the nearest attribute wins as without the cache, the site's last.
TEST_F(WebAttributeTest, ResolvingUpTheTreeWithTheCacheGivesWhatTheTableGives) {
    Put("lang", "site");
    Put("lang", "a", a.get());
    Put("lang", "c", c.get());
    Put("color", "b", b.get());
    Put("footer", "site only"); // no page has one: no ancestor is asked
    // Each answer follows the name order and, within each name, the page order page, a, b, c. For
    // example, lang gives site, a, a, c: b has no lang, so it takes a's.
    const auto answers = [&] {
        std::vector<std::string> all;
        for (const char* name : {"lang", "LANG", "color", "none", "Footer"})
            for (const PagePtr& p : {page, a, b, c})
                all.push_back(web.AttributeManager->ResolveAttributeByName(name, p.get())->Value.str());
        return all;
    };
    const auto fromTable = answers();
    // color has no global row, so the fixture's page and a get "". The name "none" is empty for
    // all four pages.
    EXPECT_EQ(fromTable, (std::vector<std::string>{"site", "a", "a", "c", "site", "a", "a", "c", "", "", "b", "b",
                                                   "", "", "", "", "site only", "site only", "site only",
                                                   "site only"}));
    web.SetCacheActive(true);
    EXPECT_EQ(answers(), fromTable);
    // The second call must answer from the cache with exactly what the table gave.
    EXPECT_EQ(answers(), fromTable) << "asked again, from the cache";
    // A page that takes up a name only the site had is seen at once.
    Put("footer", "from b", b.get());
    // c now finds b's footer even though footer was known only at site level before, so storing
    // must refresh what the cache holds for that name.
    EXPECT_EQ(web.AttributeManager->ResolveAttributeByName("Footer", c.get())->Value, "from b");
    // b is below a, so a still gets the site value.
    EXPECT_EQ(web.AttributeManager->ResolveAttributeByName("Footer", a.get())->Value, "site only");
    web.SetCacheActive(false);
}

TEST_F(WebAttributeTest, PlaceholdersTakeTheValueThePageSees) {
    Put("url_postfix", "?lang=en");
    Put("url_postfix", "?lang=de", b.get());
    // This value itself looks like a placeholder, which tests that replaced text is never scanned
    // again.
    Put("self", "<#attribute(self)>");
    const struct {
        const char* text;
        const WebPage* page;
        const char* expected;
    } cases[] = {
        {"../c.html#attribute(url_postfix)", a.get(), "../c.html?lang=en"},
        {"../c.html#attribute(url_postfix)", c.get(), "../c.html?lang=de"},
        {"../c.html#attribute(url_postfix)", nullptr, "../c.html?lang=en"},
        {"#attribute(nowhere)x#attribute(url_postfix", a.get(), "x#attribute(url_postfix"},
        {"plain", a.get(), "plain"},
        {"", a.get(), ""},
        // A value holding a placeholder is put in as it is, not replaced again.
        {"#attribute(self)#attribute(self)", a.get(), "<#attribute(self)><#attribute(self)>"},
        // Placeholders near the end are replaced where they stand, many early ones in a copy.
        {"a#attribute(self)b#attribute(nowhere)", a.get(), "a<#attribute(self)>b"},
        {"#attribute(url_postfix)#attribute(url_postfix)#attribute(url_postfix)end", c.get(),
         "?lang=de?lang=de?lang=deend"},
    };
    for (const auto& each : cases) {
        // The CString overload returns a new string, and the std::string overload edits in place.
        // Both must give the same text for every case.
        EXPECT_EQ(web.AttributeManager->ReplaceAttributePlaceholders(CString(each.text), each.page), each.expected)
            << each.text;
        std::string inPlace = each.text;
        web.AttributeManager->ReplaceAttributePlaceholders(inPlace, each.page);
        EXPECT_EQ(inPlace, each.expected) << each.text;
    }
    // The page manager adds the placeholder to relative links while the global attribute exists.
    CString url = web.PageManager->GetRelativeVirtualPageUrlFromTo(a.get(), c.get(), nullptr, nullptr);
    EXPECT_NE(url.Find("#attribute(url_postfix)"), -1) << url;
}

TEST_F(WebAttributeTest, AttributesGoWithDeletedAndCopiedPagesAndArticles) {
    Put("keep", "global");
    Put("footer", "A's", a.get());
    Put("footer", "C's", c.get());
    ArticlePtr article = MakeArticle("News", a.get());
    WebAttribute onArticle(article.get());
    onArticle.Name = "teaser";
    onArticle.Value = "short";
    onArticle.Store();

    WebPage copy(&web);
    // The deep copy of a takes a's descendants and its article along, and each copied item gets
    // new attribute rows.
    copy.CopyAndStoreDeepFrom(a.get(), page.get());
    EXPECT_EQ(copy.GetAttributeByName("footer", false)->Value, "A's");
    // The copy owns its own row rather than sharing a's.
    EXPECT_NE(copy.GetAttributeByName("footer", false)->ID, a->GetAttributeByName("footer", false)->ID);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Attribute WHERE Name='footer'"), 4) << "A, C and their copies";
    EXPECT_EQ(CountRows(Kavo::Data::Sql::Format(
                  "SELECT COUNT(*) FROM Attribute WHERE Name='teaser' AND ArticleID<>%d", article->ID)),
              1)
        << "the copied article has its own";

    // Deleting a removes the rows of a, of its descendant c and of its article. The copies and the
    // global row stay.
    a->Delete();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Attribute WHERE Name='footer'"), 2) << "only the copies' stay";
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Attribute WHERE Name='teaser'"), 1) << "the source article's went";
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Attribute WHERE Name='keep'"), 1);

    ArticlePtr alone = MakeArticle("Alone");
    WebAttribute mine(alone.get());
    mine.Name = "teaser";
    mine.Store();
    alone->Delete();
    // Deleting an article on its own also removes the rows it owns.
    EXPECT_EQ(CountRows(Kavo::Data::Sql::Format("SELECT COUNT(*) FROM Attribute WHERE ArticleID=%d", alone->ID)), 0);
}

} // namespace
} // namespace WebTest
