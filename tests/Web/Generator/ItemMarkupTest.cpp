/*
 * Checks the item markup renderer. RenderItemMarkup replaces kt: elements in a template with
 * values from an IItemMarkupValues, escapes them as HTML unless the field is marked as markup, and
 * leaves all other text unchanged. Malformed elements are left out of the output and reported as
 * MarkupProblem entries carrying their line. ScanItemMarkup scans a template once, so
 * AppendItemMarkup and RenderItemMarkup can reuse that scan with different values. EscapeHtml and
 * AppendEscapedHtml are also tested on their own.
 */
#include "Web/Generator/ItemMarkup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Common::Webbing::Generator;

// An item with a plain field "Title", a markup field "Body" and their labels.
class Values : public IItemMarkupValues {
public:
    // Returns false for a name not in fields, which the renderer reports as no field of that name.
    bool GetFieldText(const CString& name, CString& text, bool& isMarkup) const override {
        const auto found = fields.find(name.GetString());
        if (found == fields.end()) return false;
        text = found->second.first.c_str();
        isMarkup = found->second.second;
        return true;
    }
    // Every known field has the label "Label of " plus its name.
    bool GetFieldLabel(const CString& name, CString& label) const override {
        if (!fields.count(name.GetString())) return false;
        label = ("Label of " + std::string(name.GetString())).c_str();
        return true;
    }
    CString GetPageName() const override { return "Caf\xC3\xA9 & \"Bar\""; }
    CString GetPageUrl() const override { return "../news/caf\xC3\xA9.html"; }
    CString GetItemName() const override { return "<Item>"; }
    COleDateTime GetDate() const override { return COleDateTime(2026, 3, 7, 9, 5, 0); }

    // Title holds script text marked as plain, so it must come out escaped. Body is marked as
    // markup and must come out unchanged.
    std::map<std::string, std::pair<std::string, bool>> fields{
        {"Title", {"<script>alert('x')</script>", false}},
        {"Body", {"<p>Hello <b>world</b></p>", true}},
    };
};

// Renders with a fresh Values, so each call sees the same fixed item.
std::string Render(const std::string& text, std::vector<MarkupProblem>* problems = nullptr) {
    return RenderItemMarkup(text, Values(), problems).GetString();
}

// Each element is wrapped in brackets to show nothing is added around it. A kt:grid element is
// copied unchanged and not reported, unlike an unknown kt: element. The format attribute of
// kt:date takes % codes, and without it the date is written year-month-day.
TEST(ItemMarkup, EachElementRendersItsValueEscapedUnlessMarkup) {
    const struct {
        const char* markup;
        const char* expected;
    } cases[] = {
        {"<kt:field name=\"Title\"/>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"<kt:field name='Body' />", "<p>Hello <b>world</b></p>"},
        {"<kt:label name=\"Title\"/>", "Label of Title"},
        {"<kt:page-name/>", "Caf\xC3\xA9 &amp; &quot;Bar&quot;"},
        {"<kt:page-url/>", "../news/caf\xC3\xA9.html"},
        {"<kt:item-name />", "&lt;Item&gt;"},
        {"<kt:date/>", "2026-03-07"},
        {"<kt:date format=\"%d.%m.%Y %H:%M\"/>", "07.03.2026 09:05"},
        {"<kt:grid type=\"area\">Main</kt:grid>", "<kt:grid type=\"area\">Main</kt:grid>"},
    };
    for (const auto& c : cases) {
        std::vector<MarkupProblem> problems;
        EXPECT_EQ(Render(std::string("[") + c.markup + "]", &problems), std::string("[") + c.expected + "]") << c.markup;
        EXPECT_TRUE(problems.empty()) << c.markup;
    }
}

TEST(ItemMarkup, TextAroundAndBetweenElementsStaysAsItIs) {
    EXPECT_EQ(Render("<h1><kt:page-name/></h1>\n<div><kt:field name=\"Body\"/></div><kt:item-name/>"),
              "<h1>Caf\xC3\xA9 &amp; &quot;Bar&quot;</h1>\n<div><p>Hello <b>world</b></p></div>&lt;Item&gt;");
    // A bare "<" or an unfinished "<kt" at the end is plain text and raises no problem.
    EXPECT_EQ(Render("no markup < here <kt"), "no markup < here <kt");
}

TEST(ItemMarkup, MalformedElementsAreLeftOutAndReportedWithTheirLine) {
    const struct {
        const char* markup;
        const char* rendered;
        const char* why;
    } cases[] = {
        {"<kt:field/>", "", "needs a name"},
        {"<kt:field name=\"Title\">", "", "has no \"/>\""},
        {"<kt:field name=\"Title<b>x</b>", "<b>x</b>", "unclosed value"},
        {"<kt:field name=\"Title\"<b>x</b>", "<b>x</b>", "has no \"/>\""},
        {"<kt:field name=Title/>", "", "without a quoted value"},
        {"<kt:field name=\"A\" name=\"B\"/>", "", "twice"},
        {"<kt:field name=\"Title\" size=\"3\"/>", "", "unknown attribute"},
        {"<kt:summary/>", "", "no known element"},
        {"<kt: />", "", "no element name"},
        {"<kt:field name=\"Nope\"/>", "", "no field named \"Nope\""},
    };
    for (const auto& c : cases) {
        std::vector<MarkupProblem> problems;
        EXPECT_EQ(Render(std::string("a\nb") + c.markup + "<i>ok</i><kt:item-name/>", &problems),
                  std::string("a\nb") + c.rendered + "<i>ok</i>&lt;Item&gt;")
            << c.markup;
        ASSERT_EQ(problems.size(), 1u) << c.markup;
        EXPECT_EQ(problems[0].Line, 2) << c.markup;
        EXPECT_NE(std::string(problems[0].Message.GetString()).find(c.why), std::string::npos)
            << c.markup << ": " << problems[0].Message.GetString();
    }
}

// Only & < > " and ' are replaced. Every other byte, those above ASCII included, is copied as it
// is.
TEST(ItemMarkup, EscapingReplacesOnlyTheFiveCharacters) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"&<>\"'", "&amp;&lt;&gt;&quot;&#39;"},
        {"<a>", "&lt;a&gt;"},
        {"x&&y", "x&amp;&amp;y"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"}, // bytes beyond ASCII stay
        // Long texts are read in blocks: characters at a block's first and last byte, in
        // a later block, and in the short tail.
        {"<123456789abcde>0123456789abcdef", "&lt;123456789abcde&gt;0123456789abcdef"},
        {"0123456789abcdef0123456789abcde'xy\"", "0123456789abcdef0123456789abcde&#39;xy&quot;"},
        {"a long plain text without any of them", "a long plain text without any of them"},
    };
    // Both forms must give the same result, and AppendEscapedHtml must add after the "[" already
    // in out.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeHtml(c.text), c.expected) << c.text;
        std::string out = "[";
        AppendEscapedHtml(out, c.text);
        EXPECT_EQ(out, std::string("[") + c.expected) << c.text;
    }
}

// One scan serves two appends, and each adds after what out already holds.
TEST(ItemMarkup, AppendingKeepsWhatTheBufferHolds) {
    const std::string text = "<b><kt:item-name/></b>";
    const ItemMarkupScan scan = ScanItemMarkup(text);
    std::string out = "before|";
    AppendItemMarkup(out, text, scan, Values(), nullptr);
    AppendItemMarkup(out, text, scan, Values(), nullptr);
    EXPECT_EQ(out, "before|<b>&lt;Item&gt;</b><b>&lt;Item&gt;</b>");
}

TEST(ItemMarkup, EachDateIsWrittenInItsOwnFormat) {
    // Dates and formats in turn: a kept text must never stand in for another.
    struct Dated : Values {
        COleDateTime date;
        COleDateTime GetDate() const override { return date; }
    } values;
    const std::string text = "<kt:date/>|<kt:date format=\"%d.%m.%Y\"/>";
    const ItemMarkupScan scan = ScanItemMarkup(text);
    const struct {
        COleDateTime date;
        const char* expected;
    } cases[] = {
        {COleDateTime(2026, 3, 7, 9, 5, 0), "2026-03-07|07.03.2026"},
        {COleDateTime(2026, 3, 7, 9, 5, 0), "2026-03-07|07.03.2026"},
        {COleDateTime(2025, 12, 31, 0, 0, 0), "2025-12-31|31.12.2025"},
        {COleDateTime::Null(), "|"},
        {COleDateTime(2026, 3, 7, 9, 5, 0), "2026-03-07|07.03.2026"},
    };
    for (const auto& c : cases) {
        values.date = c.date;
        EXPECT_EQ(RenderItemMarkup(text, scan, values, nullptr), c.expected);
    }
}

TEST(ItemMarkup, ManyBrokenTagsScanInOnePass) {
    // Each unfinished tag stops at the next "<": the scan never re-reads the rest.
    std::string text;
    // Each piece is 17 bytes with an unclosed quote, so the text is 340000 bytes. A scan that read
    // to the end again for each tag would take quadratic time, while one pass yields 20000
    // problems and no elements.
    for (int i = 0; i < 20000; ++i) text += "<kt:field name=\"x";
    const ItemMarkupScan scan = ScanItemMarkup(text);
    EXPECT_TRUE(scan.Elements.empty());
    EXPECT_EQ(scan.Problems.size(), 20000u);
}

} // namespace
