#include "Web/WebHelper.h"

namespace Common::Webbing {

namespace {

// The calendar day as one comparable number.
long DayKey(const COleDateTime& date) {
    return static_cast<long>(date.GetYear()) * 10000L + date.GetMonth() * 100L + date.GetDay();
}

} // namespace

bool WebHelper::IsActive(bool active, const COleDateTime& begin, const COleDateTime& end) {
    if (!active) return false;
    const long today = DayKey(COleDateTime::GetCurrentTime());
    if (begin.IsValid() && DayKey(begin) > today) return false;
    if (end.IsValid() && DayKey(end) < today) return false;
    return true;
}

} // namespace Common::Webbing
