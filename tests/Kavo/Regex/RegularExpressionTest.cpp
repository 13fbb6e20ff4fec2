#include "Kavo/Text/RegularExpressions/RegularExpression.h"

#include <gtest/gtest.h>

using namespace Kavo::Text::RegularExpressions;

namespace {

const char* const kAreaPattern = "<kt:grid\\s+type\\s*=\\s*\"area\"\\s*>(.*?)</kt:grid>";
const char* const kGridPattern = "<kt:grid\\s+type\\s*=\\s*\"([\\w_ ]+)\"\\s*>\\s*([^<]+)\\s*(.*?)</kt:grid>";
const char* const kParamPattern = "<kt:param\\s+name\\s*=\\s*\"([\\w_-]+)\"\\s+value\\s*=\\s*\"([^\"]+)\"\\s*/>";

std::vector<CString> SplitWith(const char* pattern, const CString& text) {
    std::vector<CString> parts{"stale"};
    RegularExpression(pattern).Split(text, parts);
    return parts;
}

} // namespace

TEST(RegularExpression, PageTemplateMarkupIsFound) {
    const CString page =
        "<html><body>\n"
        "<kt:grid type=\"area\">\n  <kt:param name=\"area-name\" value=\"main\"/>\n"
        "  <kt:param name=\"valid-articlestyle\" value=\"News;Text\" />\n</kt:grid>\n"
        "<kt:grid type = \"navigation\" >  Top menu \n <kt:param name=\"level\" value=\"2\"/></kt:grid>\n"
        "<KT:GRID type=\"area\"><kt:param name=\"area-name\" value=\"upper\"/></KT:GRID>\n"
        "<kt:grid type=\"area\"><kt:param name=\"area-name\" value=\"side\"/></kt:grid></body></html>";

    RegularExpressionMatchList areas;
    ASSERT_EQ(RegularExpression(kAreaPattern, "s").Execute(page, areas), 2); // matching is case-sensitive
    RegularExpressionMatchList params;
    RegularExpression param(kParamPattern, "s");
    ASSERT_EQ(param.Execute(areas[0]->GetSubMatch(0), params), 2);
    EXPECT_EQ(params[0]->GetSubMatch(0), "area-name");
    EXPECT_EQ(params[0]->GetSubMatch(1), "main");
    EXPECT_EQ(params[1]->GetSubMatch(1), "News;Text");
    param.Execute(areas[1]->GetSubMatch(0), params);
    EXPECT_EQ(params.at(0)->GetSubMatch(1), "side");

    // Without "s" the dot stops at line ends, so the multi-line area is missed.
    EXPECT_EQ(RegularExpression(kAreaPattern).Execute(page, areas), 1);

    RegularExpressionMatchList grids;
    // The last grid has no name before its first tag, so the grid pattern skips it.
    ASSERT_EQ(RegularExpression(kGridPattern, "s").Execute(page, grids), 2);
    EXPECT_EQ(grids[1]->GetSubMatch(0), "navigation");
    EXPECT_EQ(grids[1]->GetSubMatch(1), "Top menu \n "); // the caller trims the name
    EXPECT_EQ(grids[1]->GetSubMatch(2), "<kt:param name=\"level\" value=\"2\"/>");

    // Parameters with an empty or quoted value do not match.
    EXPECT_FALSE(param.Test("<kt:param name=\"a\" value=\"\"/>"));
    EXPECT_FALSE(param.Test("<kt:param name=\"a b\" value=\"x\"/>"));
}

TEST(RegularExpression, LazyMatchOverALargeTemplate) {
    CString body(std::string(2 * 1024 * 1024, 'x'));
    CString page = "<kt:grid type=\"area\">" + body + "\n" + body + "</kt:grid>";
    RegularExpressionMatchList matches;
    ASSERT_EQ(RegularExpression(kAreaPattern, "s").Execute(page, matches), 1);
    EXPECT_EQ(matches[0]->GetSubMatch(0).GetLength(), 2 * body.GetLength() + 1);
}

TEST(RegularExpression, SplitAtSemicolons) {
    struct Case {
        const char* text;
        std::vector<CString> parts;
    };
    const Case cases[] = {
        {"A;B", {"A", "B"}},
        {"A", {"A"}},
        {"a\\;b;c", {"a\\", "b", "c"}}, // "\;" in the pattern is a plain ";"; the text's backslash stays
        {"a;;b;", {"a", "", "b", ""}},
        {"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitWith("\\;", c.text), c.parts) << c.text;
    // Empty matches split between characters, not before the first or after the last.
    EXPECT_EQ(SplitWith("", "ab\xC3\xA4"), (std::vector<CString>{"a", "b", "\xC3\xA4"}));
    EXPECT_EQ(SplitWith("(,)", "x,y"), (std::vector<CString>{"x", "y"}));
}

TEST(RegularExpression, WordBoundariesKnowUmlauts) {
    // The folder rename puts "\b" around the old folder name.
    RegularExpression folder("\\bbild\\b");
    EXPECT_TRUE(folder.Test("media\\bild\\x.png"));
    EXPECT_TRUE(folder.Test("bild-2"));
    EXPECT_FALSE(folder.Test("bild\xC3\xA4r"));        // "bildär" is one word
    EXPECT_FALSE(folder.Test("\xC3\xBC""bild"));       // so is "übild"
    EXPECT_EQ(RegularExpression("\\b\xC3\x84rzte\\b").Replace("a\\\xC3\x84rzte\\b \xC3\x84rzteliste", "Team"),
              "a\\Team\\b \xC3\x84rzteliste");
    EXPECT_TRUE(RegularExpression("^\\w+$").Test("Stra\xC3\x9F""e"));
}

TEST(RegularExpression, FlagsChangeMatching) {
    struct Case {
        const char* pattern;
        const char* flags;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"\xC3\xA4rzte", "i", "\xC3\x84RZTE", true},
        {"\xC3\xA4rzte", "", "\xC3\x84RZTE", false},
        {"^b$", "m", "a\nb\nc", true},
        {"^b$", "", "a\nb\nc", false},
        {"^b$", "m", "a\r\nb\r\nc", true},
        {"a.b", "s", "a\nb", true},
        {"a.b", "", "a\nb", false},
        {"a b # comment", "x", "ab", true},
        {"\\.pdf$", "gi", "c:/docs/report.PDF", true},
        {"A.B", "IS", "a\nb", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegularExpression(c.pattern, c.flags).Test(c.text), c.matches) << c.pattern << " /" << c.flags;

    EXPECT_EQ(RegularExpression::ParseFlags("s i"), RegexFlags::DotAll | RegexFlags::IgnoreCase);
    EXPECT_THROW(RegularExpression("a", "q"), RegularExpressionException);

    // Changing pattern or flags takes effect on the next use.
    RegularExpression re;
    re.PutPattern("abc");
    EXPECT_FALSE(re.Test("ABC"));
    re.PutFlags("i");
    EXPECT_TRUE(re.Test("ABC"));
    RegularExpression copy(re);
    re.PutPattern("xyz");
    EXPECT_TRUE(copy.Test("ABC"));
    EXPECT_FALSE(re.Test("ABC"));
}

TEST(RegularExpression, ExecuteReportsGroupsAndBytePositions) {
    RegularExpressionMatchList matches;
    ASSERT_EQ(RegularExpression("(\\d+)(x)?").Execute("\xC3\xA4""12 345x", matches), 2);
    EXPECT_EQ(matches[0]->GetValue(), "12");
    EXPECT_EQ(matches[0]->GetIndex(), 2);
    EXPECT_EQ(matches[0]->GetLength(), 2);
    EXPECT_EQ(matches[0]->GetSubMatchCount(), 2);
    EXPECT_FALSE(matches[0]->GetGroup(2).Success);
    EXPECT_EQ(matches[0]->GetGroup(2).Index, -1);
    EXPECT_EQ(matches[1]->GetValue(), "345x");
    EXPECT_EQ(matches[1]->GetSubMatch(1), "x");
    EXPECT_FALSE(matches[1]->GetGroup(9).Success);

    // Empty matches advance by whole characters.
    ASSERT_EQ(RegularExpression("").Execute("\xC3\xA4z", matches), 3);
    EXPECT_EQ(matches[1]->GetIndex(), 2);
    EXPECT_EQ(RegularExpression("$", "m").Execute("a\r\nb", matches), 2); // not also between CR and LF
    EXPECT_EQ(RegularExpression("x").Execute("abc", matches), 0);
    EXPECT_TRUE(matches.empty());
}

TEST(RegularExpression, ReplaceWithGroupReferences) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"(\\w+)@(\\w+)", "joe@site ann@web", "$2:$1", "site:joe web:ann"},
        {"(\\d)", "a1b2", "${1}0", "a10b20"},
        {"(?<n>\\d)", "a1", "<${n}>", "a<1>"},
        {"o", "foo", "$$", "f$$"},
        {"o", "foo", "US$ 5", "fUS$ 5US$ 5"},     // a "$" that names nothing is literal
        {"b(x)?", "ab", "[$1]", "a[]"},            // an unmatched group inserts nothing
        {"x*", "abc", "-", "-a-b-c-"},
        {"\\\\", "a\\b", "/", "a/b"},
        {"world", "hello world", "$0!", "hello world!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegularExpression(c.pattern).Replace(c.text, c.replacement), c.result) << c.pattern;
    EXPECT_THROW(RegularExpression("(a)").Replace("a", "$2"), RegularExpressionException);
    EXPECT_THROW(RegularExpression("(a)").Replace("a", "${nope}"), RegularExpressionException);
    EXPECT_EQ(RegularExpression("a").Replace("a", RegularExpression::EscapeReplacement("$1 & $$")), "$1 & $$");
}

TEST(RegularExpression, EscapedTextMatchesItselfOnly) {
    const char* const literals[] = {"a.b*c", "(x)|[y]{2}?+", "path\\Ende\\Q\\E", "$^", "tab\there\nnew",
                                    "# not a comment", "\xC3\x84rzte & Co."};
    for (const char* literal : literals) {
        CString anchored = "^" + RegularExpression::Escape(literal) + "$";
        EXPECT_TRUE(RegularExpression(anchored).Test(literal)) << literal;
        EXPECT_TRUE(RegularExpression(anchored, RegexFlags::Extended).Test(literal)) << literal;
        EXPECT_FALSE(RegularExpression(anchored).Test(CString(literal) + "x")) << literal;
    }
    EXPECT_FALSE(RegularExpression(RegularExpression::Escape("a.c")).Test("abc"));
}

TEST(RegularExpression, FailuresRaiseClearExceptions) {
    RegularExpression broken("ab(c", "s");
    try {
        broken.Test("abc");
        FAIL();
    } catch (const RegularExpressionException& e) {
        EXPECT_EQ(e.GetPattern(), "ab(c");
        EXPECT_EQ(e.GetErrorOffset(), 4);
        CString message(e.what());
        EXPECT_NE(message.Find("ab(c"), -1) << message;
        EXPECT_NE(message.Find("offset 4"), -1) << message;
    }
    EXPECT_THROW(broken.Compile(), Kavo::Exception);
    RegularExpressionMatchList matches;
    EXPECT_THROW(RegularExpression("[").Execute("x", matches), RegularExpressionException);
    EXPECT_THROW(RegularExpression("a").Test("\xFF""a"), RegularExpressionException);
    // Runaway backtracking stops at the match limit instead of hanging.
    EXPECT_THROW(RegularExpression("(a+)+$").Test(CString(std::string(40, 'a')) + "b"), RegularExpressionException);
}
