// Gameplay speed and a session's steadiness. Budgets (in the table bench/Budgets.cpp prints):
//   BM_HeaviestLevelFrame          one frame of the heaviest level (orbits plus physics with four
//                                  sub-steps): at most 0.2 ms of the main thread's CPU
//   BM_PrepareHeaviestLevel/1      prepareLevel of the heaviest level, ring textures included:
//                                  at most 10 ms (the first one in a process: bench_startup)
//   BM_DrawnFrame640x960           whole-process CPU of a drawn frame (getrusage around the frames,
//                                  so llvmpipe's rasteriser threads count): at most 15 ms; at most
//                                  5 draw calls
//   BM_PlayFrame640x960            the same for frames of real play: the autoplayer taps, bullets
//                                  fly and hit segments, actions and timers run (the autoplayer's
//                                  forecast is the bench's and is not counted)
//   BM_PlayFrameAllocations        heap allocations (malloc, calloc, realloc, memalign: operator
//                                  new included) of ours per frame of real play: 0 on frames with a
//                                  tap and 0 on the others, on the thread that runs the frames; the
//                                  frame a level ends in (progress saved, closing animation built),
//                                  the GL driver's (Mesa, LLVM, SDL and the libraries under them) and
//                                  other threads' reported apart, as figures
//   (a whole session of levels: bench_session)
//
//   build/bench/bench_gameplay          (SDL_VIDEODRIVER=offscreen is set by the program)
// The heaviest level is the one with the most segments (ties: the most orbits). Drawn frames are
// 640 × 960 offscreen and wait for GL (glFinish) every frame. BENCH_OUR_ALLOCATION_STACKS=1
// prints the stacks of the allocations of ours in frames that count (the first 64 of a frame;
// resolve the addresses with addr2line -e).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/SegmentMaker.h"
#include "bench/Budgets.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

// [SECTION] Allocation counting
//
// malloc and its kin are defined here, so every allocation of the process comes through them
// (operator new calls malloc). While counting, each one is put down to whoever asked: the first
// caller outside the C and C++ runtimes decides, a GL driver library (or SDL) counts as the
// driver's, anything else as ours.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<long> ourAllocations{0}, driverAllocations{0}, otherThreadAllocations{0};
thread_local bool insideHook = false;
// The thread that runs the frames; allocations of other threads (llvmpipe's, a request's) are
// counted apart.
thread_local bool framesThread = false;
const bool printOurStacks = std::getenv("BENCH_OUR_ALLOCATION_STACKS") != nullptr;
// The stacks of a frame's allocations of ours, kept without the heap and printed once the frame
// is known to be one that counts (not the one a level ends in).
constexpr int KEPT_STACKS = 64;
void* keptStack[KEPT_STACKS][32];
int keptDepth[KEPT_STACKS];
int keptStacks = 0;

void printKeptStacks() {
    for (int i = 0; i < keptStacks; ++i) {
        static const char kLine[] = "-- one of ours:\n";
        (void)!write(2, kLine, sizeof kLine - 1);
        backtrace_symbols_fd(keptStack[i], keptDepth[i], 2);
    }
    keptStacks = 0;
}

bool isDriverObject(const char* path) {
    static const char* const kDriver[] = {"dri",      "gallium",    "libGL",    "libEGL",    "libgbm",
                                          "libglapi", "libLLVM",    "libdrm",   "libSDL2",   "libX",
                                          "libxcb",   "libwayland", "libexpat", "libz",      "libzstd",
                                          "libelf",   "libffi",     "libtinfo", "libsensors"};
    for (const char* part : kDriver)
        if (std::strstr(path, part)) return true;
    return false;
}

bool isRuntimeObject(const char* path) {
    return std::strstr(path, "/libc.so") || std::strstr(path, "/libstdc++") ||
           std::strstr(path, "/libgcc_s") || std::strstr(path, "/libm.so") || std::strstr(path, "/ld-linux");
}

__attribute__((noinline)) void noteAllocation() {
    if (!countingAllocations.load(std::memory_order_relaxed) || insideHook) return;
    if (!framesThread) {
        ++otherThreadAllocations;
        return;
    }
    insideHook = true;
    void* frames[32];
    const int count = backtrace(frames, 32);
    bool driver = false;
    for (int i = 2; i < count; ++i) {  // 0: here, 1: the malloc below
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname) continue;
        if (isRuntimeObject(info.dli_fname)) continue;
        driver = isDriverObject(info.dli_fname);
        break;
    }
    ++(driver ? driverAllocations : ourAllocations);
    if (!driver && printOurStacks && keptStacks < KEPT_STACKS) {
        std::copy(frames, frames + count, keptStack[keptStacks]);
        keptDepth[keptStacks++] = count;
    }
    insideHook = false;
}

}  // namespace

extern "C" {
__attribute__((noinline)) void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
__attribute__((noinline)) void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
__attribute__((noinline)) void* realloc(void* pointer, size_t size) {
    noteAllocation();
    return __libc_realloc(pointer, size);
}
__attribute__((noinline)) void* memalign(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
__attribute__((noinline)) void* aligned_alloc(size_t alignment, size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
__attribute__((noinline)) int posix_memalign(void** out, size_t alignment, size_t size) {
    noteAllocation();
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}
void free(void* pointer) {
    __libc_free(pointer);
}
}

namespace {

constexpr float FRAME = 1.0f / 60;

/// CPU seconds of the whole process so far, every thread included.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// CPU seconds of this thread so far.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void setUpFiles() {
    static bool done = [] {
        setenv("RINGSHOT_API_BASE", "http://127.0.0.1:9", 0);
        engine::Files* files = engine::Files::getInstance();
        files->setResourceRoot(RINGSHOT_SOURCE_DIR "/Resources");
        files->setResourceFolders({"resources-iphonehd", "resources-iphone"});
        char pattern[] = "/tmp/bench-gameplay-XXXXXX";
        if (const char* dir = mkdtemp(pattern)) files->setWritableFolder(dir);
        engine::App::getInstance().setContentScaleFactor(2);
        // As at start-up: hints need the HUD's layout, a won level the shipped settings.
        GameApplication::configureServices();
        GameApplication::registerCustomNodeLoaders();
        return true;
    }();
    (void)done;
}

bool openDisplay() {
    static bool opened = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        engine::Display& display = engine::Display::getInstance();
        if (!display.open({.mode = engine::DisplayMode::Offscreen, .width = 640, .height = 960}, error)) {
            std::fprintf(stderr, "bench_gameplay: %s\n", error.c_str());
            return false;
        }
        display.setDesignSize(320, 480, engine::FitPolicy::FixedWidth);
        // Sound as the headless launcher has it: loaded and mixed, played to no device.
        if (!engine::Audio::getInstance().open(engine::AudioDevice::Silent, error))
            std::fprintf(stderr, "bench_gameplay: no sound (%s)\n", error.c_str());
        return true;
    }();
    return opened;
}

int heaviestLevel() {
    static int heaviest = [] {
        setUpFiles();
        int best = 1;
        size_t bestSegments = 0, bestOrbits = 0;
        for (int n = 1; n <= GameManager::getInstance()->getLevelsCount(); ++n) {
            LevelDefinition level = GameManager::getInstance()->getLevel(n);
            size_t segments = 0;
            for (const auto& orbit : level.orbits) segments += orbit.segments.size();
            if (segments > bestSegments || (segments == bestSegments && level.orbits.size() > bestOrbits)) {
                best = n;
                bestSegments = segments;
                bestOrbits = level.orbits.size();
            }
        }
        return best;
    }();
    return heaviest;
}

/// The heaviest level on stage, its queue risen into place.
GameScene* openHeaviest() {
    engine::App& app = engine::App::getInstance();
    app.reset();
    app.setDesignSize(engine::Size(320, 480));
    GameScene::setLevelEndedHandler([](GameScene*, GameScene::Outcome) {});
    GameManager::getInstance()->setCurrentLevel(heaviestLevel());
    engine::Scene* scene = GameScene::createScene(false);
    app.start(scene);
    auto* game = dynamic_cast<GameScene*>(scene->getChildren().front());
    for (int i = 0; i < 40; ++i) app.stepFrame(FRAME);
    return game;
}

void BM_HeaviestLevelFrame(benchmark::State& state) {
    setUpFiles();
    engine::App::getInstance().setFrameRenderer(nullptr);  // no drawing: orbits and physics only
    GameScene* game = openHeaviest();
    engine::RefPtr<GameScene> keep(game);
    // A bullet kept hanging above the rings, so every frame runs the four sub-steps.
    engine::Node* bullet = game->getBullets().back();
    game->sendBullet();
    cpBody* body = GamePhysicsHelper::bodyOf(bullet);
    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) {
        cpBodySetPosition(body, cpv(160, 470));
        cpBodySetVelocity(body, cpvzero);
        game->update(FRAME);
    }
    const double cpuMs =
        (threadCpuSeconds() - cpuBefore) * 1000 / double(std::max<int64_t>(1, state.iterations()));
    bench::atMost("heaviest level frame, CPU", cpuMs, 0.2, "ms");
    state.counters["cpu_ms"] = cpuMs;
    state.counters["level"] = heaviestLevel();
    state.counters["sub_steps"] = game->getPhysics()->getBulletsInFlight() > 0 ? 4 : 1;
    GameScene::setLevelEndedHandler({});
    engine::App::getInstance().reset();
}
BENCHMARK(BM_HeaviestLevelFrame)->Unit(benchmark::kMicrosecond);

/// Argument 1: every ring texture rendered afresh (a level seen for the first time); 0: the rings
/// already cached (the level played again after a loss).
void BM_PrepareHeaviestLevel(benchmark::State& state) {
    setUpFiles();
    const bool fresh = state.range(0) == 1;
    const char* const name = fresh ? "prepareLevel of the heaviest level, rings rendered"
                                   : "prepareLevel of the heaviest level, rings cached";
    if (!openDisplay()) {
        if (fresh) bench::notMeasured(name, 10, "ms", "no GL");
        return state.SkipWithError("no GL");
    }
    GameScene* game = openHeaviest();
    engine::RefPtr<GameScene> keep(game);
    const LevelDefinition level = GameManager::getInstance()->getLevel(heaviestLevel());
    size_t renders = 0;
    std::vector<double> samples;
    for (auto _ : state) {
        if (fresh) SegmentMaker::clearRingCache();
        size_t before = SegmentMaker::getRingRenderCount();
        const auto start = std::chrono::steady_clock::now();
        game->prepareLevel(level);
        engine::Renderer::getInstance().finish();
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        renders = SegmentMaker::getRingRenderCount() - before;
        state.PauseTiming();
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
    if (fresh)
        bench::atMost(name, bench::median(samples), 10, "ms");
    else
        bench::figure(name, bench::median(samples), "ms");
    state.counters["level"] = heaviestLevel();
    state.counters["ring_renders"] = double(renders);
    state.counters["atlas_pages"] = double(engine::RenderTarget::getAtlasPageCount());
    GameScene::setLevelEndedHandler({});
    engine::App::getInstance().reset();
}
BENCHMARK(BM_PrepareHeaviestLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DrawnFrame640x960(benchmark::State& state) {
    setUpFiles();
    if (!openDisplay()) {
        bench::notMeasured("drawn frame 640x960, process CPU", 15, "ms", "no GL");
        return state.SkipWithError("no GL");
    }
    GameScene* game = openHeaviest();
    engine::RefPtr<GameScene> keep(game);
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        app.stepFrame(FRAME);
        renderer.finish();
    }
    const double cpuMs =
        (processCpuSeconds() - cpuBefore) * 1000 / double(std::max<int64_t>(1, state.iterations()));
    bench::atMost("drawn frame 640x960, process CPU", cpuMs, 15, "ms");
    bench::atMost("drawn frame 640x960, draw calls", renderer.getLastFrameStats().drawCalls, 5, "");
    state.counters["process_cpu_ms"] = cpuMs;
    state.counters["level"] = heaviestLevel();
    state.counters["draws"] = renderer.getLastFrameStats().drawCalls;
    state.counters["triangles"] = renderer.getLastFrameStats().triangles;
    GameScene::setLevelEndedHandler({});
    app.reset();
}
BENCHMARK(BM_DrawnFrame640x960)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Frames of real play on the heaviest level: the autoplayer taps as in the launcher, bullets fly
/// and hit, and a level that ends opens again (that frame is not measured).
class Play {
public:
    Play() : game_(openHeaviest()) {}
    ~Play() {
        GameScene::setLevelEndedHandler({});
        engine::App::getInstance().reset();
    }

    /// One drawn frame; false when the level had ended and was opened again instead. `measure`
    /// runs after the autoplayer has decided (its forecasts are the bench's, not the game's) and
    /// before the finger's tap, if any, reaches the game.
    bool frame(const std::function<void()>& measure = {}) {
        engine::App& app = engine::App::getInstance();
        if (!game_ || game_->getState() != GameScene::PLAYING) {
            game_ = openHeaviest();
            return false;
        }
        const Autoplayer::View view = game_->getAutoplayView();
        tapped_ = player_.isReady(view) && player_.isSafeShot(view);
        if (measure) measure();
        if (tapped_) {
            const engine::Vec2 point = game_->getPositionForBullet(0);
            auto& dispatcher = app.getEventDispatcher();
            dispatcher.handleTouch(engine::EventTouch::Phase::Began, Autoplayer::TOUCH_ID, point);
            dispatcher.handleTouch(engine::EventTouch::Phase::Ended, Autoplayer::TOUCH_ID, point);
            ++taps_;
        }
        app.stepFrame(FRAME);
        engine::Renderer::getInstance().finish();
        ended_ = game_->getState() != GameScene::PLAYING;
        return true;
    }
    bool tapped() const { return tapped_; }
    /// The last frame was the one the level ended in (won or lost).
    bool ended() const { return ended_; }
    int taps() const { return taps_; }

private:
    engine::RefPtr<GameScene> game_;
    Autoplayer player_;
    bool tapped_ = false;
    bool ended_ = false;
    int taps_ = 0;
};

void BM_PlayFrame640x960(benchmark::State& state) {
    setUpFiles();
    if (!openDisplay()) {
        bench::notMeasured("played frame 640x960, process CPU", 15, "ms", "no GL");
        return state.SkipWithError("no GL");
    }
    Play play;
    double cpu = 0;
    long frames = 0;
    unsigned mostDraws = 0;
    for (auto _ : state) {
        double before = 0;
        // From after the autoplayer's forecast: that is the bench's work, not the game's.
        if (play.frame([&] { before = processCpuSeconds(); })) {
            cpu += processCpuSeconds() - before;
            ++frames;
            mostDraws = std::max(mostDraws, engine::Renderer::getInstance().getLastFrameStats().drawCalls);
        }
    }
    const double cpuMs = frames > 0 ? cpu * 1000 / double(frames) : 0;
    bench::atMost("played frame 640x960, process CPU", cpuMs, 15, "ms");
    bench::atMost("played frame 640x960, most draw calls", mostDraws, 5, "");
    state.counters["process_cpu_ms"] = cpuMs;
    state.counters["draws_max"] = mostDraws;
    state.counters["taps"] = play.taps();
    state.counters["draws"] = engine::Renderer::getInstance().getLastFrameStats().drawCalls;
}
BENCHMARK(BM_PlayFrame640x960)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

void BM_PlayFrameAllocations(benchmark::State& state) {
    setUpFiles();
    if (!openDisplay()) {
        bench::notMeasured("allocations of ours per tap frame", 0, "", "no GL");
        return state.SkipWithError("no GL");
    }
    Play play;
    for (int i = 0; i < 120; ++i) play.frame();  // warm up: buffers and pools reach their size
    void* frames[4];
    backtrace(frames, 4);  // the unwinder loads on first use
    framesThread = true;
    otherThreadAllocations = 0;
    long frameCount = 0, tapFrames = 0, oursSteady = 0, oursTapping = 0, driver = 0, oursMax = 0,
         driverMax = 0, endFrames = 0, oursEnding = 0;
    for (auto _ : state) {
        ourAllocations = 0;
        driverAllocations = 0;
        keptStacks = 0;
        const bool measured = play.frame([] { countingAllocations = true; });
        countingAllocations = false;
        if (!measured) continue;
        ++frameCount;
        const long ours = ourAllocations.load(), theirs = driverAllocations.load();
        if (play.ended()) {
            // The level's end (the progress saved, the closing animation built): not play.
            ++endFrames;
            oursEnding += ours;
            keptStacks = 0;
            continue;
        }
        printKeptStacks();
        if (play.tapped()) {
            ++tapFrames;
            oursTapping += ours;
        } else {
            oursSteady += ours;
        }
        driver += theirs;
        oursMax = std::max(oursMax, ours);
        driverMax = std::max(driverMax, theirs);
    }
    const long steadyFrames = frameCount - tapFrames;
    state.counters["ours_per_frame"] = steadyFrames > 0 ? double(oursSteady) / double(steadyFrames) : 0;
    state.counters["ours_per_tap_frame"] = tapFrames > 0 ? double(oursTapping) / double(tapFrames) : 0;
    state.counters["ours_max"] = double(oursMax);
    state.counters["driver_per_frame"] = frameCount > 0 ? double(driver) / double(frameCount) : 0;
    state.counters["driver_max"] = double(driverMax);
    state.counters["tap_frames"] = double(tapFrames);
    if (tapFrames > 0)
        bench::atMost("allocations of ours per tap frame", double(oursTapping) / double(tapFrames), 0, "");
    else
        bench::notMeasured("allocations of ours per tap frame", 0, "", "the autoplayer never tapped");
    bench::atMost("allocations of ours per other played frame",
                  steadyFrames > 0 ? double(oursSteady) / double(steadyFrames) : NAN, 0, "");
    framesThread = false;
    bench::figure("allocations of other threads per played frame",
                  frameCount > 0 ? double(otherThreadAllocations.load()) / double(frameCount) : 0, "");
    if (endFrames > 0)
        bench::figure("allocations of ours in the frame a level ends", double(oursEnding) / double(endFrames),
                      "");
    bench::figure("allocations of the GL driver per played frame",
                  frameCount > 0 ? double(driver) / double(frameCount) : 0, "");
}
BENCHMARK(BM_PlayFrameAllocations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1800);

}  // namespace
