/*
 * Tests the item and add-row commands on a site with a linked design. SetUp adds the style News
 * with two labelled fields, a folder with the page Über uns, and the article Welcome on that page.
 * The page keeps its name, but its object id is Site$Ueber_uns, with the umlaut and the space
 * folded. One test sets article values and checks how item shows them. The other adds a database
 * style and rows, then checks row order, ids and refusals.
 */
#include "Tools/KtwebRun.h"

#include <string>

namespace {

class KtwebItemShow : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        // Each field is given as NAME:KIND:LABEL, and item shows the label in parentheses after
        // the field name.
        ASSERT_EQ(Ktweb("add-style " + site + " News 'Title:text-singleline:Headline' 'Link:url-select:More'").code, 0);
        ASSERT_EQ(Ktweb("add-folder " + site + " Site").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Site 'Über uns'").code, 0);
        ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Ueber_uns' main Welcome --style News").code, 0);
    }
};

} // namespace

TEST_F(KtwebItemShow, ShowsAnArticlesValuesByFieldWithLabelAndDisplayText) {
    // The '\'' sequence puts a literal apostrophe into the shell word. The double quotes and
    // umlauts come back unescaped in the display.
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Title 'Grüße \"von\" O'\\''Brien'").code, 0);
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Link 'oid://page/Site$Ueber_uns'").code, 0);
    // A field the style does not have is still stored and shown, marked as not in the style.
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Old 'kept'").code, 0);

    const Result r = Ktweb("item " + site + " Welcome_01");
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* expected : {"article Welcome [Welcome_01], style News\n",
                                 "  Title (Headline): Grüße \"von\" O'Brien\n",
                                 "  Link (More): Page 'Über uns'\n",
                                 "  Old (not in the style): kept\n",
                                 "on page Über uns [Site$Ueber_uns], area main, position 1\n"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;

    const Result missing = Ktweb("item " + site + " Nothing_01");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.out.find("no page item with the object id 'Nothing_01'"), std::string::npos) << missing.out;
}

TEST_F(KtwebItemShow, AddsDatabaseRowsAndShowsThemInTheStylesOrder) {
    // --sort Since --descending sets the row order that item uses for this style.
    ASSERT_EQ(Ktweb("add-style " + site +
                    " Prices --database --sort Since --descending Product:text-singleline:Produkt "
                    "'Price*:text-singleline' 'Since:datetime:Available since'")
                  .code,
              0);
    ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Ueber_uns' side 'Price list' --database --style Prices").code, 0);
    const Result first = Ktweb("add-row " + site + " Price_list_01 'Product=Größe \"XL\" <b>' Price=12,50 Since=2026-01-05");
    ASSERT_EQ(first.code, 0) << first.out;
    ASSERT_EQ(Ktweb("add-row " + site + " Price_list_01 \"Product=O'Brien's tea\" Price=3 Since=2026-03-01").code, 0);
    // Row ids stay positive 32-bit numbers, which every reader of the file can hold.
    const std::size_t at = first.out.find("added row ");
    ASSERT_NE(at, std::string::npos) << first.out;
    // The id is the number after "added row ", which is 10 characters long. stoll stops at the
    // first non-digit.
    const long long id = std::stoll(first.out.substr(at + 10));
    EXPECT_GT(id, 0);
    EXPECT_LE(id, 2147483647LL);

    const Result shown = Ktweb("item " + site + " Price_list_01");
    EXPECT_EQ(shown.code, 0) << shown.out;
    // Column widths count characters, not bytes. Größe "XL" has 10 characters and gets 4 spaces,
    // matching O'Brien's tea at 13 plus one. The <b> given in the value does not appear in the
    // table.
    const std::size_t tea = shown.out.find("| O'Brien's tea | 3     | 2026-03-01");
    const std::size_t xl = shown.out.find("| Größe \"XL\"    | 12,50 | 2026-01-05");
    EXPECT_NE(tea, std::string::npos) << shown.out;
    EXPECT_NE(xl, std::string::npos) << shown.out;
    // The tea row, dated later, must come before the XL row.
    EXPECT_LT(tea, xl) << "the newer row first: the style sorts by Since, descending\n" << shown.out;

    struct Case { std::string arguments; int code; const char* text; };
    // An unknown field or a word without "=" is refused, and so is an article given as the target
    // database.
    const Case refused[] = {
        {"add-row " + site + " Price_list_01 Colour=red", 1, "the style Prices has no field 'Colour'"},
        {"add-row " + site + " Price_list_01 Product", 2, "'Product' is not FIELD=VALUE"},
        {"add-row " + site + " Welcome_01 Product=x", 1, "no database with the object id 'Welcome_01'"},
    };
    for (const Case& c : refused) {
        const Result r = Ktweb(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << c.arguments << "\n" << r.out;
    }
    // Still two rows afterwards, so none of the refused add-row calls wrote anything.
    EXPECT_NE(Ktweb("item " + site + " Price_list_01").out.find("2 row(s)"), std::string::npos);
}
