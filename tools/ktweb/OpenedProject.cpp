#include "OpenedProject.h"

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
        web.Close();
    } catch (...) {
    }
}

Common::Webbing::WebPageManager& OpenedProject::Pages() { return *web.PageManager; }

int OnProject(char** argv, const ProjectBody& body) {
    try {
        OpenedProject project(argv[2]);
        return body(project);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb %s: %s\n", argv[1], e.what());
        return 1;
    }
}

int WithProject(int argc, char** argv, int minArgs, int maxArgs, const char* usage, const ProjectBody& body) {
    if (argc < minArgs || argc > maxArgs) {
        std::fprintf(stderr, "usage: ktweb %s\n", usage);
        return 2;
    }
    return OnProject(argv, body);
}

} // namespace Ktweb
