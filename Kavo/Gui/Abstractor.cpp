/*
 * Holds the one installed Abstractor in a function-local static pointer and routes the library's
 * log lines and event pumping through it. Each shortcut does nothing when no abstractor, log
 * target or services are present.
 */
#include "Kavo/Gui/Abstractor.h"

namespace Gui {
namespace {
Abstractor*& Current() {
    static Abstractor* current = nullptr;
    return current;
}
} // namespace

LogTarget::~LogTarget() = default;
Services::~Services() = default;
Abstractor::~Abstractor() {
    // An abstractor destroyed while installed must not be left dangling.
    if (Current() == this) Current() = nullptr;
}

Abstractor* Abstractor::GetCurrent() { return Current(); }

// Returning the previous abstractor lets a caller put it back afterwards.
Abstractor* Abstractor::SetCurrent(Abstractor* abstractor) {
    Abstractor* previous = Current();
    Current() = abstractor;
    return previous;
}

void Abstractor::Log(const CString& text) {
    if (const Abstractor* current = Current())
        if (LogTarget* target = current->GetLogTarget()) target->Write(text);
}

void Abstractor::ProcessPendingEvents() {
    if (const Abstractor* current = Current())
        if (Services* services = current->GetServices()) services->ProcessPendingEvents();
}

} // namespace Gui
