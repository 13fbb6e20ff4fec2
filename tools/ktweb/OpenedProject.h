#pragma once

#include "Kavo/Data/DataTransactionGuard.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebProject.h"

#include <functional>
#include <optional>

namespace Common::Webbing {
class WebPageManager;
}

namespace Ktweb {

// A web project opened with its own template registry (articles find their item templates
// through it); closed again when it goes away.
struct OpenedProject {
    Common::Template::TemplateProjectsManager templates;
    Common::Webbing::WebProject web{nullptr, &templates};

    explicit OpenedProject(const char* folder);
    ~OpenedProject();
    OpenedProject(const OpenedProject&) = delete;
    OpenedProject& operator=(const OpenedProject&) = delete;

    Common::Webbing::WebPageManager& Pages();

    // Makes the changes of a changing command durable. Call it after the last store and
    // before reporting success; a command that fails before the call changes nothing.
    void Commit();

    // The write transaction of a changing command (see ChangeProject).
    std::optional<Kavo::Data::DataTransactionGuard> change;
};

using ProjectBody = std::function<int(OpenedProject&)>;

// Runs body on the project in argv[2]; an exception becomes "ktweb COMMAND: message" on
// stderr (argv[1] is the command) and exit code 1.
int OnProject(char** argv, const ProjectBody& body);
// The same after checking the argument count: outside minArgs..maxArgs the usage goes to
// stderr and the exit code is 2.
int WithProject(int argc, char** argv, int minArgs, int maxArgs, const char* usage, const ProjectBody& body);

// As OnProject and WithProject for a command that changes the project: body reads,
// changes and stores inside one write transaction, begun before it reads anything, so
// that another process working on the project at the same time can neither slip in
// between nor lose its own changes. The transaction is committed by
// OpenedProject::Commit (or when body returns 0), and undone when body fails.
int ChangeProject(char** argv, const ProjectBody& body);
int WithProjectChange(int argc, char** argv, int minArgs, int maxArgs, const char* usage, const ProjectBody& body);

} // namespace Ktweb
