// Two ktweb processes working on one project at once: adding pages and items below the
// same parent, and setting fields of the same article. Nothing may be taken twice or lost.
#include "Tools/KtwebRun.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebArticle.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebProject.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 40;

// A site with a linked design, the page "Home" and the article "Note_01" on it.
class KtwebConcurrency : public KtwebSiteWithDesignTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        ASSERT_EQ(Ktweb("add-folder " + site + " Site").code, 0);
        ASSERT_EQ(Ktweb("add-page " + site + " Site Home").code, 0);
        ASSERT_EQ(Ktweb("add-item " + site + " 'Site$Home' main Note --style News").code, 0);
    }

    // A shell loop of one process: each round adds a page and an item named after the
    // round (the other loop uses the same names, so both want the same object ids and
    // positions) and sets the article field F<loop>_<round>. Each success prints a line.
    std::string Loop(int loop) const {
        std::ostringstream script;
        const std::string tool = std::string("'") + KTWEB_TOOL_PATH + "'";
        script << "i=1\nwhile [ $i -le " << kRounds << " ]; do\n"
               << "  " << tool << " add-page " << site << " Site P$i >/dev/null && echo page\n"
               << "  " << tool << " add-item " << site << " 'Site$Home' main I$i --database >/dev/null && echo item\n"
               << "  " << tool << " set-item-value " << site << " Note_01 F" << loop
               << "_$i v$i >/dev/null && echo set F" << loop << "_$i v$i\n"
               << "  i=$((i+1))\ndone\n";
        return script.str();
    }

    long Count(Kavo::Data::DataConnection& db, const char* sql) { return Kavo::Convert::ToLong(db.Execute(sql)[0]); }
};

TEST_F(KtwebConcurrency, TwoProcessesTakeNothingTwiceAndLoseNoValue) {
    const std::string first = root.Write("loop1.sh", Loop(1)), second = root.Write("loop2.sh", Loop(2));
    const std::string out1 = root("out1.txt"), out2 = root("out2.txt");
    // Both loops at once; "timeout" bounds a loop that hangs.
    const std::string both = "timeout 120 sh '" + first + "' >'" + out1 + "' 2>&1 & timeout 120 sh '" + second +
                             "' >'" + out2 + "' 2>&1 & wait";
    ASSERT_EQ(std::system(both.c_str()), 0);

    // Every command succeeded; the lines of the reported values.
    std::vector<std::string> reported;
    for (const std::string& out : {out1, out2}) {
        const std::string text = TempFolder::Read(out);
        std::istringstream lines(text);
        int pages = 0, items = 0, sets = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line == "page") ++pages;
            else if (line == "item") ++items;
            else if (line.rfind("set ", 0) == 0) reported.push_back(line.substr(4)), ++sets;
        }
        EXPECT_EQ(kRounds, pages) << text;
        EXPECT_EQ(kRounds, items) << text;
        EXPECT_EQ(kRounds, sets) << text;
    }

    Kavo::Data::DataConnection db;
    db.Open(Kavo::Data::GenerateJetConnectionString(CString(root("MySite/web.mdb"))),
            Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
    EXPECT_EQ(2 + 2 * kRounds, Count(db, "SELECT COUNT(*) FROM Page"));
    EXPECT_EQ(0, Count(db, "SELECT COUNT(*) FROM (SELECT ObjectID FROM Page GROUP BY ObjectID HAVING COUNT(*) > 1)"))
        << "page object ids taken twice";
    EXPECT_EQ(0, Count(db, "SELECT COUNT(*) FROM (SELECT Position FROM Page GROUP BY ParentPageID, Position "
                           "HAVING COUNT(*) > 1)"))
        << "sibling pages on one position";
    EXPECT_EQ(1 + 2 * kRounds, Count(db, "SELECT COUNT(*) FROM PageItem"));
    EXPECT_EQ(0, Count(db, "SELECT COUNT(*) FROM (SELECT ObjectID FROM PageItem GROUP BY ObjectID "
                           "HAVING COUNT(*) > 1)"))
        << "item object ids taken twice";
    EXPECT_EQ(0, Count(db, "SELECT COUNT(*) FROM (SELECT Position FROM PageItem GROUP BY PageID, Area, Position "
                           "HAVING COUNT(*) > 1)"))
        << "items of one area on one position";
    db.Close();

    // Every value reported as set is in the article.
    Common::Template::TemplateProjectsManager templates;
    Common::Webbing::WebProject web{nullptr, &templates};
    web.Init();
    web.Load(root("MySite").c_str());
    const auto article =
        boost::dynamic_pointer_cast<Common::Webbing::WebArticle>(web.PageItemManager->GetPageItemByObjectID("Note_01"));
    ASSERT_TRUE(article && !article->IsEmpty());
    int lost = 0;
    for (const std::string& line : reported) {
        const std::size_t blank = line.find(' ');
        const CString field(line.substr(0, blank)), value(line.substr(blank + 1));
        const auto found = article->Values.find(field);
        if (found == article->Values.end() || Kavo::Convert::ToString(found->second) != value) ++lost;
    }
    EXPECT_EQ(0, lost) << "of " << reported.size() << " values reported as set";
    web.Close();
}

} // namespace
