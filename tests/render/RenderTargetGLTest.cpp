// Render targets: offscreen drawing, saving to PNG after the frame.
#include <filesystem>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeNode.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class RenderTargetGLTest : public render_test::GLTest {};

engine::RenderTarget* drawPattern() {
    engine::RenderTarget* target = engine::RenderTarget::create(64, 48);
    engine::ColorLayer* layer = engine::ColorLayer::create({20, 120, 220, 255}, 40, 30);
    engine::ShapeNode* dots = engine::ShapeNode::create();
    dots->drawDot({48, 32}, 10, engine::RgbaF(1, 0.5f, 0, 0.5f));
    target->begin(engine::RgbaF(0, 0, 0, 0));
    engine::Renderer::getInstance().visitTree(layer);
    engine::Renderer::getInstance().visitTree(dots);
    target->end();
    return target;
}

TEST_F(RenderTargetGLTest, SavedPngReadsBackWithTheSamePixels) {
    testing_support::ScratchDir scratch;
    engine::Files::getInstance()->setWritableFolder(scratch.path());
    engine::RefPtr<engine::RenderTarget> target = drawPattern();  // outlives the frame's autorelease
    ASSERT_NE(target, nullptr);

    std::string savedPath = "not called";
    ASSERT_TRUE(target->saveToFile(
        "shots/pattern.png", [&](engine::RenderTarget*, const std::string& path) { savedPath = path; }));
    EXPECT_EQ(savedPath, "not called") << "the save completes after the frame";
    engine::App::getInstance().start(engine::Scene::create());
    engine::App::getInstance().stepFrame(1.0f / 60);
    ASSERT_EQ(savedPath, scratch.path() + "/shots/pattern.png");

    engine::Image written;
    std::string error;
    ASSERT_TRUE(written.initWithPngFile(savedPath, error)) << error;
    engine::Image expected = target->readPixels(true);
    ASSERT_EQ(written.getWidth(), 64);
    ASSERT_EQ(written.getHeight(), 48);
    ASSERT_EQ(written.getPixels().size(), expected.getPixels().size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.getPixels().size(); ++i)
        if (written.getPixels()[i] != expected.getPixels()[i]) ++differing;
    EXPECT_EQ(differing, 0u);
    // The layer's colour at its lower left (y up), the empty corner above it.
    const uint8_t* layerPixel = written.pixelAt(5, 47 - 5);
    EXPECT_EQ(layerPixel[0], 20);
    EXPECT_EQ(layerPixel[2], 220);
    EXPECT_EQ(written.pixelAt(2, 2)[3], 0);
}

TEST_F(RenderTargetGLTest, SaveInsideAFrameCompletesAfterItsDrawing) {
    testing_support::ScratchDir scratch;
    engine::Files::getInstance()->setWritableFolder(scratch.path());
    engine::RenderTarget* target = drawPattern();
    bool done = false;
    target->retain();
    engine::App::getInstance().start(engine::Scene::create());
    engine::App::getInstance().post([&] {
        target->saveToFile("in-frame.png",
                           [&](engine::RenderTarget*, const std::string& path) { done = !path.empty(); });
        EXPECT_FALSE(done);
    });
    engine::App::getInstance().stepFrame(1.0f / 60);
    EXPECT_TRUE(done);
    EXPECT_TRUE(std::filesystem::exists(scratch.file("in-frame.png")));
    target->release();
}

TEST_F(RenderTargetGLTest, SaveWithoutADrawnFrameStillCompletes) {
    testing_support::ScratchDir scratch;
    engine::Files::getInstance()->setWritableFolder(scratch.path());
    engine::RenderTarget* target = drawPattern();
    bool done = false;
    target->saveToFile("no-scene.png",
                       [&](engine::RenderTarget*, const std::string& path) { done = !path.empty(); });
    for (int frame = 0; frame < 3 && !done; ++frame) engine::App::getInstance().stepFrame(1.0f / 60);
    EXPECT_TRUE(done);
}

TEST_F(RenderTargetGLTest, ScissorClipsInsideATarget) {
    engine::RenderTarget* target = engine::RenderTarget::create(
        40, 40, engine::RenderTarget::PixelFormat::RGBA8888, engine::RenderTarget::Storage::SharedAtlas);
    engine::ColorLayer* layer = engine::ColorLayer::create({255, 255, 255, 255}, 40, 40);
    engine::Renderer& renderer = engine::Renderer::getInstance();
    target->begin(engine::RgbaF(0, 0, 0, 0));
    renderer.pushScissor(engine::Rect(10, 10, 20, 20));
    renderer.pushScissor(engine::Rect(0, 0, 20, 40));  // nested: the intersection, 10..20 × 10..30
    renderer.visitTree(layer);
    renderer.popScissor();
    renderer.popScissor();
    target->end();
    engine::Image image = target->readPixels();
    auto alphaAt = [&](int x, int y) { return render_test::pixelAt(image, x, y).a; };
    EXPECT_EQ(alphaAt(15, 15), 255) << "inside both";
    EXPECT_EQ(alphaAt(25, 15), 0) << "inside the outer clip only";
    EXPECT_EQ(alphaAt(5, 5), 0) << "outside both";
    EXPECT_EQ(alphaAt(15, 35), 0) << "above the outer clip";
}

TEST_F(RenderTargetGLTest, RefusesNamesOutsideTheWritableFolder) {
    testing_support::LogCapture log;
    engine::RenderTarget* target = engine::RenderTarget::create(8, 8);
    for (const char* name : {"../escape.png", "/tmp/absolute.png", ""}) {
        EXPECT_FALSE(target->saveToFile(name)) << name;
    }
    EXPECT_EQ(log.count("refusing to save"), 3u);
}

TEST_F(RenderTargetGLTest, AtlasTargetsShareOnePageAndKeepTheirPixelsApart) {
    auto* a = engine::RenderTarget::create(100, 100, engine::RenderTarget::PixelFormat::RGBA8888,
                                           engine::RenderTarget::Storage::SharedAtlas);
    auto* b = engine::RenderTarget::create(100, 100, engine::RenderTarget::PixelFormat::RGBA8888,
                                           engine::RenderTarget::Storage::SharedAtlas);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_NE(a->getPixelRect().origin, b->getPixelRect().origin);
    a->begin(engine::RgbaF(1, 0, 0, 1));
    a->end();
    b->begin(engine::RgbaF(0, 0, 1, 1));
    b->end();
    engine::Image imageA = a->readPixels(), imageB = b->readPixels();
    EXPECT_EQ(imageA.pixelAt(50, 50)[0], 255);
    EXPECT_EQ(imageA.pixelAt(99, 99)[2], 0);
    EXPECT_EQ(imageB.pixelAt(0, 0)[2], 255);
    EXPECT_EQ(imageB.pixelAt(50, 50)[0], 0);
}

}  // namespace
