// What never reaches GL: nodes at displayed opacity 0, geometry wholly off screen; and opaque
// layers drawn without blending give the same pixels.
#include <cstring>
#include <functional>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

using engine::Color4B;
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
        Color4B centre;  // the pixel at (160, 240) on a black screen
    };
    const Case cases[] = {
        {"full-screen layer at opacity 0",
         [](engine::Scene* scene) { scene->addChild(engine::ColorLayer::create(Color4B(255, 0, 0, 0))); },
         0, 0, Color4B(0, 0, 0, 255)},
        {"transparent parent passing its opacity down",
         [](engine::Scene* scene) {
             engine::ColorLayer* parent = engine::ColorLayer::create(Color4B(255, 0, 0, 255));
             parent->setOpacity(0);
             parent->addChild(engine::ColorLayer::create(Color4B(0, 255, 0, 255)));
             scene->addChild(parent);
         },
         0, 0, Color4B(0, 0, 0, 255)},
        {"transparent parent keeping its opacity to itself",
         [](engine::Scene* scene) {
             engine::ColorLayer* parent = engine::ColorLayer::create(Color4B(255, 255, 255, 255));
             parent->setPassesOpacity(false);
             parent->setOpacity(0);
             parent->addChild(engine::ColorLayer::create(Color4B(0, 255, 0, 255)));
             scene->addChild(parent);
         },
         1, 0, Color4B(0, 255, 0, 255)},
        {"sprite wholly right of the screen",
         [](engine::Scene* scene) { scene->addChild(whiteSprite(340, 240)); }, 0, 1, Color4B(0, 0, 0, 255)},
        {"sprite wholly below the screen",
         [](engine::Scene* scene) { scene->addChild(whiteSprite(160, -9)); }, 0, 1, Color4B(0, 0, 0, 255)},
        {"sprite half on screen",
         [](engine::Scene* scene) { scene->addChild(whiteSprite(-4, 240)); }, 1, 0, Color4B(0, 0, 0, 255)},
        {"sprite in the middle",
         [](engine::Scene* scene) { scene->addChild(whiteSprite(160, 240)); }, 1, 0, Color4B(255, 255, 255, 255)},
        {"opaque layer over a half-transparent one (drawn without blending)",
         [](engine::Scene* scene) {
             scene->addChild(engine::ColorLayer::create(Color4B(0, 0, 255, 128)));
             scene->addChild(engine::ColorLayer::create(Color4B(51, 102, 153, 255)));
         },
         2, 0, Color4B(51, 102, 153, 255)},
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
        const Color4B centre = pixelAt(frame, 160, 240);
        EXPECT_EQ(centre.r, c.centre.r);
        EXPECT_EQ(centre.g, c.centre.g);
        EXPECT_EQ(centre.b, c.centre.b);
    }
}

}  // namespace
