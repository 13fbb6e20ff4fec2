#include "Tools/KtwebRun.h"

#include <string>

namespace {

class KtwebItemShow : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        ASSERT_EQ(Ktweb("add-style " + site + " News 'Title:text-singleline:Headline' 'Link:url-select:More'").code, 0);
        ASSERT_EQ(Ktweb("add-folder " + site + " Site").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Site 'Über uns'").code, 0);
        ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Ueber_uns' main Welcome --style News").code, 0);
    }
};

} // namespace

TEST_F(KtwebItemShow, ShowsAnArticlesValuesByFieldWithLabelAndDisplayText) {
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Title 'Grüße \"von\" O'\\''Brien'").code, 0);
    ASSERT_EQ(Ktweb("set-item-value " + site + " Welcome_01 Link 'oid://page/Site$Ueber_uns'").code, 0);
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
