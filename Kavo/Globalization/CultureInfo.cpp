/*
 * Keeps the current culture name per thread and switches the thread's C library locale to match.
 * PushThreadCulture saves the previous name and locale in a CultureCleanup guard, installs the new
 * locale with uselocale and records the new name. Restore undoes exactly that: it reinstates the
 * saved locale, frees any locale the push created, and restores or clears the name. Each guard
 * restores only what it saw, so nested guards must end in reverse order.
 */
#include "Kavo/Globalization/CultureInfo.h"

#include <clocale>
#include <locale.h>
#include <optional>
#include <utility>

namespace Kavo::Globalization {

namespace {

// Empty optional: nothing pushed on this thread. Empty string: the invariant culture was pushed.
thread_local std::optional<CString> t_currentName;

// One C locale for the whole process, made once and never freed.
locale_t InvariantLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

const CultureInfo& CultureInfo::GetInvariantCulture() {
    static const CultureInfo invariant;
    return invariant;
}

CultureInfo CultureInfo::GetCurrentCulture() {
    // A pushed culture wins over the process locale.
    if (t_currentName) return CultureInfo(*t_currentName);
    const char* name = std::setlocale(LC_ALL, nullptr);
    CultureInfo culture(CString(name ? name : ""));
    // Maps "C" and "POSIX" to the culture with the empty name.
    return culture.IsInvariant() ? CultureInfo() : culture;
}

CultureCleanup CultureInfo::PushThreadCulture(const CultureInfo& culture) {
    CultureCleanup guard;
    guard.m_hadPrevious = t_currentName.has_value();
    if (guard.m_hadPrevious) guard.m_previousName = *t_currentName;

    locale_t locale = static_cast<locale_t>(0);
    if (culture.IsInvariant()) {
        locale = InvariantLocale();
    } else {
        // newlocale gives 0 for an unknown name; uselocale is then skipped, but the name is still
        // recorded below.
        locale = newlocale(LC_ALL_MASK, culture.GetName().GetString(), static_cast<locale_t>(0));
        // Only this locale is owned; the invariant one is shared and must not be freed.
        guard.m_ownedLocale = locale;
    }
    if (locale != static_cast<locale_t>(0)) guard.m_previousLocale = uselocale(locale);

    t_currentName = culture.IsInvariant() ? CString() : culture.GetName();
    guard.m_active = true;
    return guard;
}

// The moved-from guard is left inactive and without locales, so only one of the two restores.
CultureCleanup::CultureCleanup(CultureCleanup&& other) noexcept
    : m_active(std::exchange(other.m_active, false)), m_hadPrevious(other.m_hadPrevious),
      m_previousName(std::move(other.m_previousName)),
      m_previousLocale(std::exchange(other.m_previousLocale, nullptr)),
      m_ownedLocale(std::exchange(other.m_ownedLocale, nullptr)) {}

CultureCleanup& CultureCleanup::operator=(CultureCleanup&& other) noexcept {
    if (this != &other) {
        // The guard being overwritten restores its own push first.
        Restore();
        m_active = std::exchange(other.m_active, false);
        m_hadPrevious = other.m_hadPrevious;
        m_previousName = std::move(other.m_previousName);
        m_previousLocale = std::exchange(other.m_previousLocale, nullptr);
        m_ownedLocale = std::exchange(other.m_ownedLocale, nullptr);
    }
    return *this;
}

CultureCleanup::~CultureCleanup() { Restore(); }

void CultureCleanup::Restore() noexcept {
    // Makes a second Restore, and the destructor after an explicit Restore, do nothing.
    if (!m_active) return;
    m_active = false;
    if (m_previousLocale) uselocale(static_cast<locale_t>(m_previousLocale));
    if (m_ownedLocale) freelocale(static_cast<locale_t>(m_ownedLocale));
    m_previousLocale = m_ownedLocale = nullptr;
    if (m_hadPrevious)
        t_currentName = std::move(m_previousName);
    else
        t_currentName.reset();
}

} // namespace Kavo::Globalization
