// Grid definitions of 1,000 page template files of about 20 KB, ten grids each, half of
// them windows-1252 and half UTF-8: TemplateProject::GetGridDefinitions against a scan by
// hand with PCRE2 (the grid and parameter expressions, JIT-compiled once) that fills the
// same fields. Both read the files with StringHelper::ReadTextFile, which turns the legacy
// ones into UTF-8 as the expressions need. The hand scan does not look for framesets.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "Kavo/Core/StringHelper.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/TemplateProject.h"

#include "RatioBench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <pcre2.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Common::Template::HtmlGridDefinition;
using Common::Template::TemplateProject;

// The number of files written and scanned; SetRate also uses it as the work done per benchmark
// iteration.
constexpr int kFiles = 1000;
// The size that PageText pads each page to. Grid g goes in once the text reaches g tenths of this
// size, so the ten grids are spread over the page.
constexpr std::size_t kFileSize = 20 * 1024;

// The folder is named with the process id and is removed by main, both on a mismatch and at the
// end.
std::filesystem::path g_folder;
// The paths in write order. Both benchmarks and SameResults walk this list, so each side reads the
// same files in the same order.
std::vector<CString> g_files;

// The text of file i: page filler around ten grids of the kinds templates use. Odd files
// are windows-1252 (single bytes for the umlauts), even ones UTF-8.
std::string PageText(int i) {
    const bool legacy = i % 2 == 1;
    // The same letter is encoded once in each of the two ways. Grid names contain it, so a wrong
    // conversion by ReadTextFile shows up as a Name mismatch in SameResults.
    const std::string ue = legacy ? "\xFC" : "\xC3\xBC";
    const std::string filler = "<div class=\"teaser\"><h2>Gr" + ue + "n und sch" + ue +
                               "n</h2><p>Text of the page around the grids, as a design has it: "
                               "navigation, content, footer &amp; more.</p></div>\n";
    // The grid type is types[(i + g) % 8], so each file starts the rotation at a different kind.
    // For example, file 3 gives grid 0 "toc" and grid 5 "menu".
    const char* const types[] = {"menu", "area", "database", "toc", "path", "xmenu", "data", "topmenu_item"};
    std::string text = "<html><head><title>Seite " + std::to_string(i) + "</title></head><body>\n";
    // step is 20480 / 10 = 2048. The while loop adds filler until the text holds 2048 * g bytes,
    // so grid 0 follows the head directly.
    const std::size_t step = kFileSize / 10;
    for (int g = 0; g < 10; ++g) {
        while (text.size() < step * g) text += filler;
        const std::string type = types[(i + g) % 8];
        // The grid name is followed by a newline and indentation. The hand scan's name group
        // captures this trailing whitespace, so Scan trims it.
        text += "<kt:grid type=\"" + type + "\">Grid " + std::to_string(g) + " f" + ue + "r " + type + "\n";
        text += "  <kt:param name=\"grid-template\" value=\"Template " + std::to_string(g) + "\"/>\n";
        text += "  <kt:param name=\"item-template\" value=\"Item\"/>\n";
        text += "  <kt:param name=\"rows\" value=\"" + std::to_string(g + 1) + "\"/>\n";
        text += "  <kt:param name=\"cols\" value=\"2\"/>\n";
        // Each type family gets its own parameters, so every field that SameResults compares is
        // filled by some grid.
        if (type == "area") {
            text += "  <kt:param name=\"area-name\" value=\"main" + std::to_string(g) + "\"/>\n";
            text += "  <kt:param name=\"valid-articlestyle\" value=\"News;Teaser\"/>\n";
        } else if (type == "database" || type == "data") {
            // The value keeps the &gt; entity as written. Both sides must then store the same
            // Filter text.
            text += "  <kt:param name=\"filter\" value=\"Price &gt; 10\"/>\n";
            text += "  <kt:param name=\"sort\" value=\"Name\"/>\n";
        } else {
            text += "  <kt:param name=\"level\" value=\"1\"/>\n";
            text += "  <kt:param name=\"menu-number\" value=\"" + std::to_string(g) + "\"/>\n";
            text += "  <kt:param name=\"item-template-active\" value=\"Active\"/>\n";
        }
        text += "</kt:grid>\n";
    }
    while (text.size() < kFileSize) text += filler;
    // The closing tags come after the padding, so each file is slightly longer than kFileSize.
    return text + "</body></html>\n";
}

void WriteFiles() {
    g_folder = std::filesystem::temp_directory_path() / fmt::format("ktweb-bench-grids-{}", static_cast<long>(getpid()));
    std::filesystem::create_directories(g_folder / "templates");
    for (int i = 0; i < kFiles; ++i) {
        const auto path = g_folder / "templates" / fmt::format("page{:04}.html", i);
        // The temporary stream writes the bytes unchanged and closes at the end of the statement.
        // Each file is therefore complete before anything reads it.
        std::ofstream(path, std::ios::binary) << PageText(i);
        g_files.emplace_back(path.string());
    }
}

// The hand-written scan: two compiled expressions and a loop over their matches.
class HandScanner {
public:
    // Both expressions are compiled and JIT-compiled once here. Each match-data block is sized
    // from its own pattern's capture count and reused for every match.
    HandScanner() {
        // Group 1 is the type and group 2 is the name text up to the first '<'. Group 3 is the
        // body, matched lazily up to the first closing tag. DOTALL lets the body span lines.
        m_grid = Compile(R"re(<kt:grid\s+type\s*=\s*"([\w_ ]+)"\s*>\s*([^<]+)\s*(.*?)</kt:grid>)re");
        // Only self-closing parameter tags match. The name allows word characters and hyphens, and
        // the value runs up to the next quote.
        m_param = Compile(R"re(<kt:param\s+name\s*=\s*"([\w_-]+)"\s+value\s*=\s*"([^"]+)"\s*/>)re");
        m_gridMatch = pcre2_match_data_create_from_pattern(m_grid, nullptr);
        m_paramMatch = pcre2_match_data_create_from_pattern(m_param, nullptr);
    }
    ~HandScanner() {
        pcre2_match_data_free(m_gridMatch);
        pcre2_match_data_free(m_paramMatch);
        pcre2_code_free(m_grid);
        pcre2_code_free(m_param);
    }
    // The class owns raw PCRE2 pointers, so a copy would free them twice.
    HandScanner(const HandScanner&) = delete;
    HandScanner& operator=(const HandScanner&) = delete;

    void Scan(const CString& file, std::vector<HtmlGridDefinition>& out) {
        out.clear();
        // text must live until the loop ends, because subject points into it.
        const CString text = StringHelper::ReadTextFile(file);
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.GetString());
        const std::size_t length = text.view().size();
        // Only the file name is kept, not the folder. SameResults compares FileName against the
        // library's value.
        const CString fileName = CString(std::filesystem::path(file.GetString()).filename().string());
        // Each search starts where the previous grid match ended. The loop stops at the first
        // non-positive result, which is either no match or an error.
        for (std::size_t pos = 0;
             pcre2_jit_match(m_grid, subject, length, pos, 0, m_gridMatch, nullptr) > 0;) {
            // The ovector holds start/end pairs: [0,1] is the whole match and [2k, 2k+1] is group
            // k.
            const PCRE2_SIZE* g = pcre2_get_ovector_pointer(m_gridMatch);
            HtmlGridDefinition& grid = out.emplace_back();
            grid.FileName = fileName;
            grid.GridType = HtmlGridDefinition::GetGridTypeByString(text.view().substr(g[2], g[3] - g[2]));
            // For example, "Grid 3 für toc\n  " becomes "Grid 3 für toc" after the trim below.
            std::string_view name = text.view().substr(g[4], g[5] - g[4]);
            while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
            grid.Name = CString(name);
            // The search runs from the start to the end of group 3 only. This keeps parameters of
            // the next grid out of this one.
            for (std::size_t p = g[6]; pcre2_jit_match(m_param, subject, g[7], p, 0, m_paramMatch, nullptr) > 0;) {
                const PCRE2_SIZE* v = pcre2_get_ovector_pointer(m_paramMatch);
                grid.SetParameter(text.view().substr(v[2], v[3] - v[2]), CString(text.view().substr(v[4], v[5] - v[4])));
                p = v[1];
            }
            pos = g[1];
        }
    }

private:
    // UTF and UCP make \w and \s follow Unicode, which matches the UTF-8 text. A failed compile
    // exits the process.
    static pcre2_code* Compile(const char* pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                         PCRE2_UTF | PCRE2_UCP | PCRE2_DOTALL, &error, &offset, nullptr);
        // JIT compilation is required, because Scan calls pcre2_jit_match.
        if (!code || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
            std::fprintf(stderr, "cannot compile %s\n", pattern);
            std::exit(1);
        }
        return code;
    }

    pcre2_code* m_grid;
    pcre2_code* m_param;
    pcre2_match_data* m_gridMatch;
    pcre2_match_data* m_paramMatch;
};

void SetRate(benchmark::State& state) {
    // kIsIterationInvariantRate multiplies 1,000 by the iteration count and divides by the elapsed
    // time, which gives files per second.
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(kFiles), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Library(benchmark::State& state) {
    TemplateProject::GridDefinitionList definitions;
    for (auto _ : state)
        for (const CString& file : g_files) {
            TemplateProject::GetGridDefinitions(file, definitions);
            benchmark::DoNotOptimize(definitions);
        }
    SetRate(state);
}

void BM_Hand(benchmark::State& state) {
    // The scanner is built outside the timed loop, so compile time is not measured.
    HandScanner scanner;
    std::vector<HtmlGridDefinition> definitions;
    for (auto _ : state)
        for (const CString& file : g_files) {
            scanner.Scan(file, definitions);
            benchmark::DoNotOptimize(definitions);
        }
    SetRate(state);
}

// Both ways must find the same grids, or the comparison means nothing.
bool SameResults() {
    HandScanner scanner;
    std::vector<HtmlGridDefinition> hand;
    TemplateProject::GridDefinitionList library;
    for (const CString& file : g_files) {
        scanner.Scan(file, hand);
        TemplateProject::GetGridDefinitions(file, library);
        // Exactly ten grids are required per file, so a scan that finds none on both sides still
        // fails.
        if (hand.size() != 10 || library.size() != hand.size()) return false;
        auto it = library.begin();
        for (const HtmlGridDefinition& h : hand) {
            // The library's list holds pointers, hence the double dereference.
            const HtmlGridDefinition& l = **it++;
            if (h.FileName != l.FileName || h.GridType != l.GridType || h.Name != l.Name ||
                h.GridTemplateName != l.GridTemplateName || h.Rows != l.Rows || h.Cols != l.Cols ||
                h.Level != l.Level || h.MenuNumber != l.MenuNumber || h.AreaName != l.AreaName ||
                h.ValidArticleStyle != l.ValidArticleStyle || h.ItemTemplateName != l.ItemTemplateName ||
                h.Filter != l.Filter || h.Sort != l.Sort)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    WriteFiles();
    // The check runs before any timing.
    if (!SameResults()) {
        std::fprintf(stderr, "the library and the hand scan found different grids\n");
        std::filesystem::remove_all(g_folder);
        return 1;
    }
    const std::vector<RatioBench::Pair> pairs = {
        {"1,000 page templates of 20 KB, 10 grids", BM_Library, BM_Hand, 3, 1.5},
    };
    RatioBench::Run(argc, argv, pairs);
    std::printf("peak memory (VmHWM): %s\n", RatioBench::PeakMemory().c_str());
    std::filesystem::remove_all(g_folder);
    // Benchmark shutdown comes last, after the results and peak memory are printed and the folder
    // is removed.
    benchmark::Shutdown();
    return 0;
}
