// Level parsing speed. Budget (in the table bench/Budgets.cpp prints): the largest level file
// parses in at most 50 µs (it happens while the scene is being replaced, inside one frame).
//   BM_ParseLargeFixture       a dense six-orbit level (168 segments, every speed form)
//   BM_ParseLargestLevelFile   the largest file under Resources/Levels
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes/JsonLevelParser.h"
#include "bench/Budgets.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path largestLevelFile() {
    std::filesystem::path largest;
    std::uintmax_t largestSize = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(RINGSHOT_SOURCE_DIR "/Resources/Levels", error)) {
        if (entry.path().extension() != ".json") continue;
        if (entry.file_size() > largestSize) {
            largestSize = entry.file_size();
            largest = entry.path();
        }
    }
    return largest;
}

/// Returns the mean microseconds per parse.
double parseText(benchmark::State& state, const std::string& text) {
    if (text.empty()) {
        state.SkipWithError("level file not found");
        return NAN;
    }
    JsonLevelParser parser;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        LevelDefinition level = parser.parse(text);
        benchmark::DoNotOptimize(level);
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    return took.count() / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_ParseLargeFixture(benchmark::State& state) {
    static const std::string text = readFile(RINGSHOT_SOURCE_DIR "/tests/classes/data/large.json");
    parseText(state, text);
}
BENCHMARK(BM_ParseLargeFixture)->Unit(benchmark::kMicrosecond);

void BM_ParseLargestLevelFile(benchmark::State& state) {
    static const std::filesystem::path path = largestLevelFile();
    static const std::string text = path.empty() ? std::string() : readFile(path);
    state.SetLabel(path.filename().string());
    const double micros = parseText(state, text);
    if (std::isnan(micros))
        bench::notMeasured("parse the largest level file", 50, "us", "no level file found");
    else
        bench::atMost("parse the largest level file (" + path.filename().string() + ")", micros, 50, "us");
}
BENCHMARK(BM_ParseLargestLevelFile)->Unit(benchmark::kMicrosecond);

}  // namespace
