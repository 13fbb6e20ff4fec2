/*
 * Tests of how grid definitions are read from template files. TemplateProject::GetGridDefinitions
 * scans a file into HtmlGridDefinition objects, and the tests check the fields each parameter
 * sets, the type names and the number parsing. ScanGridMarkup is compared, case by case, with two
 * reference regular expressions, and hostile inputs check that the scan stays linear. Further
 * tests cover following frames into other files, lookup by exact name and type, and errors and
 * encodings when a file is read. The fixture writes each template through TemplateFolders, and
 * Summary reduces a scan to "type:name" strings so that expected results fit on one line.
 */
#include "Template/TemplateFixture.h"

#include "Common/TemplateProjectException.h"
#include "Kavo/IO/IOException.h"
#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Template/GridMarkup.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/TemplateProject.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>

namespace {

using Common::Template::GridMarkup;
using Common::Template::HtmlGridDefinition;
using Common::Template::ScanGridMarkup;
using Common::Template::TemplateProject;
using TemplateTest::TemplateFolders;
using Names = std::vector<CString>;

// The value is inserted with no escaping, so a quote inside it ends the attribute early; one test
// case relies on this.
std::string Param(const std::string& name, const std::string& value) {
    return "<kt:param name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The name follows the opening tag directly, and the parameters follow the name; the trailing
// newline keeps grids apart when several are concatenated into one file.
std::string Grid(const std::string& type, const std::string& name, const std::string& params = "") {
    return "<kt:grid type=\"" + type + "\">" + name + params + "</kt:grid>\n";
}

class GridDefinitionsTest : public ::testing::Test {
protected:
    // Returns a fresh list on each call, so definitions from an earlier scan never mix with those
    // of this one.
    TemplateProject::GridDefinitionList Scan(const std::string& file) {
        TemplateProject::GridDefinitionList definitions;
        TemplateProject::GetGridDefinitions(CString(file), definitions);
        return definitions;
    }
    // "type:name" of each definition, in order.
    Names Summary(const std::string& file) {
        Names names;
        for (const auto& definition : Scan(file))
            names.push_back(HtmlGridDefinition::GetStringByGridType(definition->GridType) + ":" + definition->Name);
        return names;
    }

    TemplateFolders folders;
};

// The first grid's name is followed by spaces, a tab and a newline, and only "Main menu" must
// survive. Rows is given as "3x" and then "4", and the parameter named "unknown" must be ignored
// without an error.
TEST_F(GridDefinitionsTest, EveryParameterLandsInItsField) {
    const std::string file = folders.WriteTemplateFile(
        "page.htm",
        "<html><body>\n<kt:grid type=\"menu\">Main menu  \t\n  " + Param("grid-template", "Bar") + Param("rows", "3x") +
            Param("cols", "x") + Param("level", " -2") + Param("menu-number", "+7") + Param("item-template", "Entry") +
            Param("item-template-active", "On") + Param("filter", "a < b") + Param("sort", "Name DESC") +
            Param("unknown", "ignored") + Param("rows", "4") +
            "\n</kt:grid>\n<p>text</p>\n" +
            Grid("area", "Content", Param("area-name", "main") + Param("valid-articlestyle", "News;Teaser")) +
            Grid("Menu", "wrong case", Param("rows", "9")));

    const auto definitions = Scan(file);
    ASSERT_EQ(definitions.size(), 3u);
    const HtmlGridDefinition& menu = *definitions.front();
    EXPECT_EQ(menu.FileName, "page.htm");
    EXPECT_EQ(menu.GridType, HtmlGridDefinition::GridTypeMenu);
    EXPECT_EQ(menu.Name, "Main menu");
    EXPECT_EQ(menu.GridTemplateName, "Bar");
    EXPECT_EQ(menu.Rows, 4); // given twice: the last value
    // "x" has no leading digit, so ParseNumber yields 0.
    EXPECT_EQ(menu.Cols, 0);
    // " -2" shows that leading space is skipped and the sign is still read.
    EXPECT_EQ(menu.Level, -2);
    EXPECT_EQ(menu.MenuNumber, 7);
    EXPECT_EQ(menu.ItemTemplateName, "On"); // the last of the item-template parameters
    EXPECT_EQ(menu.ItemTemplateActiveName, "On");
    EXPECT_EQ(menu.ItemTemplateInactiveName, "");
    EXPECT_EQ(menu.Filter, "a < b");
    EXPECT_EQ(menu.Sort, "Name DESC");
    // Fields that a grid does not mention keep their empty or zero defaults.
    EXPECT_EQ(menu.AreaName, "");

    const HtmlGridDefinition& area = **std::next(definitions.begin());
    EXPECT_EQ(area.GridType, HtmlGridDefinition::GridTypeArea);
    EXPECT_EQ(area.Name, "Content");
    EXPECT_EQ(area.AreaName, "main");
    EXPECT_EQ(area.ValidArticleStyle, "News;Teaser");
    EXPECT_EQ(area.Rows, 0);
    EXPECT_EQ(area.GridTemplateName, "");

    // The type is compared exactly: "Menu" is no known type, but the grid is still read.
    const HtmlGridDefinition& odd = *definitions.back();
    EXPECT_EQ(odd.GridType, HtmlGridDefinition::GridTypeUnknown);
    EXPECT_EQ(odd.Name, "wrong case");
    // Parameters are still parsed for a grid of unknown type.
    EXPECT_EQ(odd.Rows, 9);
}

// The array lists the types in enum order, so index i must map to enum value i in both directions.
TEST(HtmlGridDefinitionTest, TypesAndNumbers) {
    const char* const types[] = {"area", "toc", "menu", "topmenu_item", "xmenu", "path", "data", "database"};
    for (int i = 0; i < static_cast<int>(std::size(types)); ++i) {
        EXPECT_EQ(HtmlGridDefinition::GetGridTypeByString(types[i]), i);
        EXPECT_EQ(HtmlGridDefinition::GetStringByGridType(static_cast<HtmlGridDefinition::GridTypeEnum>(i)), types[i]);
    }
    // Matching is exact: there is no case folding, no trimming and no removal of inner spaces.
    for (const char* other : {"", "MENU", "menu ", "data base"})
        EXPECT_EQ(HtmlGridDefinition::GetGridTypeByString(other), HtmlGridDefinition::GridTypeUnknown) << other;

    // A number is read as optional whitespace, an optional sign directly followed by digits, and
    // digits up to the first non-digit. So "- 5" gives 0, "1e3" gives 1, and a value beyond int
    // range is clamped, e.g. "99999999999" gives INT_MAX.
    const std::pair<const char*, int> numbers[] = {
        {"3x", 3},          {"x", 0},           {"", 0},     {"  12", 12},      {"-4", -4},   {"+5", 5},
        {"- 5", 0},         {"1e3", 1},         {"007", 7},  {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : numbers) EXPECT_EQ(HtmlGridDefinition::ParseNumber(text), value) << text;
}

TEST(GridMarkupTest, FindsWhatTheGridExpressionsFind) {
    using Kavo::Text::RegularExpressions::RegularExpression;
    using Kavo::Text::RegularExpressions::RegularExpressionMatchList;
    // The type takes word characters, underscores and spaces; the name is everything up to the
    // first '<'; the lazy body ends the match at the first closing tag.
    const RegularExpression gridPattern(
        CString(R"re(<kt:grid\s+type\s*=\s*"([\w_ ]+)"\s*>\s*([^<]+)\s*(.*?)</kt:grid>)re"), "s");
    // The value needs at least one character that is not a quote, so value="" never matches, and a
    // name without a value never matches either.
    const RegularExpression paramPattern(
        CString(R"re(<kt:param\s+name\s*=\s*"([\w_-]+)"\s+value\s*=\s*"([^"]+)"\s*/>)re"), "s");
    // Covers a missing or blank name, nesting, unclosed and unquoted tags, bytes beyond ASCII in
    // the type, and malformed parameters.
    const char* const cases[] = {
        "<kt:grid type=\"menu\">Nav<kt:param name=\"rows\" value=\"2\"/></kt:grid>",
        "<kt:grid type=\"menu\"></kt:grid>",                      // no name: not a grid
        "<kt:grid type=\"menu\"> \n </kt:grid>",                  // a blank name
        "<kt:grid type=\"menu\">a</kt:grid><kt:grid type=\"toc\">b</kt:grid>",
        "<kt:grid\n\ttype = \"top menu_1\" >\n  Spaced name \r\n<p/></kt:grid>",
        "<kt:grid type=\"me-nu\">dash is no type character</kt:grid>",
        "<kt:grid type=\"\">empty type</kt:grid>",
        "<kt:grid type=\"m\xC3\xA9nu\">letter beyond ASCII</kt:grid>",
        "<kt:grid type=\"m\xC2\xA9nu\">symbol beyond ASCII</kt:grid>",
        "<kt:grid type=\"menu\">unclosed",
        "<kt:grid type=\"menu\">a<kt:grid type=\"menu\">nested</kt:grid></kt:grid>",
        "<kt:grid type=\"menu\"><kt:grid type=\"toc\">second opening names the first</kt:grid>",
        "<kt:grid type=\"menu\">no tag after the name",
        "<kt:grid type=menu>unquoted</kt:grid><kt:grid type=\"path\">p</kt:grid>",
        "<kt:grid type=\"menu\">x<kt:param name=\"a\" value=\"\"/><kt:param name=\"b\" value=\"q\"q\"/>"
        "<kt:param name=\"c\"/><kt:param name=\"d\" value=\"ok\" /></kt:grid>",
        "<kt:grid type=\"menu\">O'Neil \"quoted\"<b>bold</b></kt:grid>",
    };
    // Count, offsets, type, name and parameters must all agree with the regex results for each
    // match.
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        RegularExpressionMatchList expected;
        gridPattern.Execute(CString(text), expected);
        const std::vector<GridMarkup> found = ScanGridMarkup(text);
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto& match = *expected[i];
            EXPECT_EQ(found[i].Begin, static_cast<std::size_t>(match.GetIndex()));
            // End is one past the last byte: the match's index plus its length.
            EXPECT_EQ(found[i].End, static_cast<std::size_t>(match.GetIndex() + match.GetLength()));
            EXPECT_EQ(found[i].Type, match.GetSubMatch(0));
            // The greedy [^<]+ also takes the whitespace that follows the name, so the expected
            // name is trimmed on the right to match what ScanGridMarkup returns.
            CString name = match.GetSubMatch(1);
            name.TrimRight();
            EXPECT_EQ(found[i].Name, name);
            RegularExpressionMatchList params;
            // Parameters are looked for only inside the body group, after the name.
            paramPattern.Execute(match.GetSubMatch(2), params);
            ASSERT_EQ(found[i].Params.size(), params.size());
            for (std::size_t p = 0; p < params.size(); ++p) {
                EXPECT_EQ(found[i].Params[p].first, params[p]->GetSubMatch(0));
                EXPECT_EQ(found[i].Params[p].second, params[p]->GetSubMatch(1));
            }
        }
    }
}

// Inputs on which a backtracking search takes the square of the size: the scan stays in
// one pass (a quadratic one would not finish here).
TEST_F(GridDefinitionsTest, HostileTemplatesAreScannedInOnePass) {
    // Reserving the full size first keeps building the 20000 repeats to a single allocation.
    auto repeat = [](const std::string& piece, std::size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i) text += piece;
        return text;
    };
    // Each case pairs 20000 openings that can never complete with one valid grid, and only that
    // grid is expected. In the last case each parameter is cut to 30 characters, ending just after
    // value="1 and so before its closing quote and "/>"; none of them matches, and "Big" is found
    // with no parameters.
    const std::pair<std::string, Names> cases[] = {
        {Grid("menu", "First") + repeat("<kt:grid type=\"menu\">name ", 20000), Names{"menu:First"}},
        {repeat("<kt:grid type=\"menu\"><b>", 20000) + Grid("toc", "Last"), Names{"toc:Last"}},
        {repeat("<kt:grid type=\"m\xC3\xA9nu", 20000) + Grid("path", "P"), Names{"path:P"}},
        {"<kt:grid type=\"menu\">Big" + repeat(Param("rows", "1").substr(0, 30), 20000) + "</kt:grid>",
         Names{"menu:Big"}},
    };
    for (const auto& [markup, expected] : cases) {
        EXPECT_EQ(Summary(folders.WriteTemplateFile("hostile.htm", markup)), expected);
    }
}

// Frames must be followed in the order the FRAMESET lists them, whatever the case of the tag and
// attribute names. A missing file, a path that leaves the templates folder, an absolute path and a
// URL are each skipped without an error.
TEST_F(GridDefinitionsTest, FramesetAppendsItsFramesInFramesetOrder) {
    const std::string frames = folders.WriteTemplateFile(
        "frames.htm", "<html>" + Grid("path", "In frameset") +
                          "<FRAMESET rows=\"20%,*\">\n"
                          "  <frame src=\"parts/body.htm\">\n"
                          "  <FRAME SRC=\"top.htm\">\n"
                          "  <frame src=\"missing.htm\">\n"
                          "  <frame src=\"../Outside.htm\">\n"
                          "  <frame src=\"/etc/hosts\">\n"
                          "  <frame src=\"http://example.com/x.htm\">\n"
                          "</FRAMESET></html>\n");
    folders.WriteTemplateFile("top.htm", Grid("menu", "Top"));
    folders.WriteTemplateFile("parts/body.htm", Grid("data", "Rows") + Grid("database", "Table"));
    // Beside the project's templates folder, so outside it: never read.
    folders.temp.Write("Designs/Blue/Outside.htm", Grid("toc", "Secret"));

    // The frameset file's own grid comes first, then body.htm's two grids in file order, then
    // top.htm's.
    EXPECT_EQ(Summary(frames), (Names{"path:In frameset", "data:Rows", "database:Table", "menu:Top"}));
    // Definitions found through frames still carry the frameset file's name.
    for (const auto& definition : Scan(frames)) EXPECT_EQ(definition->FileName, "frames.htm");
}

TEST_F(GridDefinitionsTest, GridIsFoundByExactNameAndType) {
    const std::string file = folders.WriteTemplateFile(
        "page.htm", Grid("menu", "Main", Param("rows", "1")) + Grid("toc", "Main", Param("rows", "2")) +
                        Grid("menu", "It's \"Main\"", Param("rows", "3")) + Grid("menu", "Main", Param("rows", "4")));
    using Type = HtmlGridDefinition::GridTypeEnum;
    // Lookup returns the first definition whose name and type both match exactly, so the later
    // "Main" menu with rows 4 is never returned.
    const std::tuple<const char*, Type, int> cases[] = {
        {"Main", HtmlGridDefinition::GridTypeMenu, 1}, // the first of two
        {"Main", HtmlGridDefinition::GridTypeToc, 2},
        {"It's \"Main\"", HtmlGridDefinition::GridTypeMenu, 3},
    };
    for (const auto& [name, type, rows] : cases) {
        const auto found = TemplateProject::GetGridDefinition(CString(file), name, type);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->Rows, rows) << name;
    }
    // The name comparison is case-sensitive, and a matching name under another type is not found.
    EXPECT_FALSE(TemplateProject::GetGridDefinition(CString(file), "main", HtmlGridDefinition::GridTypeMenu));
    EXPECT_FALSE(TemplateProject::GetGridDefinition(CString(file), "Main", HtmlGridDefinition::GridTypePath));
}

TEST_F(GridDefinitionsTest, UnreadableFilesRaiseAndLegacyTextIsRead) {
    TemplateProject::GridDefinitionList out;
    // A file that does not exist raises an IO error rather than yielding an empty list.
    EXPECT_THROW(TemplateProject::GetGridDefinitions(CString(folders.folder + "/templates/none.htm"), out),
                 Kavo::IO::IOException);
    // The byte order mark declares UTF-8, but the lone 0xE9 byte is not valid UTF-8, so reading
    // fails instead of falling back to the legacy encoding used below.
    const std::string broken = folders.WriteTemplateFile("broken.htm", "\xEF\xBB\xBF" + Grid("menu", "A\xE9"));
    EXPECT_THROW(TemplateProject::GetGridDefinitions(CString(broken), out), Common::Template::TemplateProjectException);

    // windows-1252 without a mark: read as text, the name comes back as UTF-8.
    const std::string legacy = folders.WriteTemplateFile("legacy.htm", Grid("menu", "Men\xFC"));
    EXPECT_EQ(Summary(legacy), Names{"menu:Men\xC3\xBC"});
}

} // namespace
