// Arc geometry and physics outlines of SegmentMaker; no GL needed.
#include <gtest/gtest.h>

#include <cmath>

#include "Classes/CircleNode.h"
#include "Classes/SegmentMaker.h"
#include "engine/base/AutoreleasePool.h"
#include "tests/TestSupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Frees the sprites the cases make (no frame loop runs here to drain the pool).
class SegmentMakerGeometry : public ::testing::Test {
protected:
    void TearDown() override { engine::AutoreleasePool::getInstance().clear(); }
};

// The radii are in points and the angle in radians, with 2 * kPi as the whole turn. With the
// default outer radius of 102 the ring texture side is 254, and with 500 it is 1050, so the side
// is twice the outer radius plus 50.
SegmentMaker makerFor(double angle, double inner = 82, double outer = 102) {
    SegmentMaker maker;
    maker.setRadius(inner, outer);
    maker.angle = angle;
    return maker;
}

// The cases fit pieces of at most 36 degrees. An angle is placed at the start, at the middle of
// each piece and at the end, which gives n + 2. A quarter turn has three 30-degree pieces, so its
// angles are 45, 60, 90, 120 and 135 degrees.
TEST_F(SegmentMakerGeometry, DrawingPiecesVerticesAndTriangles) {
    struct Case {
        const char* name;
        double angle;
        size_t angles;  // n + 2
    };
    const Case cases[] = {
        {"quarter turn: 3 pieces", kPi / 2, 5},
        {"a tenth: one piece", kPi / 5, 3},
        {"a sixth", kPi / 3, 4},
        {"half turn less a little", 0.99 * kPi, 7},
        {"nearly the whole turn", 1.99 * kPi, 12},
    };
    for (const Case& c : cases) {
        SegmentMaker maker = makerFor(c.angle);
        engine::PolygonGeometry polygon = maker.makeArcGeometry(maker.getRingTextureSide());
        // Each angle contributes an outer and an inner vertex, and a strip of V vertices has V - 2
        // triangles. Five angles therefore give 10 vertices and 24 indices.
        EXPECT_EQ(polygon.vertices.size(), 2 * c.angles) << c.name;
        EXPECT_EQ(polygon.indices.size(), 3 * (2 * c.angles - 2)) << c.name;
        EXPECT_EQ(polygon.label, "generated_texure_82x102") << c.name;
        EXPECT_EQ(polygon.rect, engine::Rect::ZERO) << c.name;
    }
}

TEST_F(SegmentMakerGeometry, QuarterTurnStripIsWoundOneWayThroughout) {
    SegmentMaker maker = makerFor(kPi / 2);
    engine::PolygonGeometry polygon = maker.makeArcGeometry(254);
    ASSERT_EQ(polygon.vertices.size(), 10u);
    ASSERT_EQ(polygon.indices.size(), 24u);
    // Each step between neighbouring angles is a quad of two triangles, (k, k+1, k+2) and (k+1,
    // k+3, k+2). The last two indices of the second are swapped, because a plain strip order would
    // flip its winding.
    const std::vector<uint16_t> expected = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4,
                                            4, 5, 6, 5, 7, 6, 6, 7, 8, 7, 9, 8};
    EXPECT_EQ(polygon.indices, expected);
    // Every triangle has the same orientation (the signed area keeps its sign).
    for (size_t t = 0; t < 8; ++t) {
        const auto& a = polygon.vertices[polygon.indices[3 * t]];
        const auto& b = polygon.vertices[polygon.indices[3 * t + 1]];
        const auto& c = polygon.vertices[polygon.indices[3 * t + 2]];
        // Twice the signed area. It is negative for a clockwise triangle with y pointing up: from
        // an outer point, inwards, then on to the next outer point counter-clockwise along the
        // arc.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_LT(area, 0) << "triangle " << t;
    }
    // Outer and inner points alternate; the inner ones sit 2 points inside the inner radius.
    const double h = 127;
    for (size_t i = 0; i < 10; i += 2) {
        const auto& inner = polygon.vertices[i + 1];
        EXPECT_NEAR(std::hypot(inner.x - h, inner.y - h), 80, 1e-3);
        const auto& outer = polygon.vertices[i];
        // Only a lower bound is checked, since outer vertices must lie beyond 106 for the straight
        // edges between them to clear that radius.
        EXPECT_GT(std::hypot(outer.x - h, outer.y - h), 106 - 1e-3) << "outer edge + 4-point margin";
        EXPECT_FLOAT_EQ(outer.u, outer.x / 254) << "texture coordinate on a texture of its own";
        EXPECT_FLOAT_EQ(outer.v, outer.y / 254);
        EXPECT_EQ(outer.color, engine::Rgba8::WHITE);
    }
    // Both ends lie on the span's radial lines: 45 and 135 degrees.
    EXPECT_NEAR(std::atan2(polygon.vertices[1].y - h, polygon.vertices[1].x - h), kPi / 4, 1e-5);
    EXPECT_NEAR(std::atan2(polygon.vertices[9].y - h, polygon.vertices[9].x - h), 3 * kPi / 4, 1e-5);
}

// Unlike makeArcGeometry, the drawn strip has an extra transparent pair at each end, and its
// margins scale with the pixel size instead of being fixed at 2 and 4 points.
TEST_F(SegmentMakerGeometry, DrawnStripHugsTheRingAndFadesPastEachEnd) {
    struct Case {
        const char* name;
        // The pixel is the size of one device pixel in points, so two pixels per point is 0.5.
        double angle, inner, outer, pixel;
    };
    const Case cases[] = {
        {"quarter turn at one pixel per point", kPi / 2, 82, 102, 1},
        {"a sliver at two", 0.05, 82, 102, 0.5},
        {"nearly the whole turn of a wide ring at three", 1.99 * kPi, 150, 200, 1.0 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentMaker maker = makerFor(c.angle, c.inner, c.outer);
        const double a = maker.getRingTextureSide(), h = a / 2;
        engine::PolygonGeometry strip = maker.makeDrawnArcGeometry(a, c.pixel);
        const size_t count = strip.vertices.size();
        // The smallest strip has four pairs: a transparent one, the start line, the end line and
        // another transparent one.
        ASSERT_GE(count, 8u);
        ASSERT_EQ(count % 2, 0u);
        EXPECT_EQ(strip.indices.size(), 3 * (count - 2));
        // The span is centred on straight up, so a quarter turn runs from 45 to 135 degrees.
        const double start = kPi / 2 - c.angle / 2, end = kPi / 2 + c.angle / 2;
        auto at = [&](size_t i) {
            return engine::Vec2(strip.vertices[i].x - float(h), strip.vertices[i].y - float(h));
        };
        // The first and last pairs: transparent, one pixel out past the start and end lines.
        const struct {
            size_t first;
            // The sign turns the counter-clockwise tangent into the direction leaving the arc:
            // clockwise at the start, counter-clockwise at the end.
            double theta, outward;
        } ends[] = {{0, start, -1}, {count - 2, end, 1}};
        for (const auto& e : ends)
            for (size_t i = e.first; i < e.first + 2; ++i) {
                EXPECT_EQ(strip.vertices[i].color, engine::Rgba8(0, 0, 0, 0)) << "vertex " << i;
                const engine::Vec2 p = at(i);
                // Projecting the point on the tangent (-sin, cos) gives its distance from the
                // radial line, whatever its radius, so the same check holds for the outer and the
                // inner vertex. Blending from white to transparent across that one pixel is what
                // softens the end.
                const double past = e.outward * (p.x * -std::sin(e.theta) + p.y * std::cos(e.theta));
                EXPECT_NEAR(past, c.pixel, 1e-3) << "vertex " << i;
            }
        // Between them the arc's own pairs, opaque, from the start line to the end line, the
        // inner points 2 pixels inside the inner radius and every outer chord just outside the
        // outer radius and its fade.
        const double margin = 2 * c.pixel;
        EXPECT_NEAR(std::atan2(at(2).y, at(2).x), start, 1e-5);
        // Index count - 3 is the inner vertex of the last opaque pair. atan2 stays within -pi to
        // pi, so an end past pi is brought down by a whole turn: for 1.99 * kPi the end is 1.495
        // pi and is compared as -0.505 pi.
        EXPECT_NEAR(std::atan2(at(count - 3).y, at(count - 3).x), end > kPi ? end - 2 * kPi : end, 1e-5);
        for (size_t i = 2; i + 2 < count; i += 2) {
            EXPECT_EQ(strip.vertices[i].color, engine::Rgba8::WHITE);
            EXPECT_NEAR(at(i + 1).length(), c.inner - margin, 1e-3) << "inner point " << i + 1;
            // The last opaque pair starts at count - 4, so this keeps i + 2 on an opaque pair and
            // leaves the fading ends out of the chord check.
            if (i + 4 < count) {
                // A chord between two points of equal radius is nearest the centre at its middle,
                // so if the middle clears the ring the whole edge does. For the wide ring the
                // middle must lie between about 200.67 and 201.67. The upper bound keeps the strip
                // from covering much more than the ring.
                const engine::Vec2 middle = (at(i) + at(i + 2)) * 0.5f;
                EXPECT_GE(middle.length(), c.outer + margin - 1e-3) << "outer chord " << i;
                EXPECT_LE(middle.length(), c.outer + margin + 1.0) << "outer chord " << i;
            }
        }
    }
}

TEST_F(SegmentMakerGeometry, OuterPointsOfA500PointRingAreClampedToTheSquare) {
    // 36-degree pieces: R = 504 / cos 18° ≈ 530 reaches past the square's sides at 525.
    SegmentMaker maker = makerFor(0.99 * kPi, 480, 500);
    const double a = maker.getRingTextureSide();
    EXPECT_EQ(a, 1050);
    engine::PolygonGeometry polygon = maker.makeArcGeometry(a);
    ASSERT_EQ(polygon.vertices.size(), 14u);
    struct Case {
        const char* name;
        size_t vertex;
        float x, y;  // a negative value: not clamped, only checked to be inside
    };
    const Case cases[] = {
        {"start, near pointing right: x clamped to the right side", 0, 1050, -1},
        {"middle of the third piece, straight up: y clamped to the top", 6, -1, 1050},
        {"end, near pointing left: x clamped to the left side", 12, 0, -1},
    };
    for (const Case& c : cases) {
        const auto& v = polygon.vertices[c.vertex];
        // Zero is a real expected value here, the left side, so only negative values mean that the
        // coordinate is skipped.
        if (c.x >= 0) {
            EXPECT_FLOAT_EQ(v.x, c.x) << c.name;
        }
        if (c.y >= 0) {
            EXPECT_FLOAT_EQ(v.y, c.y) << c.name;
        }
        EXPECT_GE(v.x, 0) << c.name;
        EXPECT_LE(v.x, 1050) << c.name;
        EXPECT_GE(v.y, 0) << c.name;
        EXPECT_LE(v.y, 1050) << c.name;
    }
    // Inner points are never clamped.
    EXPECT_NEAR(std::hypot(polygon.vertices[7].x - 525, polygon.vertices[7].y - 525), 478, 1e-2);
}

// The piece counts fit steps of at most 20 degrees: 90 degrees needs 5, 36 needs 2, 19 needs 1 and
// 180 needs 9. P pieces have P + 1 outer points, and the two inner corners are added, so a quarter
// turn gives 5 + 1 + 2 = 8. Half and whole turns are first cut into two equal polygons.
TEST_F(SegmentMakerGeometry, PhysicsPolygons) {
    struct Case {
        const char* name;
        double angle;
        std::vector<size_t> pointsPerPolygon;  // outer points + 2 inner corners
        bool bigAngle;
    };
    const Case cases[] = {
        {"quarter turn: 5 pieces of 18 degrees", kPi / 2, {8}, false},
        {"a tenth: 2 pieces", kPi / 5, {5}, false},
        {"19 degrees: one piece", 0.95 * kPi / 9, {4}, false},
        {"half turn: two quarter turns", kPi, {8, 8}, true},
        {"whole turn: two half discs", 2 * kPi, {12, 12}, true},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        SegmentMaker maker = makerFor(c.angle);
        auto polygons = maker.makePhysicsPolygons();
        ASSERT_EQ(polygons.size(), c.pointsPerPolygon.size()) << c.name;
        for (size_t i = 0; i < polygons.size(); ++i) {
            EXPECT_EQ(polygons[i].size(), c.pointsPerPolygon[i]) << c.name << " polygon " << i;
            // Convex and counter-clockwise: every turn is to the left.
            const auto& p = polygons[i];
            for (size_t k = 0; k < p.size(); ++k) {
                engine::Vec2 a = p[k], b = p[(k + 1) % p.size()], d = p[(k + 2) % p.size()];
                // The small negative tolerance is needed for the half discs: their inner corners
                // lie on the same vertical line as the first and last outer points, so the cross
                // product there is zero apart from rounding.
                EXPECT_GE((b - a).cross(d - b), -1e-3) << c.name << " polygon " << i << " corner " << k;
            }
        }
        // The message comes once per polygon of a split turn, and each of its points is logged
        // too: 16 for the half turn and 24 for the whole one.
        EXPECT_EQ(log.count("Big angle"), c.bigAngle ? polygons.size() : 0u) << c.name;
        if (c.bigAngle) {
            size_t points = 0;
            for (auto& p : polygons) points += p.size();
            EXPECT_EQ(log.count("Point: "), points) << c.name;
        }
    }
}

TEST_F(SegmentMakerGeometry, ArcWithoutSizeBuildsNothing) {
    // What a segment gets when the turn has nothing left for it: no strip, no shape, an empty
    // sprite, and no allocation sized by a negative piece count.
    const double nan = std::nan("");
    // Not-a-number compares false with everything, so a plain "angle <= 0" test would let it
    // through, and it needs its own case beside the negative ones.
    const struct {
        const char* name;
        double angle;
    } cases[] = {{"zero", 0},
                 {"a hair below zero", -1e-9},
                 {"below zero", -0.25 * 2 * kPi},
                 {"many turns below zero", -1e9},
                 {"not a number", nan}};
    for (const auto& c : cases) {
        testing_support::LogCapture log;
        SegmentMaker maker = makerFor(c.angle);
        EXPECT_TRUE(maker.makeArcGeometry(maker.getRingTextureSide()).vertices.empty()) << c.name;
        EXPECT_TRUE(maker.makePhysicsPolygons().empty()) << c.name;
        engine::Sprite* sprite = maker.makeSprite();
        ASSERT_NE(sprite, nullptr) << c.name;
        EXPECT_FLOAT_EQ(sprite->getContentSize().width, float(maker.getRingTextureSide())) << c.name;
        // The three calls above together log the message exactly once.
        EXPECT_EQ(log.count("has no size"), 1u) << c.name;
        EXPECT_EQ(log.count("Point: "), 0u) << c.name;
    }
    // The maker has a valid angle here, so the empty results come from the from and to arguments
    // alone.
    SegmentMaker maker = makerFor(kPi / 2);
    EXPECT_TRUE(maker.makePhysicsPolygon(kPi, kPi / 2).empty()) << "from after to";
    EXPECT_TRUE(maker.makePhysicsPolygon(kPi, kPi).empty()) << "from at to";
}

// Outer points run counter-clockwise in 18-degree steps, for example 81 degrees at i = 2. The
// inner corner at the end comes next and the one at the start last, which closes the outline in
// the same direction. The inner side is a straight chord, since following the inner arc would make
// the polygon concave.
TEST_F(SegmentMakerGeometry, QuarterTurnOutlineFollowsTheArc) {
    SegmentMaker maker = makerFor(kPi / 2);
    auto polygon = maker.makePhysicsPolygon(kPi / 4, 3 * kPi / 4);
    ASSERT_EQ(polygon.size(), 8u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(polygon[i].length(), 102, 1e-3) << "outer point " << i;
        EXPECT_NEAR(polygon[i].getAngle(), kPi / 4 + i * kPi / 10, 1e-5) << "outer point " << i;
    }
    EXPECT_NEAR(polygon[6].x, 82 * std::cos(3 * kPi / 4), 1e-3) << "inner corner at the end";
    EXPECT_NEAR(polygon[7].x, 82 * std::cos(kPi / 4), 1e-3) << "inner corner at the start";
}

TEST_F(SegmentMakerGeometry, WholeTurnPolygonsAreHalfDiscs) {
    testing_support::LogCapture quiet;  // "Big angle" and the points
    SegmentMaker maker = makerFor(2 * kPi);
    auto polygons = maker.makePhysicsPolygons();
    ASSERT_EQ(polygons.size(), 2u);
    for (auto& polygon : polygons) {
        // Inner corners at straight down and straight up: the chord passes through the centre.
        EXPECT_NEAR(polygon[polygon.size() - 1].x, 0, 1e-4);
        EXPECT_NEAR(polygon[polygon.size() - 2].x, 0, 1e-4);
        EXPECT_NEAR(polygon.front().length(), 102, 1e-3);
        EXPECT_NEAR(polygon[polygon.size() - 3].length(), 102, 1e-3);
    }
    // Point 1 is used because point 0 lies on the vertical line itself. One 20-degree step on from
    // straight down, x is about 102 * cos 70° ≈ 35, and the second half mirrors it.
    EXPECT_GT(polygons[0][1].x, 0) << "first half, from straight down to straight up, is on the right";
    EXPECT_LT(polygons[1][1].x, 0) << "second half is on the left";
}

TEST_F(SegmentMakerGeometry, SetRadiusKeepsOrDropsTheCachedRing) {
    struct Case {
        const char* name;
        double inner, outer;
        bool kept;
    };
    const Case cases[] = {
        {"same radii", 82, 102, true},
        {"within 2^-23", 82 + 1e-8, 102 - 1e-8, true},
        {"outer radius moved by 0.001", 82, 102.001, false},
        {"inner radius moved by 0.001", 82.001, 102, false},
    };
    testing_support::LogCapture quiet;  // no GL here: the ring is an empty placeholder
    for (const Case& c : cases) {
        SegmentMaker maker;
        maker.setRadius(82, 102);
        // The ring has to exist before the second setRadius call, otherwise there would be nothing
        // to keep or drop.
        maker.prepareSprite();
        engine::Sprite* before = maker.ringSprite.get();
        ASSERT_NE(before, nullptr);
        maker.setRadius(c.inner, c.outer);
        EXPECT_EQ(maker.ringSprite.get() == before, c.kept) << c.name;
        // A dropped ring leaves a null pointer: setRadius does not build the replacement itself.
        EXPECT_EQ(maker.ringSprite == nullptr, !c.kept) << c.name;
    }
}

TEST_F(SegmentMakerGeometry, WithoutGLArcsAreEmptyButKeepTheRingSize) {
    testing_support::LogCapture log;
    SegmentMaker maker = makerFor(kPi / 2);
    engine::Sprite* arc = maker.makeSprite();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->getContentSize(), engine::Size(254, 254));
    ASSERT_NE(arc->getPolygon(), nullptr);
    // The polygon is attached even though nothing can be rendered. Only the vertex count is
    // compared, not the positions, which depend on the pixel size.
    EXPECT_EQ(arc->getPolygon()->vertices.size(), maker.makeDrawnArcGeometry(254, 1).vertices.size());
    EXPECT_TRUE(log.contains("cannot be rendered"));
}

}  // namespace

namespace {

TEST(CircleNodeShader, SourcesAreTheRingShader) {
    const std::string fragment = CircleNode::getFragmentShaderSource();
    // Adjacent literals join into one string, so only the joined text matters. In the shader alpha
    // is the share of transparent white: 1 well inside the inner radius (1 - 0 + 0), 0 within the
    // ring (1 - 1 + 0) and 1 again beyond the outer blur (1 - 1 + 1).
    const std::string body =
        "varying vec4 v_fragmentColor; varying vec2 v_position; uniform float u_outerRadius; uniform float "
        "u_innerRadius; uniform float u_blur; void main() { float dist = distance(v_position, vec2(0.5, "
        "0.5)); "
        "float alpha = 1.0 - smoothstep(u_innerRadius - u_blur, u_innerRadius, dist) + "
        "smoothstep(u_outerRadius, "
        "u_outerRadius + u_blur, dist); gl_FragColor = mix(vec4(1.0, 1.0, 1.0, 1.0), vec4(1.0, 1.0, 1.0, "
        "0.0), "
        "alpha); }";
    EXPECT_EQ(fragment, "#ifdef GL_ES\nprecision highp float;\n#endif\n" + body);
    const std::string vertex = CircleNode::getVertexShaderSource();
    // The vertex source is checked by its key parts, not as a whole. The colour attribute carries
    // the position in the unit square, which the fragment shader measures from its centre at (0.5,
    // 0.5), so both sources must agree on v_position.
    for (const char* part :
         {"attribute vec4 a_position;", "attribute vec4 a_color;", "varying mediump vec2 v_position;",
          "gl_Position = u_projection * a_position;", "v_position = a_color.xy;"})
        EXPECT_NE(vertex.find(part), std::string::npos) << part;
}

}  // namespace
