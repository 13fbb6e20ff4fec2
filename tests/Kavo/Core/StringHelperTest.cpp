// Object ids, URL checks, HTML stripping, file sizes and reading text files.
#include "Kavo/Core/StringHelper.h"
#include "Kavo/IO/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Kavo::IO::IOException;

namespace {

// FindInvalidUtf8 returns the byte offset of the first bad sequence, or npos. ReplaceInvalidUtf8
// writes one three-byte replacement for each byte of a bad sequence: two for an overlong pair,
// three for a surrogate, four for a code point above the maximum. Bad bytes right after eight
// ASCII bytes must be reported at offset 8 exactly.
TEST(StringHelperTest, FindsAndReplacesInvalidUtf8) {
    const auto npos = std::string_view::npos;
    const struct {
        std::string_view text;
        std::size_t invalidAt;
        const char* replaced;
    } cases[] = {
        {"", npos, ""},
        {"plain ASCII, longer than eight bytes", npos, "plain ASCII, longer than eight bytes"},
        {"Grüße, 😀 und €", npos, "Grüße, 😀 und €"},
        {"abcdefgh\xE9", 8, "abcdefgh\xEF\xBF\xBD"},         // Latin-1 after a whole ASCII word
        {"a\xE9z", 1, "a\xEF\xBF\xBDz"},
        {"\xC0\xAF", 0, "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong "/"
        {"\xED\xA0\x80x", 0, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"}, // surrogate
        {"ab\xE2\x82", 2, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},    // cut short at the end
        {"\xF4\x90\x80\x80", 0, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
        {"12345678\x80", 8, "12345678\xEF\xBF\xBD"},         // a lone continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(StringHelper::FindInvalidUtf8(c.text), c.invalidAt);
        EXPECT_EQ(StringHelper::IsValidUtf8(c.text), c.invalidAt == npos);
        EXPECT_EQ(StringHelper::ReplaceInvalidUtf8(c.text), CString(c.replaced));
    }
}

// CountCharacters counts code points, not bytes, so "Grüße" is 7 bytes but 5 characters.
// LeftCharacters keeps at most count code points and never splits a sequence; a count of zero or
// less gives empty text. A combining accent counts as its own character, so it can be cut off its
// base letter.
TEST(StringHelperTest, CutsToACharacterCountNeverInsideASequence) {
    const struct {
        const char* text;
        long count;
        long characters;
        const char* cut;
    } cases[] = {
        {"", 3, 0, ""},
        {"abc", 3, 3, "abc"},
        {"abcd", 3, 4, "abc"},
        {"abc", 0, 3, ""},
        {"abc", -1, 3, ""},
        {"Grüße", 3, 5, "Grü"},               // two-byte letters count once
        {"Grüße", 5, 5, "Grüße"},             // 7 bytes, fits in 5 characters
        {"a€b", 2, 3, "a€"},                  // three-byte sequence kept whole
        {"😀😀x", 1, 3, "😀"},                // four-byte sequence kept whole
        {"€€€€", 3, 4, "€€€"},                // a byte cut at 3 would split the first €
        {"e\xCC\x81x", 1, 3, "e"},             // a combining accent counts on its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.count));
        EXPECT_EQ(StringHelper::CountCharacters(c.text), c.characters);
        const CString cut = StringHelper::LeftCharacters(CString(c.text), c.count);
        EXPECT_EQ(cut, CString(c.cut));
        // Because no sequence is ever split, every cut is valid UTF-8.
        EXPECT_TRUE(StringHelper::IsValidUtf8(cut.view()));
    }
}

// An object id is non-empty and made of ASCII letters, digits, '_', '-' and '.'. It may start with
// a digit or '_' but not with '-' or '.'. Non-ASCII letters, spaces, quotes, slashes and braces
// are rejected.
TEST(StringHelperTest, IsValidObjectID) {
    const std::pair<const char*, bool> cases[] = {
        {"Page1", true},
        {"ueber_uns", true},
        {"2024-report.v2", true},
        {"3F2504E0-4F89-41D3-9A0C-0305E82C3301", true}, // GUID texts become object ids
        {"_intern", true},
        {"", false},
        {"-a", false},
        {".a", false},
        {"..", false},
        {"a b", false},
        {"a'b", false},
        {"a/b", false},
        {"\xC3\xA4", false}, // "ä"
        {"{3F2504E0}", false},
    };
    for (const auto& [id, valid] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(StringHelper::IsValidObjectID(id), valid);
    }
}

// MakeValidObjectID writes German umlauts and ß as two letters and drops other accents. Letters
// with no ASCII form are removed, each run of other characters becomes one underscore, and the
// ends and leading dots are trimmed. When a non-blank name leaves nothing, each character is
// written instead as 'x' plus its lowercase hex code: "!?" becomes x21x3f.
TEST(StringHelperTest, MakeValidObjectIDFromNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"\xC3\x9C" "ber uns", "Ueber_uns"},                                  // "Über uns"
        {"Gr\xC3\xB6\xC3\x9F" "e & Ma\xC3\x9F", "Groesse_Mass"},             // "Größe & Maß"
        {"\xC3\x84\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6\xC3\xBC", "AeOeUe_aeoeue"}, // "ÄÖÜ äöü"
        {"Caf\xC3\xA9 Cr\xC3\xA8me", "Cafe_Creme"},                          // "Café Crème"
        {"\xC3\x86r\xC3\xB8 \xC5\x81\xC3\xB3" "d\xC5\xBA", "AEro_Lodz"},    // "Ærø Łódź"
        {"Cafe\xCC\x81", "Cafe"},                                            // combining accent
        {"Hello, World!", "Hello_World"},
        {"Rock'n'Roll", "Rock_n_Roll"},
        {"x'; DROP TABLE", "x_DROP_TABLE"},
        {"  padded\t\n", "padded"},
        {"2024 Report", "2024_Report"},
        {"index.html", "index.html"},
        {".htaccess", "htaccess"},
        {"keep_this-one", "keep_this-one"},
        {"\xE6\x97\xA5\xE6\x9C\xAC News", "News"},                           // "日本 News"
        // Nothing survives: the characters are spelled as hex codes instead.
        {"!?", "x21x3f"},
        {"...", "x2ex2ex2e"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "x65e5x672c"},                          // "日本"
        {"\xFF", "xff"},                                                     // a malformed byte
        {"", ""},
        {" \t ", ""},
    };
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        const CString made = StringHelper::MakeValidObjectID(name);
        EXPECT_EQ(made, id);
        // Every non-empty result must pass IsValidObjectID. Only empty or blank names may give
        // empty text.
        if (!made.IsEmpty()) {
            EXPECT_TRUE(StringHelper::IsValidObjectID(made)) << made;
        }
    }
}

// An identifier is a letter or '_' followed by letters, digits or '_'. IsValidFileName rejects
// separators, wildcards, quotes, angle brackets, '|', ':' and control characters including DEL.
// The second argument lists extra characters to allow, but a backslash stays invalid even then. An
// empty name is valid.
TEST(StringHelperTest, IdentifierAndFileNameChecks) {
    const std::pair<const char*, bool> identifiers[] = {
        {"http", true}, {"mailto", true}, {"_a1", true},
        {"", false}, {"1http", false}, {"svn+ssh", false}, {"ht tp", false}, {"oid/", false},
    };
    for (const auto& [text, valid] : identifiers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StringHelper::IsValidIdentifier(text), valid);
    }

    struct Case { const char* text; const char* extra; bool valid; };
    const Case names[] = {
        {"index.html", "", true},
        {"", "", true},
        {"\xC3\x9C" "ber uns.pdf", "", true},
        {"a/b", "", false},
        {"a/b", "/@", true},
        {"user@host/page.html", "/@", true},
        {"a\\b", "/@", false},
        {"host:8080/x", "/@", false},
        {"a*b", "", false},
        {"a?b", "", false},
        {"a\"b", "", false},
        {"a<b>", "", false},
        {"a|b", "", false},
        {"a\tb", "", false},
        {"a\x7f", "", false},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(::testing::Message() << c.text << " + " << c.extra);
        EXPECT_EQ(StringHelper::IsValidFileName(c.text, c.extra), c.valid);
    }
    // A null list of extra characters behaves like an empty one.
    EXPECT_TRUE(StringHelper::IsValidFileName("x", nullptr));
}

// Each '%' must be followed by two hex digits. Raw UTF-8 bytes and the listed reserved punctuation
// pass, while space, '<', '#', braces, backslash and double quote fail.
TEST(StringHelperTest, IsValidUrlParamString) {
    const std::pair<const char*, bool> cases[] = {
        {"a=1&b=2", true},
        {"", true},
        {"q=%20x%C3%BC", true},
        {"path=/a/b?c:d@e;f,g+h*i(j)~k!l$m'n", true},
        {"name=M\xC3\xBCller", true},
        {"q=100%", false},
        {"q=%zz", false},
        {"q=%2", false},
        {"a b", false},
        {"a<b", false},
        {"x=1#y", false},
        {"a{b}", false},
        {"a\\b", false},
        {"a\"b", false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StringHelper::IsValidUrlParamString(text), valid);
    }
}

// GetWellFormedUrl trims the URL and encodes spaces as %20. A '%' that is not followed by two hex
// digits becomes %25, while existing escapes are kept, lowercase included. Before the query, a
// backslash becomes '/'; inside the query it is encoded as %5C. Only the first '#' starts the
// fragment, and later ones become %23. Non-ASCII bytes are percent-encoded in uppercase.
TEST(StringHelperTest, GetWellFormedUrl) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://www.example.com/a/b.html?x=1&y=2#top", "http://www.example.com/a/b.html?x=1&y=2#top"},
        {"  http://x.de/a b.html\t", "http://x.de/a%20b.html"},
        {"files\\doc.pdf", "files/doc.pdf"},
        {"a?q=a\\b", "a?q=a%5Cb"},
        {"100%", "100%25"},
        {"%41%c3%bc", "%41%c3%bc"},
        {"x#a#b", "x#a%23b"},
        {"http://x.de/\xC3\x9C" "ber", "http://x.de/%C3%9Cber"},
        {"<script>\"x\"", "%3Cscript%3E%22x%22"},
        {"mailto:a@b.de?subject=Hi there", "mailto:a@b.de?subject=Hi%20there"},
        {"", ""},
    };
    for (const auto& [url, wellFormed] : cases) {
        SCOPED_TRACE(url);
        const CString made = StringHelper::GetWellFormedUrl(url);
        EXPECT_EQ(made, wellFormed);
        // Applying the function to its own output must change nothing, so callers can apply it
        // again safely.
        EXPECT_EQ(StringHelper::GetWellFormedUrl(made), made); // stable once well-formed
    }
}

// StripHtmlTags removes tags but keeps a '<' followed by a space, and it keeps an unclosed tag as
// text. It removes comments even when they are unclosed, and a '>' inside a quoted attribute does
// not end the tag. An apostrophe in an unquoted value opens no quote. Script and style contents
// are dropped in any letter case, but a self-closing script tag swallows nothing. Entities are
// left for StripHtmlEntities.
TEST(StringHelperTest, StripHtmlTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"<p>Hello <b>World</b></p>", "Hello World"},
        {"a < b and c > d", "a < b and c > d"},
        {"x<!-- hidden <b> -->y", "xy"},
        {"<a href=\"x>y\">link</a>", "link"},
        {"<img alt='a > b' src=x>text", "text"},
        {"<p title=it's>ok</p>", "ok"},
        {"before<script type=\"text/javascript\">if (a<b) alert('</p>');</script>after", "beforeafter"},
        {"<STYLE>p { color: red }</STYLE>t", "t"},
        {"<script src=x.js/>kept", "kept"},
        {"<?xml version='1.0'?><!DOCTYPE html><r>t</r>", "t"},
        {"&amp;<br/>&lt;", "&amp;&lt;"},
        {"unclosed <b class=", "unclosed <b class="},
        {"open <!-- comment", "open "},
        {"", ""},
    };
    for (const auto& [html, text] : cases) {
        SCOPED_TRACE(html);
        EXPECT_EQ(StringHelper::StripHtmlTags(html), text);
    }
}

// Named entities are case-sensitive; numeric ones are decimal or hex with 'x' or 'X'; &nbsp; and
// &#160; both become a plain space. A single pass means "&amp;lt;" gives "&lt;". Unknown names, a
// missing semicolon, empty or malformed numbers, code point 0, surrogates, values above the
// Unicode range and numbers too long to hold are all kept as written.
TEST(StringHelperTest, StripHtmlEntities) {
    const std::pair<const char*, const char*> cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;p&gt; &quot;q&quot; &apos;", "<p> \"q\" '"},
        {"&auml;&Ouml;&szlig;&Auml;", "\xC3\xA4\xC3\x96\xC3\x9F\xC3\x84"},
        {"&#228;&#xE4;&#XE4;", "\xC3\xA4\xC3\xA4\xC3\xA4"},
        {"&euro;&nbsp;5&#160;&ndash;", "\xE2\x82\xAC 5 \xE2\x80\x93"},
        {"&alpha;&Omega;&#128512;", "\xCE\xB1\xCE\xA9\xF0\x9F\x98\x80"},
        {"&amp;lt;", "&lt;"}, // one pass only
        {"&AUML; &unknown; & &amp &#; &#x; &#12a;", "&AUML; &unknown; & &amp &#; &#x; &#12a;"},
        {"&#0; &#xD800; &#x110000; &#99999999999;", "&#0; &#xD800; &#x110000; &#99999999999;"},
        {"", ""},
    };
    for (const auto& [html, text] : cases) {
        SCOPED_TRACE(html);
        EXPECT_EQ(StringHelper::StripHtmlEntities(html), text);
    }
}

TEST(StringHelperTest, FormatFileSize) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {0.0009765625, "0.01"}, // one byte still shows as something
        {0.5, "0.5"},
        {1.25, "1.25"},
        {9.999, "10"},
        {12.34, "12.3"},
        {50, "50"},
        {99.96, "100"},
        {1536.4, "1536"},
        {1048576, "1048576"},
    };
    for (const auto& [kiloBytes, text] : cases) {
        SCOPED_TRACE(kiloBytes);
        EXPECT_EQ(StringHelper::FormatFileSize(kiloBytes), text);
    }
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(StringHelper::FormatFileSize(bad), Kavo::Exception) << bad;
}

// UTF-8 content is returned as it is, line endings included, and a UTF-8 byte-order mark is
// dropped. Content that is not valid UTF-8 is decoded as windows-1252. A UTF-16 byte-order mark
// selects little- or big-endian decoding, and surrogate pairs become one four-byte sequence.
TEST(StringHelperTest, ReadTextFileDecodesToUtf8) {
    TempFolder tmp;
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xC3\xA4\nline 2\r\n", "plain \xC3\xA4\nline 2\r\n"},
        {"\xEF\xBB\xBF<html>", "<html>"},
        {"Gr\xF6\xDF" "e \x80 \x93", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xE2\x80\x9C"}, // windows-1252
        {std::string("\xFF\xFE" "A\0\xE4\0=\xD8\x00\xDE", 10), "A\xC3\xA4\xF0\x9F\x98\x80"},   // UTF-16LE
        {std::string("\xFE\xFF\0A\0\xE4", 6), "A\xC3\xA4"},                                 // UTF-16BE
        {"", ""},
    };
    // n gives each case its own file and labels the trace.
    int n = 0;
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(n);
        const std::string file = tmp.Write("file" + std::to_string(n++) + ".txt", bytes);
        EXPECT_EQ(StringHelper::ReadTextFile(file.c_str()).str(), text);
    }
}

// The error must name the missing path and carry the system's "No such file" text.
TEST(StringHelperTest, ReadTextFileFailuresNameThePath) {
    TempFolder tmp;
    const std::string missing = tmp("missing.html");
    try {
        StringHelper::ReadTextFile(missing.c_str());
        ADD_FAILURE() << "no exception";
    } catch (const IOException& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
    // A folder cannot be read as a text file and raises as well.
    EXPECT_THROW(StringHelper::ReadTextFile(tmp().c_str()), IOException);
}

} // namespace
