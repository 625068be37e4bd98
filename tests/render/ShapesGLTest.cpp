// Colour-blind shapes on real GL: every shipped level draws in as many calls with the symbols as
// without, and the symbols land in the textures (ink on light colours, cut-outs on dark ones).
#include <cmath>

#include "Classes/ColourShapes.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/SegmentMaker.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class ShapesGLTest : public render_test::GLTest {
protected:
    void TearDown() override {
        ColourShapes::setOnForThisRun(false);
        engine::App::getInstance().setContentScaleFactor(1);
        SegmentMaker::clearRingCache();
        ColourShapes::clearBulletCache();
        GLTest::TearDown();
    }

    /// Draw calls of one frame of level `number` at rest, as the share picture shows it.
    size_t drawCallsOf(int number) {
        engine::App& app = engine::App::getInstance();
        // From an empty atlas, as at launch: what earlier levels left on the pages is not this
        // level's cost.
        app.reset();
        SegmentMaker::clearRingCache();
        ColourShapes::clearBulletCache();
        // The last level's arcs hold their rings' atlas places until they are freed.
        engine::AutoreleasePool::getInstance().clear();
        GameScene* game = GameScene::loadFromLayout();
        if (!game) return 0;
        game->setForScreenshot(true);
        game->prepareLevel(GameManager::getInstance()->getLevel(number));
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(game);
        app.start(scene);
        app.stepFrame(1.0f / 60);
        return engine::Renderer::getInstance().getLastFrameStats().drawCalls;
    }
};

TEST_F(ShapesGLTest, EveryLevelTakesNoMoreDrawCallsWithShapes) {
    // The symbols are in the ring textures, and the bullets move onto the rings' atlas; marked
    // rings whose arcs stay within half a turn keep only the ring's upper half, so six of them
    // share the page one plain ring has.
    testing_support::ScratchDir data;
    engine::Files::getInstance()->setWritableFolder(data.path());
    for (float scale : {1.0f, 2.0f}) {
        engine::App::getInstance().setContentScaleFactor(scale);
        for (int level = 1; level <= GameManager::getInstance()->getLevelsCount(); ++level) {
            SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(int(scale)) +
                         " pixels per point");
            ColourShapes::setOnForThisRun(false);
            const size_t plain = drawCallsOf(level);
            ASSERT_GT(plain, 0u);
            ColourShapes::setOnForThisRun(true);
            const size_t marked = drawCallsOf(level);
            EXPECT_LE(marked, plain) << engine::RenderTarget::getAtlasPageCount() << " atlas pages";
        }
    }
}

TEST_F(ShapesGLTest, TheSymbolIsInTheRingTexture) {
    // One full ring per colour; the mark at the top sits on the ring's middle line.
    const std::vector<engine::Rgba8>& scheme = GameManager::getInstance()->getColorScheme();
    ASSERT_EQ(scheme.size(), 6u);
    for (int colour = 0; colour < 6; ++colour) {
        SCOPED_TRACE(colour);
        SegmentMaker maker;
        maker.setRadius(82, 102);
        maker.setMarks(colour, scheme[size_t(colour)].rgb());
        maker.angle = 2 * 3.14159265358979;
        engine::Sprite* ring = maker.makeSprite();
        ring->setColor(engine::Rgb8::WHITE);
        ring->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        ring->setPosition(engine::Vec2(160, 160));
        engine::Image image = render_test::renderToImage(ring, 320, 320);
        render_test::keepForInspection(image, "shapes-ring-" + std::to_string(colour) + ".png");
        // A point inside the symbol's first piece (the ring symbol has a hole in its middle).
        engine::Vec2 inside;
        const auto piece =
            ColourShapes::outline(ColourShapes::forColour(colour), ColourShapes::markSize(20))[0];
        for (const engine::Vec2& p : piece) inside = inside + p * (1.0f / float(piece.size()));
        const engine::Rgba8 mark =
            render_test::pixelAt(image, int(160 + inside.x), int(160 + 92 + inside.y));
        if (ColourShapes::cutsOut(scheme[size_t(colour)].rgb()))
            EXPECT_LT(mark.a, 40) << "cut out of a dark colour";
        else
            EXPECT_LT(int(mark.r), 110) << "dark ink on a light colour";
        // Half way between the first two marks the ring is plain white.
        const std::vector<float> angles = ColourShapes::markAngles(82, 102);
        ASSERT_GE(angles.size(), 2u);
        const float between = (angles[0] + angles[1]) / 2;
        const engine::Rgba8 plain =
            render_test::pixelAt(image, int(160 + 92 * std::cos(between)), int(160 + 92 * std::sin(between)));
        EXPECT_GT(plain.a, 200);
        EXPECT_GT(plain.r, 200);
    }
}

TEST_F(ShapesGLTest, AnArcFromTheHalfRingLooksAsFromTheWholeRing) {
    const engine::Rgb8 blue{0x00, 0x44, 0x88};
    for (double turn : {0.05, 0.25, 0.5}) {
        SCOPED_TRACE(turn);
        engine::Image images[2];
        for (int half = 0; half < 2; ++half) {
            SegmentMaker maker;
            maker.setRadius(82, 102);
            maker.angle = turn * 2 * 3.14159265358979;
            maker.setMarks(5, blue, half ? maker.angle : 7);
            engine::Sprite* arc = maker.makeSprite();
            EXPECT_EQ(arc->getContentSize().width, arc->getContentSize().height)
                << "laid out on the whole square";
            arc->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            arc->setPosition(engine::Vec2(160, 160));
            arc->setRotation(30);
            images[half] = render_test::renderToImage(arc, 320, 320);
        }
        render_test::keepForInspection(images[1], "shapes-half-" + std::to_string(int(turn * 100)) + ".png");
        int differing = 0, inked = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x) {
                const engine::Rgba8 a = render_test::pixelAt(images[0], x, y),
                                      b = render_test::pixelAt(images[1], x, y);
                inked += a.a > 0;
                differing += std::abs(a.a - b.a) > 8 || std::abs(a.r - b.r) > 8;
            }
        EXPECT_GT(inked, 200);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
