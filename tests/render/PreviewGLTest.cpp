// The level preview drawn by the launcher (the game scene built for a picture), the draw calls it takes and a steady frame's allocations.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/Renderer.h"
#include "platform/desktop/LevelPreview.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

// Counts C++ allocations so a test can assert that a steady frame makes none.
namespace {
std::atomic<long> allocations{0};
}
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

class PreviewGLTest : public render_test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        engine::Files::getInstance()->setSearchFolders({RINGSHOT_SOURCE_DIR "/tests/render/data", ""});
    }
    void TearDown() override {
        engine::Files::getInstance()->setSearchFolders({""});
        GLTest::TearDown();
    }
};

TEST_F(PreviewGLTest, FourOrbitLevelGoesOutInAtMostSixDrawCalls) {
    engine::App& app = engine::App::getInstance();
    app.start(ringshot::createLevelPreviewScene(900));
    app.stepFrame(1.0f / 60);
    const engine::RenderStats& stats = engine::Renderer::getInstance().getLastFrameStats();
    EXPECT_LE(stats.drawCalls, 6u);
    EXPECT_GT(stats.triangles, 100u);
}

TEST_F(PreviewGLTest, SteadyFrameAllocatesNothing) {
    engine::App& app = engine::App::getInstance();
    app.start(ringshot::createLevelPreviewScene(900));
    for (int i = 0; i < 3; ++i) app.stepFrame(1.0f / 60);  // warm up: buffers reach their size
    const long before = allocations.load();
    for (int i = 0; i < 10; ++i) app.stepFrame(1.0f / 60);
    EXPECT_EQ(allocations.load() - before, 0);
}

TEST_F(PreviewGLTest, DiscAndArcsLandWhereTheLevelPutsThem) {
    // Level 901: one orbit, quarters in colours 0, 2, 0, 2 from pointing right, radius 80.
    engine::App& app = engine::App::getInstance();
    app.start(ringshot::createLevelPreviewScene(901));
    app.stepFrame(1.0f / 60);
    engine::Image frame = engine::Display::getInstance().captureFrame();
    render_test::keepForInspection(frame, "preview-level-901.png");
    const std::vector<engine::Rgba8>& scheme = GameManager::getInstance()->getColorScheme();
    ASSERT_GE(scheme.size(), 3u);
    // The window is 320 × 480 pixels for 320 × 480 points; the rings sit around the game
    // scene's centre marker.
    GameScene* game = GameScene::getRunning();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->getCentreMarker(), nullptr);
    const engine::Vec2 centre = game->getCentreMarker()->getParent()->localToWorld(
        game->getCentreMarker()->getPosition());
    const float cx = centre.x, cy = centre.y;
    const float ringMiddle =
        79 + 3 + 10;  // disc radius floor(80 × 0.96 − 0.01), 3 points of air, half a ring
    auto pixelAtPolar = [&](double degrees) {
        const double t = degrees * 3.14159265358979 / 180;
        return render_test::pixelAt(frame, int(cx + ringMiddle * std::cos(t)),
                                    int(cy + ringMiddle * std::sin(t)));
    };
    struct Case {
        const char* name;
        double degrees;
        engine::Rgba8 expected;
    };
    const Case cases[] = {
        {"first quarter", 45, scheme[0]},
        {"second quarter", 135, scheme[2]},
        {"third quarter", 225, scheme[0]},
        {"fourth quarter", 315, scheme[2]},
    };
    for (const Case& c : cases) {
        engine::Rgba8 p = pixelAtPolar(c.degrees);
        EXPECT_NEAR(p.r, c.expected.r, 3) << c.name;
        EXPECT_NEAR(p.g, c.expected.g, 3) << c.name;
        EXPECT_NEAR(p.b, c.expected.b, 3) << c.name;
    }
    // The disc covers the middle (whatever its art looks like, it is not the background).
    const engine::Rgba8 background = render_test::pixelAt(frame, 5, 5);
    for (float dx : {-60.0f, 0.0f, 60.0f}) {
        engine::Rgba8 disc = render_test::pixelAt(frame, int(cx + dx), int(cy));
        EXPECT_GT(std::abs(disc.r - background.r) + std::abs(disc.g - background.g) +
                      std::abs(disc.b - background.b),
                  24)
            << "disc at " << dx;
    }
}

}  // namespace
