// A long session in one process of its own: levels 1 to 40 opened one after another, with a frame
// of another scene between two (as the menu comes between them in the game), each played by the
// autoplayer until it ends, at 640 × 960.
// What must stay flat over a session, budgets in the table bench/Budgets.cpp prints:
//   draw calls per played frame, 99th percentile                  at most 5
//   draw calls of the busiest played frame                        at most 8
//   atlas pages alive after the last level                        at most 2
//   resident memory after the last level over after the first     at most 20 MB more
//
//   build/bench/bench_session            (SDL_VIDEODRIVER=offscreen is set by the program)
// RINGSHOT_SESSION_LEVELS and RINGSHOT_SESSION_FRAMES change the number of levels (40) and the
// most frames a level is played (1200). Per-level figures go to standard error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "bench/Budgets.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace {

constexpr float FRAME = 1.0f / 60;

/// The process as the headless launcher sets it up, at 640 × 960.
bool setUp() {
    static bool ready = [] {
        setenv("RINGSHOT_API_BASE", "http://127.0.0.1:9", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::Files* files = engine::Files::getInstance();
        files->setResourceRoot(RINGSHOT_SOURCE_DIR "/Resources");
        files->setResourceFolders({"resources-iphonehd", "resources-iphone"});
        char pattern[] = "/tmp/bench-session-XXXXXX";
        if (const char* dir = mkdtemp(pattern)) files->setWritableFolder(dir);
        engine::App::getInstance().setContentScaleFactor(2);
        // As at start-up: hints need the HUD's layout, a won level the shipped settings.
        GameApplication::configureServices();
        GameApplication::registerCustomNodeLoaders();
        std::string error;
        engine::Display& display = engine::Display::getInstance();
        if (!display.open({.mode = engine::DisplayMode::Offscreen, .width = 640, .height = 960}, error)) {
            std::fprintf(stderr, "bench_session: %s\n", error.c_str());
            return false;
        }
        display.setDesignSize(320, 480, engine::FitPolicy::FixedWidth);
        if (!engine::Audio::getInstance().open(engine::AudioDevice::Silent, error))
            std::fprintf(stderr, "bench_session: no sound (%s)\n", error.c_str());
        return true;
    }();
    return ready;
}

int fromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    const int number = value ? std::atoi(value) : 0;
    return number > 0 ? number : fallback;
}

long residentKilobytes() {
    long kilobytes = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) break;
        std::fclose(status);
    }
    return kilobytes;
}

struct SessionFigures {
    double drawsP99 = NAN, drawsMost = NAN, atlasPages = NAN, rssGrowthMb = NAN;
    int levels = 0, ended = 0;
    long playedFrames = 0;
};

/// Levels one after another, each scene replacing the last as the game's do, played by the
/// autoplayer until the level ends (then a second more, for its closing animations) or for at
/// most RINGSHOT_SESSION_FRAMES frames.
SessionFigures playSession() {
    SessionFigures figures;
    figures.levels = std::min(fromEnvironment("RINGSHOT_SESSION_LEVELS", 40),
                              GameManager::getInstance()->getLevelsCount());
    const int mostFrames = fromEnvironment("RINGSHOT_SESSION_FRAMES", 1200);
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    app.reset();
    app.setDesignSize(engine::Size(320, 480));
    GameScene::setLevelEndedHandler([](GameScene*, GameScene::Outcome) {});
    std::vector<unsigned> draws;
    long rssAfterFirst = 0;
    for (int level = 1; level <= figures.levels; ++level) {
        if (level > 1) {
            // Between two levels the game shows the menu, so the level before is gone (and its
            // rings with it) when the next one is built.
            app.start(engine::Scene::create());
            app.stepFrame(FRAME);
        }
        GameManager::getInstance()->setCurrentLevel(level);
        app.start(GameScene::createScene(false, level));
        Autoplayer player;
        std::vector<unsigned> levelDraws;
        for (int frame = 0, after = 0; frame < mostFrames && after < 60; ++frame) {
            GameScene* game = GameScene::getRunning();
            const bool playing = game && game->getState() == GameScene::PLAYING;
            if (playing)
                player.tapIfSafe(game->getAutoplayView(), game->getPositionForBullet(0));
            else if (game && frame > 0)
                ++after;
            app.stepFrame(FRAME);
            renderer.finish();
            if (playing) levelDraws.push_back(renderer.getLastFrameStats().drawCalls);
        }
        if (GameScene* game = GameScene::getRunning(); game && game->getState() != GameScene::PLAYING)
            ++figures.ended;
        if (level == 1) rssAfterFirst = residentKilobytes();
        const unsigned most =
            levelDraws.empty() ? 0 : *std::max_element(levelDraws.begin(), levelDraws.end());
        std::fprintf(stderr,
                     "session: level %3d  frames %4zu  taps %3d  atlas pages %zu  draws max %u  rss %ld MB\n",
                     level, levelDraws.size(), player.getTapCount(),
                     size_t(engine::RenderTarget::getAtlasPageCount()), most, residentKilobytes() / 1024);
        draws.insert(draws.end(), levelDraws.begin(), levelDraws.end());
    }
    std::sort(draws.begin(), draws.end());
    if (!draws.empty()) {
        figures.drawsP99 = draws[(draws.size() - 1) * 99 / 100];
        figures.drawsMost = draws.back();
    }
    figures.playedFrames = long(draws.size());
    figures.atlasPages = double(engine::RenderTarget::getAtlasPageCount());
    figures.rssGrowthMb = double(residentKilobytes() - rssAfterFirst) / 1024;
    GameScene::setLevelEndedHandler({});
    app.reset();
    return figures;
}

/// The child's side of BM_SessionOfLevels: plays the session, prints its figures and exits.
[[noreturn]] void sessionChild() {
    if (!setUp()) std::_Exit(1);
    const SessionFigures f = playSession();
    std::fputs(bench::numbersLine({f.drawsP99, f.drawsMost, f.atlasPages, f.rssGrowthMb, double(f.levels),
                                   double(f.ended), double(f.playedFrames)})
                   .c_str(),
               stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// A child started by the benchmark below runs before Google Benchmark's main.
const bool childRan = [] {
    if (const char* child = std::getenv("RINGSHOT_BENCH_CHILD"); child && std::string(child) == "session")
        sessionChild();
    return false;
}();

/// The session in a process of its own, so that its memory and atlas pages are its own: what a
/// player's process goes through, not what the benches before it left behind.
void BM_SessionOfLevels(benchmark::State& state) {
    const char* const P99 = "session: draw calls per played frame, 99th percentile";
    const char* const MOST = "session: draw calls of the busiest played frame";
    const char* const PAGES = "session: atlas pages after the last level";
    const char* const GROWTH = "session: resident memory growth after the first level";
    auto notMeasured = [&](const char* why) {
        for (auto [name, limit, unit] :
             {std::tuple{P99, 5.0, ""}, {MOST, 8.0, ""}, {PAGES, 2.0, ""}, {GROWTH, 20.0, "MB"}})
            bench::notMeasured(name, limit, unit, why);
        state.SkipWithError(why);
    };
    SessionFigures f;
    for (auto _ : state) {
        std::error_code error;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
        std::string output;
        // The child's per-level lines go to this program's standard error.
        if (FILE* pipe = popen(("RINGSHOT_BENCH_CHILD=session '" + self + "'").c_str(), "r")) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                output.append(buffer, got);
            if (pclose(pipe) != 0) output.clear();
        }
        const std::vector<double> v = bench::readNumbersLine(output, 7);
        if (v.empty()) return notMeasured("the session's process failed");
        f = {v[0], v[1], v[2], v[3], int(v[4]), int(v[5]), long(v[6])};
    }
    bench::atMost(P99, f.drawsP99, 5, "");
    bench::atMost(MOST, f.drawsMost, 8, "");
    bench::atMost(PAGES, f.atlasPages, 2, "");
    bench::atMost(GROWTH, f.rssGrowthMb, 20, "MB");
    bench::figure("session: levels played", f.levels, "");
    bench::figure("session: levels that ended within the frames", f.ended, "");
    state.counters["levels"] = f.levels;
    state.counters["levels_ended"] = f.ended;
    state.counters["played_frames"] = double(f.playedFrames);
    state.counters["draws_p99"] = f.drawsP99;
    state.counters["draws_max"] = f.drawsMost;
    state.counters["atlas_pages_end"] = f.atlasPages;
    state.counters["rss_growth_mb"] = f.rssGrowthMb;
}
BENCHMARK(BM_SessionOfLevels)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
