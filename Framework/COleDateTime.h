#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <ctime>

// OLE automation date: days since 1899-12-30 00:00 as a double. Before that day
// the integer part counts back and the fraction still counts forward into the
// day, so -1.25 is 1899-12-29 06:00 (the encoding the stored data uses).
using DATE = double;

class KTWEB_API COleDateTimeSpan {
public:
    COleDateTimeSpan() = default;
    explicit COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds);
    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24.0; }
    double GetTotalMinutes() const { return m_span * 1440.0; }
    double GetTotalSeconds() const { return m_span * 86400.0; }
    friend bool operator==(const COleDateTimeSpan& a, const COleDateTimeSpan& b) { return a.m_span == b.m_span; }

private:
    double m_span = 0.0;
};

// A calendar date and time with a status: valid, invalid (a failed conversion or
// an out-of-range value) or null (no date set). Value type.
class KTWEB_API COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default; // valid, 1899-12-30 00:00:00
    COleDateTime(DATE date);
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    // Local time of a time_t.
    explicit COleDateTime(std::time_t time);

    static COleDateTime GetCurrentTime(); // local time, whole seconds
    // A date whose status is null (the "no date" value of stored records).
    static COleDateTime Null();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }
    bool IsNull() const { return m_status == null; }

    // 0 on success; otherwise the status becomes invalid and 1 is returned.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day);
    int SetTime(int hour, int minute, int second);

    DATE GetOleDate() const { return m_dt; }
    operator DATE() const { return m_dt; }

    // Calendar parts; -1 when the status is not valid. GetDayOfWeek: 1 = Sunday.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;
    int GetDayOfYear() const;

    // strftime-style format (%Y %m %d %H %M %S %y %b %B %a %A %j %p %I %%), C locale.
    // Empty text for a null date, "Invalid DateTime" for an invalid one.
    CString Format(const char* format) const;
    // The invariant text form "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD" when the time is 00:00:00).
    CString Format() const;
    // Reads the invariant forms "YYYY-MM-DD[ HH:MM[:SS]]", "YYYY-MM-DDTHH:MM:SS" and
    // "M/D/YYYY[ H:M[:S]]"; an empty text gives a null date. Returns false and sets the
    // status to invalid for any other text.
    bool ParseDateTime(const char* text);

    COleDateTime& operator=(DATE date);
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    // Comparisons order by point in time (negative dates handled).
    friend bool operator==(const COleDateTime& a, const COleDateTime& b) {
        return a.m_status == b.m_status && a.m_dt == b.m_dt;
    }
    friend bool operator!=(const COleDateTime& a, const COleDateTime& b) { return !(a == b); }
    friend KTWEB_API bool operator<(const COleDateTime& a, const COleDateTime& b);
    friend bool operator>(const COleDateTime& a, const COleDateTime& b) { return b < a; }
    friend bool operator<=(const COleDateTime& a, const COleDateTime& b) { return !(b < a); }
    friend bool operator>=(const COleDateTime& a, const COleDateTime& b) { return !(a < b); }

private:
    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;
};
