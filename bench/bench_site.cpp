// A whole site built by `ktweb build` against Hugo building the same content: a generated
// web project of 10,000 pages (5 project folders, trees 4 to 6 deep, 3 articles per page, a
// menu of the page's siblings on every page) and a Hugo content tree of the same pages,
// texts and menus. Both run as whole processes, taking turns round by round in the same
// run, and the best round of each counts: the full build, and the build after one article
// changed. The generator's work for one page without writing (the pages to build, their
// template and output files, the page rendered) is timed in a new process of this program on
// the project as the builds left it (and, for comparison, in this process). Prints the times,
// the ratios and the peak memory of each process.
//
//   bench_site [--pages N] [--rounds N] [--keep] [--questions-only]
//
// --questions-only times the in-process part alone (the whole processes are left out).
//
// Without hugo on the PATH the Hugo side is skipped with a message.
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataTransactionGuard.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/Generator/SiteBuilder.h"
#include "Web/WebArticle.h"
#include "Web/WebPage.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"

#include <fmt/format.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Times a ktweb site build against a Hugo build of the same generated pages. ShapeTrees decides
// one page tree per project folder. GenerateWeb writes that tree into a ktweb project, and
// GenerateHugo writes matching content, both numbering pages in the same walk, so page 42 is the
// same page on both sides. main alternates child-process builds through RunProcess and keeps each
// side's best times in Timing records. It then reruns after changing article A42_2 on both sides,
// times RenderPages in this process and in a fresh copy started with --questions-on, and prints
// the table.
extern char** environ;

using Common::Webbing::WebArticle;
using Common::Webbing::WebPage;
using Common::Webbing::WebProject;

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 5;
constexpr int kItemsPerPage = 3;
// One depth per project folder, so its length must stay kFolders.
constexpr int kDepths[kFolders] = {4, 5, 6, 4, 5};

// code is -1 when the spawn failed or the child did not exit normally; peakKiB is ru_maxrss, which
// Linux reports in kilobytes.
struct Timing {
    double seconds = 0; // wall time
    double cpu = 0;     // processor time, user and system
    long peakKiB = 0;
    int code = 0;
};

// Runs argv as a child process with its output thrown away; wall time and the child's peak
// resident memory.
Timing RunProcess(const std::vector<std::string>& args, const std::string& log = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the log in append mode and standard error is duplicated onto it, so
    // all rounds accumulate in one build.log; by default both are discarded.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Timing timing;
    // posix_spawnp searches PATH when argv[0] has no slash, so "hugo" or a full path both work.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        timing.code = -1;
        return timing;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own resource usage, so the times and peak memory are the child's,
    // not this process's.
    wait4(pid, &status, 0, &usage);
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // User plus system time. For example, user 1 s 800000 µs and system 0 s 300000 µs give 1 + 1.1
    // = 2.1 s.
    timing.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    timing.peakKiB = usage.ru_maxrss;
    timing.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return timing;
}

// Any nonzero code, -1 included, ends the whole run with exit code 1; the temporary folder is then
// left behind.
void Must(const Timing& timing, const std::string& what) {
    if (timing.code != 0) {
        std::fprintf(stderr, "bench_site: %s failed (exit code %d)\n", what.c_str(), timing.code);
        std::exit(1);
    }
}

void WriteText(const fs::path& file, const std::string& text) {
    // Creates any missing folders first; binary mode writes the text byte for byte.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The texts of one article, the same on both sides: a title and a body of about 700 bytes.
std::string Title(long page, int item) { return fmt::format("Article {} of page {}", item, page); }
// Arguments are indexed: {1} is the item and {0} the page. The same text goes into the article's
// Body value and into the Hugo front matter, so both sides render the same bytes.
std::string Body(long page, int item) {
    return fmt::format(
        "<p>Paragraph one of article {1} on page {0}: the product range, our opening hours and the way to the "
        "shop, written by the marketing team for the web site. Prices are without VAT.</p>\n"
        "<p>Paragraph two tells about the team, the history of the company since 1920, the partners and the "
        "references of customers who came back year after year for <b>advice</b> and service.</p>\n"
        "<p>Paragraph three lists what is new this season: sizes, colours, accessories and spare parts, all "
        "in stock and ready to ship within two days to every address in the country.</p>",
        page, item);
}

// One page of the generated tree: its parent (-1: the project folder), depth and children.
struct Node {
    int parent = -1;
    int depth = 1;
    // The page's 1-based place among its siblings, set at the end of ShapeTrees; it becomes
    // Position on the web side and weight on the Hugo side.
    int position = 1;
    std::vector<int> children;
};

// Trees of the given depth below each project folder, filled breadth first with the least
// branching that reaches the page count.
std::vector<std::vector<Node>> ShapeTrees(int pages) {
    std::vector<std::vector<Node>> trees(kFolders);
    // With 10,000 pages this is 1,999 per folder, and five folders of 1,999 pages plus the five
    // folder pages give 10,000.
    const int perFolder = pages / kFolders - 1; // the folder is a page of its own
    for (int f = 0; f < kFolders; ++f) {
        int branching = 1;
        // Finds the smallest branching b with b + b² + … + b^depth ≥ perFolder. For 1,999 pages:
        // depth 4 needs 7 (6 reaches only 1,554, 7 reaches 2,800), depth 5 needs 5 (4 gives
        // 1,364), depth 6 needs 4 (3 gives 1,092).
        for (;; ++branching) {
            long total = 0, level = 1;
            for (int d = 0; d < kDepths[f]; ++d) total += (level *= branching);
            if (total >= perFolder) break;
        }
        auto& nodes = trees[f];
        std::vector<int> level{-1};
        for (int depth = 1; depth <= kDepths[f] && static_cast<int>(nodes.size()) < perFolder; ++depth) {
            std::vector<int> next;
            // The child loop is outside the parent loop, so every parent of a level gets one child
            // before any gets a second. When perFolder cuts the last level short, its pages are
            // spread evenly over the parents.
            for (int child = 0; child < branching; ++child)
                for (const int parent : level) {
                    if (static_cast<int>(nodes.size()) >= perFolder) break;
                    Node node;
                    node.parent = parent;
                    node.depth = depth;
                    nodes.push_back(node);
                    // A node's index is always larger than its parent's, so the generators,
                    // walking in index order, find the parent's id or path already filled.
                    const int id = static_cast<int>(nodes.size()) - 1;
                    if (parent >= 0) nodes[parent].children.push_back(id);
                    next.push_back(id);
                }
            level = std::move(next);
        }
        // Positions follow creation order among siblings.
        std::vector<int> topCount(1, 0);
        for (auto& node : nodes)
            node.position = node.parent < 0 ? ++topCount[0] : static_cast<int>(nodes[node.parent].children.size());
        for (auto& node : nodes)
            for (std::size_t i = 0; i < node.children.size(); ++i)
                nodes[node.children[i]].position = static_cast<int>(i) + 1;
    }
    return trees;
}

// The menu grid over Siblings uses the Bar grid and Menu item templates the setup creates, the
// content area is named main as every article's Area is, and the footer reads the attribute
// set-attribute stores. Hugo's layout writes the same markup.
const char* const kPageTemplate =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title><kt:page-name/></title></head><body>\n"
    "<nav><kt:grid type=\"menu\">Siblings<kt:param name=\"grid-template\" value=\"Bar\"/>"
    "<kt:param name=\"item-template\" value=\"Menu\"/></kt:grid></nav>\n"
    "<main><kt:grid type=\"area\">Content<kt:param name=\"area-name\" value=\"main\"/></kt:grid></main>\n"
    "<footer>#attribute(footer)</footer>\n</body></html>\n";

// The web project, generated with the library itself in one transaction (the design and
// styles through the tool).
void GenerateWeb(const std::string& ktweb, const fs::path& root, const std::vector<std::vector<Node>>& trees) {
    const std::string site = (root / "Site").string(), design = (root / "Design").string();
    const std::vector<std::vector<std::string>> setup = {
        {"new-web", site},
        {"new-template", design},
        {"add-style", site, "News", "Title:text-singleline", "Body:text-multiline-relative"},
        {"add-item-template", design, "Standard", "Article", "News", "--text",
         "<article><h2><kt:field name=\"Title\"/></h2><kt:field name=\"Body\"/>"
         "<p><kt:date format=\"%d.%m.%Y\"/></p></article>"},
        {"add-item-template", design, "Menu", "Navigation", "--text", "<a href=\"<kt:page-url/>\"><kt:page-name/></a>"},
        {"add-grid-template", design, "Bar", "Navigation", "--start", "<ul class=\"menu\">", "--end", "</ul>", "--cell",
         "<li>", "</li>"},
        {"link-template", site, design, "--primary"},
        {"set-attribute", site, "footer", "(c) Example Corp."},
    };
    // Runs in order, since later commands need the web and template projects the first two create;
    // args is a copy, so the tool path is prepended without touching setup.
    for (auto args : setup) {
        args.insert(args.begin(), ktweb);
        // After the insert, args[1] is the subcommand, which names the failing step.
        Must(RunProcess(args), "ktweb " + args[1]);
    }
    // Written after the tool has created the design, into its templates folder.
    WriteText(root / "Design" / "templates" / "default.html", kPageTemplate);

    Common::Template::TemplateProjectsManager templates;
    WebProject web(nullptr, &templates);
    web.Init();
    web.Load(site.c_str());
    {
        // One transaction around all folders, pages and articles, committed once at the end.
        auto transaction = web.Settings.get_Connection().BeginTransaction();
        long pageNumber = 0;
        for (int f = 0; f < kFolders; ++f) {
            Common::Webbing::WebProjectFolder folder(&web);
            folder.Name = fmt::format("Folder {}", f + 1).c_str();
            folder.Title = folder.Name;
            folder.Active = true;
            folder.Visible = true;
            folder.BuildState = WebPage::BuildStateNeedsBuild;
            folder.Validate(-1);
            folder.Store();
            std::vector<long> ids(trees[f].size());
            for (std::size_t i = 0; i < trees[f].size(); ++i) {
                const Node& node = trees[f][i];
                // Top-level nodes hang under the folder just stored; the others under the page
                // stored earlier in this loop, whose id is already in ids because parents precede
                // children.
                const auto parent = web.PageManager->GetPageByID(node.parent < 0 ? folder.ID : ids[node.parent]);
                WebPage page(parent.get());
                ++pageNumber;
                page.Name = fmt::format("Page {}", pageNumber).c_str();
                page.Title = page.Name;
                page.Active = true;
                page.Visible = true;
                page.BuildState = WebPage::BuildStateNeedsBuild;
                page.Position = node.position;
                page.Validate(-1);
                page.Store();
                ids[i] = page.ID;
                for (int item = 1; item <= kItemsPerPage; ++item) {
                    WebArticle article(&page);
                    article.ArticleStyleName = "News";
                    article.PageID = page.ID;
                    article.Area = "main";
                    // Article names are A<page>_<item>, so A42_2 is article 2 of page 42, the one
                    // main changes; page numbers run on across folders.
                    article.Name = fmt::format("A{}_{}", pageNumber, item).c_str();
                    article.Position = item;
                    article.ObjectID = article.Name;
                    article.WorkflowState = WebPage::WorkflowStateReleased;
                    // Title and Body are the same functions GenerateHugo writes into the front
                    // matter.
                    article.Values["Title"] = _variant_t(Title(pageNumber, item).c_str());
                    article.Values["Body"] = _variant_t(Body(pageNumber, item).c_str());
                    article.Validate(-1);
                    article.Store();
                }
            }
        }
        transaction.Commit();
    }
    web.Close();
}

// The same pages for Hugo: a section per page with children, a page file per leaf, the
// articles in the front matter, one layout that writes the same markup as the design.
void GenerateHugo(const fs::path& root, const std::vector<std::vector<Node>>& trees) {
    const fs::path hugo = root / "Hugo";
    // uglyURLs makes Hugo write page42.html-style files like the ktweb side, and disableKinds
    // turns off outputs the ktweb project has no counterpart for.
    WriteText(hugo / "config.toml",
              "baseURL = \"http://example.org/\"\ntitle = \"Example\"\nrelativeURLs = true\nuglyURLs = true\n"
              "disableKinds = [\"taxonomy\", \"term\", \"RSS\", \"sitemap\", \"robotsTXT\", \"404\"]\n"
              "[params]\nfooter = \"(c) Example Corp.\"\n");
    // The menu ranges over the parent's pages, that is the page's siblings with itself, like the
    // Siblings grid. The date layout 02.01.2006 is Go's way of writing %d.%m.%Y, the format of the
    // article template.
    const std::string layout =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{{ .Title }}</title></head><body>\n"
        "<nav><ul class=\"menu\">{{ with .Parent }}{{ range .Pages }}<li><a href=\"{{ .RelPermalink }}\">{{ .Title }}"
        "</a></li>{{ end }}{{ end }}</ul></nav>\n"
        "<main>{{ range .Params.items }}<article><h2>{{ .title }}</h2>{{ .body | safeHTML }}"
        "<p>{{ $.Lastmod.Format \"02.01.2006\" }}</p></article>{{ end }}</main>\n"
        "<footer>{{ site.Params.footer }}</footer>\n</body></html>\n";
    // Single pages, section lists and the home page share one layout, so leaves and pages with
    // children render alike.
    for (const char* name : {"single.html", "list.html"}) WriteText(hugo / "layouts" / "_default" / name, layout);
    WriteText(hugo / "layouts" / "index.html", layout);

    // Makes a double-quoted YAML scalar: quotes and backslashes get a backslash, and line breaks
    // become \n, which Body's paragraphs need to stay on one front-matter line.
    const auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            if (c == '\n') { out += "\\n"; continue; }
            out += c;
        }
        return out + "\"";
    };
    long pageNumber = 0;
    for (int f = 0; f < kFolders; ++f) {
        const fs::path folder = hugo / "content" / fmt::format("folder{}", f + 1);
        WriteText(folder / "_index.md", fmt::format("---\ntitle: \"Folder {}\"\nweight: {}\n---\n", f + 1, f + 1));
        std::vector<fs::path> paths(trees[f].size());
        for (std::size_t i = 0; i < trees[f].size(); ++i) {
            const Node& node = trees[f][i];
            ++pageNumber;
            const fs::path parent = node.parent < 0 ? folder : paths[node.parent];
            const std::string name = fmt::format("page{}", pageNumber);
            paths[i] = parent / name;
            // pageNumber advances in the same folder and node order as GenerateWeb, so Page 42
            // here is Page 42 there; the weight is the node's position.
            std::string text = fmt::format("---\ntitle: \"Page {}\"\ndate: 2026-12-13\nweight: {}\nitems:\n", pageNumber, node.position);
            for (int item = 1; item <= kItemsPerPage; ++item)
                text += fmt::format("  - title: {}\n    body: {}\n", quoted(Title(pageNumber, item)),
                                    quoted(Body(pageNumber, item)));
            text += "---\n";
            // A page with children becomes a section folder with _index.md; a leaf becomes
            // page<n>.md in its parent's folder. Page 42 is therefore one of these two forms, as
            // main's search expects.
            WriteText(node.children.empty() ? parent / (name + ".md") : paths[i] / "_index.md", text);
        }
    }
}

std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // Splits PATH at each colon; begin ≤ size keeps the entry after the last colon, and find's
    // npos is clamped to size. The first executable candidate wins, and an empty result means not
    // found.
    for (std::size_t begin = 0; begin <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(begin, end - begin)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        begin = end + 1;
    }
    return "";
}

void RemoveHtml(const fs::path& folder) {
    // Paths are collected before anything is removed, so the recursive iteration never runs over a
    // folder that is changing under it.
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".html") files.push_back(entry.path());
    for (const auto& file : files) fs::remove(file);
}

long CountHtml(const fs::path& folder) {
    long count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".html") ++count;
    return count;
}

// The generator's questions for every page, without writing: best of rounds, in
// microseconds of processor time per page.
double GeneratorMicrosPerPage(const fs::path& root, int rounds, long& pages) {
    Common::Template::TemplateProjectsManager templates;
    WebProject web(nullptr, &templates);
    web.Init();
    web.Load((root / "Site").string().c_str());
    // The project is loaded once, and each round builds with a fresh SiteBuilder. The callback
    // only sums the text length, so nothing is written. CLOCK_PROCESS_CPUTIME_ID counts all of
    // this process's threads.
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        Common::Webbing::Generator::SiteBuilder builder(web);
        Common::Webbing::Generator::BuildReport report;
        std::size_t bytes = 0;
        timespec begin{}, end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &begin);
        builder.RenderPages(true, [&](WebPage&, const CString&, const CString& text) {
            bytes += static_cast<std::size_t>(text.GetLength());
        }, report);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        const double seconds = static_cast<double>(end.tv_sec - begin.tv_sec) + static_cast<double>(end.tv_nsec - begin.tv_nsec) / 1e9;
        pages = report.PagesBuilt;
        // An empty result, zero pages or any reported problem ends the run, so a broken render is
        // never timed as fast.
        if (bytes == 0 || !report.Problems.empty() || pages == 0) {
            std::fprintf(stderr, "bench_site: the pages rendered with problems\n");
            for (const auto& problem : report.Problems) std::fprintf(stderr, "  %s\n", problem.GetString());
            std::exit(1);
        }
        // The best round per page in microseconds: 0.15 s for 10,000 pages gives 15 µs.
        best = std::min(best, seconds * 1e6 / static_cast<double>(pages));
    }
    web.Close();
    return best;
}

// The same questions in a new process of this program, on the project as the builds left
// it: this process's heap, after generating both trees, is not what a generator starts with.
double FreshProcessMicrosPerPage(const fs::path& root, int rounds, long& pages) {
    // /proc/self/exe names this program's own file on Linux. The child's single output line, pages
    // then microseconds, is read with fscanf.
    const std::string command = fmt::format("'{}' --questions-on '{}' {}", fs::read_symlink("/proc/self/exe").string(),
                                            root.string(), rounds);
    FILE* out = popen(command.c_str(), "r");
    double micros = 0;
    if (!out || std::fscanf(out, "%ld %lf", &pages, &micros) != 2) {
        std::fprintf(stderr, "bench_site: the questions in a new process failed\n");
        std::exit(1);
    }
    // A child that failed after printing still ends the run, without a message of its own.
    if (pclose(out) != 0) std::exit(1);
    return micros;
}

void PrintRow(const char* what, const Timing& ktweb, const Timing& hugo, bool haveHugo) {
    // Ratios are ktweb over Hugo, and memory is shown in MiB by integer division of KiB. Without
    // Hugo, dashes keep the columns aligned under the header.
    if (haveHugo)
        std::printf("%-28s %8.3f %8.3f %6.2f %9.3f %9.3f %6.2f %7ld %7ld\n", what, ktweb.seconds, hugo.seconds,
                    ktweb.seconds / hugo.seconds, ktweb.cpu, hugo.cpu, ktweb.cpu / hugo.cpu, ktweb.peakKiB / 1024,
                    hugo.peakKiB / 1024);
    else
        std::printf("%-28s %8.3f %8s %6s %9.3f %9s %6s %7ld %7s\n", what, ktweb.seconds, "-", "-", ktweb.cpu, "-", "-",
                    ktweb.peakKiB / 1024, "-");
}

} // namespace

int main(int argc, char** argv) {
    int pages = 10000, rounds = 3;
    bool keep = false, questionsOnly = false;
    // Internal: the questions timed on a project generated before, in a process of their own.
    if (argc == 4 && std::strcmp(argv[1], "--questions-on") == 0) {
        long generated = 0;
        const double micros = GeneratorMicrosPerPage(argv[2], std::atoi(argv[3]), generated);
        std::printf("%ld %.3f\n", generated, micros);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) pages = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        else if (std::strcmp(argv[i], "--questions-only") == 0) questionsOnly = true;
        else {
            std::fprintf(stderr, "usage: bench_site [--pages N] [--rounds N] [--keep] [--questions-only]\n");
            return 2;
        }
    }
    // At least kFolders * 2 pages keeps perFolder = pages / kFolders - 1 at 1 or more: 10 pages
    // give 1 per folder, 9 would give 0.
    if (pages < kFolders * 2 || rounds < 1) {
        std::fprintf(stderr, "bench_site: at least %d pages and one round\n", kFolders * 2);
        return 2;
    }
    const std::string ktweb = KTWEB_TOOL_PATH;
    const std::string hugo = FindOnPath("hugo");
    // Named after the process id so parallel runs do not share a folder.
    const fs::path root = fs::temp_directory_path() / fmt::format("ktweb-bench-site-{}", static_cast<long>(getpid()));
    fs::create_directories(root);

    // One shape feeds both generators, so both sides build the same trees.
    const auto trees = ShapeTrees(pages);
    auto started = std::chrono::steady_clock::now();
    GenerateWeb(ktweb, root, trees);
    std::printf("web project generated in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (questionsOnly) {
        // Only the in-process part: quick to profile (e.g. under callgrind).
        long generated = 0;
        const double micros = GeneratorMicrosPerPage(root, rounds, generated);
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        std::printf("%ld pages, load average %.2f\ngenerator questions per page (in process, processor time): %.1f us "
                    "(target <= 20 us) %s\n",
                    generated, load[0], micros, micros <= 20 ? "met" : "MISSED");
        if (keep) std::printf("kept: %s\n", root.string().c_str());
        else fs::remove_all(root);
        return 0;
    }
    if (hugo.empty()) std::printf("hugo is not on the PATH: the Hugo side is skipped\n");
    else GenerateHugo(root, trees);

    const std::string site = (root / "Site").string(), hugoSite = (root / "Hugo").string();
    const std::string log = (root / "build.log").string();
    // A zero field means no round yet. Wall and processor minimums are kept separately and may
    // come from different rounds, while memory keeps the largest peak seen.
    const auto best = [](Timing& best, const Timing& round) {
        if (best.seconds == 0 || round.seconds < best.seconds) best.seconds = round.seconds;
        if (best.cpu == 0 || round.cpu < best.cpu) best.cpu = round.cpu;
        best.peakKiB = std::max(best.peakKiB, round.peakKiB);
    };
    Timing fullKtweb, fullHugo, changedKtweb, changedHugo;
    long written = 0, hugoWritten = 0;
    for (int round = 0; round < rounds; ++round) {
        // Removing the pages first makes each round a build from nothing and lets CountHtml count
        // only what this round wrote.
        RemoveHtml(site);
        const Timing k = RunProcess({ktweb, "build", site, "--all", "--quiet"}, log);
        Must(k, "ktweb build --all");
        best(fullKtweb, k);
        written = CountHtml(site);
        if (!hugo.empty()) {
            fs::remove_all(root / "Hugo" / "public");
            const Timing h = RunProcess({hugo, "--quiet", "-s", hugoSite}, log);
            Must(h, "hugo");
            best(fullHugo, h);
            hugoWritten = CountHtml(root / "Hugo" / "public");
        }
    }
    for (int round = 0; round < rounds; ++round) {
        // One article of a page deep in the first tree changes: its title.
        const std::string title = fmt::format("Changed title {}", round);
        Must(RunProcess({ktweb, "set-item-value", site, "A42_2", "Title", title}, log), "ktweb set-item-value");
        // Without --all, unlike the full build.
        const Timing k = RunProcess({ktweb, "build", site, "--quiet"}, log);
        Must(k, "ktweb build");
        best(changedKtweb, k);
        if (!hugo.empty()) {
            // Finds page 42's file in either form GenerateHugo may have written.
            const fs::path changed = [&] {
                for (const auto& entry : fs::recursive_directory_iterator(root / "Hugo" / "content"))
                    if (entry.path().filename() == "page42.md" ||
                        (entry.path().filename() == "_index.md" && entry.path().parent_path().filename() == "page42"))
                        return entry.path();
                return fs::path();
            }();
            std::ifstream in(changed);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            in.close();
            // Round 0 replaces the original quoted title. Later rounds find the previous "Changed
            // title …" and replace it through its closing quote, e.g. "Changed title 0" becomes
            // "Changed title 1".
            const std::string from = "\"Article 2 of page 42\"";
            if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), "\"" + title + "\"");
            else if (const auto again = text.find("\"Changed title"); again != std::string::npos)
                text.replace(again, text.find('"', again + 1) - again + 1, "\"" + title + "\"");
            WriteText(changed, text);
            const Timing h = RunProcess({hugo, "--quiet", "-s", hugoSite}, log);
            Must(h, "hugo");
            best(changedHugo, h);
        }
    }
    long generated = 0;
    // Runs after all builds, on the project as they left it, in this process whose heap has held
    // both generated trees.
    const double micros = GeneratorMicrosPerPage(root, rounds, generated);
    long freshPages = 0;
    const double fresh = FreshProcessMicrosPerPage(root, rounds, freshPages);

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n%ld pages (ktweb wrote %ld files, hugo %ld), best of %d rounds, load average %.2f\n", generated,
                written, hugoWritten, rounds, load[0]);
    std::printf("%-28s %8s %8s %6s %9s %9s %6s %7s %7s\n", "whole process (best round)", "ktweb s", "hugo s", "ratio",
                "ktweb cpu", "hugo cpu", "ratio", "ktweb MiB", "hugo MiB");
    PrintRow("full build", fullKtweb, fullHugo, !hugo.empty());
    PrintRow("after one article changed", changedKtweb, changedHugo, !hugo.empty());
    // The target: a rebuild after one change may take at most 5% of the full build's wall time.
    std::printf("\nrebuild / full build (ktweb): %.1f%% (target <= 5%%) %s\n",
                100 * changedKtweb.seconds / fullKtweb.seconds,
                changedKtweb.seconds <= 0.05 * fullKtweb.seconds ? "met" : "MISSED");
    if (!hugo.empty())
        std::printf("full build ktweb / hugo: %.2f (target < 1) %s\n", fullKtweb.seconds / fullHugo.seconds,
                    fullKtweb.seconds < fullHugo.seconds ? "met" : "MISSED");
    std::printf("generator questions per page (in a new process, processor time): %.1f us (target <= 20 us) %s\n",
                fresh, fresh <= 20 ? "met" : "MISSED");
    std::printf("the same in this process, after generating both trees: %.1f us\n", micros);
    // --keep leaves the folder with both projects and build.log for inspection.
    if (keep) std::printf("kept: %s\n", root.string().c_str());
    else fs::remove_all(root);
    return 0;
}
