#include "Kavo/Convert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

using Kavo::Convert;

// Text must not depend on culture: a dot as decimal separator, integral doubles without a fraction
// (-2.0 gives "-2"), an exponent only for large magnitudes, and dates as year-month-day with the
// time left out when it is midnight. 9007199254740993 is 2^53 + 1, which no double can hold, so it
// prints exactly only if the 64-bit integer is formatted directly. 1899-12-29 06:00 lies before
// the OLE epoch, where the date number is -1.25 and the fraction still counts forward through the
// day.
TEST(Convert, ToStringWritesInvariantText) {
    const struct {
        _variant_t value;
        const char* expected;
    } cases[] = {
        {_variant_t(), ""},
        {_variant_t::Null(), ""},
        {_variant_t(true), "true"},
        {_variant_t(false), "false"},
        {_variant_t(-42), "-42"},
        {_variant_t(9007199254740993LL), "9007199254740993"},
        {_variant_t(1.5), "1.5"},
        {_variant_t(0.1), "0.1"},
        {_variant_t(-2.0), "-2"},
        {_variant_t(1e21), "1e+21"},
        {_variant_t(COleDateTime(2024, 3, 5, 6, 7, 8)), "2024-03-05 06:07:08"},
        {_variant_t(COleDateTime(1899, 12, 29, 6, 0, 0)), "1899-12-29 06:00:00"},
        {_variant_t(COleDateTime(2024, 3, 5, 0, 0, 0)), "2024-03-05"},
        {_variant_t(COleDateTime::Null()), ""},
        {_variant_t("as is"), "as is"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert::ToString(c.value), c.expected);
    // An OLE date number of 1e9 days is far past any calendar year COleDateTime can represent, so
    // formatting it raises instead of producing text.
    EXPECT_THROW(Convert::ToString(_variant_t::FromDate(1e9)), Kavo::OverflowException);
}

// Each double must survive text and back bit for bit. The cases cover sums with representation
// error, the largest and smallest normal values, the smallest subnormal, negative zero and a
// date-like number with a long fraction.
TEST(Convert, DoublesReadBackExactly) {
    for (double value : {0.1 + 0.2, 1.0 / 3.0, -1e-300, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 123456789.125, -0.0,
                         45000.750011574}) {
        const CString text = Convert::ToBString(value);
        SCOPED_TRACE(text.str());
        const double back = Convert::ToDouble(_variant_t(text));
        EXPECT_EQ(back, value);
        // EXPECT_EQ counts -0.0 and 0.0 as equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(text, Convert::ToString(_variant_t(value)));
    }
}

// Empty, null and blank text all give 0. Text may have surrounding spaces, a plus sign or an
// exponent ("1e3" gives 1000). A date variant rounds its day number like a plain double, so
// 45000.75 gives 45001.
TEST(Convert, IntegersFromEveryType) {
    const struct {
        _variant_t value;
        long expected;
    } cases[] = {
        {_variant_t(), 0},
        {_variant_t::Null(), 0},
        {_variant_t(""), 0},
        {_variant_t("   "), 0},
        {_variant_t(true), 1},
        {_variant_t(false), 0},
        {_variant_t(-17), -17},
        {_variant_t(" +42 "), 42},
        {_variant_t("-2147483648"), -2147483648L},
        {_variant_t("1e3"), 1000},
        // Fractions round half to even, as the platform's variants do.
        {_variant_t(2.5), 2},
        {_variant_t(3.5), 4},
        {_variant_t(-2.5), -2},
        {_variant_t("2.6"), 3},
        {_variant_t::FromDate(45000.75), 45001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Convert::ToString(c.value).str());
        EXPECT_EQ(Convert::ToLong(c.value), c.expected);
        // Every expected value fits in int, so ToInt must agree with ToLong on all rows.
        EXPECT_EQ(Convert::ToInt(c.value), static_cast<int>(c.expected));
    }
    EXPECT_EQ(Convert::ToUInt(_variant_t("4294967295")), UINT_MAX);
    EXPECT_EQ(Convert::ToUInt(_variant_t(4000000000u)), 4000000000u);
    // LLONG_MAX comes back unchanged as LONG_MAX, so long is 64 bits here. ToBString(LONG_MIN)
    // further down relies on the same width.
    EXPECT_EQ(Convert::ToLong(_variant_t(LLONG_MAX)), LONG_MAX);
    EXPECT_EQ(Convert::ToInt64(_variant_t("-9223372036854775808")), LLONG_MIN);
}

TEST(Convert, IntegerOverflowRaises) {
    const struct {
        _variant_t value;
        bool forInt, forUInt, forLong;
    } cases[] = {
        {_variant_t("2147483648"), true, false, false},
        {_variant_t(2147483648LL), true, false, false},
        {_variant_t(-1), false, true, false},
        {_variant_t("-0.6"), false, true, false},
        {_variant_t("4294967296"), true, true, false},
        {_variant_t(2147483647.5), true, false, false}, // rounds up past the limit
        {_variant_t("9223372036854775808"), true, true, true},
        {_variant_t(1e19), true, true, true},
        {_variant_t(std::numeric_limits<double>::quiet_NaN()), true, true, true},
        {_variant_t(std::numeric_limits<double>::infinity()), true, true, true},
        {_variant_t("1e999"), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Convert::ToString(c.value).str());
        // Only OverflowException counts as true. Any other exception escapes the lambda and fails
        // the test, so it cannot pass as "no overflow".
        const auto overflows = [](auto convert) {
            try {
                convert();
            } catch (const Kavo::OverflowException&) {
                return true;
            }
            return false;
        };
        EXPECT_EQ(overflows([&] { Convert::ToInt(c.value); }), c.forInt);
        EXPECT_EQ(overflows([&] { Convert::ToUInt(c.value); }), c.forUInt);
        EXPECT_EQ(overflows([&] { Convert::ToLong(c.value); }), c.forLong);
    }
    EXPECT_THROW(Convert::ToDouble(_variant_t("1e999")), Kavo::OverflowException);
}

// Text counts as a number only when the whole trimmed text is one decimal number. Trailing
// letters, inner spaces, a hex prefix, a decimal comma, doubled signs or a lone dot raise
// InvalidCastException in every numeric conversion and in ToDateTime.
TEST(Convert, TextsThatAreNoValueRaise) {
    for (const char* text : {"abc", "12abc", "1 2", "0x10", "1,5", "--1", "+-1", "++1", "true1", "."}) {
        SCOPED_TRACE(text);
        const _variant_t value(text);
        EXPECT_THROW(Convert::ToLong(value), Kavo::InvalidCastException);
        EXPECT_THROW(Convert::ToInt(value), Kavo::InvalidCastException);
        EXPECT_THROW(Convert::ToUInt(value), Kavo::InvalidCastException);
        EXPECT_THROW(Convert::ToDouble(value), Kavo::InvalidCastException);
        EXPECT_THROW(Convert::ToDateTime(value), Kavo::InvalidCastException);
    }
    // ToBoolean takes the words true and false in any case, or numbers. Abbreviations,
    // misspellings and comma decimals raise.
    for (const char* text : {"yes", "truee", "1,5", "t"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Convert::ToBoolean(_variant_t(text)), Kavo::InvalidCastException);
    }
    // ToDateTime reads numbers as OLE day numbers, but a boolean variant has no date meaning.
    EXPECT_THROW(Convert::ToDateTime(_variant_t(true)), Kavo::InvalidCastException);

    // Callers see only e.what(), so the message must quote the rejected text and name the target
    // type.
    try {
        Convert::ToInt(_variant_t("twelve"));
        FAIL() << "no exception";
    } catch (const Kavo::Exception& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("'twelve'"), std::string::npos) << message;
        EXPECT_NE(message.find("int"), std::string::npos) << message;
    }
    try {
        // The value here is an int, not text, and the message must still carry it as "-5" together
        // with the type name "unsigned int".
        Convert::ToUInt(_variant_t(-5));
        FAIL() << "no exception";
    } catch (const Kavo::InvalidCastException& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("-5"), std::string::npos) << message;
        EXPECT_NE(message.find("unsigned int"), std::string::npos) << message;
    }
}

// Numbers are true when they are not zero, so "0.0" is false and "-1" is true. 4294967296 is 2^32,
// whose low 32 bits are all zero; it must still be true, which catches any narrowing to 32 bits
// before the test.
TEST(Convert, Booleans) {
    const struct {
        _variant_t value;
        bool expected;
    } cases[] = {
        {_variant_t(), false},        {_variant_t::Null(), false}, {_variant_t(""), false},
        {_variant_t("true"), true},   {_variant_t("TRUE"), true},  {_variant_t(" True "), true},
        {_variant_t("false"), false}, {_variant_t("FaLsE"), false}, {_variant_t("-1"), true},
        {_variant_t("0"), false},     {_variant_t("0.0"), false},  {_variant_t("2"), true},
        {_variant_t(-1), true},       {_variant_t(0), false},      {_variant_t(0.25), true},
        {_variant_t(true), true},     {_variant_t(4294967296LL), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Convert::ToString(c.value).str());
        EXPECT_EQ(Convert::ToBoolean(c.value), c.expected);
    }
    // What is written reads back.
    for (bool value : {true, false}) EXPECT_EQ(Convert::ToBoolean(_variant_t(Convert::ToBString(value))), value);
}

// 2024-02-29 23:59:58 covers a leap day and a time two seconds before midnight, both through a
// date variant and through text. 1899-12-29 18:00 is OLE day number -1.75, so the early case
// round-trips a negative date through text.
TEST(Convert, Dates) {
    const COleDateTime date(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(Convert::ToDateTime(_variant_t(date)), date);
    EXPECT_EQ(Convert::ToDateTime(_variant_t(Convert::ToBString(date))), date);
    const COleDateTime early(1899, 12, 29, 18, 0, 0);
    EXPECT_EQ(Convert::ToDateTime(_variant_t(Convert::ToBString(early))), early);
    // A month/day/year text with hours and minutes is accepted as well as the invariant form.
    // "31/12/2023" fails in the loop below because 31 is no month.
    EXPECT_EQ(Convert::ToDateTime(_variant_t("3/15/2023 18:05")), COleDateTime(2023, 3, 15, 18, 5, 0));
    EXPECT_EQ(Convert::ToDateTime(_variant_t("-1.25")).GetOleDate(), -1.25); // an OLE date number as text
    EXPECT_EQ(Convert::ToDateTime(_variant_t(45000)).GetOleDate(), 45000.0);

    // Empty, null and blank input give a null date, not an exception.
    EXPECT_TRUE(Convert::ToDateTime(_variant_t()).IsNull());
    EXPECT_TRUE(Convert::ToDateTime(_variant_t::Null()).IsNull());
    EXPECT_TRUE(Convert::ToDateTime(_variant_t(" ")).IsNull());
    // A number past the date range gives a date with invalid status instead of raising. ToString,
    // by contrast, raises for an out-of-range date variant.
    EXPECT_EQ(Convert::ToDateTime(_variant_t(1e10)).GetStatus(), COleDateTime::invalid);
    // Impossible days and hours raise; they do not roll over into the next month or day.
    for (const char* text : {"2023-02-30", "2023-01-01 25:00", "31/12/2023"})
        EXPECT_THROW(Convert::ToDateTime(_variant_t(text)), Kavo::InvalidCastException) << text;
}

// ToVariant picks the narrowest signed type: 5L fits 32 bits and gives VT_I4, while 5000000000L
// needs VT_I8. Unsigned 3000000000 is above INT_MAX, so it also becomes VT_I8. A null date becomes
// VT_NULL.
TEST(Convert, ToVariantKeepsTheType) {
    EXPECT_EQ(Convert::ToVariant(CString("x")), _variant_t("x"));
    EXPECT_EQ(Convert::ToVariant("x").GetType(), VT_BSTR);
    EXPECT_EQ(Convert::ToVariant(5).GetType(), VT_I4);
    EXPECT_EQ(Convert::ToVariant(5L).GetType(), VT_I4);
    EXPECT_EQ(Convert::ToVariant(5000000000L).GetType(), VT_I8);
    EXPECT_EQ(Convert::ToVariant(3000000000u).GetType(), VT_I8);
    EXPECT_EQ(Convert::ToVariant(2.5).GetType(), VT_R8);
    EXPECT_EQ(Convert::ToVariant(true).GetType(), VT_BOOL);
    EXPECT_EQ(Convert::ToVariant(COleDateTime::Null()).GetType(), VT_NULL);

    EXPECT_EQ(Convert::ToBString(-7), "-7");
    EXPECT_EQ(Convert::ToBString(4000000000u), "4000000000");
    EXPECT_EQ(Convert::ToBString(LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(Convert::ToBString(0.5), "0.5");
    EXPECT_EQ(Convert::ToBString(false), "false");
    EXPECT_EQ(Convert::ToBString(COleDateTime(2024, 1, 2, 0, 0, 0)), "2024-01-02");
    // A null char pointer gives empty text rather than an error.
    EXPECT_EQ(Convert::ToBString(static_cast<const char*>(nullptr)), "");
}
