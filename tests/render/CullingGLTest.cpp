// What never reaches GL: nodes at displayed opacity 0, geometry wholly off screen; opaque layers
// drawn without blending give the same pixels; a full-screen backdrop drawn first is a clear or a
// blit of the very pixels shading it would give.
#include <cstring>
#include <functional>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/StatsLabel.h"
#include "engine/render/Texture.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

using engine::Rgba8;
using render_test::pixelAt;

namespace {

class CullingGLTest : public render_test::GLTest {};

engine::Sprite* whiteSprite(float x, float y) {
    engine::Image image(16, 16);
    std::memset(image.getPixels().data(), 0xFF, image.getPixels().size());
    engine::Sprite* sprite = engine::Sprite::createWithTexture(engine::Texture::createWithImage(image, 1));
    sprite->setPosition(x, y);
    return sprite;
}

TEST_F(CullingGLTest, InvisibleNodesAreNotDrawn) {
    struct Case {
        const char* name;
        std::function<void(engine::Scene*)> build;
        unsigned drawCalls, culled;
        Rgba8 centre;  // the pixel at (160, 240) on a black screen
    };
    const Case cases[] = {
        {"full-screen layer at opacity 0",
         [](engine::Scene* scene) { scene->addChild(engine::ColorLayer::create(Rgba8(255, 0, 0, 0))); }, 0, 0,
         Rgba8(0, 0, 0, 255)},
        {"transparent parent passing its opacity down",
         [](engine::Scene* scene) {
             engine::ColorLayer* parent = engine::ColorLayer::create(Rgba8(255, 0, 0, 255));
             parent->setOpacity(0);
             parent->addChild(engine::ColorLayer::create(Rgba8(0, 255, 0, 255)));
             scene->addChild(parent);
         },
         0, 0, Rgba8(0, 0, 0, 255)},
        {"transparent parent keeping its opacity to itself",
         [](engine::Scene* scene) {
             engine::ColorLayer* parent = engine::ColorLayer::create(Rgba8(255, 255, 255, 255));
             parent->setPassesOpacity(false);
             parent->setOpacity(0);
             // Short of the whole screen, so that it is drawn rather than taken as the clear.
             parent->addChild(engine::ColorLayer::create(Rgba8(0, 255, 0, 255), 320, 470));
             scene->addChild(parent);
         },
         1, 0, Rgba8(0, 255, 0, 255)},
        {"sprite wholly right of the screen",
         [](engine::Scene* scene) { scene->addChild(whiteSprite(340, 240)); }, 0, 1, Rgba8(0, 0, 0, 255)},
        {"sprite wholly below the screen",
         [](engine::Scene* scene) { scene->addChild(whiteSprite(160, -9)); }, 0, 1, Rgba8(0, 0, 0, 255)},
        {"sprite half on screen", [](engine::Scene* scene) { scene->addChild(whiteSprite(-4, 240)); }, 1, 0,
         Rgba8(0, 0, 0, 255)},
        {"sprite in the middle", [](engine::Scene* scene) { scene->addChild(whiteSprite(160, 240)); }, 1, 0,
         Rgba8(255, 255, 255, 255)},
        {"opaque layer over a half-transparent one (blended in the same batch, covering it)",
         [](engine::Scene* scene) {
             scene->addChild(engine::ColorLayer::create(Rgba8(0, 0, 255, 128)));
             scene->addChild(engine::ColorLayer::create(Rgba8(51, 102, 153, 255)));
         },
         1, 0, Rgba8(51, 102, 153, 255)},
    };
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        engine::Scene* scene = engine::Scene::create();
        c.build(scene);
        app.start(scene);
        app.stepFrame(1.0f / 60);
        const engine::RenderStats& stats = renderer.getLastFrameStats();
        EXPECT_EQ(stats.drawCalls, c.drawCalls);
        EXPECT_EQ(stats.culled, c.culled);
        const engine::Image frame = engine::Display::getInstance().captureFrame();
        const Rgba8 centre = pixelAt(frame, 160, 240);
        EXPECT_EQ(centre.r, c.centre.r);
        EXPECT_EQ(centre.g, c.centre.g);
        EXPECT_EQ(centre.b, c.centre.b);
    }
}

engine::ColorLayer* gradientLayer(float width = 320, float height = 480) {
    engine::ColorLayer* layer = engine::ColorLayer::create(Rgba8(200, 40, 90, 255), width, height);
    layer->setCornerColor(engine::ColorLayer::Corner::TopLeft, Rgba8(20, 180, 250, 255));
    layer->setCornerColor(engine::ColorLayer::Corner::TopRight, Rgba8(90, 250, 10, 255));
    return layer;
}

/// A node drawing a full-screen unblended quad through the plain submission: only a layer that
/// asks for a backdrop gets one.
engine::Node* plainFullScreenQuad() {
    struct Quad final : engine::Node {
        void draw(engine::Renderer& renderer, const engine::AffineTransform& transform) override {
            engine::Vertex quad[4];
            const float xs[4] = {0, 320, 0, 320}, ys[4] = {0, 0, 480, 480};
            for (int i = 0; i < 4; ++i) {
                quad[i].x = xs[i];
                quad[i].y = ys[i];
                quad[i].color = Rgba8(30, 90, 160, 255);
                quad[i].u = quad[i].v = 0.5f;
            }
            renderer.drawQuad({nullptr, nullptr, engine::BlendFunc::DISABLE}, quad, transform);
        }
    };
    auto* node = new Quad();
    node->autorelease();
    return node;
}

TEST_F(CullingGLTest, WarmUpDrawsOncePerFirstScreenStateAndTheFirstFrameClearsIt) {
    engine::Renderer& renderer = engine::Renderer::getInstance();
    renderer.resetCounters();
    renderer.warmUp();
    // Premultiplied with a power-of-two texture: code is generated at the first draw of each state.
    EXPECT_EQ(renderer.getCounters().drawCalls, 1u);
    EXPECT_EQ(renderer.getCurrentFramebuffer(), 0u) << "no target left pushed";
    // After the first frame, once: premultiplied with a texture of another side.
    renderer.warmUpLater();
    renderer.warmUpLater();
    EXPECT_EQ(renderer.getCounters().drawCalls, 2u);
    engine::App& app = engine::App::getInstance();
    app.start(engine::Scene::create());
    app.stepFrame(1.0f / 60);
    EXPECT_EQ(render_test::pixelAt(engine::Display::getInstance().captureFrame(), 0, 0),
              Rgba8(0, 0, 0, 255))
        << "the warm-up's corner is cleared";
}

TEST_F(CullingGLTest, TheFrameOverlayIsDrawnLastAndLeftOutOfTheCounts) {
    struct CountingOverlay final : engine::FrameOverlay {
        unsigned calls = 0, drawCallsSeen = 0;
        void drawOver(engine::Renderer& renderer, const engine::RenderStats& frame) override {
            ++calls;
            drawCallsSeen = frame.drawCalls;
            renderer.drawSolidRect(engine::Rect(0, 0, 4, 4), Rgba8(255, 0, 0, 255));
        }
    } overlay;
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    renderer.setFrameOverlay(&overlay);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(whiteSprite(160, 240));
    app.start(scene);
    app.setStatsVisible(false);
    app.stepFrame(1.0f / 60);
    EXPECT_EQ(overlay.calls, 0u) << "only while the App shows statistics";
    app.setStatsVisible(true);
    app.stepFrame(1.0f / 60);
    app.setStatsVisible(false);
    renderer.setFrameOverlay(&engine::StatsLabel::getInstance());  // as the display set it
    EXPECT_EQ(overlay.calls, 1u);
    EXPECT_EQ(overlay.drawCallsSeen, 1u) << "the sprite's draw, before the overlay's";
    EXPECT_EQ(renderer.getLastFrameStats().drawCalls, 1u) << "the overlay's draw is not counted";
    EXPECT_EQ(render_test::pixelAt(engine::Display::getInstance().captureFrame(), 1, 1).r, 255)
        << "drawn over the frame";
}

/// Draws the scene as it is and again after a black 1 × 1 layer in the corner, which the backdrop
/// covers but which makes the backdrop a shaded quad: the frames must not differ.
void expectBackdropFramesAlike(const char* name, const std::function<void(engine::Scene*)>& build,
                               unsigned drawCalls, unsigned backdrops) {
    SCOPED_TRACE(name);
    engine::App& app = engine::App::getInstance();
    engine::Renderer& renderer = engine::Renderer::getInstance();
    engine::Image frames[2];
    for (int behindCorner = 0; behindCorner < 2; ++behindCorner) {
        app.reset();
        engine::Scene* scene = engine::Scene::create();
        // Black like the clear, so that even a half-transparent layer over it looks the same.
        if (behindCorner) scene->addChild(engine::ColorLayer::create(Rgba8(0, 0, 0, 255), 1, 1));
        build(scene);
        app.start(scene);
        // A gradient is kept from its second frame on; the third only copies it.
        for (int frame = 0; frame < 3; ++frame) app.stepFrame(1.0f / 60);
        const engine::RenderStats& stats = renderer.getLastFrameStats();
        if (!behindCorner) {
            EXPECT_EQ(stats.drawCalls, drawCalls);
            EXPECT_EQ(stats.backdrops, backdrops);
        } else {
            EXPECT_EQ(stats.backdrops, 0u);
        }
        frames[behindCorner] = engine::Display::getInstance().captureFrame();
    }
    ASSERT_EQ(frames[0].getPixels().size(), frames[1].getPixels().size());
    EXPECT_TRUE(frames[0].getPixels() == frames[1].getPixels());
    if (frames[0].getPixels() != frames[1].getPixels()) {
        render_test::keepForInspection(frames[0], std::string("backdrop-") + name);
        render_test::keepForInspection(frames[1], std::string("backdrop-drawn-") + name);
    }
}

TEST_F(CullingGLTest, FullScreenBackdropDrawnFirstIsAClearOrABlitOfTheSamePixels) {
    struct Case {
        const char* name;
        std::function<void(engine::Scene*)> build;
        unsigned drawCalls, backdrops;
    };
    // Each scene is drawn as it is and again after a black 1 × 1 layer in the corner, which the
    // backdrop covers but which makes the backdrop a shaded quad: the frames must not differ.
    const Case cases[] = {
        {"one colour",
         [](engine::Scene* scene) {
             scene->addChild(engine::ColorLayer::create(Rgba8(226, 222, 213, 255)));
         },
         0, 1},
        {"gradient", [](engine::Scene* scene) { scene->addChild(gradientLayer()); }, 0, 1},
        {"gradient under a sprite",
         [](engine::Scene* scene) {
             scene->addChild(gradientLayer());
             scene->addChild(whiteSprite(160, 240));
         },
         1, 1},
        {"gradient larger than the screen, moved",
         [](engine::Scene* scene) {
             engine::ColorLayer* layer = gradientLayer(400, 600);
             layer->setPosition(-30, -50);
             scene->addChild(layer);
         },
         0, 1},
        {"gradient short of the screen",
         [](engine::Scene* scene) { scene->addChild(gradientLayer(320, 470)); }, 1, 0},
        {"half-transparent colour",
         [](engine::Scene* scene) { scene->addChild(engine::ColorLayer::create(Rgba8(120, 60, 30, 128))); },
         1, 0},
        {"a full-screen unblended quad that is not a layer's backdrop",
         [](engine::Scene* scene) { scene->addChild(plainFullScreenQuad()); }, 1, 0},
        {"rotated gradient",
         [](engine::Scene* scene) {
             engine::ColorLayer* layer = gradientLayer(600, 600);
             layer->setPosition(-140, -60);
             layer->setRotation(10);
             scene->addChild(layer);
         },
         1, 0},
    };
    for (const Case& c : cases) expectBackdropFramesAlike(c.name, c.build, c.drawCalls, c.backdrops);
}

TEST_F(CullingGLTest, AGradientBackdropIsKeptOnAScreenOfFractionalPoints) {
    // A tall phone's screen: 1080 × 2400 pixels show 320 × 711.1 points, at no whole number of
    // pixels a point. The kept picture must still land pixel for pixel.
    engine::Renderer& renderer = engine::Renderer::getInstance();
    const engine::Size pixels = renderer.getScreenPixels(), points = renderer.getScreenPoints();
    const engine::Size fractional(300, 451.25f);
    renderer.setScreen(pixels, fractional);
    expectBackdropFramesAlike(
        "gradient",
        [&](engine::Scene* scene) { scene->addChild(gradientLayer(fractional.width, fractional.height)); }, 0,
        1);
    renderer.setScreen(pixels, points);
}

}  // namespace
