// What a player waits for at start-up, each sample in a process of its own with an empty shader
// cache (MESA_SHADER_CACHE_DIR points at a fresh folder), as on a machine's first run.
// Budgets (in the table bench/Budgets.cpp prints; medians of the samples):
//   BM_FirstPrepareLevelInAFreshProcess   <= 15 ms   prepareLevel of level 100 right after the
//                                                    display opened and the renderer was warmed
//                                                    as the launcher does while the JVM boots
//                                                    (counter warm_up_ms, not timed); whatever
//                                                    else the first level needs (shaders' first
//                                                    use, the atlas page, the ring textures) is
//                                                    timed
//   BM_ColdStartToFirstFrame/0            <= 200 ms  build/ringshot --headless with a fresh data
//                                                    folder: process start to the first frame
//                                                    drawn (the menu), by the launcher's
//                                                    "first frame drawn" line
//   BM_ColdStartToFirstFrame/100          <= 230 ms  the same with --level 100
//
//   build/bench/bench_startup            (SDL_VIDEODRIVER=offscreen is set for the children)
// Each reports the median of its samples as the time (manual time, one sample an iteration).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "bench/Budgets.h"
#include "engine/base/NumberText.h"
#include "engine/core/App.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/Renderer.h"

namespace {

constexpr int LEVEL = 100;

std::string freshFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

/// Runs `command` and returns its standard output ("" when it failed).
std::string run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    return pclose(pipe) == 0 ? output : std::string();
}

std::string selfPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

/// The child's side of BM_FirstPrepareLevelInAFreshProcess: prints the milliseconds and exits.
[[noreturn]] void firstPrepareChild() {
    engine::Files* files = engine::Files::getInstance();
    files->setResourceRoot(RINGSHOT_SOURCE_DIR "/Resources");
    files->setResourceFolders({"resources-iphonehd", "resources-iphone"});
    files->setWritableFolder(std::getenv("RINGSHOT_BENCH_DATA"));
    engine::App::getInstance().setContentScaleFactor(2);
    std::string error;
    engine::Display& display = engine::Display::getInstance();
    if (!display.open({.mode = engine::DisplayMode::Offscreen, .width = 640, .height = 960}, error)) {
        std::fprintf(stderr, "bench_startup: %s\n", error.c_str());
        std::_Exit(1);
    }
    display.setDesignSize(320, 480, engine::FitPolicy::FixedWidth);
    engine::App::getInstance().setDesignSize(engine::Size(320, 480));
    // What the launcher does while the JVM boots, and only that, so that whatever else the first
    // level needs lands inside the timed part, as for a player.
    const auto warmStart = std::chrono::steady_clock::now();
    engine::Renderer::getInstance().warmUp();
    const double warmMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - warmStart).count();
    GameScene* game = GameScene::loadFromLayout();
    const LevelDefinition level = GameManager::getInstance()->getLevel(LEVEL);
    const auto start = std::chrono::steady_clock::now();
    game->prepareLevel(level);
    engine::Renderer::getInstance().finish();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %s\n", engine::formatFixed(ms, 3).c_str(), engine::formatFixed(warmMs, 3).c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

// A child started by the benchmark below runs before Google Benchmark's main.
const bool childRan = [] {
    if (const char* child = std::getenv("RINGSHOT_BENCH_CHILD");
        child && std::string(child) == "first-prepare")
        firstPrepareChild();
    return false;
}();

void BM_FirstPrepareLevelInAFreshProcess(benchmark::State& state) {
    std::vector<double> samples, warmUps;
    for (auto _ : state) {
        const std::string data = freshFolder("bench-startup-data"),
                          cache = freshFolder("bench-startup-cache");
        const std::string output =
            run("RINGSHOT_BENCH_CHILD=first-prepare SDL_VIDEODRIVER=offscreen "
                "RINGSHOT_API_BASE=http://127.0.0.1:9 RINGSHOT_BENCH_DATA='" +
                data + "' MESA_SHADER_CACHE_DIR='" + cache + "' '" + selfPath() + "' 2>/dev/null");
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(cache);
        // The last line is the child's: "prepare-ms warm-up-ms" (the engine logs before it).
        const size_t lastLine = output.find_last_of('\n', output.size() >= 2 ? output.size() - 2 : 0);
        const char* line = output.c_str() + (lastLine == std::string::npos ? 0 : lastLine + 1);
        if (output.empty()) {
            bench::notMeasured("first prepareLevel(100) in a fresh process", 15, "ms",
                               "the child process failed");
            return state.SkipWithError("the child process failed");
        }
        double prepareMs = 0, warmUpMs = 0;
        const size_t length = engine::readNumberPrefix(line, prepareMs).length;
        engine::readNumberPrefix(line + length, warmUpMs);
        samples.push_back(prepareMs);
        warmUps.push_back(warmUpMs);
        state.SetIterationTime(samples.back() / 1000);
    }
    state.counters["median_ms"] = median(samples);
    state.counters["warm_up_ms"] = median(warmUps);  // done before, while the JVM boots
    state.counters["level"] = LEVEL;
    bench::atMost("first prepareLevel(100) in a fresh process", median(samples), 15, "ms");
    bench::figure("renderer warm-up before it (while the JVM boots)", median(warmUps), "ms");
}
BENCHMARK(BM_FirstPrepareLevelInAFreshProcess)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

/// Argument: the level the launcher opens (--level), 0 for the menu.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    const int level = int(state.range(0));
    const std::string name = level == 0 ? "cold start to the first menu frame"
                                        : "cold start to the first frame of --level " + std::to_string(level);
    const double budget = level == 0 ? 200 : 230;
    const std::filesystem::path launcher =
        std::filesystem::path(selfPath()).parent_path().parent_path() / "ringshot";
    if (!std::filesystem::exists(launcher)) {
        bench::notMeasured(name, budget, "ms", "build/ringshot is not built");
        return state.SkipWithError("build/ringshot is not built");
    }
    const std::string levelFlag = level == 0 ? "" : " --level " + std::to_string(level);
    std::vector<double> samples;
    for (auto _ : state) {
        const std::string data = freshFolder("bench-startup-data"),
                          cache = freshFolder("bench-startup-cache");
        const std::string output =
            run("SDL_VIDEODRIVER=offscreen RINGSHOT_API_BASE=http://127.0.0.1:9 MESA_SHADER_CACHE_DIR='" +
                cache + "' '" + launcher.string() + "' --headless --frames 1" + levelFlag + " --data-dir '" +
                data + "' 2>&1");
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(cache);
        // The launcher logs it once the frame is finished (glFinish), not when it was sent.
        const std::string marker = "first frame drawn ";
        const size_t at = output.find(marker);
        if (at == std::string::npos) {
            bench::notMeasured(name, budget, "ms", "the launcher logged no first frame");
            return state.SkipWithError("the launcher logged no first frame");
        }
        samples.push_back(engine::leadingNumber(output.c_str() + at + marker.size()));
        state.SetIterationTime(samples.back() / 1000);
    }
    state.counters["median_ms"] = median(samples);
    bench::atMost(name, median(samples), budget, "ms");
}
BENCHMARK(BM_ColdStartToFirstFrame)
    ->Arg(0)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace
