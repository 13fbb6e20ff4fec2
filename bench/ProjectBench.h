#pragma once

// A generated web project in a temporary folder, opened by the library for a run of
// RatioBench pairs and removed afterwards.

#include "RatioBench.h"

#include "Template/TemplateProjectsManager.h"
#include "Web/WebProject.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ProjectBench {

// Makes "<temp>/ktweb-bench-<name>-<pid>" (into root) and returns its project folder
// "Sites/Example", which the benchmark generates.
inline std::string MakeProjectFolder(const char* name, std::filesystem::path& root) {
    root = std::filesystem::temp_directory_path() / fmt::format("ktweb-bench-{}-{}", name, static_cast<long>(getpid()));
    std::filesystem::create_directories(root);
    return (root / "Sites" / "Example").string();
}

// Opens the web project in folder and points web at it while the pairs run (prepare runs
// first, with the project open), prints the peak memory, then closes the project and
// removes root.
inline void Run(int& argc, char** argv, const std::string& folder, const std::filesystem::path& root,
                Common::Webbing::WebProject*& web, const std::vector<RatioBench::Pair>& pairs, int rounds = 5,
                const std::function<void()>& prepare = {}) {
    {
        Common::Template::TemplateProjectsManager templates;
        Common::Webbing::WebProject project(nullptr, &templates);
        project.Init();
        project.Load(folder.c_str());
        web = &project;
        if (prepare) prepare();
        RatioBench::Run(argc, argv, pairs, rounds);
        std::printf("peak memory (VmHWM): %s\n", RatioBench::PeakMemory().c_str());
        project.Close();
        web = nullptr;
    }
    std::filesystem::remove_all(root);
    benchmark::Shutdown();
}

} // namespace ProjectBench
