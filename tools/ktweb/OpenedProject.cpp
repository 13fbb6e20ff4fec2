/*
 * Opens a web project for one command, runs the command body on it and turns the outcome into an
 * exit code: the body's code, 1 for an exception, or 2 for a wrong argument count. RunOnProject
 * lies behind all four entry points. For changing commands it begins a write transaction before
 * the body and commits it only when the body returns 0. Around each run a counter of repaired
 * texts is compared, so texts read with replaced bytes are reported on stderr.
 */
#include "OpenedProject.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataField.h"
#include "Kavo/System/Diagnostics/Debug.h"
#include "Web/WebPageManager.h"

#include <cstdio>
#include <exception>

namespace Ktweb {

OpenedProject::OpenedProject(const char* folder) {
    web.Init();
    web.Load(folder);
}

OpenedProject::~OpenedProject() {
    // A failing close must not hide the command's own result or error.
    try {
        change.reset(); // an uncommitted change is undone before the connection goes
        web.Close();
    } catch (...) {
    }
}

Common::Webbing::WebPageManager& OpenedProject::Pages() { return *web.PageManager; }

void OpenedProject::Commit() {
    // The IsActive check makes a second call harmless: a body that commits itself gets another
    // call from RunOnProject when it returns 0.
    if (change && change->IsActive()) change->Commit();
}

namespace {

long long RepairedTexts() {
    using Kavo::System::Diagnostics::Debug;
    const _variant_t count = Debug::GetSlotValue(Kavo::Data::DataField::RepairedTextCountSlot);
    // An unset slot counts as zero repairs.
    return count.IsEmptyOrNull() ? 0 : Kavo::Convert::ToInt64(count);
}

// Damaged text is read with its bad bytes replaced; the user learns of it here.
void WarnOfRepairedTexts(const char* command, long long before) {
    using Kavo::System::Diagnostics::Debug;
    // Only repairs made during this command count, because the counter was read once before the
    // project was opened.
    const long long repaired = RepairedTexts() - before;
    if (repaired <= 0) return;
    const CString last = Kavo::Convert::ToString(Debug::GetSlotValue(Kavo::Data::DataField::RepairedTextWarningSlot));
    std::fprintf(stderr,
                 "ktweb %s: warning: %lld stored text(s) are not valid UTF-8 and were read with the bad bytes "
                 "replaced (%s); ktweb check lists them\n",
                 command, repaired, last.GetString());
}

int RunOnProject(char** argv, bool changing, const ProjectBody& body) {
    const long long repairedBefore = RepairedTexts();
    try {
        OpenedProject project(argv[2]);
        if (changing) project.change.emplace(project.web.Settings.get_Connection().BeginTransaction());
        const int code = body(project);
        // Any other code leaves the transaction uncommitted, so the destructor undoes it when
        // project goes out of scope at the end of this block.
        if (code == 0) project.Commit();
        WarnOfRepairedTexts(argv[1], repairedBefore);
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb %s: %s\n", argv[1], e.what());
        WarnOfRepairedTexts(argv[1], repairedBefore);
        return 1;
    }
}

// argc counts the program name and the command, so a command that takes only DIR passes minArgs 3.
bool CheckArgumentCount(int argc, int minArgs, int maxArgs, const char* usage) {
    if (argc >= minArgs && argc <= maxArgs) return true;
    std::fprintf(stderr, "usage: ktweb %s\n", usage);
    return false;
}

} // namespace

int OnProject(char** argv, const ProjectBody& body) { return RunOnProject(argv, false, body); }

int WithProject(int argc, char** argv, int minArgs, int maxArgs, const char* usage, const ProjectBody& body) {
    return CheckArgumentCount(argc, minArgs, maxArgs, usage) ? RunOnProject(argv, false, body) : 2;
}

int ChangeProject(char** argv, const ProjectBody& body) { return RunOnProject(argv, true, body); }

int WithProjectChange(int argc, char** argv, int minArgs, int maxArgs, const char* usage, const ProjectBody& body) {
    return CheckArgumentCount(argc, minArgs, maxArgs, usage) ? RunOnProject(argv, true, body) : 2;
}

} // namespace Ktweb
