#pragma once

// Runs library/hand-written benchmark pairs and prints their ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace RatioBench {

// The process's peak resident memory as the kernel reports it ("VmHWM"), or "unknown".
inline std::string PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 6));
    return "unknown";
}

// One comparison: the library's way and the hand-written way of doing the same work.
struct Pair {
    const char* name;
    void (*library)(benchmark::State&);
    void (*hand)(benchmark::State&);
    int iterations;
    double target; // highest acceptable library/hand ratio
};

// Keeps the best processor time per iteration of each benchmark over its rounds.
// Library and hand-written runs alternate round by round, so a busy machine slows both
// alike, and the best round of each is compared.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            // Processor time: other work on the machine disturbs it less than wall time.
            const double time = run.GetAdjustedCPUTime();
            if (const auto it = best.find(name); it == best.end() || time < it->second) best[name] = time;
            const double wall = run.GetAdjustedRealTime();
            if (const auto w = bestWall.find(name); w == bestWall.end() || wall < w->second) bestWall[name] = wall;
        }
    }
    std::map<std::string, double> best;
    std::map<std::string, double> bestWall;
};

// Registers every pair for the given rounds, runs them and prints the table of ratios.
// byWallTime judges the target by elapsed time, for work done partly in another process
// (a database server) that the processor time of this one does not count.
inline void Run(int& argc, char** argv, const std::vector<Pair>& pairs, int rounds = 5, bool byWallTime = false) {
    for (const Pair& pair : pairs)
        for (int round = 0; round < rounds; ++round) {
            benchmark::RegisterBenchmark((std::string(pair.name) + " / library").c_str(), pair.library)
                ->Unit(benchmark::kMillisecond)->Iterations(pair.iterations)->UseRealTime();
            benchmark::RegisterBenchmark((std::string(pair.name) + " / hand").c_str(), pair.hand)
                ->Unit(benchmark::kMillisecond)->Iterations(pair.iterations)->UseRealTime();
        }

    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto& judged = byWallTime ? reporter.bestWall : reporter.best;
    auto& other = byWallTime ? reporter.best : reporter.bestWall;
    std::printf("\n%-40s %12s %12s %8s %8s %12s\n", byWallTime ? "best round (wall time)" : "best round (processor time)",
                "library ms", "hand ms", "ratio", "target", byWallTime ? "cpu ratio" : "wall ratio");
    for (const Pair& pair : pairs) {
        const std::string lib = std::string(pair.name) + " / library", hand = std::string(pair.name) + " / hand";
        if (!judged.count(lib) || !judged.count(hand)) continue;
        const double ratio = judged[lib] / judged[hand];
        std::printf("%-40s %12.1f %12.1f %8.2f %7s%.1f %-6s %6.2f\n", pair.name, judged[lib], judged[hand], ratio, "<=",
                    pair.target, ratio <= pair.target ? "met" : "MISSED", other[lib] / other[hand]);
    }
}

} // namespace RatioBench
