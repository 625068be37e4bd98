/*
 * Collects dots, segments and polygons as triangles in one vertex list and one index list, which
 * draw() hands to the renderer in a single call. Shapes add up and stay from frame to frame until
 * clear(), later ones after earlier ones in the list. Colours are premultiplied as they come in.
 * Indices are 16 bits wide, so a fan, quad or fill that would take the list past 65535 vertices is
 * left out.
 */
#include "engine/render/DrawNode.h"

#include <cmath>

namespace engine {

namespace {

// Points on a round end or a dot: enough that a 10-point disc looks round at scale 4.
constexpr int kCircleSegments = 24;

// Channels are clamped to 0..1 first, since a float outside the range would not fit a byte; adding
// 0.5 rounds to nearest. Full red at alpha 0.5 gives red 128, alpha 128.
Color4B premultiplied(const Color4F& color) {
    auto clamp01 = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
    const float a = clamp01(color.a);
    return Color4B(uint8_t(clamp01(color.r) * a * 255 + 0.5f), uint8_t(clamp01(color.g) * a * 255 + 0.5f),
                   uint8_t(clamp01(color.b) * a * 255 + 0.5f), uint8_t(a * 255 + 0.5f));
}

}  // namespace

DrawNode* DrawNode::create() {
    return createAndInit<DrawNode>();
}

// Makes count - 1 triangles between neighbouring rim points and does not close the rim; a caller
// that wants a full turn repeats the first point at the end.
void DrawNode::addTriangleFan(const Vec2& centre, const Vec2* rim, size_t count, Color4B color) {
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

void DrawNode::addQuad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Color4B color) {
    if (vertices_.size() + 4 > 65535) return;
    const auto base = uint16_t(vertices_.size());
    for (const Vec2& p : {a, b, c, d}) vertices_.push_back({p.x, p.y, 0, color, 0.5f, 0.5f});
    // Two triangles sharing the diagonal a–c, so the corners must come in order around the quad.
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices_.push_back(uint16_t(base + i));
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    // One point more than there are segments: the last falls on the first and closes the disc.
    Vec2 rim[kCircleSegments + 1];
    for (int i = 0; i <= kCircleSegments; ++i)
        rim[i] = position + Vec2::forAngle(2 * kPi * float(i) / kCircleSegments) * radius;
    addTriangleFan(position, rim, kCircleSegments + 1, premultiplied(color));
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    const Color4B c = premultiplied(color);
    Vec2 axis = to - from;
    // A segment of no length has no direction, so it gets an upright normal; the quad is then flat
    // and the two half discs make a dot.
    Vec2 normal = axis.lengthSquared() > 0 ? Vec2(-axis.y, axis.x).getNormalized() * radius : Vec2(0, radius);
    addQuad(from + normal, from - normal, to - normal, to + normal, c);
    // Round ends: half discs facing away from the segment.
    const float angle = normal.getAngle();
    constexpr int half = kCircleSegments / 2;
    Vec2 rim[half + 1];
    for (int end = 0; end < 2; ++end) {
        const Vec2 centre = end == 0 ? from : to;
        // Each half turn starts at one long side and ends at the other. For a segment pointing
        // right the normal is at 90 degrees: the first end sweeps 90 to 270, the second 270 to
        // 450.
        const float start = end == 0 ? angle : angle + kPi;
        for (int i = 0; i <= half; ++i)
            rim[i] = centre + Vec2::forAngle(start + kPi * float(i) / half) * radius;
        addTriangleFan(centre, rim, half + 1, c);
    }
}

void DrawNode::drawPolygon(const Vec2* points, size_t count, const Color4F& fill, float borderWidth,
                           const Color4F& borderColor) {
    if (!points || count < 3) return;
    const Color4B fillColor = premultiplied(fill);
    if (fillColor.a > 0 && vertices_.size() + count <= 65535) {
        const auto base = uint16_t(vertices_.size());
        for (size_t i = 0; i < count; ++i)
            vertices_.push_back({points[i].x, points[i].y, 0, fillColor, 0.5f, 0.5f});
        // Fans out from the first point, count - 2 triangles, which covers a convex outline
        // exactly.
        for (size_t i = 1; i + 1 < count; ++i) {
            indices_.push_back(base);
            indices_.push_back(uint16_t(base + i));
            indices_.push_back(uint16_t(base + i + 1));
        }
    }
    // Added after the fill, so it comes later in the list. The border is centred on the outline,
    // half its width to each side; the modulo joins the last point to the first, and the segments'
    // round ends fill the corners.
    if (borderWidth > 0)
        for (size_t i = 0; i < count; ++i)
            drawSegment(points[i], points[(i + 1) % count], borderWidth / 2, borderColor);
}

void DrawNode::clear() {
    vertices_.clear();
    indices_.clear();
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& transform) {
    if (indices_.empty()) return;
    const uint8_t opacity = getDisplayedOpacity();
    const Color3B color = getDisplayedColor();
    // Premultiplied like the vertices: a channel of 200 at opacity 128 becomes 100.
    Color4B tint(uint8_t(unsigned(color.r) * opacity / 255), uint8_t(unsigned(color.g) * opacity / 255),
                 uint8_t(unsigned(color.b) * opacity / 255), opacity);
    renderer.drawTriangles({nullptr, nullptr, blend_}, vertices_.data(), vertices_.size(), indices_.data(),
                           indices_.size(), transform, tint);
}

}  // namespace engine
