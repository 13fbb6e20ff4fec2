/*
 * Compares the output folder with what was last recorded as published for a target key (changes),
 * or records its current state as published (mark-published). Both print one line per file and
 * then a summary. Both exit 1 when any file could not be read and 2 on bad arguments.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Web/WebFileChangeManager.h"
#include "Web/WebProject.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace Ktweb {
namespace {

using Common::Webbing::WebFileChangeManager;
using FileState = WebFileChangeManager::FileState;

// Unchanged breaks out to the final return, which also serves any value not listed.
const char* StateName(FileState state) {
    switch (state) {
    case FileState::New: return "new";
    case FileState::Changed: return "changed";
    case FileState::Deleted: return "deleted";
    case FileState::Unreadable: return "unreadable";
    case FileState::Unchanged: break;
    }
    return "unchanged";
}

// The publishing target key of "--key KEY" (empty without); nullopt for other arguments.
std::optional<CString> ParseKey(int argc, char** argv, const char* command) {
    // argc 3 means just the command and DIR; any count other than 3 or 5 gets the usage.
    if (argc == 3) return CString();
    if (argc == 5 && std::strcmp(argv[3], "--key") == 0) return CString(argv[4]);
    std::fprintf(stderr, "usage: ktweb %s DIR [--key KEY]\n", command);
    return std::nullopt;
}

// One line per file, then a summary; the number of unreadable files.
int PrintChanges(const std::vector<WebFileChangeManager::FileCheck>& changes, const char* verb) {
    // Counters indexed by the FileState value.
    int counts[5] = {};
    for (const auto& change : changes) {
        std::printf("%-10s %s\n", StateName(change.State), change.Relative.GetString());
        ++counts[static_cast<int>(change.State)];
    }
    std::printf("%s%d new, %d changed, %d deleted", verb, counts[static_cast<int>(FileState::New)],
                counts[static_cast<int>(FileState::Changed)], counts[static_cast<int>(FileState::Deleted)]);
    const int unreadable = counts[static_cast<int>(FileState::Unreadable)];
    if (unreadable) std::printf(", %d unreadable (not recorded)", unreadable);
    std::printf("\n");
    return unreadable;
}

} // namespace

int RunChanges(int argc, char** argv) {
    const std::optional<CString> key = ParseKey(argc, argv, "changes");
    if (!key) return 2;
    // This command only reads, so it runs through OnProject without a transaction.
    return OnProject(argv, [&key](OpenedProject& project) {
        WebFileChangeManager manager(&project.web);
        const auto changes = manager.GetChangedFiles(project.web.Settings.get_OutputBaseFolder(), *key);
        return PrintChanges(changes, "") ? 1 : 0;
    });
}

int RunMarkPublished(int argc, char** argv) {
    const std::optional<CString> key = ParseKey(argc, argv, "mark-published");
    if (!key) return 2;
    return ChangeProject(argv, [&key](OpenedProject& project) {
        WebFileChangeManager manager(&project.web);
        const auto changes = manager.MarkFolderAsPublished(project.web.Settings.get_OutputBaseFolder(), *key);
        // The commit happens before the exit code is chosen, so the recorded files stay recorded
        // even when unreadable files make the command return 1.
        project.Commit();
        return PrintChanges(changes, "recorded: ") ? 1 : 0;
    });
}

} // namespace Ktweb
