#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

namespace Kavo::Globalization {

class CultureCleanup;

// A culture named as a POSIX locale ("de_DE.UTF-8"); the invariant culture is the C
// locale and has the empty name. The library's own conversions of numbers and dates
// are invariant whatever culture is current; pushing a culture also makes its locale
// the thread's C library locale (strtod, snprintf, strftime) until the guard ends.
// Value type; the current culture is per thread.
class KTWEB_API CultureInfo {
public:
    explicit CultureInfo(const CString& name = CString()) : m_name(name) {}

    static const CultureInfo& GetInvariantCulture();
    // The culture pushed last on this thread, else the process locale's culture.
    static CultureInfo GetCurrentCulture();
    // Makes `culture` current on this thread until the returned guard is destroyed.
    // An unknown locale name leaves the thread's C library locale unchanged.
    static CultureCleanup PushThreadCulture(const CultureInfo& culture);

    // "" for the invariant culture, else the locale name.
    const CString& GetName() const { return m_name; }
    bool IsInvariant() const { return m_name.IsEmpty() || m_name == "C" || m_name == "POSIX"; }

    friend bool operator==(const CultureInfo& a, const CultureInfo& b) {
        return a.IsInvariant() ? b.IsInvariant() : a.m_name == b.m_name;
    }

private:
    CString m_name;
};

// Restores the thread's previous culture (and C library locale) when destroyed.
// Movable, not copyable; destroy nested guards in reverse order.
class KTWEB_API CultureCleanup {
public:
    CultureCleanup(CultureCleanup&& other) noexcept;
    CultureCleanup& operator=(CultureCleanup&& other) noexcept;
    CultureCleanup(const CultureCleanup&) = delete;
    CultureCleanup& operator=(const CultureCleanup&) = delete;
    ~CultureCleanup();

    // Restores now; the destructor then does nothing.
    void Restore() noexcept;

private:
    friend class CultureInfo;
    CultureCleanup() = default;

    bool m_active = false;
    bool m_hadPrevious = false;
    CString m_previousName;
    void* m_previousLocale = nullptr; // locale_t in force before the push
    void* m_ownedLocale = nullptr;    // locale_t created for the push, freed on restore
};

} // namespace Kavo::Globalization
