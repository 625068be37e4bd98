// Gameplay speed. Budgets: one frame of the heaviest level (orbits plus physics with four
// sub-steps) under 0.2 ms of CPU; prepareLevel of the heaviest level, ring textures included,
// under 10 ms. The whole frame drawn at 640 × 960 offscreen is reported with its draw calls.
//
//   build/bench/bench_gameplay          (SDL_VIDEODRIVER=offscreen is set by the program)
//   BM_HeaviestLevelFrame      GameScene::update of one 1/60 s frame, a bullet in the air
//   BM_PrepareHeaviestLevel/1  prepareLevel with every ring texture rendered afresh (needs GL)
//   BM_PrepareHeaviestLevel/0  the same with the level's rings already cached
//   BM_DrawnFrame640x960       stepFrame with drawing, waiting for GL; counter "draws"
// The heaviest level is the one with the most segments (ties: the most orbits).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "GameManager.h"
#include "GameScene.h"
#include "SegmentMaker.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace {

constexpr float FRAME = 1.0f / 60;

void setUpFiles() {
    static bool done = [] {
        setenv("RINGSHOT_API_BASE", "http://127.0.0.1:9", 0);
        engine::Files* files = engine::Files::getInstance();
        files->setResourceRoot(RINGSHOT_SOURCE_DIR "/Resources");
        files->setResourceFolders({"resources-iphonehd", "resources-iphone"});
        char pattern[] = "/tmp/bench-gameplay-XXXXXX";
        if (const char* dir = mkdtemp(pattern)) files->setWritableFolder(dir);
        engine::App::getInstance().setContentScaleFactor(2);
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
        display.setDesignSize(320, 480, engine::ResolutionPolicy::FixedWidth);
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
    app.setWindowSize(engine::Size(320, 480));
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
    for (auto _ : state) {
        cpBodySetPosition(body, cpv(160, 470));
        cpBodySetVelocity(body, cpvzero);
        game->update(FRAME);
    }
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
    if (!openDisplay()) return state.SkipWithError("no GL");
    GameScene* game = openHeaviest();
    engine::RefPtr<GameScene> keep(game);
    const LevelDefinition level = GameManager::getInstance()->getLevel(heaviestLevel());
    size_t renders = 0;
    for (auto _ : state) {
        if (state.range(0) == 1) SegmentMaker::clearRingCache();
        size_t before = SegmentMaker::getRingRenderCount();
        game->prepareLevel(level);
        engine::Renderer::getInstance().finish();
        renders = SegmentMaker::getRingRenderCount() - before;
        state.PauseTiming();
        engine::AutoreleasePool::getInstance().clear();
        state.ResumeTiming();
    }
    state.counters["level"] = heaviestLevel();
    state.counters["ring_renders"] = double(renders);
    state.counters["atlas_pages"] = double(engine::RenderTarget::getAtlasPageCount());
    GameScene::setLevelEndedHandler({});
    engine::App::getInstance().reset();
}
BENCHMARK(BM_PrepareHeaviestLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DrawnFrame640x960(benchmark::State& state) {
    setUpFiles();
    if (!openDisplay()) return state.SkipWithError("no GL");
    GameScene* game = openHeaviest();
    engine::RefPtr<GameScene> keep(game);
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    for (auto _ : state) {
        app.stepFrame(FRAME);
        renderer.finish();
    }
    state.counters["level"] = heaviestLevel();
    state.counters["draws"] = renderer.getLastFrameStats().drawCalls;
    state.counters["triangles"] = renderer.getLastFrameStats().triangles;
    GameScene::setLevelEndedHandler({});
    app.reset();
}
BENCHMARK(BM_DrawnFrame640x960)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
