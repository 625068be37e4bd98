// The ring texture and the arc sprites cut out of it, read back from real offscreen GL.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Classes/CircleMaker.h"
#include "Classes/CircleNode.h"
#include "Classes/SegmentMaker.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/core/App.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

using engine::Rgba8;
using render_test::pixelAt;

namespace {

constexpr double kPi = 3.14159265358979323846;

class RingGLTest : public render_test::GLTest {};

/// Alpha of the pixel at polar (radius, degrees counter-clockwise from right) around `centre`.
int alphaAtPolar(const engine::Image& image, double centre, double radius, double degrees) {
    const double t = degrees * kPi / 180;
    // Rounding down picks the pixel that contains the point: around centre 127, radius 92 at 90
    // degrees gives (127, 219).
    return pixelAt(image, int(std::floor(centre + radius * std::cos(t))),
                   int(std::floor(centre + radius * std::sin(t))))
        .a;
}

TEST_F(RingGLTest, RingTextureIsOpaqueBetweenTheRadiiAndFadesOverOnePoint) {
    SegmentMaker maker;
    maker.setRadius(82, 102);
    maker.prepareSprite();
    ASSERT_TRUE(maker.ringSprite);
    const int side = int(maker.getRingTextureSide());
    // Half of 254 is 127, a whole number, so the ring's centre falls on a corner between pixels.
    // Past the outer radius of 102 that leaves a margin of 25 points.
    EXPECT_EQ(side, 254);
    EXPECT_EQ(maker.ringSprite->getContentSize(), engine::Size(254, 254));
    EXPECT_TRUE(maker.ringSprite->getTexture()->smoothSampling());

    // With the lower-left corner as anchor and placed at the origin, the sprite fills the target
    // exactly, so image pixels and ring texture pixels share coordinates.
    maker.ringSprite->setAnchorPoint(engine::Vec2::ZERO);
    maker.ringSprite->setPosition(0, 0);
    engine::Image image = render_test::renderToImage(maker.ringSprite, side, side);
    render_test::keepForInspection(image, "ring-82x102.png");
    ASSERT_FALSE(image.isEmpty());

    // Along the positive x axis pixel i has its centre at distance i + 0.5 − 127 from the centre.
    struct Case {
        const char* name;
        int distance;  // of the pixel's left edge from the centre, points
        // Both bounds are inclusive.
        int minAlpha, maxAlpha;
    };
    // A pixel's centre lies half a point past its left edge. Distance 81 is therefore sampled at
    // 81.5, halfway through the fade from 81 to 82, and its alpha should be near the middle of 40
    // to 215. Distance 82 is sampled at 82.5, already in the opaque ring.
    const Case cases[] = {
        {"well inside the hole", 60, 0, 0},   {"one point inside the fade", 79, 0, 0},
        {"in the inner fade", 81, 40, 215},   {"just inside the inner radius", 82, 250, 255},
        {"middle of the ring", 92, 255, 255}, {"just inside the outer radius", 101, 250, 255},
        {"in the outer fade", 102, 40, 215},  {"one point outside the fade", 104, 0, 0},
        {"in the margin", 120, 0, 0},
    };
    for (const Case& c : cases) {
        for (int direction = 0; direction < 4; ++direction) {
            // The same distance to the right, top, left and bottom of the centre.
            const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
            // A pixel is named by its left or lower edge, so the mirrored one needs a further step
            // of one. For distance 82, right gives 209 and left gives 44, whose centres 209.5 and
            // 44.5 are both 82.5 from 127.
            int x = 127 + dx[direction] * c.distance - (dx[direction] < 0 ? 1 : 0);
            int y = 127 + dy[direction] * c.distance - (dy[direction] < 0 ? 1 : 0);
            // Across the axis the pixel's centre is half a point off the line, which lengthens a
            // distance of 60.5 by about 0.002, far too little to matter for the alpha bounds.
            if (dx[direction] == 0) x = 127;
            if (dy[direction] == 0) y = 127;
            const Rgba8 p = pixelAt(image, x, y);
            EXPECT_GE(p.a, c.minAlpha) << c.name << " (direction " << direction << ")";
            EXPECT_LE(p.a, c.maxAlpha) << c.name << " (direction " << direction << ")";
            // White multiplied by its coverage has red equal to alpha even inside the fades, where
            // unmultiplied white would still read 255.
            EXPECT_EQ(p.r, p.a) << c.name << ": white, premultiplied";
        }
    }
}

TEST_F(RingGLTest, RingFadesOverOnePixelOnADenseScreen) {
    // Two pixels per point: the fades span one pixel, half a point, past each radius.
    engine::App::getInstance().setContentScaleFactor(2);
    // Begins without rings kept from earlier tests at one pixel per point, so the ring read below
    // is rendered at the doubled density.
    SegmentMaker::clearRingCache();
    SegmentMaker maker;
    maker.setRadius(82, 102);
    maker.prepareSprite();
    ASSERT_TRUE(maker.ringSprite);
    const int side = int(maker.getRingTextureSide());
    maker.ringSprite->setAnchorPoint(engine::Vec2::ZERO);
    maker.ringSprite->setPosition(0, 0);
    engine::Image image = render_test::renderToImage(maker.ringSprite, side, side);
    // The pixels are already copied into the image, so the dense ring can go before a later test
    // asks for the same radii at another scale.
    SegmentMaker::clearRingCache();
    // The target is sized in points, so a side of 254 reads back as 508 pixels. The column
    // arithmetic below depends on this.
    ASSERT_EQ(image.getWidth(), 2 * side);
    // Pixel i along the +x axis from the centre pixel 2·127 has its centre (i + 0.5) / 2 points out.
    struct Case {
        const char* name;
        double distance;  // points from the centre to the pixel's centre
        int minAlpha, maxAlpha;
    };
    // The inner fade now runs from 81.5 to 82 and the outer one from 102 to 102.5. The wide range
    // of 1 to 254 asks just for partial cover, without fixing the shape of the fade.
    const Case cases[] = {
        {"a pixel inside the inner radius, past its fade", 81.25, 0, 0},
        {"in the inner fade", 81.75, 1, 254},
        {"just inside the inner radius", 82.25, 250, 255},
        {"just inside the outer radius", 101.75, 250, 255},
        {"in the outer fade", 102.25, 1, 254},
        {"a pixel past the outer radius, past its fade", 102.75, 0, 0},
    };
    for (const Case& c : cases) {
        // Inverts the centre formula above: 81.75 × 2 − 0.5 = 163, so the column is 254 + 163 =
        // 417.
        const int x = 2 * 127 + int(std::floor(c.distance * 2 - 0.5));
        const int alpha = pixelAt(image, x, 2 * 127).a;
        EXPECT_GE(alpha, c.minAlpha) << c.name;
        EXPECT_LE(alpha, c.maxAlpha) << c.name;
    }
}

TEST_F(RingGLTest, QuarterTurnArcCoversExactlyItsSpan) {
    SegmentMaker maker;
    maker.setRadius(82, 102);
    // In radians. An unrotated arc is centred on the top of the ring, so this one spans 45 to 135
    // degrees.
    maker.angle = kPi / 2;
    engine::Sprite* arc = maker.makeSprite();
    // A partial arc is cut from the ring by its polygon; a full turn has none.
    ASSERT_NE(arc->getPolygon(), nullptr);
    EXPECT_EQ(arc->getPolygon()->label, "generated_texure_82x102");
    const int side = int(maker.getRingTextureSide());
    const double centre = side / 2.0;

    struct Case {
        const char* name;
        float rotation;  // clockwise degrees
        double degrees;  // where to look, counter-clockwise from right
        bool covered;
    };
    // Rotation runs clockwise and the angles counter-clockwise, so a rotation of 90 moves the span
    // to −45 to 45 degrees; −43 is then inside and −47 outside. Two degrees are about 2.9 points
    // at radius 84, enough to clear the fade at the arc's end.
    const Case cases[] = {
        {"centre of the span", 0, 90, true},
        {"2 degrees inside the right end", 0, 47, true},
        {"2 degrees inside the left end", 0, 133, true},
        {"2 degrees beyond the right end", 0, 43, false},
        {"2 degrees beyond the left end", 0, 137, false},
        {"opposite side", 0, 270, false},
        {"turned a quarter clockwise: centre moves right", 90, 0, true},
        {"turned a quarter clockwise: top is now empty", 90, 90, false},
        {"turned a quarter clockwise: 2 degrees inside", 90, -43, true},
        {"turned a quarter clockwise: 2 degrees beyond", 90, -47, false},
    };
    for (const Case& c : cases) {
        // The sprite is laid out on the whole ring square, so its middle is the ring's centre and
        // rotation turns the arc about that point.
        arc->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        arc->setPosition(float(centre), float(centre));
        arc->setRotation(c.rotation);
        engine::Image image = render_test::renderToImage(arc, side, side);
        if (c.rotation == 0 && c.degrees == 90) render_test::keepForInspection(image, "arc-quarter.png");
        // The outer two samples stay 2 points inside the radii 82 and 102, so the ring's own fades
        // cannot lower the alpha.
        for (double radius : {84.0, 92.0, 100.0}) {
            const int alpha = alphaAtPolar(image, centre, radius, c.degrees);
            if (c.covered)
                EXPECT_EQ(alpha, 255) << c.name << " at radius " << radius;
            else
                EXPECT_EQ(alpha, 0) << c.name << " at radius " << radius;
        }
    }
}

/// Signed distance (points) of pixel (x, y)'s centre inside the line from `centre` at `degrees`
/// counter-clockwise from right; positive on the counter-clockwise side.
double insideLine(double centre, int x, int y, double degrees) {
    const double t = degrees * kPi / 180;
    // Cross product of the line's direction with the offset to the pixel's centre. For a line at
    // 90 degrees and centre 127, a pixel at x = 116 gives 10.5: it lies to the left, the
    // counter-clockwise side.
    return std::cos(t) * (y + 0.5 - centre) - std::sin(t) * (x + 0.5 - centre);
}

TEST_F(RingGLTest, ArcEndsFadeOverOnePixelPastTheEnd) {
    SegmentMaker maker;
    maker.setRadius(82, 102);
    maker.angle = kPi / 4;  // from 67.5 to 112.5 degrees
    engine::Sprite* arc = maker.makeSprite();
    const int side = int(maker.getRingTextureSide());
    const double centre = side / 2.0;
    arc->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    arc->setPosition(float(centre), float(centre));
    engine::Image image = render_test::renderToImage(arc, side, side);
    render_test::keepForInspection(image, "arc-ends.png");

    struct End {
        const char* name;
        double degrees, sign;  // sign: +1 when the arc lies counter-clockwise of the line
    };
    // The arc lies clockwise of its end line, so the sign −1 makes the distance positive inside
    // the arc at both ends.
    for (const End& end : {End{"start", 67.5, 1}, End{"end", 112.5, -1}}) {
        int faded = 0;
        // The pixels around the end's middle (radius 92), away from the ring's own edges.
        const double t = end.degrees * kPi / 180;
        // For the start this is pixel (162, 211). The corners of the 11 × 11 block around it are
        // less than 8 points from radius 92, so the block stays between 82 and 102.
        const int cx = int(centre + 92 * std::cos(t)), cy = int(centre + 92 * std::sin(t));
        for (int y = cy - 5; y <= cy + 5; ++y)
            for (int x = cx - 5; x <= cx + 5; ++x) {
                const double inside = end.sign * insideLine(centre, x, y, end.degrees);
                const int alpha = pixelAt(image, x, y).a;
                // Half a pixel's diagonal is about 0.71, so a centre 0.75 inside means the whole
                // pixel is on the arc's side, whatever the slope. Adding the one-pixel fade gives
                // the 1.75 used beyond the end; between the two limits partly covered pixels are
                // merely counted.
                if (inside > 0.75) {
                    EXPECT_EQ(alpha, 255) << end.name << " inside at " << x << "," << y;
                } else if (inside < -1.75) {
                    EXPECT_EQ(alpha, 0) << end.name << " beyond at " << x << "," << y;
                } else if (alpha > 0 && alpha < 255) {
                    ++faded;
                }
            }
        // The line runs through the block's 11 rows, so six asks for roughly one faded pixel in
        // every two rows. A hard edge would leave the count at 0.
        EXPECT_GE(faded, 6) << end.name << ": the pixels the end crosses are partly covered";
    }
}

TEST_F(RingGLTest, ArcsThatMeetBlendWithoutASeam) {
    SegmentMaker maker;
    maker.setRadius(82, 102);
    maker.angle = kPi / 4;
    const int side = int(maker.getRingTextureSide());
    const double centre = side / 2.0;
    engine::Node* root = engine::Node::create();
    // The first from 67.5 to 112.5 degrees in red, the second turned on to 112.5–157.5 in green
    // and drawn after it.
    const engine::Rgb8 colours[2] = {{255, 0, 0}, {0, 255, 0}};
    for (int k = 0; k < 2; ++k) {
        engine::Sprite* arc = maker.makeSprite();
        arc->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        arc->setPosition(float(centre), float(centre));
        // Negative because positive rotation is clockwise; at k = 1 the arc's start moves from
        // 67.5 to 112.5 degrees, where the first arc ends.
        arc->setRotation(-45.0f * float(k));
        arc->setColor(colours[k]);
        root->addChild(arc);
    }
    engine::Image image = render_test::renderToImage(root, side, side);
    render_test::keepForInspection(image, "arcs-join.png");

    int mixed = 0;
    // Steps of half a point make the 7 × 7 blocks overlap, so a pixel can be visited several times
    // and mixed counts visits, not distinct pixels.
    for (double radius = 84; radius <= 100; radius += 0.5) {
        const double t = 112.5 * kPi / 180;
        const int cx = int(centre + radius * std::cos(t)), cy = int(centre + radius * std::sin(t));
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x) {
                // Needed because a block around radius 84 reaches down to about 79, into the hole.
                const double r = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
                if (r < 83.5 || r > 100.5) continue;  // the ring's own faded edges
                const Rgba8 p = pixelAt(image, x, y);
                // The second arc fades out past its own start, over the fully opaque first arc, so
                // the blend changes the colour but keeps the alpha at 255.
                EXPECT_EQ(p.a, 255) << "at " << x << "," << y << ": the join lets nothing under it through";
                // Tinting the white ring gives the first arc no green and the second no red, so a
                // pixel with both took colour from both arcs.
                if (p.r > 20 && p.g > 20) ++mixed;
            }
    }
    EXPECT_GT(mixed, 10) << "the colours blend across the join";
}

TEST_F(RingGLTest, FullTurnIsThePlainRingSprite) {
    SegmentMaker maker;
    maker.setRadius(82, 102);
    maker.angle = 2 * kPi;
    engine::Sprite* ring = maker.makeSprite();
    EXPECT_EQ(ring->getPolygon(), nullptr);
    // No prepareSprite call comes first here: makeSprite has filled ringSprite itself.
    EXPECT_EQ(ring->getTexture(), maker.ringSprite->getTexture());
    EXPECT_EQ(ring->getContentSize(), maker.ringSprite->getContentSize());
}

TEST_F(RingGLTest, SecondMakerWithTheSameRadiiDoesNotRenderTheRingAgain) {
    SegmentMaker first;
    first.setRadius(107, 127);
    first.angle = kPi / 3;
    first.makeSprite();
    // Taken after the first ring exists, so the checks below compare against this count and not
    // against what earlier tests rendered.
    const size_t renders = SegmentMaker::getRingRenderCount();

    SegmentMaker second;
    second.setRadius(107, 127);
    // The angle differs from the first maker's, so this also shows that a ring is reused whatever
    // length of arc is cut from it.
    for (int i = 0; i < 12; ++i) {
        second.angle = kPi / 6;
        second.makeSprite();
    }
    EXPECT_EQ(SegmentMaker::getRingRenderCount(), renders);
    // Sharing a texture alone would not prove reuse, since different rings can be on one atlas
    // page; the render count above does.
    EXPECT_EQ(second.ringSprite->getTexture(), first.ringSprite->getTexture());

    SegmentMaker other;
    // One point more on the outer radius makes a different ring, which costs exactly one render.
    other.setRadius(107, 128);
    other.angle = kPi / 3;
    other.makeSprite();
    EXPECT_EQ(SegmentMaker::getRingRenderCount(), renders + 1);
    // Rings share an atlas page, so their arcs batch together.
    EXPECT_EQ(other.ringSprite->getTexture(), first.ringSprite->getTexture());
}

TEST_F(RingGLTest, RingsNoArcShowsMakeRoomBeforeANewAtlasPage) {
    SegmentMaker::clearRingCache();
    // An arc that is still alive holds its ring's place in the atlas, so emptying the cache is not
    // enough: sprites waiting in the pool must be freed too.
    engine::AutoreleasePool::getInstance().clear();
    // One ring with an arc on screen, then more rings of other radii than one page holds, each
    // left without arcs (as the rings of levels played before).
    SegmentMaker shown;
    shown.setRadius(150, 170);
    shown.angle = kPi / 2;
    // The RefPtr keeps the arc alive while the loop below drains the pool; without it the shown
    // ring could lose its user.
    engine::RefPtr<engine::Sprite> arc = shown.makeSprite();
    auto* shownTarget = dynamic_cast<engine::RenderTarget*>(arc->getUserObject());
    ASSERT_NE(shownTarget, nullptr) << "the arc keeps its ring's target";
    const engine::Image shownPixels = shownTarget->readPixels();
    // Counted once the shown ring has its place, so any page opened by the loop raises the number.
    const size_t pages = engine::RenderTarget::getAtlasPageCount();
    for (int i = 0; i < 20; ++i) {  // 390-point squares: at most 25 fit on a 2048 page at 1×
        SegmentMaker maker;
        // At i = 0 the radii are those of the shown ring; the later rings grow by a point each
        // time, so the squares get larger than 390 and fewer of them fit.
        maker.setRadius(150 + i, 170 + i);
        maker.prepareSprite();
        // Frees what this round left in the pool, so that it does not keep the ring in use when
        // the next one needs room.
        engine::AutoreleasePool::getInstance().clear();
    }
    EXPECT_LE(engine::RenderTarget::getAtlasPageCount(), pages) << "no page opened for cached rings";
    // Compares the bytes read before and after; another ring drawn in the same place would change
    // them.
    EXPECT_TRUE(shownTarget->readPixels().getPixels() == shownPixels.getPixels())
        << "the shown ring's place was not given away";
    SegmentMaker::clearRingCache();
}

}  // namespace

namespace {

/// The shader's ring over a transparent target of width × height points, read back bottom row
/// first like CircleNode::ringPixels.
std::vector<uint8_t> shaderRingPixels(float inner, float outer, engine::Vec2 centre, int width, int height) {
    CircleNode* ring = CircleMaker::makeCircleWithRadius(inner, outer);
    ring->setPosition(centre);
    const engine::Image image = render_test::renderToImage(ring, width, height);
    std::vector<uint8_t> rows;
    // The image has its top row first, so walking from the last row up puts the bottom row at the
    // front.
    for (int y = image.getHeight() - 1; y >= 0; --y)
        rows.insert(rows.end(), image.pixelAt(0, y), image.pixelAt(0, y) + size_t(image.getWidth()) * 4);
    return rows;
}

TEST_F(RingGLTest, TheRingWorkedOutOnTheCpuIsTheShadersRing) {
    struct Case {
        const char* name;
        float inner, outer, pixelsPerPoint;
        engine::Vec2 centre;
        int width, height;
    };
    // The third case leaves out the lowest 161 of a 328-point square: 167 points of height remain,
    // and the centre, 164 in the full square, comes to y = 3.
    const Case cases[] = {
        {"a level's ring at one pixel a point", 82, 102, 1, {127, 127}, 254, 254},
        {"two pixels a point", 82, 102, 2, {127, 127}, 254, 254},
        {"the upper half, its centre below the texture", 115, 139, 2, {164, 164 - 161}, 328, 167},
        {"three pixels a point, a thin ring", 40, 44, 3, {69, 69}, 138, 138},
    };
    engine::App& app = engine::App::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the shader draws, because the target takes its pixel density from the
        // App.
        app.setContentScaleFactor(c.pixelsPerPoint);
        const std::vector<uint8_t> shader = shaderRingPixels(c.inner, c.outer, c.centre, c.width, c.height);
        // Points to pixels: the third case gives 656 × 334.
        const int wide = int(std::ceil(c.width * c.pixelsPerPoint)),
                  high = int(std::ceil(c.height * c.pixelsPerPoint));
        const std::vector<uint8_t> cpu =
            CircleNode::ringPixels(c.inner, c.outer, c.centre, wide, high, c.pixelsPerPoint);
        // The loop indexes both buffers by the same i, so a size mismatch has to stop the test
        // here.
        ASSERT_EQ(cpu.size(), shader.size());
        size_t differing = 0, covered = 0;
        int worst = 0;
        for (size_t i = 0; i < cpu.size(); ++i) {
            const int difference = std::abs(int(cpu[i]) - int(shader[i]));
            worst = std::max(worst, difference);
            differing += difference != 0;
            // Every fourth byte, at offset 3, is an alpha, so this counts pixels the ring touches.
            covered += i % 4 == 3 && shader[i] != 0;
        }
        // Two blank pictures would agree perfectly; this makes sure there is a ring to compare.
        EXPECT_GT(covered, 1000u);
        EXPECT_LE(worst, 1) << "no channel off by more than rounding";
        // The limit counts channels, not pixels: 254 × 254 × 4 = 258064 bytes allow 258 to differ.
        EXPECT_LE(differing, cpu.size() / 1000) << "rounding apart, the same pixels";
    }
    // The last case leaves the scale at three pixels per point.
    app.setContentScaleFactor(1);
}

}  // namespace
