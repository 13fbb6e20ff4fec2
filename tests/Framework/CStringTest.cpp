/*
 * Exercises CString. Formatting is printf-style but checked at run time. Extraction and search
 * clamp or return -1 instead of failing, and replacement never rescans inserted text. Trimming,
 * tokenizing, UTF-8 case folding limited to Latin letters, case-insensitive comparison and null
 * pointers read as empty text are also covered.
 */
#include "Framework/CString.h"
#include "Framework/TextCase.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

TEST(CString, FormatIsTypeSafe) {
    const CString name("Home");
    CString s;
    // A CString argument is accepted for %s directly, and %02d pads 7 to 07.
    s.Format("%s_%02d", name, 7);
    EXPECT_EQ(s, "Home_07");
    s.Format("%d%% of %s", 5, "all");
    EXPECT_EQ(s, "5% of all");
    s.AppendFormat(" (%.2f)", 0.5);
    EXPECT_EQ(s, "5% of all (0.50)");
    // A mismatched argument is an error, not undefined behaviour.
    EXPECT_THROW(s.Format("%d", name), fmt::format_error);
}

TEST(CString, ExtractionClampsOutOfRange) {
    const CString s("abcdef");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 3), "cde");
    EXPECT_EQ(s.Mid(4, 100), "ef");
    EXPECT_EQ(s.Mid(10), "");
    // A negative start clamps to 0 while the count stays 2, giving ab rather than an empty string.
    EXPECT_EQ(s.Mid(-3, 2), "ab");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(99), "abcdef");
    EXPECT_EQ(s.SpanIncluding("abc"), "abc");
    EXPECT_EQ(s.SpanExcluding("d"), "abc");
    // Unlike the extraction calls, GetAt does not clamp: index 6 on a six-character string throws.
    EXPECT_THROW(s.GetAt(6), std::out_of_range);
}

TEST(CString, SearchAndReplace) {
    CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    // A start past the end gives -1 rather than an error.
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.Replace(".", "::"), 2);
    EXPECT_EQ(s, "a::b::c");
    // An empty search text matches nothing, so the count is 0 and s stays a::b::c.
    EXPECT_EQ(s.Replace("", "x"), 0);
    // Each :: holds two colons, so four characters change.
    EXPECT_EQ(s.Replace(':', '-'), 4);
    EXPECT_EQ(s.Remove('-'), 4);
    EXPECT_EQ(s, "abc");
    s.Insert(1, "XY");
    s.Delete(0, 1);
    EXPECT_EQ(s, "XYbc");
    // Replacement text containing the searched text does not loop.
    CString t("aa");
    EXPECT_EQ(t.Replace("a", "aa"), 2);
    EXPECT_EQ(t, "aaaa");
}

TEST(CString, TrimAndTokenize) {
    CString s("  \t text \r\n");
    EXPECT_EQ(s.Trim(), "text");
    CString q("xxaxx");
    EXPECT_EQ(q.TrimLeft('x'), "axx");
    EXPECT_EQ(q.TrimRight("x"), "a");
    CString blank("   ");
    EXPECT_TRUE(blank.Trim().IsEmpty());

    const CString list("a;;b;c");
    int pos = 0;
    std::vector<CString> parts;
    // Tokenize skips the empty field between ;; and sets pos to -1 once the text is used up. The
    // token returned by that last call is never pushed, because the loop checks pos first.
    for (CString token = list.Tokenize(";", pos); pos != -1; token = list.Tokenize(";", pos)) parts.push_back(token);
    EXPECT_EQ(parts, (std::vector<CString>{"a", "b", "c"}));
}

TEST(CString, CaseFoldsLatinLetters) {
    struct Case { const char* in; const char* lower; const char* upper; };
    // Only Latin letters change case. ß is left as it is, and the Greek Ω and the CJK text pass
    // through untouched in both directions.
    const Case cases[] = {
        {"Hello World", "hello world", "HELLO WORLD"},
        {"ÄÖÜ äöü ß", "äöü äöü ß", "ÄÖÜ ÄÖÜ ß"},
        {"Ÿ ÿ Ł ł Œ œ", "ÿ ÿ ł ł œ œ", "Ÿ Ÿ Ł Ł Œ Œ"},
        {"Ωmega 中文", "Ωmega 中文", "ΩMEGA 中文"},
    };
    for (const Case& c : cases) {
        CString l(c.in), u(c.in);
        EXPECT_EQ(l.MakeLower(), c.lower) << c.in;
        EXPECT_EQ(u.MakeUpper(), c.upper) << c.in;
    }
    // Malformed UTF-8 passes through unchanged.
    CString bad("A\xC3");
    EXPECT_EQ(bad.MakeLower(), "a\xC3");
}

TEST(CString, CompareNoCase) {
    EXPECT_EQ(CString("Straße").CompareNoCase("STRASSE"), 1); // no special casing of ß
    EXPECT_EQ(CString("MÜLLER").CompareNoCase("müller"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("abcd").CompareNoCase("ABC"), 0);
    // A null argument compares like an empty string.
    EXPECT_EQ(CString("").CompareNoCase(nullptr), 0);
    // ASCII starts folded byte by byte agree with folding the whole text.
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"Footer", "fOOTER"}, {"a\xC3\xA9", "aZ"}, {"aZ", "A\xC3\x89"}, {"x\xFF", "X\xFE"}, {"abc", "ab\xC3\xA9"},
             {"[", "a"}, {"_", "A"}, {"", "a"}, {"\xC3\x9C" "1", "\xC3\xBC" "2"}}) {
        // Each pair mixes ASCII with non-ASCII or malformed bytes. Any shortcut taken while both
        // sides are ASCII must return the same value as the general Framework::CompareNoCase, in
        // both argument orders.
        EXPECT_EQ(CString(a).CompareNoCase(b), Framework::CompareNoCase(a, b)) << a << " / " << b;
        EXPECT_EQ(CString(b).CompareNoCase(a), Framework::CompareNoCase(b, a)) << b << " / " << a;
    }
    EXPECT_LT(CString("a").Compare("b"), 0);

    // CStringNoCaseLess makes map keys match in any case, so PAGE finds Page.
    std::map<CString, int, CStringNoCaseLess> byName{{"Page", 1}};
    EXPECT_EQ(byName.count("PAGE"), 1u);
    // CString can key an unordered_set, so a std::hash for it is available.
    std::unordered_set<CString> set{"a", "b"};
    EXPECT_EQ(set.count("a"), 1u);
}

TEST(CString, NullPointersAreEmpty) {
    const char* none = nullptr;
    CString s(none);
    EXPECT_TRUE(s.IsEmpty());
    // Appending and assigning null must leave s empty, without failing.
    s += none;
    s = none;
    EXPECT_TRUE(s == none);
    EXPECT_EQ(s.Find(none), -1);
}
