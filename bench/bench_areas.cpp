// Area markup scanning against the least any scan must do: one pass that finds every
// "<kt:grid" of the same text. Each text at 1 MB and at 8 MB keeps the same ratio when the
// scan is linear. On the hostile one (unclosed openings only) a backtracking search grows
// with the square of the size (about 8 s for 336 KB).
#include "Template/AreaMarkup.h"

#include "RatioBench.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMegabyte = 1u << 20;

std::string Repeat(std::string_view piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

const std::string& Unclosed(std::size_t megabytes) {
    static std::map<std::size_t, std::string> texts;
    auto& text = texts[megabytes];
    if (text.empty()) text = Repeat("<kt:grid type=\"area\">\n", megabytes * kMegabyte);
    return text;
}

const std::string& WellFormed(std::size_t megabytes) {
    static std::map<std::size_t, std::string> texts;
    auto& text = texts[megabytes];
    if (text.empty())
        text = Repeat("<div><kt:grid type=\"area\"><kt:param name=\"area-name\" value=\"main\"/>"
                      "<kt:param name=\"valid-articlestyle\" value=\"News;Teaser\"/></kt:grid></div>\n"
                      "<p>Some text of the page around the areas, as a template has it.</p>\n",
                      megabytes * kMegabyte);
    return text;
}

void Scan(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(Common::Template::ScanAreaMarkup(text));
}

void FindOpenings(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::size_t count = 0;
        for (std::size_t pos = text.find("<kt:grid"); pos != std::string::npos; pos = text.find("<kt:grid", pos + 1))
            ++count;
        benchmark::DoNotOptimize(count);
    }
}

template <std::size_t MB> void BM_Unclosed_Library(benchmark::State& state) { Scan(state, Unclosed(MB)); }
template <std::size_t MB> void BM_Unclosed_Hand(benchmark::State& state) { FindOpenings(state, Unclosed(MB)); }
template <std::size_t MB> void BM_WellFormed_Library(benchmark::State& state) { Scan(state, WellFormed(MB)); }
template <std::size_t MB> void BM_WellFormed_Hand(benchmark::State& state) { FindOpenings(state, WellFormed(MB)); }

} // namespace

int main(int argc, char** argv) {
    const std::vector<RatioBench::Pair> pairs = {
        {"unclosed area openings, 1 MB", BM_Unclosed_Library<1>, BM_Unclosed_Hand<1>, 20, 2.0},
        {"unclosed area openings, 8 MB", BM_Unclosed_Library<8>, BM_Unclosed_Hand<8>, 3, 2.0},
        {"well-formed areas, 1 MB", BM_WellFormed_Library<1>, BM_WellFormed_Hand<1>, 20, 10.0},
        {"well-formed areas, 8 MB", BM_WellFormed_Library<8>, BM_WellFormed_Hand<8>, 3, 10.0},
    };
    RatioBench::Run(argc, argv, pairs);
    benchmark::Shutdown();
    return 0;
}
