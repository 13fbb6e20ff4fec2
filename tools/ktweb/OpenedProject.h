#pragma once

#include "Template/TemplateProjectsManager.h"
#include "Web/WebProject.h"

#include <functional>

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
};

using ProjectBody = std::function<int(OpenedProject&)>;

// Runs body on the project in argv[2]; an exception becomes "ktweb COMMAND: message" on
// stderr (argv[1] is the command) and exit code 1.
int OnProject(char** argv, const ProjectBody& body);
// The same after checking the argument count: outside minArgs..maxArgs the usage goes to
// stderr and the exit code is 2.
int WithProject(int argc, char** argv, int minArgs, int maxArgs, const char* usage, const ProjectBody& body);

} // namespace Ktweb
