#include "Web/WebGenericStyleFieldDefinitionDateTime.h"

#include "Kavo/Convert.h"
#include "Kavo/Globalization/CultureInfo.h"

#include <ctime>

namespace Common::Webbing {

WebGenericStyleFieldDefinitionDateTime::WebGenericStyleFieldDefinitionDateTime(WebStyleBase* style)
    : WebGenericStyleFieldDefinitionOf(style, FieldTypeDateTime) {}
WebGenericStyleFieldDefinitionDateTime::WebGenericStyleFieldDefinitionDateTime(
    const WebGenericStyleFieldDefinitionDateTime& other) = default;
WebGenericStyleFieldDefinitionDateTime::~WebGenericStyleFieldDefinitionDateTime() = default;

CString WebGenericStyleFieldDefinitionDateTime::FormatString(const _variant_t& value) const {
    COleDateTime date;
    try {
        date = Kavo::Convert::ToDateTime(value);
    } catch (const Kavo::InvalidCastException&) {
        // A stored text that is no date shows as such rather than failing the listing.
        date.SetStatus(COleDateTime::invalid);
    }
    return FormatUserDateTime(date, false);
}

CString WebGenericStyleFieldDefinitionDateTime::FormatUserDateTime(const COleDateTime& date, bool dateOnly) {
    if (!date.IsValid()) return date.Format();
    const bool withTime = !dateOnly && (date.GetHour() != 0 || date.GetMinute() != 0 || date.GetSecond() != 0);
    const CString culture = Kavo::Globalization::CultureInfo::GetCurrentCulture().GetName();
    // "C.UTF-8" and the like are the C locale too; their "%x" would show a two-digit year.
    if (culture.IsEmpty() || culture == "C" || culture == "POSIX" || culture.Left(2) == "C.")
        return withTime ? date.Format("%Y-%m-%d %H:%M:%S") : date.Format("%Y-%m-%d");

    std::tm parts{};
    parts.tm_year = date.GetYear() - 1900;
    parts.tm_mon = date.GetMonth() - 1;
    parts.tm_mday = date.GetDay();
    parts.tm_hour = date.GetHour();
    parts.tm_min = date.GetMinute();
    parts.tm_sec = date.GetSecond();
    parts.tm_wday = date.GetDayOfWeek() - 1;
    parts.tm_yday = date.GetDayOfYear() - 1;
    char buffer[128];
    // strftime follows the thread's locale, which a pushed culture sets.
    const std::size_t length = std::strftime(buffer, sizeof buffer, withTime ? "%x %X" : "%x", &parts);
    return CString(std::string(buffer, length));
}

} // namespace Common::Webbing
