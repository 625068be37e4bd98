/*
 * Collects dots, segments and polygons as triangles in node space and submits them all with one
 * drawTriangles call. Each shape appends to a shared vertex and index list, so later shapes lie on
 * top, and the geometry stays until clear(). Colours are premultiplied when a shape is added,
 * while the node's own colour and opacity are applied as a tint at draw time.
 */
#include "engine/render/ShapeNode.h"

#include <cmath>

namespace engine {

namespace {

// Points on a round end or a dot: enough that a 10-point disc looks round at scale 4.
constexpr int kCircleSegments = 24;

// Clamping first keeps the byte conversions in range; adding 0.5 rounds. For example (1, 0.5, 0,
// 0.5) becomes (128, 64, 0, 128).
Rgba8 premultiplied(const RgbaF& color) {
    auto clamp01 = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
    const float a = clamp01(color.a);
    return Rgba8(uint8_t(clamp01(color.r) * a * 255 + 0.5f), uint8_t(clamp01(color.g) * a * 255 + 0.5f),
                   uint8_t(clamp01(color.b) * a * 255 + 0.5f), uint8_t(a * 255 + 0.5f));
}

}  // namespace

ShapeNode* ShapeNode::create() {
    return createAndInit<ShapeNode>();
}

// Indices are 16-bit, so a fan that would pass 65535 vertices is skipped whole. The fan isn't
// closed: count rim points give count - 1 triangles, and a full circle must repeat its first
// point.
void ShapeNode::addTriangleFan(const Vec2& centre, const Vec2* rim, size_t count, Rgba8 color) {
    if (count < 2 || vertices_.size() + count + 1 > 65535) return;
    const auto base = uint16_t(vertices_.size());
    vertices_.push_back({centre.x, centre.y, 0, color, 0.5f, 0.5f});
    for (size_t i = 0; i < count; ++i) vertices_.push_back({rim[i].x, rim[i].y, 0, color, 0.5f, 0.5f});
    for (size_t i = 0; i + 1 < count; ++i) {
        indices_.push_back(base);
        indices_.push_back(uint16_t(base + 1 + i));
        indices_.push_back(uint16_t(base + 2 + i));
    }
}

// Corners go around the outline; the two triangles share the diagonal from a to c.
void ShapeNode::addQuad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Rgba8 color) {
    if (vertices_.size() + 4 > 65535) return;
    const auto base = uint16_t(vertices_.size());
    for (const Vec2& p : {a, b, c, d}) vertices_.push_back({p.x, p.y, 0, color, 0.5f, 0.5f});
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices_.push_back(uint16_t(base + i));
}

void ShapeNode::drawDot(const Vec2& position, float radius, const RgbaF& color) {
    // The extra point repeats the first one and closes the circle: 25 rim points, 24 triangles.
    Vec2 rim[kCircleSegments + 1];
    for (int i = 0; i <= kCircleSegments; ++i)
        rim[i] = position + Vec2::forAngle(2 * kPi * float(i) / kCircleSegments) * radius;
    addTriangleFan(position, rim, kCircleSegments + 1, premultiplied(color));
}

void ShapeNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const RgbaF& color) {
    const Rgba8 c = premultiplied(color);
    Vec2 axis = to - from;
    // A zero-length segment has no direction, so an upward normal is used; the quad is then empty
    // and the two half discs form a dot.
    Vec2 normal = axis.lengthSquared() > 0 ? Vec2(-axis.y, axis.x).getNormalized() * radius : Vec2(0, radius);
    addQuad(from + normal, from - normal, to - normal, to + normal, c);
    // Round ends: half discs facing away from the segment.
    const float angle = normal.getAngle();
    constexpr int half = kCircleSegments / 2;
    Vec2 rim[half + 1];
    for (int end = 0; end < 2; ++end) {
        const Vec2 centre = end == 0 ? from : to;
        // For (0,0) to (10,0) with radius 2 the normal is (0,2), at 90 degrees. The first end
        // sweeps 90 to 270, bulging left, and the second 270 to 450, bulging right.
        const float start = end == 0 ? angle : angle + kPi;
        for (int i = 0; i <= half; ++i)
            rim[i] = centre + Vec2::forAngle(start + kPi * float(i) / half) * radius;
        addTriangleFan(centre, rim, half + 1, c);
    }
}

void ShapeNode::drawPolygon(const Vec2* points, size_t count, const RgbaF& fill, float borderWidth,
                           const RgbaF& borderColor) {
    if (!points || count < 3) return;
    const Rgba8 fillColor = premultiplied(fill);
    if (fillColor.a > 0 && vertices_.size() + count <= 65535) {
        const auto base = uint16_t(vertices_.size());
        for (size_t i = 0; i < count; ++i)
            vertices_.push_back({points[i].x, points[i].y, 0, fillColor, 0.5f, 0.5f});
        // Fans out from the first point, so 5 points give 3 triangles. This fills the outline
        // exactly when it is convex.
        for (size_t i = 1; i + 1 < count; ++i) {
            indices_.push_back(base);
            indices_.push_back(uint16_t(base + i));
            indices_.push_back(uint16_t(base + i + 1));
        }
    }
    // The border is centred on the outline, half its width to each side. The modulo joins the last
    // point to the first, and the round ends fill the corners.
    if (borderWidth > 0)
        for (size_t i = 0; i < count; ++i)
            drawSegment(points[i], points[(i + 1) % count], borderWidth / 2, borderColor);
}

// Both lists go together because the indices refer to positions in the vertex list.
void ShapeNode::clear() {
    vertices_.clear();
    indices_.clear();
}

void ShapeNode::draw(Renderer& renderer, const AffineTransform& transform) {
    if (indices_.empty()) return;
    const uint8_t opacity = getDisplayedOpacity();
    const Rgb8 color = getDisplayedColor();
    // The vertex colours are premultiplied, so opacity must scale red, green and blue as well as
    // alpha: white at opacity 128 gives 128 in all four.
    Rgba8 tint(uint8_t(unsigned(color.r) * opacity / 255), uint8_t(unsigned(color.g) * opacity / 255),
                 uint8_t(unsigned(color.b) * opacity / 255), opacity);
    renderer.drawTriangles({nullptr, nullptr, blend_}, vertices_.data(), vertices_.size(), indices_.data(),
                           indices_.size(), transform, tint);
}

}  // namespace engine
