// Renderer speed on offscreen Mesa GL: draw calls per frame (batching), the cost of building a
// ring texture and its arcs, and the CPU time to submit one frame of a four-orbit level preview.
// Budget (in the table bench/Budgets.cpp prints): a four-orbit frame (BM_PreviewFourOrbitsFrame,
// counter "draws") in at most 5 draw calls. The whole-process CPU of a drawn game frame is in
// bench_gameplay, start-up in bench_startup.
//
//   build/bench/bench_render            (SDL_VIDEODRIVER=offscreen is set by the program)
// The counters "draws" are draw calls per frame; "ring_renders" counts ring textures rendered.
// Every iteration waits for GL (glFinish). Frame benchmarks run twice: /0 times the submission
// only, /1 the whole frame including llvmpipe's rasterizer threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Classes/GameApplication.h"
#include "Classes/SegmentMaker.h"
#include "bench/Budgets.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "platform/desktop/LevelPreview.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

/// One offscreen 640 × 960 surface (design 320 × 480 at scale 2, as the default window).
bool openDisplay() {
    static bool opened = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::Files* files = engine::Files::getInstance();
        files->setResourceRoot(RINGSHOT_SOURCE_DIR "/Resources");
        files->setSearchFolders({RINGSHOT_SOURCE_DIR "/tests/render/data", ""});
        std::string error;
        engine::Display& display = engine::Display::getInstance();
        if (!display.open({.mode = engine::DisplayMode::Offscreen, .width = 640, .height = 960}, error)) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            return false;
        }
        display.setDesignSize(320, 480, engine::FitPolicy::FixedWidth);
        GameApplication::applyScaleFactorForFrameWidth(display.getFrameSize().width, 320);
        return true;
    }();
    return opened;
}

/// Call on a fresh App (reset before building the scene: a reset drains the autorelease pool).
void runScene(engine::Scene* scene) {
    engine::App& app = engine::App::getInstance();
    app.start(scene);
    app.stepFrame(1.0f / 60);  // enters the scene and draws once
}

/// Argument 0: the submission alone (the wait for GL is not timed); 1: the whole frame until GL
/// has rasterized it. Waiting every frame keeps frames from piling up in llvmpipe's queue.
void measureFrame(benchmark::State& state, engine::Renderer& renderer, engine::Scene* scene) {
    renderer.renderFrame(scene, {0, 0, 0, 0});
    if (state.range(0) == 0) state.PauseTiming();
    renderer.finish();
    if (state.range(0) == 0) state.ResumeTiming();
}

void BM_TwoHundredSpritesOneTexture(benchmark::State& state) {
    if (!openDisplay()) return state.SkipWithError("no GL");
    engine::App::getInstance().reset();
    engine::Image white(16, 16);
    std::fill(white.getPixels().begin(), white.getPixels().end(), 255);
    engine::Texture* texture = engine::Texture::createWithImage(white, 2);
    engine::Scene* scene = engine::Scene::create();
    for (int i = 0; i < 200; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setPosition(float(i % 20) * 16 + 8, float(i / 20) * 40 + 8);
        sprite->setRotation(float(i * 7));
        sprite->setColor({uint8_t(i), 120, 220});
        scene->addChild(sprite);
    }
    runScene(scene);
    engine::Renderer& renderer = engine::Renderer::getInstance();
    for (auto _ : state) measureFrame(state, renderer, scene);
    state.counters["draws"] = renderer.getLastFrameStats().drawCalls;
    state.counters["triangles"] = renderer.getLastFrameStats().triangles;
    engine::App::getInstance().reset();
}
BENCHMARK(BM_TwoHundredSpritesOneTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PreviewFourOrbitsFrame(benchmark::State& state) {
    if (!openDisplay()) {
        bench::notMeasured("four-orbit preview frame, draw calls", 5, "", "no GL");
        return state.SkipWithError("no GL");
    }
    engine::App::getInstance().reset();
    engine::Scene* scene = ringshot::createLevelPreviewScene(900);
    runScene(scene);
    engine::Renderer& renderer = engine::Renderer::getInstance();
    for (auto _ : state) measureFrame(state, renderer, scene);
    state.counters["draws"] = renderer.getLastFrameStats().drawCalls;
    state.counters["triangles"] = renderer.getLastFrameStats().triangles;
    state.counters["atlas_pages"] = double(engine::RenderTarget::getAtlasPageCount());
    bench::atMost("four-orbit preview frame, draw calls", renderer.getLastFrameStats().drawCalls, 5, "");
    engine::App::getInstance().reset();
}
BENCHMARK(BM_PreviewFourOrbitsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// Renders the 82–102 ring afresh and cuts 12 arcs from it, waiting for the GL work.
void buildRingAndTwelveArcs() {
    SegmentMaker::clearRingCache();
    SegmentMaker maker;
    maker.setRadius(82, 102);
    for (int i = 0; i < 12; ++i) {
        maker.angle = 2 * kPi / 12;
        benchmark::DoNotOptimize(maker.makeSprite());
    }
    engine::Renderer::getInstance().finish();
}

/// A ring texture rendered afresh every iteration, then 12 arcs on it. An atlas page is already
/// open (as after the first ring of a level); GL work is waited for, so Time includes it.
void BM_RingTextureAndTwelveArcs(benchmark::State& state) {
    if (!openDisplay()) return state.SkipWithError("no GL");
    engine::RefPtr<engine::RenderTarget> keepPageOpen = engine::RenderTarget::create(
        8, 8, engine::RenderTarget::PixelFormat::RGBA8888, engine::RenderTarget::Storage::SharedAtlas);
    const size_t before = SegmentMaker::getRingRenderCount();
    for (auto _ : state) {
        buildRingAndTwelveArcs();
        state.PauseTiming();
        engine::App::getInstance().stepFrame(0);  // frees the autoreleased arcs
        state.ResumeTiming();
    }
    state.counters["ring_renders"] = benchmark::Counter(double(SegmentMaker::getRingRenderCount() - before),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RingTextureAndTwelveArcs)->Unit(benchmark::kMicrosecond);

/// The first ring of the process: a new 2048 × 2048 atlas page, the ring, 12 arcs.
void BM_FirstRingWithANewAtlasPage(benchmark::State& state) {
    if (!openDisplay()) return state.SkipWithError("no GL");
    size_t pagesWithTheRing = 0;
    for (auto _ : state) {
        buildRingAndTwelveArcs();
        state.PauseTiming();
        // Read while the ring holds its page: after the clean-up below it is gone again.
        pagesWithTheRing = engine::RenderTarget::getAtlasPageCount();
        engine::App::getInstance().stepFrame(0);
        SegmentMaker::clearRingCache();
        engine::App::getInstance().stepFrame(0);  // the page goes with its last ring
        state.ResumeTiming();
    }
    state.counters["atlas_pages"] = double(pagesWithTheRing);
}
BENCHMARK(BM_FirstRingWithANewAtlasPage)->Unit(benchmark::kMicrosecond);

/// The arcs of a second ring with the same radii: the cached texture, no rendering.
void BM_TwelveArcsOnACachedRing(benchmark::State& state) {
    if (!openDisplay()) return state.SkipWithError("no GL");
    SegmentMaker first;
    first.setRadius(82, 102);
    first.prepareSprite();
    const size_t before = SegmentMaker::getRingRenderCount();
    for (auto _ : state) {
        SegmentMaker maker;
        maker.setRadius(82, 102);
        for (int i = 0; i < 12; ++i) {
            maker.angle = 2 * kPi / 12;
            benchmark::DoNotOptimize(maker.makeSprite());
        }
        state.PauseTiming();
        engine::App::getInstance().stepFrame(0);
        state.ResumeTiming();
    }
    state.counters["ring_renders"] = double(SegmentMaker::getRingRenderCount() - before);
}
BENCHMARK(BM_TwelveArcsOnACachedRing)->Unit(benchmark::kMicrosecond);

}  // namespace
