/*
 * Checks COleDateTime against the OLE date encoding. The whole part counts days from 1899-12-30,
 * and the fraction is the time of day counted forward from midnight, even when the number is
 * negative. The tests trace conversion in both directions and the valid range from year 100 to
 * 9999. They also cover rounding to the millisecond, the null and invalid states, formatting and
 * parsing of a fixed set of patterns, ordering and arithmetic across day zero, and conversion from
 * time_t in local time.
 */
#include "Framework/COleDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Calendar {
    int year, month, day, hour, minute, second;
};

// ASSERT stops the helper on an invalid date, so the part checks do not run against the -1 an
// invalid date reports.
void ExpectParts(const COleDateTime& date, const Calendar& c) {
    ASSERT_TRUE(date.IsValid());
    EXPECT_EQ(date.GetYear(), c.year);
    EXPECT_EQ(date.GetMonth(), c.month);
    EXPECT_EQ(date.GetDay(), c.day);
    EXPECT_EQ(date.GetHour(), c.hour);
    EXPECT_EQ(date.GetMinute(), c.minute);
    EXPECT_EQ(date.GetSecond(), c.second);
}

// One second as a fraction of a day, used to place times inside a DATE.
constexpr double kSecond = 1.0 / 86400.0;

} // namespace

TEST(COleDateTime, OleDateToCalendar) {
    // Trace for -1.25: the whole part -1 gives 1899-12-29 and the fraction .25 gives 06:00. The
    // fraction is not subtracted from the day, so -0.5 and 0.5 name the same instant.
    const struct {
        DATE date;
        Calendar expected;
    } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}},
        {1.0, {1899, 12, 31, 0, 0, 0}},
        {2.75, {1900, 1, 1, 18, 0, 0}},
        {45000.75, {2023, 3, 15, 18, 0, 0}},
        {60.0, {1900, 2, 28, 0, 0, 0}}, // no phantom 1900-02-29
        {61.0, {1900, 3, 1, 0, 0, 0}},
        // Before the epoch the fraction still counts forward into the day.
        {-1.25, {1899, 12, 29, 6, 0, 0}},
        {-0.5, {1899, 12, 30, 12, 0, 0}},
        {0.5, {1899, 12, 30, 12, 0, 0}},
        {-1.0, {1899, 12, 29, 0, 0, 0}},
        {-1.75, {1899, 12, 29, 18, 0, 0}},
        {-36522.5, {1800, 1, 1, 12, 0, 0}},
        {-657434.0, {100, 1, 1, 0, 0, 0}},
        {2958465.0 + 86399 * kSecond, {9999, 12, 31, 23, 59, 59}},
        // Rounded to the millisecond, then cut to the second; the rounding may carry into the next day.
        {1.0 + 0.6 * kSecond, {1899, 12, 31, 0, 0, 0}},
        {1.0 + 0.9996 * kSecond, {1899, 12, 31, 0, 0, 1}},
        {1.0 + 86399.6 * kSecond, {1899, 12, 31, 23, 59, 59}},
        {1.0 + 86399.9996 * kSecond, {1900, 1, 1, 0, 0, 0}},
        {1.0 - 1e-10, {1899, 12, 31, 0, 0, 0}},
        {-1.0 - 86399.6 * kSecond, {1899, 12, 29, 23, 59, 59}},
        {-1.0 - 86399.9996 * kSecond, {1899, 12, 30, 0, 0, 0}},
        {-2.0 - 1.9996 * kSecond, {1899, 12, 28, 0, 0, 2}},
        {-2.0 - 1e-10, {1899, 12, 28, 0, 0, 0}},
    };
    // For the rounding cases, 1 + 0.9996 s rounds to 1.000 s, hence second 1. 1 + 86399.9996 s
    // rounds to 86400 s and carries into 1900-01-01. On the negative side, a fraction that rounds
    // to a whole day moves forward one calendar day, from the 29th to the 30th.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "date " << c.date);
        ExpectParts(COleDateTime(c.date), c.expected);
    }
}

TEST(COleDateTime, CalendarToOleDateRoundTrips) {
    // Times before the epoch are built with the whole part counting back and the fraction added.
    // For example, 1899-12-28 18:00 gives -2 days plus .75, written -2.75.
    const struct {
        Calendar parts;
        DATE expected;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{1899, 12, 30, 12, 0, 0}, 0.5},
        {{1899, 12, 28, 18, 0, 0}, -2.75},
        {{2000, 2, 29, 0, 0, 0}, 36585.0},
        {{100, 1, 1, 0, 0, 0}, -657434.0},
        {{9999, 12, 31, 0, 0, 0}, 2958465.0},
    };
    for (const auto& c : cases) {
        const Calendar& p = c.parts;
        SCOPED_TRACE(testing::Message() << p.year << "-" << p.month << "-" << p.day << " " << p.hour);
        const COleDateTime date(p.year, p.month, p.day, p.hour, p.minute, p.second);
        EXPECT_DOUBLE_EQ(date.GetOleDate(), c.expected);
        // Turning the produced DATE back into a value must restore every part.
        ExpectParts(COleDateTime(date.GetOleDate()), p);
    }
    // Every second of a day before the epoch survives the trip.
    for (int year : {1899, 2024}) {
        // Stepping by 7 seconds samples the whole day, with hour, minute and second split from s.
        // Year 1899 tests the negative side and 2024 the positive side.
        for (int s = 0; s < 86400; s += 7) {
            const COleDateTime back(COleDateTime(year, 12, 29, s / 3600, s / 60 % 60, s % 60).GetOleDate());
            ASSERT_EQ(back.GetHour() * 3600 + back.GetMinute() * 60 + back.GetSecond(), s) << year;
            // The day check catches a rounding carry into a neighbouring day.
            ASSERT_EQ(back.GetDay(), 29) << year << " " << s;
        }
    }
}

TEST(COleDateTime, OutOfRangeAndBadPartsAreInvalid) {
    // The first two values lie one day outside the range, before 0100-01-01 and after 9999-12-31,
    // as do the huge values, NaN and infinity.
    for (DATE date : {-657435.0, 2958466.0, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(date);
        COleDateTime value(date);
        EXPECT_EQ(value.GetStatus(), COleDateTime::invalid);
        // An invalid value reports -1 from its part getters.
        EXPECT_EQ(value.GetYear(), -1);
        // Assigning a valid DATE clears the invalid status.
        value = 1.0;
        EXPECT_TRUE(value.IsValid());
    }
    // Each entry breaks one rule: a day the month lacks, a month outside 1 to 12, a time part past
    // its limit, a year outside 100 to 9999, or 1900-02-29, since 1900 is no leap year.
    const Calendar bad[] = {{2023, 2, 29, 0, 0, 0}, {2023, 2, 30, 0, 0, 0}, {2023, 13, 1, 0, 0, 0}, {2023, 0, 1, 0, 0, 0},
                            {2023, 4, 31, 0, 0, 0}, {2023, 1, 1, 24, 0, 0},  {2023, 1, 1, 0, 60, 0},  {2023, 1, 1, 0, 0, 60},
                            {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0},  {1900, 2, 29, 0, 0, 0}};
    for (const Calendar& c : bad) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute);
        COleDateTime date;
        // SetDateTime returns 1 on failure and 0 on success, and a failure leaves the value
        // invalid.
        EXPECT_EQ(date.SetDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), 1);
        EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(date.Format(), "Invalid DateTime");
    }
    COleDateTime leap;
    EXPECT_EQ(leap.SetDate(2024, 2, 29), 0);
    EXPECT_TRUE(leap.IsValid());
    // SetTime replaces the whole value, so the 2024 date set above is lost and the result falls on
    // day zero, 1899-12-30.
    EXPECT_EQ(leap.SetTime(13, 14, 15), 0);
    EXPECT_EQ(leap.Format(), "1899-12-30 13:14:15");
}

TEST(COleDateTime, NullDate) {
    // Null is its own state: it is not valid, its parts read -1, and it formats as empty text with
    // any pattern. A default-constructed value differs from it and is valid.
    const COleDateTime date = COleDateTime::Null();
    EXPECT_TRUE(date.IsNull());
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(date.GetDay(), -1);
    EXPECT_EQ(date.Format(), "");
    EXPECT_EQ(date.Format("%Y"), "");
    EXPECT_NE(date, COleDateTime());
    EXPECT_TRUE(COleDateTime().IsValid());
}

TEST(COleDateTime, FormatPatterns) {
    const COleDateTime morning(2024, 3, 5, 0, 7, 9);
    const COleDateTime afternoon(1899, 12, 29, 13, 30, 0);
    const struct {
        const COleDateTime& date;
        const char* format;
        const char* expected;
    } cases[] = {
        {morning, "%Y-%m-%d %H:%M:%S", "2024-03-05 00:07:09"},
        {morning, "#%m/%d/%Y %H:%M:%S#", "#03/05/2024 00:07:09#"},
        {morning, "%a %A %b %B %y %j", "Tue Tuesday Mar March 24 065"},
        {morning, "%I %p", "12 AM"},
        {afternoon, "%I:%M %p %A", "01:30 PM Friday"},
        {morning, "100%% %#d.%#m.", "100% 5.3."},
        {morning, "%Q stays", "%Q stays"},
        {morning, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.date.Format(c.format), c.expected);
    }
    // Without a pattern, the time is printed only when it is not midnight, as the next line shows.
    EXPECT_EQ(morning.Format(), "2024-03-05 00:07:09");
    EXPECT_EQ(COleDateTime(2024, 3, 5, 0, 0, 0).Format(), "2024-03-05");
    // Years below 1000 are padded to four digits.
    EXPECT_EQ(COleDateTime(-657434.0).Format(), "0100-01-01");
    // Monday is 2, so days count from Sunday as 1.
    EXPECT_EQ(COleDateTime(DATE(2.0)).GetDayOfWeek(), 2); // 1900-01-01 was a Monday
    // 2024 is a leap year, so its last day is day 366.
    EXPECT_EQ(COleDateTime(2024, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
}

TEST(COleDateTime, ParseAcceptsTheInvariantForms) {
    // Accepted forms are year-month-day with a four-digit year and one- or two-digit month and
    // day, or month/day/year. Either may be followed by an hour and minute with optional seconds,
    // after a space, or after T only when seconds are given. Blanks around the text are ignored.
    const struct {
        const char* text;
        Calendar expected;
    } cases[] = {
        {"2023-03-15", {2023, 3, 15, 0, 0, 0}},
        {"2023-03-15 18:05", {2023, 3, 15, 18, 5, 0}},
        {"2023-03-15 18:05:09", {2023, 3, 15, 18, 5, 9}},
        {"2023-3-5 8:05:09", {2023, 3, 5, 8, 5, 9}},
        {"2023-03-15T18:05:09", {2023, 3, 15, 18, 5, 9}},
        {"3/15/2023", {2023, 3, 15, 0, 0, 0}},
        {"12/31/1899 23:59", {1899, 12, 31, 23, 59, 0}},
        {"1/2/1800 3:4:5", {1800, 1, 2, 3, 4, 5}},
        {"  2024-02-29  ", {2024, 2, 29, 0, 0, 0}},
        {"0100-01-01", {100, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        COleDateTime date;
        EXPECT_TRUE(date.ParseDateTime(c.text));
        ExpectParts(date, c.expected);
    }
    // An empty or null text is not an error: it returns true and makes the value Null, replacing
    // the 5.0.
    COleDateTime empty(5.0);
    EXPECT_TRUE(empty.ParseDateTime(""));
    EXPECT_TRUE(empty.IsNull());
    EXPECT_TRUE(empty.ParseDateTime(nullptr));
    EXPECT_TRUE(empty.IsNull());
}

TEST(COleDateTime, ParseRejectsOtherTexts) {
    // Each text breaks one rule. The list has impossible dates and times, T without seconds,
    // partial texts and trailing junk, and fractions of a second. It also has two-digit,
    // five-digit and signed years, slashes in year-first order, a plain number, AM/PM and
    // full-width digits.
    for (const char* text : {"2023-02-30", "2023-02-29", "2023-13-01", "2023-03-15 25:00", "2023-03-15 12:60",
                             "2023-03-15 12:00:60", "2023-03-15T12:00", "abc", "2023", "2023-03", 
                             "2023-03-15x", "2023-03-15 12", "2023-03-15 12:00:00.5", "13/1/2023", "1/32/2023",
                             "1/1/23", "99-01-01", "10000-01-01", "-2023-01-01", "2023/03/15", "45000.5", " : ",
                             "2023-03-15 12:00:00 PM", "２０２３-01-01"}) {
        SCOPED_TRACE(text);
        // The value starts valid, so the check shows a failed parse leaves it invalid.
        COleDateTime date(1.0);
        EXPECT_FALSE(date.ParseDateTime(text));
        EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
    }
}

TEST(COleDateTime, FormatReadsBack) {
    // Each value is printed with the default pattern and parsed back. The tolerance covers
    // floating-point error from rebuilding the DATE from its printed parts.
    for (DATE value : {0.0, -1.25, 0.5, 45000.75, 45000.0 + 3723 * kSecond, -657434.0, 2958465.0 + 86399 * kSecond,
                       -36522.0 - 0.25}) {
        SCOPED_TRACE(value);
        const COleDateTime date(value);
        COleDateTime back;
        ASSERT_TRUE(back.ParseDateTime(date.Format()));
        EXPECT_NEAR(back.GetOleDate(), value, 1e-9);
        // The parsed value must also equal a value constructed from its own DATE.
        EXPECT_EQ(back, COleDateTime(back.GetOleDate()));
    }
}

TEST(COleDateTime, OrdersNegativeDatesByPointInTime) {
    // -1.75 is later in the day than -1.25 although the number is smaller.
    std::vector<COleDateTime> dates = {COleDateTime(0.25), COleDateTime(-1.75), COleDateTime(-2.0),
                                       COleDateTime(-1.25), COleDateTime(-1.0), COleDateTime(1.0)};
    // Sorting follows the point in time, not the raw number. -1.0 is midnight of 1899-12-29, -1.25
    // is 06:00 and -1.75 is 18:00 that day, so they sort in that order before 0.25 and 1.0.
    std::sort(dates.begin(), dates.end());
    std::vector<DATE> order;
    for (const auto& d : dates) order.push_back(d.GetOleDate());
    EXPECT_EQ(order, (std::vector<DATE>{-2.0, -1.0, -1.25, -1.75, 0.25, 1.0}));

    EXPECT_LT(COleDateTime(-1.25), COleDateTime(-1.75));
    EXPECT_GT(COleDateTime(0.0), COleDateTime(-1.75));
    // The same instant in both encodings is neither before nor after the other.
    EXPECT_FALSE(COleDateTime(-0.5) < COleDateTime(0.5));
    EXPECT_FALSE(COleDateTime(0.5) < COleDateTime(-0.5));
    // Both <= and >= hold, so the two encodings compare as equal.
    EXPECT_TRUE(COleDateTime(-0.5) <= COleDateTime(0.5) && COleDateTime(-0.5) >= COleDateTime(0.5));
}

TEST(COleDateTime, ArithmeticCrossesTheEpoch) {
    const COleDateTime before(-1.25); // 1899-12-29 06:00
    // One day after 1899-12-29 06:00 is 1899-12-30 06:00, which is 0.25, not -0.25.
    const COleDateTime after = before + COleDateTimeSpan(1.0);
    EXPECT_DOUBLE_EQ(after.GetOleDate(), 0.25);
    EXPECT_DOUBLE_EQ((after - before).GetTotalDays(), 1.0);
    EXPECT_DOUBLE_EQ((before - COleDateTimeSpan(0, 12, 0, 0)).GetOleDate(), -2.75); // 1899-12-28 18:00
    // 0.25 is 1899-12-30 06:00 and -1.75 is 1899-12-29 18:00, twelve hours apart.
    EXPECT_DOUBLE_EQ((COleDateTime(0.25) - COleDateTime(-1.75)).GetTotalHours(), 12.0);
    // Stepping past 9999-12-31 makes the result invalid.
    EXPECT_EQ((COleDateTime(2958465.0) + COleDateTimeSpan(2.0)).GetStatus(), COleDateTime::invalid);
    // Arithmetic on Null stays Null.
    EXPECT_TRUE((COleDateTime::Null() + COleDateTimeSpan(1.0)).IsNull());
}

TEST(COleDateTime, LocalTimeFromTimeT) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    // The time_t constructor converts to local time, matching localtime_r on the same instant.
    const COleDateTime date(now);
    ExpectParts(date, {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec});
    const COleDateTime current = COleDateTime::GetCurrentTime();
    ASSERT_TRUE(current.IsValid());
    // The five-second allowance covers the time between the two clock reads.
    EXPECT_LE(std::fabs((current - date).GetTotalSeconds()), 5.0);
}
