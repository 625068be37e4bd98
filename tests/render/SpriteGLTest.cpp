// Sprites, layers, nine-slices, draw nodes and batching, read back from offscreen GL.
#include <cstring>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/FrameAtlas.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

using engine::Rgba8;
using engine::Image;
using engine::Vec2;
using render_test::pixelAt;

namespace {

// Draws a small node tree into an offscreen image and compares chosen pixels with the colours they
// must have. Most tests go through render_test::renderToImage and check the result with pixelAt
// and isColor; the batching and missing-image tests start a scene in App, step one frame and read
// the renderer's counters instead. Several tests use a white texture from solidImage, so the
// colour that shows comes from the node's tint. Expected colours are premultiplied by alpha, and
// pixel rows count from the bottom.
class SpriteGLTest : public render_test::GLTest {};

// Copies the colour over each pixel as four raw bytes, so Rgba8 must keep the same four-byte
// layout as the image's pixels.
Image solidImage(int width, int height, Rgba8 color) {
    Image image(width, height);
    for (int i = 0; i < width * height; ++i) std::memcpy(&image.getPixels()[size_t(i) * 4], &color, 4);
    return image;
}

// Compares channel by channel; the subtraction is done in int, so a negative difference survives
// until std::abs. The default tolerance of 2 absorbs blending and rounding: 127 matches 128, 125
// does not.
bool near(Rgba8 a, Rgba8 b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

::testing::AssertionResult isColor(Rgba8 actual, Rgba8 expected) {
    if (near(actual, expected)) return ::testing::AssertionSuccess();
    // The channels are cast to int because a stream would print 8-bit values as characters.
    return ::testing::AssertionFailure()
           << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
           << int(actual.a) << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
           << int(expected.b) << ", " << int(expected.a) << ")";
}

TEST_F(SpriteGLTest, TintedSpriteShowsTheTint) {
    // White multiplied by a tint gives the tint itself, so the expected values can be the tints.
    // The scale of 1 makes one pixel one point.
    engine::Texture* white = engine::Texture::createWithImage(solidImage(16, 16, Rgba8::WHITE), 1);
    struct Case {
        const char* name;
        engine::Rgb8 color;
        uint8_t opacity;
        Rgba8 expected;  // premultiplied, as the target holds it
    };
    // Opacity scales the colour as well as the alpha: red 255 at opacity 128 gives 255 * 128 / 255
    // = 128 in both channels.
    const Case cases[] = {
        {"palette yellow", {238, 204, 102}, 255, {238, 204, 102, 255}},
        {"palette blue", {0, 68, 136}, 255, {0, 68, 136, 255}},
        {"grey shadow", {166, 166, 166}, 255, {166, 166, 166, 255}},
        {"half opaque red", {255, 0, 0}, 128, {128, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        // A fresh sprite for each case keeps the colour and opacity of the previous one out of the
        // picture.
        engine::Sprite* sprite = engine::Sprite::createWithTexture(white);
        sprite->setPosition(16, 16);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        Image image = render_test::renderToImage(sprite, 32, 32);
        EXPECT_TRUE(isColor(pixelAt(image, 16, 16), c.expected)) << c.name;
        // The 16-point sprite leaves a margin in the 32 × 32 target, and (2, 2) also shows that
        // the target starts out transparent.
        EXPECT_TRUE(isColor(pixelAt(image, 2, 2), Rgba8::TRANSPARENT)) << c.name << ": outside the sprite";
    }
}

TEST_F(SpriteGLTest, ParentColourCascadesIntoTheSprite) {
    engine::Texture* white = engine::Texture::createWithImage(solidImage(8, 8, Rgba8::WHITE), 1);
    engine::Node* parent = engine::Node::create();
    engine::Sprite* sprite = engine::Sprite::createWithTexture(white);
    sprite->setPosition(8, 8);
    parent->addChild(sprite);
    // The parent is tinted after the child was added, and the child after that, so the cascade
    // must reach an attached child and survive its own setColor. The factors multiply: red 255 *
    // 166 / 255 = 166, green and blue 0 * 166 / 255 = 0.
    parent->setColor({255, 0, 0});
    sprite->setColor({166, 166, 166});
    Image image = render_test::renderToImage(parent, 16, 16);
    EXPECT_TRUE(isColor(pixelAt(image, 8, 8), {166, 0, 0, 255}));
}

TEST_F(SpriteGLTest, ColorLayerInterpolatesItsFourCorners) {
    engine::ColorLayer* layer = engine::ColorLayer::create(Rgba8::WHITE, 64, 64);
    using Corner = engine::ColorLayer::Corner;
    // Four different colours, so that two swapped corners would show up as a wrong pixel.
    layer->setCornerColor(Corner::BottomLeft, {255, 0, 0, 255});
    layer->setCornerColor(Corner::BottomRight, {0, 255, 0, 255});
    layer->setCornerColor(Corner::TopLeft, {0, 0, 255, 255});
    layer->setCornerColor(Corner::TopRight, {255, 255, 255, 255});
    Image image = render_test::renderToImage(layer, 64, 64);
    struct Case {
        const char* name;
        int x, y;
        Rgba8 expected;
    };
    // A corner pixel's centre lies half a pixel inside the layer, 1/128 of its 64-point side, so
    // each neighbouring corner adds about 255 / 128, or 2 levels. The wider tolerance of 8 covers
    // this and either way of splitting the quad into triangles.
    const Case cases[] = {
        {"bottom-left", 0, 0, {251, 4, 4, 255}},
        {"bottom-right", 63, 0, {4, 251, 4, 255}},
        {"top-left", 0, 63, {4, 4, 251, 255}},
        {"top-right", 63, 63, {251, 251, 255, 255}},
    };
    for (const Case& c : cases) {
        Rgba8 p = pixelAt(image, c.x, c.y);
        EXPECT_TRUE(near(p, c.expected, 8))
            << c.name << ": (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ")";
    }
}

TEST_F(SpriteGLTest, NineSliceKeepsCornersAndStretchesTheCentre) {
    // 12 × 12: a 4-point red frame around a blue centre.
    Image image(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // The frame is the same on all four sides, so the row order of the image does not
            // affect the result.
            bool frame = x < 4 || y < 4 || x >= 8 || y >= 8;
            Rgba8 c = frame ? Rgba8(255, 0, 0, 255) : Rgba8(0, 0, 255, 255);
            std::memcpy(&image.getPixels()[size_t(y * 12 + x) * 4], &c, 4);
        }
    auto* slice = engine::NineSliceSprite::createWithTexture(engine::Texture::createWithImage(image, 1),
                                                             engine::Rect(4, 4, 4, 4));
    // The 4-point corners keep their size, which leaves 92 × 32 points for the centre.
    slice->setPreferredSize(engine::Size(100, 40));
    EXPECT_EQ(slice->getContentSize(), engine::Size(100, 40));
    // With the anchor at the origin the slice fills the 100 × 40 target exactly, so target pixels
    // are also slice coordinates.
    slice->setAnchorPoint(Vec2::ZERO);
    Image out = render_test::renderToImage(slice, 100, 40);
    EXPECT_TRUE(isColor(pixelAt(out, 1, 1), {255, 0, 0, 255})) << "corner";
    EXPECT_TRUE(isColor(pixelAt(out, 50, 1), {255, 0, 0, 255})) << "bottom edge";
    EXPECT_TRUE(isColor(pixelAt(out, 50, 20), {0, 0, 255, 255})) << "centre";
    // This pixel tells slicing from plain scaling: scaled as a whole, the 4-texel frame would be 4
    // * 100 / 12, about 33 pixels wide, and (20, 20) would be red.
    EXPECT_TRUE(isColor(pixelAt(out, 20, 20), {0, 0, 255, 255})) << "stretched centre near the left edge";
    EXPECT_TRUE(isColor(pixelAt(out, 98, 38), {255, 0, 0, 255})) << "top-right corner";
}

TEST_F(SpriteGLTest, ShapeNodeDotsAndSegments) {
    engine::ShapeNode* node = engine::ShapeNode::create();
    node->drawDot(Vec2(16, 16), 6, engine::RgbaF(1, 0, 0, 1));
    node->drawSegment(Vec2(40, 10), Vec2(60, 10), 2, engine::RgbaF(0, 1, 0, 1));
    Image image = render_test::renderToImage(node, 64, 32);
    EXPECT_TRUE(isColor(pixelAt(image, 16, 16), {255, 0, 0, 255})) << "dot centre";
    // 8 points above the centre, beyond the radius of 6.
    EXPECT_TRUE(isColor(pixelAt(image, 16, 24), Rgba8::TRANSPARENT)) << "outside the dot";
    EXPECT_TRUE(isColor(pixelAt(image, 50, 10), {0, 255, 0, 255})) << "on the segment";
    // The segment ends at x = 60, so this pixel is covered only by the cap. Its centre is about
    // 1.6 points from the end, which fits only if the 2 is a radius and not the full width.
    EXPECT_TRUE(isColor(pixelAt(image, 61, 10), {0, 255, 0, 255})) << "round end";
    EXPECT_TRUE(isColor(pixelAt(image, 50, 15), Rgba8::TRANSPARENT)) << "beside the segment";
}

TEST_F(SpriteGLTest, TwoHundredSpritesOnOneTextureGoOutInOneDrawCall) {
    engine::Texture* white = engine::Texture::createWithImage(solidImage(8, 8, Rgba8::WHITE), 1);
    engine::Scene* scene = engine::Scene::create();
    for (int i = 0; i < 200; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(white);
        // Twenty columns by ten rows, 16 points apart. Rotation and colour differ from sprite to
        // sprite, so batching must not depend on either being equal.
        sprite->setPosition(float(i % 20) * 16 + 8, float(i / 20) * 16 + 8);
        sprite->setRotation(float(i));
        sprite->setColor({uint8_t(i), 100, 200});
        scene->addChild(sprite);
    }
    engine::App::getInstance().start(scene);
    engine::App::getInstance().stepFrame(1.0f / 60);
    const engine::RenderStats& stats = engine::Renderer::getInstance().getLastFrameStats();
    // The scene holds nothing but the sprites, so the counts are exact: 200 quads of two triangles
    // make 400.
    EXPECT_EQ(stats.drawCalls, 1u);
    EXPECT_EQ(stats.triangles, 400u);
}

TEST_F(SpriteGLTest, MissingImageLogsOnceAndTheFrameGoesOn) {
    // The capture must exist before the first sprite is created, or the message would be missed.
    testing_support::LogCapture log;
    engine::Sprite* missing = engine::Sprite::create("Images/no_such_image.png");
    engine::Sprite* again = engine::Sprite::create("Images/no_such_image.png");
    // Fatal, because the lines below dereference the pointer: a missing image must still give a
    // usable sprite, without texture and with zero size.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getTexture(), nullptr);
    EXPECT_EQ(missing->getContentSize(), engine::Size::ZERO);
    // Two sprites asked for the same file, but only one message may appear.
    EXPECT_EQ(log.count("Images/no_such_image.png"), 1u);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(missing);
    scene->addChild(again);
    engine::App::getInstance().start(scene);
    engine::App::getInstance().stepFrame(1.0f / 60);
    EXPECT_EQ(engine::Renderer::getInstance().getLastFrameStats().drawCalls, 0u);
}

TEST_F(SpriteGLTest, ShaderThatFailsToCompileLogsItsInfoLogAndDrawsNothing) {
    testing_support::LogCapture log;
    // The vertex shader is valid; only the undeclared name in the fragment shader makes the build
    // fail.
    engine::ShaderProgram* broken = engine::ShaderProgram::createWithSources(
        "attribute vec4 a_position; uniform mat4 u_projection; void main() { gl_Position = u_projection * "
        "a_position; }",
        "precision mediump float; void main() { gl_FragColor = vec4(1.0) + undefinedThing; }");
    EXPECT_FALSE(broken->link());
    EXPECT_FALSE(broken->isValid());
    EXPECT_TRUE(log.contains("fragment shader failed to compile"));
    EXPECT_TRUE(log.contains("undefinedThing")) << "the GL info log names the problem";

    engine::ColorLayer* layer = engine::ColorLayer::create(Rgba8::WHITE, 16, 16);
    // The opaque white layer covers the whole target, so any drawing with the broken program would
    // leave a mark at (8, 8).
    layer->setProgram(broken);
    Image image = render_test::renderToImage(layer, 16, 16);
    EXPECT_TRUE(isColor(pixelAt(image, 8, 8), Rgba8::TRANSPARENT));
}

TEST_F(SpriteGLTest, SpriteFramesByName) {
    // A 2 × 1 sheet: red on the left, green on the right.
    Image sheet(2, 1);
    const Rgba8 red(255, 0, 0, 255), green(0, 255, 0, 255);
    std::memcpy(&sheet.getPixels()[0], &red, 4);
    std::memcpy(&sheet.getPixels()[4], &green, 4);
    engine::Texture* texture = engine::Texture::createWithImage(sheet, 1);
    // Without smoothing, the single green texel stays pure when enlarged eight times; linear
    // filtering would mix the red neighbour into its left half.
    texture->setSmoothSampling(false);
    auto& cache = engine::FrameAtlas::getInstance();
    cache.addSpriteFrame(engine::SpriteFrame::create(texture, engine::Rect(1, 0, 1, 1)), "green");
    engine::Sprite* sprite = engine::Sprite::createWithFrame("green");
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(1, 1));
    sprite->setScale(8);
    sprite->setPosition(8, 8);
    EXPECT_TRUE(isColor(pixelAt(render_test::renderToImage(sprite, 16, 16), 8, 8), green));

    testing_support::LogCapture log;
    engine::Sprite* missing = engine::Sprite::createWithFrame("no-such-frame");
    // Asked for again only to check that the second miss adds no message.
    engine::Sprite::createWithFrame("no-such-frame");
    EXPECT_EQ(missing->getTexture(), nullptr);
    EXPECT_EQ(log.count("sprite frame not found: no-such-frame"), 1u);
    // The atlas is shared by the whole process, so the "green" frame is taken out before other
    // tests run.
    cache.removeSpriteFrames();
}

TEST_F(SpriteGLTest, ImageFromTheResourcesHasItsSizeInPoints) {
    // Textures are measured in points of the content scale factor they were loaded for.
    engine::Image image = solidImage(40, 20, Rgba8::WHITE);
    // At scale 2, 40 × 20 pixels measure 40 / 2 by 20 / 2 points, and the sprite takes its size
    // from the texture.
    engine::Texture* texture = engine::Texture::createWithImage(image, 2);
    EXPECT_EQ(texture->getContentSize(), engine::Size(20, 10));
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(20, 10));
}

}  // namespace
