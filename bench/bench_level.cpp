// Level parsing speed. Budget: the largest level file parses in under 50 µs (it happens while the
// scene is being replaced, inside one frame).
//   BM_ParseLargeFixture       a dense six-orbit level (168 segments, every speed form)
//   BM_ParseLargestLevelFile   the largest file under Resources/Levels
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes/JsonLevelParser.h"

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

void parseText(benchmark::State& state, const std::string& text) {
    if (text.empty()) {
        state.SkipWithError("level file not found");
        return;
    }
    JsonLevelParser parser;
    for (auto _ : state) {
        LevelDefinition level = parser.parse(text);
        benchmark::DoNotOptimize(level);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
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
    parseText(state, text);
}
BENCHMARK(BM_ParseLargestLevelFile)->Unit(benchmark::kMicrosecond);

}  // namespace
