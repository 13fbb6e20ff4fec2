#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

// The host's user interface as the library sees it: a place to write log lines and
// a hook that lets the host keep its window responsive during long file walks.
// The library never requires either; every caller copes with a null pointer.
namespace Gui {

// Receives messages the library reports without failing (for example a file whose
// status could not be read while changes were tested).
class KTWEB_API LogTarget {
public:
    virtual ~LogTarget();
    virtual void Write(const CString& text) = 0;
};

// Services of the host. Long walks over folders call ProcessPendingEvents once per
// directory entry; the host may pump its message queue there. It must not throw.
class KTWEB_API Services {
public:
    virtual ~Services();
    virtual void ProcessPendingEvents() = 0;
};

// Bundles the host's log target and services. The host creates one, fills it and
// installs it with SetCurrent; nothing is owned, the host keeps every object alive
// while it is installed. A host may also derive and override the getters.
// Single-threaded, like the host's user interface.
class KTWEB_API Abstractor {
public:
    Abstractor() = default;
    Abstractor(LogTarget* logTarget, Services* services) : m_logTarget(logTarget), m_services(services) {}
    virtual ~Abstractor();
    Abstractor(const Abstractor&) = default;
    Abstractor& operator=(const Abstractor&) = default;

    // The installed abstractor; null when the host installed none.
    static Abstractor* GetCurrent();
    // Installs `abstractor` (null uninstalls) and returns the one installed before.
    static Abstractor* SetCurrent(Abstractor* abstractor);

    // Null when the host offers no log target / no services.
    virtual LogTarget* GetLogTarget() const { return m_logTarget; }
    virtual Services* GetServices() const { return m_services; }
    void SetLogTarget(LogTarget* logTarget) { m_logTarget = logTarget; }
    void SetServices(Services* services) { m_services = services; }

    // Shortcuts for the library's callers: do nothing when no abstractor, log target
    // or services are installed.
    static void Log(const CString& text);
    static void ProcessPendingEvents();

private:
    LogTarget* m_logTarget = nullptr;
    Services* m_services = nullptr;
};

} // namespace Gui
