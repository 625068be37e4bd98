// Render targets: offscreen drawing, saving to PNG after the frame.
#include <GLES2/gl2.h>

#include <filesystem>

#include "engine/base/AutoreleasePool.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeNode.h"
#include "engine/ui/ScrollView.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class RenderTargetGLTest : public render_test::GLTest {};

// Draws a small picture for the save tests. The layer covers the lower-left 40 × 30 of the target;
// the dot spans x 38 to 58 and y 22 to 42, so it overlaps the layer's upper-right corner and also
// lies on empty ground. That gives opaque, half-transparent and empty pixels in one image. The
// target is returned without a reference for the caller, who must hold one to use it after a
// frame.
engine::RenderTarget* drawPattern() {
    engine::RenderTarget* target = engine::RenderTarget::create(64, 48);
    engine::ColorLayer* layer = engine::ColorLayer::create({20, 120, 220, 255}, 40, 30);
    engine::ShapeNode* dots = engine::ShapeNode::create();
    dots->drawDot({48, 32}, 10, engine::RgbaF(1, 0.5f, 0, 0.5f));
    target->begin(engine::RgbaF(0, 0, 0, 0));
    // The nodes belong to no scene, so they are drawn by hand, and this must happen between begin
    // and end to land in the target.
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

    // A value that no save can produce tells "not called yet" apart from a call with an empty
    // path.
    std::string savedPath = "not called";
    // The callback writes to a local by reference, so savedPath has to outlive the frame stepped
    // below. Nothing here creates the "shots" folder; the save has to do it.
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
    // Checked before the loop, which indexes both buffers with the size of one.
    ASSERT_EQ(written.getPixels().size(), expected.getPixels().size());
    // Counting the differences makes a failure report one number instead of a line for each byte.
    size_t differing = 0;
    for (size_t i = 0; i < expected.getPixels().size(); ++i)
        if (written.getPixels()[i] != expected.getPixels()[i]) ++differing;
    EXPECT_EQ(differing, 0u);
    // The layer's colour at its lower left (y up), the empty corner above it.
    const uint8_t* layerPixel = written.pixelAt(5, 47 - 5);
    // Image rows run from the top, so row 47 − 5 = 42 is 5 pixels above the bottom and inside the
    // layer.
    EXPECT_EQ(layerPixel[0], 20);
    EXPECT_EQ(layerPixel[2], 220);
    // Row 2 from the top is y = 45, above the layer's 30 rows, and x = 2 is left of the dot:
    // nothing was drawn there, and its alpha must still be 0 in the file.
    EXPECT_EQ(written.pixelAt(2, 2)[3], 0);
}

TEST_F(RenderTargetGLTest, SaveInsideAFrameCompletesAfterItsDrawing) {
    testing_support::ScratchDir scratch;
    engine::Files::getInstance()->setWritableFolder(scratch.path());
    engine::RenderTarget* target = drawPattern();
    bool done = false;
    // The frame below empties the autorelease pool, which would otherwise drop the last reference;
    // the release at the end of the test pairs with this.
    target->retain();
    engine::App::getInstance().start(engine::Scene::create());
    // The posted function runs inside the stepFrame call below, so the save is asked for in the
    // middle of a frame and the captured locals are still alive.
    engine::App::getInstance().post([&] {
        target->saveToFile("in-frame.png",
                           [&](engine::RenderTarget*, const std::string& path) { done = !path.empty(); });
        // Even within a frame the callback must not run straight from saveToFile, because the
        // drawing of that frame is not finished.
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
    // No scene has been started in this test, so the completion cannot depend on one being drawn.
    // The target is not touched again after this call, as no reference to it is held.
    target->saveToFile("no-scene.png",
                       [&](engine::RenderTarget*, const std::string& path) { done = !path.empty(); });
    // Which frame completes the save is left open; three are the limit, so a save that never
    // completes fails the test instead of hanging it.
    for (int frame = 0; frame < 3 && !done; ++frame) engine::App::getInstance().stepFrame(1.0f / 60);
    EXPECT_TRUE(done);
}

TEST_F(RenderTargetGLTest, ScissorClipsInsideATarget) {
    engine::RenderTarget* target = engine::RenderTarget::create(
        40, 40, engine::RenderTarget::PixelFormat::RGBA8888, engine::RenderTarget::Storage::SharedAtlas);
    engine::ColorLayer* layer = engine::ColorLayer::create({255, 255, 255, 255}, 40, 40);
    engine::Renderer& renderer = engine::Renderer::getInstance();
    target->begin(engine::RgbaF(0, 0, 0, 0));
    // This clip covers 10 to 30 both ways. The next one alone would let through (15, 35), and this
    // one alone (25, 15), so the two checks below catch either clip replacing the other.
    renderer.pushScissor(engine::Rect(10, 10, 20, 20));
    renderer.pushScissor(engine::Rect(0, 0, 20, 40));  // nested: the intersection, 10..20 × 10..30
    renderer.visitTree(layer);
    // The pops must match the pushes: the renderer is shared, and a clip left behind would cut the
    // drawing of later tests.
    renderer.popScissor();
    renderer.popScissor();
    target->end();
    engine::Image image = target->readPixels();
    // This helper counts y from the bottom, as the clips do, unlike the image's own pixelAt, which
    // counts rows from the top.
    auto alphaAt = [&](int x, int y) { return render_test::pixelAt(image, x, y).a; };
    EXPECT_EQ(alphaAt(15, 15), 255) << "inside both";
    EXPECT_EQ(alphaAt(25, 15), 0) << "inside the outer clip only";
    EXPECT_EQ(alphaAt(5, 5), 0) << "outside both";
    EXPECT_EQ(alphaAt(15, 35), 0) << "above the outer clip";
}

TEST_F(RenderTargetGLTest, ScrollViewClipsInTheTargetsOwnPixels) {
    // The second atlas target sits to the right of the first on the page: a clip worked out in
    // screen pixels would land on the first target's region instead.
    engine::RefPtr<engine::RenderTarget> first = engine::RenderTarget::create(
        60, 40, engine::RenderTarget::PixelFormat::RGBA8888, engine::RenderTarget::Storage::SharedAtlas);
    engine::RefPtr<engine::RenderTarget> target = engine::RenderTarget::create(
        40, 40, engine::RenderTarget::PixelFormat::RGBA8888, engine::RenderTarget::Storage::SharedAtlas);
    // Both conditions are needed for the test to mean anything: with separate pages or a zero
    // offset, a clip in the wrong coordinates could land in the right place by chance.
    ASSERT_EQ(first->getTexture(), target->getTexture());
    ASSERT_GT(target->getPixelRect().origin.x, 0);
    engine::ScrollView* view = engine::ScrollView::create(engine::Size(20, 10));
    view->setPosition(10, 5);
    // The content is 40 × 40 in a view of 20 × 10, so it runs past the right and top edges and the
    // clip alone can keep those pixels empty.
    view->getContainer()->addChild(engine::ColorLayer::create({255, 255, 255, 255}, 40, 40));
    engine::Renderer& renderer = engine::Renderer::getInstance();
    // A clip of the screen pushed around the target does not reach into it.
    renderer.pushScissor(engine::Rect(0, 0, 1, 1));
    target->begin(engine::RgbaF(0, 0, 0, 0));
    renderer.visitTree(view);
    target->end();
    renderer.popScissor();
    engine::Image image = target->readPixels();
    auto alphaAt = [&](int x, int y) { return render_test::pixelAt(image, x, y).a; };
    EXPECT_EQ(alphaAt(10, 5), 255) << "the view's lower-left pixel";
    // The view starts at (10, 5) and is 20 × 10, so its last pixel is (10 + 20 − 1, 5 + 10 − 1) =
    // (29, 14).
    EXPECT_EQ(alphaAt(29, 14), 255) << "the view's upper-right pixel";
    EXPECT_EQ(alphaAt(9, 5), 0) << "left of the view";
    EXPECT_EQ(alphaAt(30, 14), 0) << "right of the view";
    EXPECT_EQ(alphaAt(10, 15), 0) << "above the view";
    // This point lies where the view would appear if the target's offset on the page were lost.
    // Nothing is drawn to the first target, so any alpha here comes from its neighbour.
    EXPECT_EQ(render_test::pixelAt(first->readPixels(), 15, 10).a, 0) << "the neighbour is untouched";
}

TEST_F(RenderTargetGLTest, RefusesNamesOutsideTheWritableFolder) {
    testing_support::LogCapture log;
    engine::RenderTarget* target = engine::RenderTarget::create(8, 8);
    // A step up to the parent, an absolute path and an empty name: each must be refused at the
    // call itself, with one log line.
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
    // begin clears to the colour, so no drawing is needed. On a shared page that clear has to stay
    // within the target's region: if it covered the whole page, the blue one would wipe out the
    // red.
    a->begin(engine::RgbaF(1, 0, 0, 1));
    a->end();
    b->begin(engine::RgbaF(0, 0, 1, 1));
    b->end();
    // Read after both clears, as the second could damage the first. The corner pixels are checked
    // because a region off by one would show there.
    engine::Image imageA = a->readPixels(), imageB = b->readPixels();
    EXPECT_EQ(imageA.pixelAt(50, 50)[0], 255);
    EXPECT_EQ(imageA.pixelAt(99, 99)[2], 0);
    EXPECT_EQ(imageB.pixelAt(0, 0)[2], 255);
    EXPECT_EQ(imageB.pixelAt(50, 50)[0], 0);
}

// The target comes back without a reference for the caller, so the tests below keep it in a
// RefPtr.
engine::RenderTarget* atlasTarget(int width, int height) {
    return engine::RenderTarget::create(width, height, engine::RenderTarget::PixelFormat::RGBA8888,
                                        engine::RenderTarget::Storage::SharedAtlas);
}

TEST_F(RenderTargetGLTest, AGoneTargetsAtlasSpaceIsPlacedAgainWithoutItsPixels) {
    // A second target on the page keeps the page alive when the large one goes; otherwise there
    // would be no freed cell left to place into.
    engine::RefPtr<engine::RenderTarget> keepsThePage = atlasTarget(30, 30);
    engine::RefPtr<engine::RenderTarget> gone = atlasTarget(100, 100);
    ASSERT_TRUE(keepsThePage && gone);
    // Solid red makes old pixels easy to find in the reused space.
    gone->clear(1, 0, 0, 1);
    // The place and the page are noted now, since the target cannot be asked once it is gone.
    const engine::Rect goneRect = gone->getPixelRect();
    const engine::Texture* page = gone->getTexture();
    const size_t pages = engine::RenderTarget::getAtlasPageCount();
    const size_t freeBefore = engine::RenderTarget::getAtlasFreePixels();
    // Dropping the RefPtr is not enough: the autorelease pool still holds a reference from the
    // creation, and clearing it lets the target go.
    gone = nullptr;
    engine::AutoreleasePool::getInstance().clear();
    // The cell is two pixels larger than the target each way, so 102 × 102 = 10404 pixels come
    // back, not 10000.
    EXPECT_EQ(engine::RenderTarget::getAtlasFreePixels(), freeBefore + 102 * 102) << "its cell, gap included";

    // A target one pixel smaller fits the freed cell best and takes its corner; the old red is
    // cleared under it and in the pixel around it that filtering at its edge reads.
    engine::RefPtr<engine::RenderTarget> reused = atlasTarget(99, 99);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->getTexture(), page);
    EXPECT_EQ(reused->getPixelRect().origin, goneRect.origin);
    EXPECT_EQ(engine::RenderTarget::getAtlasPageCount(), pages);
    const engine::Rect r = reused->getPixelRect();
    // The read takes in one pixel around the region. A region at the page's edge has no pixel
    // before it, so the start is held at 0 and the size is worked out from that start.
    const int x0 = std::max(0, int(r.origin.x) - 1), y0 = std::max(0, int(r.origin.y) - 1);
    const int w = int(r.getMaxX()) + 1 - x0, h = int(r.getMaxY()) + 1 - y0;
    // Filled with a value other than zero, so that a read which writes nothing cannot pass for
    // transparent pixels.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0xAB);
    // The framebuffer is read directly because readPixels returns the target's own area, without
    // the margin being tested.
    glBindFramebuffer(GL_FRAMEBUFFER, reused->getFramebuffer());
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    size_t stale = 0;
    for (uint8_t value : pixels) stale += value != 0;
    EXPECT_EQ(stale, 0u) << "the region and its margin are transparent";
}

TEST_F(RenderTargetGLTest, APageGoesWithItsLastTarget) {
    // Targets this large fill a page after a few: the next one opens a page of its own.
    std::vector<engine::RefPtr<engine::RenderTarget>> held;
    size_t pages = 0, freePixels = 0;
    // The counts are taken before each creation, so when the loop stops they describe the atlas as
    // it was just before the last target.
    for (int i = 0; i < 8; ++i) {
        pages = engine::RenderTarget::getAtlasPageCount();
        freePixels = engine::RenderTarget::getAtlasFreePixels();
        const bool room = engine::RenderTarget::hasAtlasRoom(1000, 1000);
        held.push_back(atlasTarget(1000, 1000));
        ASSERT_TRUE(held.back());
        // The first target never ends the loop, even if it had to open a page: the checks below
        // need an earlier target on another page to compare with.
        if (!room && held.size() > 1) break;
    }
    ASSERT_GE(held.size(), 2u);
    // The reference moves from the list to this variable, which makes it the one to drop below
    // while the others keep their pages.
    engine::RefPtr<engine::RenderTarget> last = held.back();
    held.pop_back();
    ASSERT_NE(last->getTexture(), held.back()->getTexture()) << "the last one is on a new page";
    EXPECT_EQ(engine::RenderTarget::getAtlasPageCount(), pages + 1);
    // As above, both the variable and the pool must let go before the target and its page can
    // disappear.
    last = nullptr;
    engine::AutoreleasePool::getInstance().clear();
    EXPECT_EQ(engine::RenderTarget::getAtlasPageCount(), pages);
    // The new page's remaining free space has to leave the total along with the page, which brings
    // the figure back to the one noted before.
    EXPECT_EQ(engine::RenderTarget::getAtlasFreePixels(), freePixels);
}

}  // namespace
