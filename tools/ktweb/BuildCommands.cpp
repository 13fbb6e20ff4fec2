/*
 * Runs `ktweb build`: parses DIR and the --all, --strict and --quiet flags, then builds the site
 * with SiteBuilder inside ChangeProject, commits, and reports. A progress bar is redrawn on one
 * line only when stdout is a terminal and --quiet is off. Problems and broken links go to stderr
 * and the summary line goes to stdout. The exit code is 2 for bad arguments, and 1 when a page
 * failed or, with --strict, a link is broken. Otherwise it is 0.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Web/Generator/SiteBuilder.h"
#include "Web/WebProject.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace Ktweb {

int RunBuild(int argc, char** argv) {
    static const char usage[] = "build DIR [--all] [--strict] [--quiet]";
    bool all = false, strict = false, quiet = false;
    // DIR must be present and must not look like a flag.
    bool good = argc >= 3 && argv[2][0] != '-';
    for (int i = 3; good && i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0) all = true;
        else if (std::strcmp(argv[i], "--strict") == 0) strict = true;
        else if (std::strcmp(argv[i], "--quiet") == 0) quiet = true;
        else good = false;
    }
    if (!good) {
        std::fprintf(stderr, "usage: ktweb %s\n", usage);
        return 2;
    }
    return ChangeProject(argv, [&](OpenedProject& project) {
        const auto started = std::chrono::steady_clock::now();
        const auto seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        };
        const bool bar = !quiet && ::isatty(STDOUT_FILENO);
        Common::Webbing::Generator::SiteBuilder builder(project.web);
        const auto report = builder.Build(all, [&](int done, int total) {
            if (!bar) return;
            const int width = 30;
            // For example, 15 of 60 pages gives 15*30/60 = 7 marks, using integer division. A
            // total of zero shows a full bar.
            const int filled = total > 0 ? done * width / total : width;
            const double elapsed = seconds();
            // %.*s takes `filled` marks from the 30-mark string, and %*s pads the rest of the
            // width with spaces.
            std::printf("\r[%.*s%*s] %d/%d pages, %.0f pages/s", filled, "##############################",
                        width - filled, "", done, total, elapsed > 0 ? done / elapsed : 0.0);
            std::fflush(stdout);
        });
        project.Commit();
        if (bar) std::printf("\n");

        for (const auto& problem : report.Problems) std::fprintf(stderr, "%s\n", problem.GetString());
        for (const auto& link : report.BrokenLinks) std::fprintf(stderr, "BROKEN  %s\n", link.GetString());
        if (!quiet) {
            // Said only when it happened, so that the usual line stays as it was.
            const std::string renewed =
                report.PagesForChanges > 0
                    ? ", " + std::to_string(report.PagesForChanges) + " for changed pages or assets"
                    : std::string();
            std::printf("%d page(s) built (%d written%s), %d skipped, %d failed, %d file(s) copied, %zu broken link(s), "
                        "%.2f s\n",
                        report.PagesBuilt, report.PagesWritten, renewed.c_str(), report.PagesSkipped,
                        report.PagesFailed, report.FilesCopied, report.BrokenLinks.size(), seconds());
        }
        if (report.PagesFailed > 0) return 1;
        return strict && !report.BrokenLinks.empty() ? 1 : 0;
    });
}

} // namespace Ktweb
