// Fill cost of a drawn frame against the floor of this machine's GL. Budget (in the table
// bench/Budgets.cpp prints):
//   fill_level100_vs_floor <= 1.5   at 640 × 960 and at 1080 × 2400: a frame of level 100 (the
//                                   scene only: no game update) over a clear plus one
//                                   full-screen textured quad, by process CPU per frame
//
//   build/bench/bench_fill          (SDL_VIDEODRIVER=offscreen is set by the program)
// Each window size runs in a child process of its own (one GL surface per process). In the child
// the two frames take turns, a batch of each per round with the order alternating, so load and
// clock reach both alike; each figure is the median over the rounds. Every frame waits for GL
// (glFinish), so llvmpipe's rasteriser threads are counted in the process CPU.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "bench/Budgets.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace {

constexpr double kBudget = 1.5;

struct Figures {
    double frameCpuMs = 0, floorCpuMs = 0, frameWallMs = 0, floorWallMs = 0;
    unsigned draws = 0;
};

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

/// A clear plus one textured quad over the whole screen, drawn as any sprite is (blended).
engine::Scene* makeFloorScene(engine::Size screen) {
    engine::Image image(64, 64);
    for (size_t i = 0; i < image.getPixels().size(); ++i) image.getPixels()[i] = uint8_t(i * 7);
    engine::Texture* texture = engine::Texture::createWithImage(std::move(image), 1.0f, true);
    texture->setSmoothSampling(true);
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* quad = engine::Sprite::createWithTexture(texture);
    quad->setAnchorPoint(engine::Vec2::ZERO);
    quad->setScaleX(screen.width / quad->getContentSize().width);
    quad->setScaleY(screen.height / quad->getContentSize().height);
    scene->addChild(quad);
    return scene;
}

/// In the child: opens the surface, level 100 and the floor, and measures them in turns.
bool measure(int width, int height, Figures& out) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("RINGSHOT_API_BASE", "http://127.0.0.1:9", 0);
    engine::Files* files = engine::Files::getInstance();
    files->setResourceRoot(RINGSHOT_SOURCE_DIR "/Resources");
    char pattern[] = "/tmp/bench-fill-XXXXXX";
    if (const char* dir = mkdtemp(pattern)) files->setWritableFolder(dir);
    std::string error;
    engine::Display& display = engine::Display::getInstance();
    if (!display.open({.mode = engine::DisplayMode::Offscreen, .width = width, .height = height}, error)) {
        std::fprintf(stderr, "bench_fill: %s\n", error.c_str());
        return false;
    }
    GameApplication::setupDisplay();
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();

    GameScene::setLevelEndedHandler([](GameScene*, GameScene::Outcome) {});
    GameManager::getInstance()->setCurrentLevel(100);
    engine::RefPtr<engine::Scene> level(GameScene::createScene(false));
    app.start(level.get());
    for (int i = 0; i < 60; ++i) app.stepFrame(1.0f / 60);  // the queue risen, the hint shown
    renderer.finish();
    engine::RefPtr<engine::Scene> floor(makeFloorScene(renderer.getScreenPoints()));

    auto frame = [&](engine::Scene* scene) {
        renderer.renderFrame(scene, {0, 0, 0, 0});
        renderer.finish();
    };
    frame(floor.get());  // code generation for the floor's program and blend
    frame(level.get());
    out.draws = renderer.getLastFrameStats().drawCalls;

    constexpr int kRounds = 15, kBatch = 8;
    std::vector<double> cpu[2], wall[2];
    engine::Scene* scenes[2] = {level.get(), floor.get()};
    for (int round = 0; round < kRounds; ++round)
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (turn + round) % 2;
            const double cpuStart = processCpuSeconds();
            const auto wallStart = std::chrono::steady_clock::now();
            for (int i = 0; i < kBatch; ++i) frame(scenes[which]);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - wallStart;
            cpu[which].push_back((processCpuSeconds() - cpuStart) * 1000 / kBatch);
            wall[which].push_back(took.count() * 1000 / kBatch);
        }
    out.frameCpuMs = median(cpu[0]);
    out.floorCpuMs = median(cpu[1]);
    out.frameWallMs = median(wall[0]);
    out.floorWallMs = median(wall[1]);
    return true;
}

/// Runs measure() in a child process and reads its figures back through a pipe.
bool measureInChild(int width, int height, Figures& out) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(pipeEnds[0]);
        Figures figures;
        const bool ok = measure(width, height, figures);
        if (ok && write(pipeEnds[1], &figures, sizeof figures) != ssize_t(sizeof figures)) _exit(1);
        _exit(ok ? 0 : 1);
    }
    close(pipeEnds[1]);
    const bool read_ok = read(pipeEnds[0], &out, sizeof out) == ssize_t(sizeof out);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_FillLevel100VsFloor(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    Figures figures;
    const std::string name =
        "level 100 frame over the floor at " + std::to_string(width) + "x" + std::to_string(height);
    for (auto _ : state)
        if (!measureInChild(width, height, figures)) {
            bench::notMeasured(name, kBudget, "x", "the child could not measure");
            return state.SkipWithError("the child could not measure");
        }
    const double ratio = figures.floorCpuMs > 0 ? figures.frameCpuMs / figures.floorCpuMs : 0;
    state.counters["frame_cpu_ms"] = figures.frameCpuMs;
    state.counters["floor_cpu_ms"] = figures.floorCpuMs;
    state.counters["frame_wall_ms"] = figures.frameWallMs;
    state.counters["floor_wall_ms"] = figures.floorWallMs;
    state.counters["ratio"] = ratio;
    state.counters["wall_ratio"] = figures.floorWallMs > 0 ? figures.frameWallMs / figures.floorWallMs : 0;
    state.counters["draws"] = figures.draws;
    bench::atMost(name, ratio, kBudget, "x");
    bench::figure(name + ": the level's CPU per frame", figures.frameCpuMs, "ms");
    bench::figure(name + ": the floor's CPU per frame", figures.floorCpuMs, "ms");
}
BENCHMARK(BM_FillLevel100VsFloor)
    ->Args({640, 960})
    ->Args({1080, 2400})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
