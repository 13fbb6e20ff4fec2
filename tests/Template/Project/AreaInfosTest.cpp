/*
 * Covers how a template project finds the areas of a web page's template. GetAreaInfos reads the
 * file named by the page's Template and collects each area grid, with its area-name and
 * valid-articlestyle parameters, into a map keyed by area name. It also returns the area names
 * joined into one string. A frameset template is followed into those of its frame files that exist
 * inside the template's folder, results can be cached per page ID, and broken or very large markup
 * must give no areas or an error naming the file. ScanAreaMarkup is compared directly with the
 * regular expressions it must agree with, and WebPageAreaInfo's style parsing and copying are
 * tested on their own.
 */
#include "Template/TemplateFixture.h"

#include "Common/TemplateProjectException.h"
#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Template/AreaMarkup.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageAreaInfo.h"

#include <gtest/gtest.h>

namespace {

using Common::Template::AreaMarkup;
using Common::Template::ScanAreaMarkup;
using Common::Template::TemplateProject;
using Common::Template::TemplateProjectException;
using Common::Template::TemplateProjectsManager;
using Common::Webbing::WebPage;
using Common::Webbing::WebPageAreaInfo;
using TemplateTest::TemplateFolders;
using AreaMap = std::map<CString, WebPageAreaInfo>;
using Styles = std::vector<CString>;

// Builds one area grid in exactly the form the scanner matches, with double quotes. The default
// style value * means every style and reads back as an empty style list.
std::string Area(const std::string& name, const std::string& styles = "*") {
    return "<kt:grid type=\"area\"><kt:param name=\"area-name\" value=\"" + name +
           "\"/><kt:param name=\"valid-articlestyle\" value=\"" + styles + "\"/></kt:grid>\n";
}

class AreaInfosTest : public ::testing::Test {
protected:
    void SetUp() override { project.Load(folders.folder.c_str()); }

    // A page whose template is the file name (without extension) given.
    CString Scan(const char* templateName, AreaMap& areas, long pageID = 7) {
        // The page needs no web project here. Its Template picks the file, and its ID separates
        // cache entries, as the cache test shows with pages 7 and 8.
        WebPage page(static_cast<Common::Webbing::WebProject*>(nullptr));
        page.ID = pageID;
        page.Template = templateName;
        return project.GetAreaInfos(&page, areas);
    }

    TemplateFolders folders;
    TemplateProjectsManager registry;
    // Unlike the grid and item fixtures, this project gets a registry. The missing-file test
    // expects the registry's error to come from it.
    TemplateProject project{nullptr, &registry};
};

TEST_F(AreaInfosTest, AreasAreKeyedByNameWithTheirStyles) {
    const std::string file = folders.WriteTemplateFile("twoarea.htm", TemplateTest::TwoAreaPage());
    // The map starts with a stale entry, and the size check shows GetAreaInfos clears it before
    // filling.
    AreaMap areas{{"stale", WebPageAreaInfo()}};
    EXPECT_EQ(Scan("twoarea", areas), "sidemain");
    ASSERT_EQ(areas.size(), 2u);
    const WebPageAreaInfo& main = areas.at("main");
    EXPECT_EQ(main.AreaName, "main");
    EXPECT_TRUE(main.ValidArticleStyles.empty()); // "*": every style
    EXPECT_EQ(areas.at("side").ValidArticleStyles, (Styles{"News", "Teaser"}));
    EXPECT_FALSE(main.IsFrameset);
    // Without frames, the template file and the source file are both the page's own file.
    EXPECT_EQ(main.TemplateFile, CString(file));
    EXPECT_EQ(main.SourceFile, CString(file));
    EXPECT_TRUE(main.ValidStyles2.empty());
}

TEST_F(AreaInfosTest, LaterAreaOfTheSameNameReplacesTheEarlier) {
    // main appears twice: the map keeps the styles of the later grid, split at the semicolon into
    // New and Newer.
    folders.WriteTemplateFile("dup.html", Area("main", "Old") + Area("side") + Area("main", "New;Newer"));
    AreaMap areas;
    Scan("dup", areas);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas.at("main").ValidArticleStyles, (Styles{"New", "Newer"}));
}

// Only top.htm and parts/body.htm add areas. missing.htm is absent, and the path climbing out of
// the folder and the http address yield nothing. The frame tags mix letter case and quote styles.
TEST_F(AreaInfosTest, FramesetCollectsTheAreasOfItsExistingFrameFiles) {
    const std::string frames = folders.WriteTemplateFile(
        "frames.htm", "<HTML><FRAMESET rows=\"20%,*\">\n"
                      "  <FRAME name=\"t\" SRC=\"top.htm\">\n"
                      "  <frame src='parts/body.htm' />\n"
                      "  <frame src=\"missing.htm\">\n"
                      "  <frame src=\"../../Outside.htm\">\n"
                      "  <frame src=\"http://example.com/x.htm\">\n"
                      "</FRAMESET></HTML>\n");
    const std::string top = folders.WriteTemplateFile("top.htm", Area("head"));
    const std::string body = folders.WriteTemplateFile("parts/body.htm", Area("main") + Area("side", "A"));
    // A file outside the template's folder is never read, even when it exists.
    folders.temp.Write("Designs/Outside.htm", Area("secret"));

    AreaMap areas;
    // Area names are joined in reverse of the order they are found, so head, from the first frame,
    // ends the string.
    EXPECT_EQ(Scan("frames", areas), "sidemainhead");
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas.at("head").SourceFile, CString(top));
    EXPECT_EQ(areas.at("main").SourceFile, CString(body));
    // Each area from a frameset is marked as such and records the frameset as its template file,
    // while SourceFile names the frame file it came from.
    for (const auto& [name, info] : areas) {
        EXPECT_TRUE(info.IsFrameset) << name;
        EXPECT_EQ(info.TemplateFile, CString(frames)) << name;
    }
}

TEST_F(AreaInfosTest, ActiveCacheKeepsTheResultUntilCleared) {
    const std::string file = folders.WriteTemplateFile("page.htm", Area("one"));
    AreaMap areas;
    // First scan with the cache off. Rewriting the file afterwards shows whether the next scan
    // reads it again.
    Scan("page", areas);
    folders.WriteTemplateFile("page.htm", Area("two"));
    EXPECT_EQ(Scan("page", areas), "two"); // cache off: read every time

    // This first cached scan of page 7 still reads the file and keeps the result, so the rewrite
    // that follows is not seen.
    project.SetCacheActive(true);
    EXPECT_EQ(Scan("page", areas), "two");
    folders.WriteTemplateFile("page.htm", Area("three") + Area("four"));
    EXPECT_EQ(Scan("page", areas), "two");
    // The map, too, is refilled from the cached result, not only the returned names.
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas.begin()->first, "two");
    EXPECT_EQ(Scan("page", areas, 8), "fourthree"); // another page ID is not cached yet

    // After clearing, page 7 reads the file again and gets both areas.
    project.ClearCache();
    EXPECT_EQ(Scan("page", areas), "fourthree");
    EXPECT_EQ(areas.size(), 2u);
}

// None of these match an area, and each must be handled without an exception. Unclosed grids,
// single quotes, another grid type and a capitalised type are refused; the byte inputs must not
// break reading the file.
TEST_F(AreaInfosTest, MarkupThatDoesNotMatchYieldsNoAreas) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"unterminated grid", "<kt:grid type=\"area\"><kt:param name=\"area-name\" value=\"x\"/>"},
        {"single quotes", "<kt:grid type='area'><kt:param name='area-name' value='x'/></kt:grid>"},
        {"other grid type", "<kt:grid type=\"navigation\"><kt:param name=\"area-name\" value=\"x\"/></kt:grid>"},
        {"type in capitals", "<kt:grid type=\"AREA\"><kt:param name=\"area-name\" value=\"x\"/></kt:grid>"},
        {"binary", std::string("\x00\xff\xfe<kt:grid", 11)},
        {"UTF-16 mark, odd length", std::string("\xff\xfe<\x00k", 5)},
    };
    for (const auto& [what, markup] : cases) {
        SCOPED_TRACE(what);
        folders.WriteTemplateFile("bad.htm", markup);
        AreaMap areas;
        // Nesting the check in EXPECT_NO_THROW reports a throw as a failure of this case, and the
        // scoped trace names the case.
        EXPECT_NO_THROW(EXPECT_EQ(Scan("bad", areas), ""));
        EXPECT_TRUE(areas.empty());
    }
}

TEST_F(AreaInfosTest, LegacySingleByteTemplateIsReadAsText) {
    // "Überschrift" in windows-1252: not UTF-8, yet its area is found and named correctly.
    folders.WriteTemplateFile("legacy.htm", "<p>\xdc</p>" + Area("\xdc" "berschrift"));
    AreaMap areas;
    // Both the returned name and the map key are UTF-8, so the single byte from the file was
    // converted, not copied.
    EXPECT_EQ(Scan("legacy", areas), "\xc3\x9c" "berschrift");
    EXPECT_EQ(areas.count("\xc3\x9c" "berschrift"), 1u);
}

// No file exists for this template. The exception raised while looking it up must name the
// template that was asked for.
TEST_F(AreaInfosTest, MissingTemplateFileRaisesTheRegistryError) {
    AreaMap areas{{"stale", WebPageAreaInfo()}};
    try {
        Scan("nothere", areas);
        // Reaching this line means Scan threw nothing.
        FAIL() << "no error";
    } catch (const TemplateProjectException& e) {
        EXPECT_GE(CString(e.GetMessage()).Find("nothere"), 0) << e.GetMessage();
    }
}

// With the mark at its start, the file must be UTF-8. The single byte after it breaks that, and
// the error must name the file's full path.
TEST_F(AreaInfosTest, TemplateThatIsNotUtf8AfterItsMarkIsNamedInTheError) {
    const std::string file = folders.WriteTemplateFile("marked.htm", "\xEF\xBB\xBF<p>\xdc</p>" + Area("x"));
    AreaMap areas;
    try {
        Scan("marked", areas);
        FAIL() << "no error";
    } catch (const TemplateProjectException& e) {
        EXPECT_GE(CString(e.GetMessage()).Find(file.c_str()), 0) << e.GetMessage();
    }
}

// Inputs on which a backtracking search takes minutes (about 8 s for 336 KB of unclosed
// openings, growing with the square of the size) and a linear scan milliseconds.
TEST_F(AreaInfosTest, HostileTemplatesAreScannedInOnePass) {
    // Builds the long inputs by repetition; reserving first avoids regrowing the string while it
    // is built.
    auto repeat = [](const std::string& piece, std::size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i) text += piece;
        return text;
    };
    struct Case {
        const char* what;
        std::string markup;
        const char* names;
    };
    // Each case holds exactly one complete area among markup that never closes or grows very
    // large. The scan must reach that area and find nothing else, frames that never end included.
    const Case cases[] = {
        {"unclosed openings after an area", Area("first") + repeat("<kt:grid type=\"area\">", 100000), "first"},
        {"unfinished parameters", "<kt:grid type=\"area\">" + repeat("<kt:param name=\"area-name\" value=\"x", 50000) +
                                      "<kt:param name=\"area-name\" value=\"last\"/></kt:grid>", "last"},
        // Larger than the match limit of a regular expression.
        {"area of 12 MB", "<kt:grid type=\"area\"><kt:param name=\"area-name\" value=\"big\"/>" +
                             std::string(12u << 20, 'x') + "</kt:grid>", "big"},
        {"frames that never end", "<frameset>" + repeat("<frame src=x ", 100000) + Area("main"), "main"},
    };
    for (const auto& [what, markup, names] : cases) {
        SCOPED_TRACE(what);
        folders.WriteTemplateFile("hostile.htm", markup);
        AreaMap areas;
        EXPECT_EQ(Scan("hostile", areas), names);
        EXPECT_EQ(areas.size(), 1u);
    }
}

// The scan finds what the regular expressions of the area and parameter markup find.
TEST(AreaMarkupTest, FindsWhatTheAreaExpressionsFind) {
    using Kavo::Text::RegularExpressions::RegularExpression;
    using Kavo::Text::RegularExpressions::RegularExpressionMatchList;
    // The s option lets . span line breaks. The area body is lazy, so it ends at the first closing
    // tag, and a parameter needs a double-quoted name of word characters, underscores or hyphens
    // and a non-empty value.
    const RegularExpression areaPattern(CString(R"re(<kt:grid\s+type\s*=\s*"area"\s*>(.*?)</kt:grid>)re"), "s");
    const RegularExpression paramPattern(
        CString(R"re(<kt:param\s+name\s*=\s*"([\w_-]+)"\s+value\s*=\s*"([^"]+)"\s*/>)re"), "s");
    const std::string param = "<kt:param name=\"area-name\" value=\"a\"/>";
    // These cover other kinds of space, missing space, nested and unterminated grids, a close
    // before an open, and parameters that are malformed or empty. Whatever the expressions make of
    // each, the scan must give the same.
    const char* const cases[] = {
        "<kt:grid type=\"area\"></kt:grid>",
        "<kt:grid\n\ttype = \"area\" >x</kt:grid><kt:grid type=\"area\">y</kt:grid>",
        "<kt:grid\xC2\xA0type=\"area\"\xE3\x80\x80>nbsp and ideographic space</kt:grid>",
        "<kt:grid\xC2\xA9type=\"area\">not a space</kt:grid>",
        "<kt:gridtype=\"area\"></kt:grid>",
        "<kt:grid type=\"area\"><kt:grid type=\"area\">nested</kt:grid></kt:grid>",
        "</kt:grid><kt:grid type=\"area\"> close first </kt:grid",
        "<kt:grid type=\"area\"><kt:grid type=\"area\"><kt:grid type=\"Area\"></kt:grid>",
        "<kt:grid type=\"area\"><kt:param name=\"a b\" value=\"1\"/><kt:param\nname=\"n_-9\"\nvalue = \"2\" /></kt:grid>",
        "<kt:grid type=\"area\"><kt:param name=\"x\" value=\"\"/><kt:param name=\"y\"value=\"v\"/></kt:grid>",
        "<kt:grid type=\"area\"><kt:param name=\"x\" value=\"<kt:param name=\" value=\"v\"/></kt:grid>",
        "<kt:grid type=\"area\"><kt:param name=\"x\" value=\"v\">unclosed param<kt:param name=\"y\" value=\"w\"/></kt:grid>",
    };
    std::vector<std::string> inputs(std::begin(cases), std::end(cases));
    // Text before and after the grid puts its offsets away from zero, and the repeated parameter
    // checks that duplicates are kept in order.
    inputs.push_back("<p>" + std::string("<kt:grid type=\"area\">") + param + param + "</kt:grid>tail");
    for (const std::string& text : inputs) {
        SCOPED_TRACE(text);
        RegularExpressionMatchList expected;
        areaPattern.Execute(CString(text), expected);
        const std::vector<AreaMarkup> found = ScanAreaMarkup(text);
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Begin and End are offsets into the input: End is one past the closing tag, i.e.
            // index plus length of the match.
            EXPECT_EQ(found[i].Begin, static_cast<std::size_t>(expected[i]->GetIndex()));
            EXPECT_EQ(found[i].End, static_cast<std::size_t>(expected[i]->GetIndex() + expected[i]->GetLength()));
            RegularExpressionMatchList params;
            // The expected parameters are those the parameter expression finds in the area's
            // captured body, not in the whole input.
            paramPattern.Execute(expected[i]->GetSubMatch(0), params);
            ASSERT_EQ(found[i].Params.size(), params.size());
            for (std::size_t p = 0; p < params.size(); ++p) {
                EXPECT_EQ(found[i].Params[p].first, params[p]->GetSubMatch(0));
                EXPECT_EQ(found[i].Params[p].second, params[p]->GetSubMatch(1));
            }
        }
    }
}

// The page's Template is left unset, and the area comes from default.htm even though the project
// has no registry.
TEST_F(AreaInfosTest, ProjectWithoutRegistryStillFindsItsTemplateFile) {
    folders.WriteTemplateFile("default.htm", Area("main"));
    TemplateProject standalone(nullptr, nullptr);
    standalone.Load(folders.folder.c_str());
    WebPage page(static_cast<Common::Webbing::WebProject*>(nullptr));
    AreaMap areas;
    EXPECT_EQ(standalone.GetAreaInfos(&page, areas), "main");
}

// First is added before each value, so every result shows AddValidArticleStyles appends. A lone *
// adds nothing, but inside a list it is kept as a name, and so are empty pieces between or after
// semicolons.
TEST(WebPageAreaInfoTest, ArticleStyleValuesAddTheirNames) {
    const std::pair<const char*, Styles> cases[] = {
        {"*", {}},
        {"News", {"News"}},
        {"News;Teaser", {"News", "Teaser"}},
        {"A;;B;", {"A", "", "B", ""}},
        {"*;News", {"*", "News"}},
    };
    for (const auto& [value, expected] : cases) {
        WebPageAreaInfo info;
        info.ValidArticleStyles.push_back("First");
        info.AddValidArticleStyles(value);
        Styles all{"First"};
        all.insert(all.end(), expected.begin(), expected.end());
        EXPECT_EQ(info.ValidArticleStyles, all) << value;
    }
}

// The copy and the assigned object each hold their own vectors: growing or clearing the copy
// leaves the source as it was.
TEST(WebPageAreaInfoTest, CopyIsIndependentOfItsSource) {
    WebPageAreaInfo source;
    source.AreaName = "main";
    source.ValidArticleStyles = {"News"};
    source.ValidStyles2 = {"Other"};
    WebPageAreaInfo copy(source);
    copy.ValidArticleStyles.push_back("Teaser");
    copy.ValidStyles2.clear();
    WebPageAreaInfo assigned;
    assigned = copy;
    EXPECT_EQ(source.ValidArticleStyles, Styles{"News"});
    EXPECT_EQ(source.ValidStyles2, Styles{"Other"});
    EXPECT_EQ(assigned.ValidArticleStyles, (Styles{"News", "Teaser"}));
    EXPECT_EQ(assigned.AreaName, "main");
}

} // namespace
