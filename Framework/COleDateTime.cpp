/*
 * Converts between calendar fields and the folded day-count doubles that COleDateTime stores, and
 * builds the formatting, parsing, arithmetic and ordering on that conversion. Reads go DATE →
 * ToLinear → whole seconds (ToSeconds) → Parts through CivilFromDays. Writes go fields →
 * DaysFromCivil → seconds → FromLinear, so both directions share one second-based path. The year
 * range 100–9999 is checked when fields are composed (IsValidDateTime) and again when a stored
 * number is decoded (the ToSeconds bounds). The status stored with each object decides whether
 * accessors, Format and the span operators look at the number at all. GetCurrentTime keeps a
 * per-thread cache keyed on the current second.
 */
#include "Framework/COleDateTime.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// These bounds serve twice: IsValidDateTime checks fields against them, and
// kMinSeconds/kMaxSeconds turn them into the range a decoded DATE must fall in.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to a proleptic Gregorian date (Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // January and February count as months 13 and 14 of the previous year, so the leap day falls
    // at the end of the shifted year; e.g. 2000-02-10 is computed with y = 1999.
    y -= m <= 2 ? 1 : 0;
    // An era is a 400-year block; subtracting 399 first makes the integer division floor rather
    // than truncate for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the March-based year: March gives a month term of 0, January gives 10, so January 1
    // lands on (153*10+2)/5 = 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Subtracting 719468 shifts the count so that 1970-01-01 returns 0, as the comment above
    // states.
    return era * 146097 + doe - 719468;
}

// Result of CivilFromDays; the year is 64-bit to match the day-count arithmetic, and callers
// narrow it to int only after range checks.
struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// Inverse of DaysFromCivil: it splits the day count into era, day of era, year of era and
// March-based day of year, then maps the month back and adds a year for January and February. z =
// 0 yields 1970-01-01.
constexpr Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The correction terms keep leap days inside their year: doe = 1460 gives yoe 3 and doy 365,
    // the extra day of a leap year, rather than yoe 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Day number of DATE zero; subtracting it turns the 1970-based day count into DATE days, and the
// static_assert checks the round trip at compile time.
constexpr std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);
static_assert(CivilFromDays(kEpochDays).year == 1899);

// Seconds relative to the epoch for the extreme valid instants.
constexpr std::int64_t kMinSeconds = (DaysFromCivil(kMinYear, 1, 1) - kEpochDays) * kSecondsPerDay;
// Last second of 9999-12-31: the start of the following day minus one second.
constexpr std::int64_t kMaxSeconds = (DaysFromCivil(kMaxYear, 12, 31) - kEpochDays + 1) * kSecondsPerDay - 1;

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The && chain in IsValidDateTime range-checks month before calling this, so days[m - 1] stays in
// bounds.
int DaysInMonth(std::int64_t y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The stored encoding folds times before the epoch: the integer part counts days
// back, the fraction still counts forward. Linear time undoes that fold.
double ToLinear(DATE dt) {
    // Example: -1.25 gives whole -1 and returns -1 + 0.25 = -0.75, i.e. 0.75 days before the
    // epoch, which is 1899-12-29 06:00.
    if (dt >= 0.0) return dt;
    const double whole = std::trunc(dt);
    return whole + (whole - dt);
}

// Inverse of ToLinear: -0.75 floors to -1 with fraction 0.25 and returns -1.25. Whole negative
// days have a zero fraction and stay as they are.
DATE FromLinear(double linear) {
    if (linear >= 0.0) return linear;
    const double whole = std::floor(linear);
    const double fraction = linear - whole;
    return fraction == 0.0 ? whole : whole - fraction;
}

// Whole seconds since the epoch; false when out of range. The time is rounded to the
// millisecond (absorbing the error of the double) and the milliseconds are then dropped,
// as the original platform does, so every accessor sees the same second.
bool ToSeconds(DATE dt, std::int64_t& seconds) {
    if (!std::isfinite(dt)) return false;
    // The 0.0005 bias lets a value a hair below a whole second floor to that second; e.g.
    // 43199.9999 s becomes 43200.
    const double linear = std::floor(ToLinear(dt) * static_cast<double>(kSecondsPerDay) + 0.0005);
    // Instants before year 100 or after 9999 fail here, which makes StatusOf report invalid and
    // the getters return -1.
    if (linear < static_cast<double>(kMinSeconds) || linear > static_cast<double>(kMaxSeconds)) return false;
    seconds = static_cast<std::int64_t>(linear);
    return true;
}

// Dividing back to days and refolding negatives keeps Compose on the same second-based path that
// ToSeconds decodes.
DATE FromSeconds(std::int64_t seconds) {
    return FromLinear(static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay));
}

struct Parts {
    int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

bool ToParts(DATE dt, Parts& p) {
    std::int64_t seconds = 0;
    if (!ToSeconds(dt, seconds)) return false;
    // Division truncates toward zero, so a negative count leaves a negative remainder; borrowing a
    // day moves it into [0, 86400). Example: -3600 gives days -1 and rest 82800, which is 23:00 on
    // 1899-12-29.
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const Civil c = CivilFromDays(days + kEpochDays);
    p.year = static_cast<int>(c.year);
    p.month = c.month;
    p.day = c.day;
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest / 60 % 60);
    p.second = static_cast<int>(rest % 60);
    // 1899-12-30 was a Saturday (7 with Sunday = 1).
    p.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
    // Counted from January 1 of the same year, so January 1 is 1 and December 31 of a leap year is
    // 366.
    p.dayOfYear = static_cast<int>(days + kEpochDays - DaysFromCivil(c.year, 1, 1)) + 1;
    return true;
}

// Second 60 is rejected, so the leap seconds of the C library must be clamped before they reach
// this check (see FromTm).
bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second) {
    return year >= kMinYear && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

// Expects fields that already passed IsValidDateTime; it does not check them itself.
DATE Compose(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t days = DaysFromCivil(year, month, day) - kEpochDays;
    return FromSeconds(days * kSecondsPerDay + hour * 3600 + minute * 60 + second);
}

// The status depends only on whether ToSeconds succeeds: NaN, infinities and instants outside
// years 100–9999 are invalid.
COleDateTime::DateTimeStatus StatusOf(DATE dt) {
    std::int64_t seconds = 0;
    return ToSeconds(dt, seconds) ? COleDateTime::valid : COleDateTime::invalid;
}

// tm_year counts from 1900 and tm_mon from 0. tm_sec may be 60 on a leap second and is clamped so
// the constructor's validation accepts it.
COleDateTime FromTm(const std::tm& t) {
    return COleDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                        t.tm_sec > 59 ? 59 : t.tm_sec);
}

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Zero-padded to width; digits written by hand, as dates are shown for every field of every
// listed item.
void AppendNumber(std::string& out, int value, int width) {
    // Sixteen bytes hold the decimal digits of any 32-bit unsigned value, which needs at most 10.
    char buffer[16];
    char* end = buffer + sizeof buffer;
    char* p = end;
    const bool negative = value < 0;
    // The negation is done in unsigned arithmetic, so the most negative int does not overflow.
    unsigned int magnitude = negative ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // "%0*d" pads after the sign: -5 at width 3 is "-05".
    const int digits = static_cast<int>(end - p);
    if (negative) out += '-';
    // Width is a minimum: 7 at width 2 gets one pad and gives "07", while 2024 at width 2 gets
    // none.
    for (int pad = width - digits - (negative ? 1 : 0); pad > 0; --pad) out += '0';
    out.append(p, end);
}

// A small cursor over the text being parsed.
struct Scanner {
    // Points into a NUL-terminated buffer owned by the caller; Digits and Char stop at the
    // terminator, so reading never passes it.
    const char* p;

    // Reads at most maxCount digits and fails when fewer than minCount were found; digits read
    // before a failure stay consumed. With (1, 4), "2024-" gives 2024 and stops at '-', while
    // "20245" stops after four digits.
    bool Digits(int minCount, int maxCount, int& value) {
        int count = 0;
        value = 0;
        while (count < maxCount && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            ++p;
            ++count;
        }
        return count >= minCount;
    }
    bool Char(char c) {
        if (*p != c) return false;
        ++p;
        return true;
    }
    bool AtEnd() const { return *p == '\0'; }
};

// Hour and minute need one or two digits each; seconds are optional unless secondsRequired. Value
// ranges are left to IsValidDateTime.
bool ParseTime(Scanner& s, int& hour, int& minute, int& second, bool secondsRequired) {
    if (!s.Digits(1, 2, hour) || !s.Char(':') || !s.Digits(1, 2, minute)) return false;
    second = 0;
    if (s.Char(':')) {
        if (!s.Digits(1, 2, second)) return false;
    } else if (secondsRequired) {
        return false;
    }
    return true;
}

} // namespace

// Parts are added as fractions of a day without range checks, so (1, 12, 0, 0) is 1.5 days and 30
// hours counts as 1.25 days.
COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds)
    : m_span(static_cast<double>(days) + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0) {}

// An out-of-range number is kept as given and only marked invalid.
COleDateTime::COleDateTime(DATE date) : m_dt(date), m_status(StatusOf(date)) {}

// SetDateTime sets both members, so invalid fields leave 0.0 with the invalid status.
COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

// localtime_r uses the process time zone; on failure m_dt keeps its default 0.0.
COleDateTime::COleDateTime(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        m_status = invalid;
        return;
    }
    *this = FromTm(local);
}

// The cache is thread_local, so no locking is needed. Calls within the same second return the
// cached copy without another localtime_r.
COleDateTime COleDateTime::GetCurrentTime() {
    // Every new entity asks, thousands of times a second when rows are read in bulk: the
    // local time of one second is worked out once (per thread, as the C library's is).
    thread_local std::time_t lastSecond = -1;
    thread_local COleDateTime lastTime;
    const std::time_t now = std::time(nullptr);
    if (now != lastSecond) {
        lastTime = COleDateTime(now);
        lastSecond = now;
    }
    return lastTime;
}

// m_dt stays 0.0, so only the status tells this apart from the default epoch date; operator==
// compares both members.
COleDateTime COleDateTime::Null() {
    COleDateTime date;
    date.m_status = null;
    return date;
}

// On failure m_dt is reset to 0.0, so an invalid object never keeps the previous date's number.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (!IsValidDateTime(year, month, day, hour, minute, second)) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    m_dt = Compose(year, month, day, hour, minute, second);
    m_status = valid;
    return 0;
}

int COleDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

// Using the epoch day leaves only the time fraction in m_dt; e.g. 06:00:00 gives 0.25.
int COleDateTime::SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

// Each generated getter decodes the whole value through ToParts and returns one field. It returns
// -1 for a null or invalid status, or when the number fails the range check.
#define KTWEB_DATE_PART(name, field)                                                                                   \
    int COleDateTime::name() const {                                                                                   \
        Parts p{};                                                                                                     \
        return m_status == valid && ToParts(m_dt, p) ? p.field : -1;                                                   \
    }
KTWEB_DATE_PART(GetYear, year)
KTWEB_DATE_PART(GetMonth, month)
KTWEB_DATE_PART(GetDay, day)
KTWEB_DATE_PART(GetHour, hour)
KTWEB_DATE_PART(GetMinute, minute)
KTWEB_DATE_PART(GetSecond, second)
KTWEB_DATE_PART(GetDayOfWeek, dayOfWeek)
KTWEB_DATE_PART(GetDayOfYear, dayOfYear)
#undef KTWEB_DATE_PART

CString COleDateTime::Format(const char* format) const {
    // Null is checked before validity, so a null date formats as empty rather than as "Invalid
    // DateTime".
    if (m_status == null) return CString();
    Parts p{};
    if (m_status != valid || !ToParts(m_dt, p)) return CString("Invalid DateTime");
    std::string out;
    // A null format pointer is treated as empty and produces empty text.
    for (const char* f = format ? format : ""; *f; ++f) {
        if (*f != '%') {
            out += *f;
            continue;
        }
        ++f;
        // "%#d" and the like: the flag drops leading zeros.
        const bool noPad = *f == '#';
        if (noPad) ++f;
        const int width = noPad ? 1 : 2;
        switch (*f) {
        // Year 100 prints as "0100", or as "100" with '#'.
        case 'Y': AppendNumber(out, p.year, noPad ? 1 : 4); break;
        case 'y': AppendNumber(out, p.year % 100, width); break;
        case 'm': AppendNumber(out, p.month, width); break;
        case 'd': AppendNumber(out, p.day, width); break;
        case 'H': AppendNumber(out, p.hour, width); break;
        case 'M': AppendNumber(out, p.minute, width); break;
        case 'S': AppendNumber(out, p.second, width); break;
        // 12-hour clock: hours 0 and 12 show as 12, and 13 shows as 1.
        case 'I': AppendNumber(out, p.hour % 12 == 0 ? 12 : p.hour % 12, width); break;
        case 'j': AppendNumber(out, p.dayOfYear, noPad ? 1 : 3); break;
        case 'p': out += p.hour < 12 ? "AM" : "PM"; break;
        // The abbreviation is the first three bytes of the English name; month and dayOfWeek are
        // 1-based, hence the -1.
        case 'b': out.append(kMonthNames[p.month - 1], 3); break;
        case 'B': out += kMonthNames[p.month - 1]; break;
        case 'a': out.append(kDayNames[p.dayOfWeek - 1], 3); break;
        case 'A': out += kDayNames[p.dayOfWeek - 1]; break;
        case '%': out += '%'; break;
        // Stepping back lets the loop's ++f land on the terminator again, which ends the loop
        // instead of reading past it.
        case '\0': out += '%'; --f; break; // lone trailing '%'
        // An unknown conversion is copied through with its '%', but a '#' flag before it is
        // dropped: "%#q" gives "%q".
        default:
            out += '%';
            out += *f;
            break;
        }
    }
    return CString(std::move(out));
}

CString COleDateTime::Format() const {
    if (m_status == null) return CString();
    Parts p{};
    if (m_status != valid || !ToParts(m_dt, p)) return CString("Invalid DateTime");
    // Midnight prints as the date alone; ParseDateTime accepts both shapes back.
    if (p.hour == 0 && p.minute == 0 && p.second == 0) return Format("%Y-%m-%d");
    return Format("%Y-%m-%d %H:%M:%S");
}

bool COleDateTime::ParseDateTime(const char* text) {
    // Only spaces and tabs are trimmed, not line breaks, so "2024-01-05\n" fails to parse.
    const char* begin = text ? text : "";
    while (*begin == ' ' || *begin == '\t') ++begin;
    std::string trimmed(begin);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    // Blank text is not an error: it gives the null date and returns true.
    if (trimmed.empty()) {
        *this = Null();
        return true;
    }

    Scanner s{trimmed.c_str()};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool ok = false;
    int first = 0;
    // The first number takes up to four digits, and the separator after it picks the form.
    if (s.Digits(1, 4, first)) {
        if (s.Char('-')) {
            // YYYY-MM-DD[ HH:MM[:SS]] or YYYY-MM-DDTHH:MM:SS
            year = first;
            // The cursor must sit at offset 5, i.e. exactly four year digits and the '-'. "24-1-5"
            // fails, while month and day may have one or two digits.
            ok = s.p - trimmed.c_str() == 5 && s.Digits(1, 2, month) && s.Char('-') && s.Digits(1, 2, day);
            if (ok && !s.AtEnd()) {
                // The 'T' form needs seconds; the space form makes them optional.
                if (s.Char('T'))
                    ok = ParseTime(s, hour, minute, second, true);
                else
                    ok = s.Char(' ') && ParseTime(s, hour, minute, second, false);
            }
        } else if (s.Char('/')) {
            // M/D/YYYY[ H:M[:S]]
            month = first;
            // An offset of at most 3 allows a one- or two-digit month; the year must have exactly
            // four digits.
            ok = s.p - trimmed.c_str() <= 3 && s.Digits(1, 2, day) && s.Char('/') && s.Digits(4, 4, year);
            if (ok && !s.AtEnd()) ok = s.Char(' ') && ParseTime(s, hour, minute, second, false);
        }
    }
    // All text must be consumed and every field must be in range, so "2023-02-30" or trailing text
    // fails.
    if (ok && s.AtEnd() && IsValidDateTime(year, month, day, hour, minute, second)) {
        SetDateTime(year, month, day, hour, minute, second);
        return true;
    }
    // Failure leaves the same state as a failed SetDateTime.
    m_dt = 0.0;
    m_status = invalid;
    return false;
}

// The status is recomputed from the number, so assigning to a null date makes it valid or invalid.
COleDateTime& COleDateTime::operator=(DATE date) {
    m_dt = date;
    m_status = StatusOf(date);
    return *this;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
    // A non-valid operand is returned unchanged, status included.
    if (m_status != valid) return *this;
    // Adding in linear time carries across the epoch: -1.25 (1899-12-29 06:00) plus one day is
    // linear 0.25, stored as 0.25, i.e. 1899-12-30 06:00.
    return COleDateTime(FromLinear(ToLinear(m_dt) + span.GetTotalDays()));
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const {
    if (m_status != valid) return *this;
    return COleDateTime(FromLinear(ToLinear(m_dt) - span.GetTotalDays()));
}

// No status check is made here; the span is the linear difference of the stored numbers, whatever
// the statuses.
COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
    return COleDateTimeSpan(ToLinear(m_dt) - ToLinear(other.m_dt));
}

bool operator<(const COleDateTime& a, const COleDateTime& b) {
    const double la = ToLinear(a.m_dt);
    const double lb = ToLinear(b.m_dt);
    // -0.5 and 0.5 are the same instant and order as equivalent.
    if (la != lb) return la < lb;
    // For the same instant, enum order puts valid (0) before invalid (1) before null (2); e.g.
    // Null() sorts after a default epoch date.
    return a.m_status < b.m_status;
}
