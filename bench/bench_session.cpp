// A long session in one process: levels 1..N opened one after another, each played by the
// autoplayer for a few seconds at 640 × 960. Reports what must stay flat over a session:
//   atlas_pages_end    atlas pages alive after the last level (budget: at most 2)
//   draws_p99          99th percentile of draw calls per played frame (budget: at most 5)
//   draws_max          the most draw calls in a played frame (budget: at most 8)
//   rss_growth_mb      resident memory after the last level minus after the first (budget: 20)
//
//   build/bench/bench_session [--benchmark_filter=...]   (SDL_VIDEODRIVER=offscreen is set)
// RINGSHOT_SESSION_LEVELS and RINGSHOT_SESSION_FRAMES change the number of levels (50) and the
// frames played per level (240). Per-level figures go to stderr.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace {

constexpr float FRAME = 1.0f / 60;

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

void BM_SessionOfLevels(benchmark::State& state) {
    if (!setUp()) return state.SkipWithError("no GL");
    const int levels = std::min(fromEnvironment("RINGSHOT_SESSION_LEVELS", 50),
                                GameManager::getInstance()->getLevelsCount());
    const int framesPerLevel = fromEnvironment("RINGSHOT_SESSION_FRAMES", 240);
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    for (auto _ : state) {
        app.reset();
        app.setDesignSize(engine::Size(320, 480));
        GameScene::setLevelEndedHandler([](GameScene*, GameScene::Outcome) {});
        std::vector<unsigned> draws;
        long rssAfterFirst = 0;
        for (int level = 1; level <= levels; ++level) {
            // As between levels in the game: the finished level goes (to the menu) before the next
            // one is built.
            app.start(engine::Scene::create());
            app.stepFrame(FRAME);
            GameManager::getInstance()->setCurrentLevel(level);
            app.start(GameScene::createScene(false, level));
            Autoplayer player;
            std::vector<unsigned> levelDraws;
            for (int frame = 0; frame < framesPerLevel; ++frame) {
                GameScene* game = GameScene::getRunning();
                const bool playing = game && game->getState() == GameScene::PLAYING;
                if (playing) player.tapIfSafe(game->getAutoplayView(), game->getPositionForBullet(0));
                app.stepFrame(FRAME);
                renderer.finish();
                if (playing) levelDraws.push_back(renderer.getLastFrameStats().drawCalls);
            }
            if (level == 1) rssAfterFirst = residentKilobytes();
            const unsigned most =
                levelDraws.empty() ? 0 : *std::max_element(levelDraws.begin(), levelDraws.end());
            std::fprintf(stderr, "level %3d  atlas pages %zu  draws max %u  rss %ld MB\n", level,
                         engine::RenderTarget::getAtlasPageCount(), most, residentKilobytes() / 1024);
            draws.insert(draws.end(), levelDraws.begin(), levelDraws.end());
        }
        std::sort(draws.begin(), draws.end());
        state.counters["levels"] = levels;
        state.counters["atlas_pages_end"] = double(engine::RenderTarget::getAtlasPageCount());
        state.counters["draws_p99"] = draws.empty() ? 0 : draws[(draws.size() - 1) * 99 / 100];
        state.counters["draws_max"] = draws.empty() ? 0 : draws.back();
        state.counters["rss_growth_mb"] = double(residentKilobytes() - rssAfterFirst) / 1024;
        GameScene::setLevelEndedHandler({});
        app.reset();
    }
}
BENCHMARK(BM_SessionOfLevels)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
