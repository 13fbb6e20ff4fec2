/*
 * Checks that StringBuilder puts two spaces per indent level in front of each line it starts,
 * writes numbers, booleans and enumerations as plain text, and passes verbatim text through as is.
 * Each test builds text through the streaming operator or the Append calls and compares ToString
 * with the exact string.
 */
#include "Kavo/Text/StringBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using Kavo::Text::StringBuilder;

namespace {

TEST(StringBuilderTest, IndentsEveryLineItStarts) {
    // Level 2 gives four spaces. The empty line between b and c gets none, so indentation is
    // written only when a line's first character arrives.
    StringBuilder text(2);
    text << "a = " << 1 << "\n";
    text.Append("b\n\nc").Append(" continued").AppendLine();
    text.AppendLine("d");
    EXPECT_EQ(text.ToString(), "    a = 1\n    b\n\n    c continued\n    d\n");
}

TEST(StringBuilderTest, LevelChangesApplyFromTheNextLine) {
    StringBuilder text;
    text << "x";
    // Raising the level mid-line leaves x and y unindented. Only z, which starts a new line, gets
    // two spaces.
    text.SetIndentLevel(1);
    text << "y\n" << "z\n";
    text.SetIndentLevel(0);
    text << "w";
    EXPECT_EQ(text.ToString(), "xy\n  z\nw");
    EXPECT_EQ(text.GetIndentLevel(), 0u);
}

// The way entities dump: each class writes its base's dump at the same level,
// then its own lines; every line must come out indented exactly once.
TEST(StringBuilderTest, NestedDumpsAreIndentedOnce) {
    auto baseDump = [](unsigned int level) {
        StringBuilder text(level);
        text << "Unique = " << 7u << "\n";
        return text.ToString();
    };
    auto derivedDump = [&](unsigned int level) {
        StringBuilder text(level);
        // The base's text is already indented for this level, so AppendVerbatim inserts it
        // unchanged to avoid indenting it a second time.
        text.AppendVerbatim(baseDump(level));
        text << "ID = " << -3 << "\n" << "Name = " << CString("Home") << "\n";
        return std::move(text).ToString();
    };
    EXPECT_EQ(derivedDump(0), "Unique = 7\nID = -3\nName = Home\n");
    EXPECT_EQ(derivedDump(1), "  Unique = 7\n  ID = -3\n  Name = Home\n");
}

enum PlainEnum { PlainTwo = 2 };
enum class ScopedEnum : std::int8_t { Minus = -1 };

TEST(StringBuilderTest, NumbersBooleansEnumerations) {
    StringBuilder text;
    // Enumerations print as their underlying number, so the plain enum gives 2 and the
    // int8_t-based one gives -1, not a character.
    text << PlainTwo << ScopedEnum::Minus << " ";
    text << LLONG_MIN << " " << ULLONG_MAX << " " << static_cast<std::int16_t>(-5) << " "
         << static_cast<unsigned char>(200) << " " << 'c' << " " << true << " " << false << " " << 0.1 << " "
         << 36526.5 << " " << -2.0;
    EXPECT_EQ(text.ToString(),
              "2-1 -9223372036854775808 18446744073709551615 -5 200 c true false 0.1 36526.5 -2");
}

TEST(StringBuilderTest, FormatAndEdgeInputs) {
    StringBuilder text(1);
    text.AppendFormat("%s = %d\n", CString("Port"), 21);
    text.Append(static_cast<const char*>(nullptr)).Append("");
    text.AppendVerbatim("raw\n");
    text << "after";
    EXPECT_EQ(text.ToString(), "  Port = 21\nraw\n  after");
    EXPECT_THROW(text.AppendFormat("%d", CString("x")), fmt::format_error);

    text.Clear();
    EXPECT_TRUE(text.IsEmpty());
    text << "again";
    EXPECT_EQ(text.ToString(), "  again");
    // Clear keeps the indent level: two spaces plus five letters give a length of 7.
    EXPECT_EQ(text.GetLength(), 7);
}

} // namespace
