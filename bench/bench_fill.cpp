// Fill: what a drawn frame of level 100 costs against the floor of this machine's GL, a clear plus
// one full-screen textured quad, measured the same way in the same process: whole-process CPU
// (getrusage, so llvmpipe's rasteriser threads count) per frame, each frame waited for (glFinish),
// the two taking turns (bench::interleaved). One child process per screen size, each with its own
// offscreen display of that size. Budget (in the table bench/Budgets.cpp prints):
//   BM_LevelFrameOverTheFloor/640/960     at most 1.5 x the floor
//   BM_LevelFrameOverTheFloor/1080/2400   at most 1.5 x the floor
//
//   build/bench/bench_fill               (SDL_VIDEODRIVER=offscreen is set for the children)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "bench/Budgets.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace {

constexpr int LEVEL = 100;
constexpr float FRAME = 1.0f / 60;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string selfPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

/// The child: level 100 and the floor at width × height, printing
/// "level-ms floor-ms level-draws" (medians of process CPU per frame).
[[noreturn]] void fillChild(int width, int height) {
    engine::Files* files = engine::Files::getInstance();
    files->setResourceRoot(RINGSHOT_SOURCE_DIR "/Resources");
    if (const char* data = std::getenv("RINGSHOT_BENCH_DATA")) files->setWritableFolder(data);
    std::string error;
    engine::Display& display = engine::Display::getInstance();
    if (!display.open({.mode = engine::DisplayMode::Offscreen, .width = width, .height = height}, error)) {
        std::fprintf(stderr, "bench_fill: %s\n", error.c_str());
        std::_Exit(1);
    }
    display.setDesignSize(320, 480, engine::FitPolicy::FixedWidth);
    GameApplication::applyScaleFactorForFrameWidth(display.getFrameSize().width, 320);
    engine::Audio::getInstance().open(engine::AudioDevice::Silent, error);
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    renderer.warmUp();

    GameScene::setLevelEndedHandler([](GameScene*, GameScene::Outcome) {});
    GameManager::getInstance()->setCurrentLevel(LEVEL);
    engine::Scene* level = GameScene::createScene(false, LEVEL);
    app.start(level);
    for (int i = 0; i < 40; ++i) app.stepFrame(FRAME);  // the queue risen into place
    renderer.finish();

    // The floor: one quad of an opaque texture over the whole screen.
    engine::Image image(16, 16);
    std::fill(image.getPixels().begin(), image.getPixels().end(), 200);
    engine::RefPtr<engine::Scene> floor = engine::Scene::create();
    engine::Sprite* quad = engine::Sprite::createWithTexture(engine::Texture::createWithImage(image, 1));
    const engine::Size design = app.designSize();
    quad->setAnchorPoint(engine::Vec2(0, 0));
    quad->setPosition(0, 0);
    quad->setScale(design.width / quad->getContentSize().width,
                   design.height / quad->getContentSize().height);
    floor->addChild(quad);
    floor->onEnter();

    unsigned levelDraws = 0;
    auto timed = [&](engine::Scene* scene) {
        const double before = processCpuSeconds();
        renderer.renderFrame(scene, {0, 0, 0, 0});
        renderer.finish();
        return processCpuSeconds() - before;
    };
    // Process CPU ticks coarsely, so each contender's sample is the mean of a batch of frames.
    std::vector<double> levelSamples, floorSamples;
    for (int round = 0; round < 15; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool levelTurn = (turn + round) % 2 == 0;
            double total = 0;
            for (int i = 0; i < 8; ++i) total += timed(levelTurn ? level : floor.get());
            if (levelTurn) levelDraws = renderer.getLastFrameStats().drawCalls;
            (levelTurn ? levelSamples : floorSamples).push_back(total / 8);
        }
    }
    floor->onExit();
    std::fputs(bench::numbersLine({bench::median(levelSamples) * 1000, bench::median(floorSamples) * 1000,
                                   double(levelDraws)})
                   .c_str(),
               stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

const bool childRan = [] {
    const char* child = std::getenv("RINGSHOT_BENCH_CHILD");
    if (child && std::string(child) == "fill")
        fillChild(std::atoi(std::getenv("RINGSHOT_BENCH_WIDTH")),
                  std::atoi(std::getenv("RINGSHOT_BENCH_HEIGHT")));
    return false;
}();

void BM_LevelFrameOverTheFloor(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::string name =
        "level 100 frame over the floor at " + std::to_string(width) + "x" + std::to_string(height);
    double levelMs = 0, floorMs = 0;
    unsigned draws = 0;
    for (auto _ : state) {
        char pattern[] = "/tmp/bench-fill-XXXXXX";
        const char* data = mkdtemp(pattern);
        const std::string command =
            "RINGSHOT_BENCH_CHILD=fill SDL_VIDEODRIVER=offscreen RINGSHOT_API_BASE=http://127.0.0.1:9 "
            "RINGSHOT_BENCH_WIDTH=" +
            std::to_string(width) + " RINGSHOT_BENCH_HEIGHT=" + std::to_string(height) +
            " RINGSHOT_BENCH_DATA='" + (data ? data : "/tmp") + "' '" + selfPath() + "' 2>/dev/null";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                output.append(buffer, got);
            if (pclose(pipe) != 0) output.clear();
        }
        if (data) std::filesystem::remove_all(data);
        const std::vector<double> v = bench::readNumbersLine(output, 3);
        if (!v.empty()) levelMs = v[0], floorMs = v[1], draws = unsigned(v[2]);
        if (v.empty() || floorMs <= 0) {
            bench::notMeasured(name, 1.5, "x", "the child process failed");
            return state.SkipWithError("the child process failed");
        }
        state.SetIterationTime(levelMs / 1000);
    }
    state.counters["level_cpu_ms"] = levelMs;
    state.counters["floor_cpu_ms"] = floorMs;
    state.counters["level_draws"] = draws;
    bench::atMost(name, levelMs / floorMs, 1.5, "x");
    bench::figure(name + ": the level's CPU per frame", levelMs, "ms");
    bench::figure(name + ": the floor's CPU per frame", floorMs, "ms");
}
BENCHMARK(BM_LevelFrameOverTheFloor)
    ->Args({640, 960})
    ->Args({1080, 2400})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
