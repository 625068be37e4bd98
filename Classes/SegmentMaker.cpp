#include "Classes/SegmentMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <utility>

#include "Classes/CircleNode.h"
#include "Classes/ColourShapes.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Texture.h"

using engine::BlendFunc;
using engine::PolygonGeometry;
using engine::RefPtr;
using engine::RenderTarget;
using engine::Sprite;
using engine::Vec2;
using engine::Vertex;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEpsilon = 1.1920928955078125e-7;    // 2^-23
constexpr double kDrawPiece = 0.6283185307179586;     // π/5: 36-degree drawing pieces
constexpr double kPhysicsPiece = 0.3490658503988659;  // π/9: 20-degree physics pieces
// How far (points) a drawn strip's outer chords may stray from the circle they enclose: a thin
// transparent sliver costs less than the triangles a closer fit would take.
constexpr double kChordSlack = 1.0;
// [SECTION] Ring cache
//
// Rendered rings by radii, shared by every maker in the process. The few most recent pairs are
// kept (a level has at most a handful of orbits); older ones are dropped, and their textures live
// on as long as arcs still use them.
struct CachedRing {
    float inner, outer;
    int marksColour;
    engine::Rgb8 marksTint;
    bool upperHalf;
    RefPtr<RenderTarget> target;
    RefPtr<Sprite> sprite;
};
std::deque<CachedRing> ringCache;
size_t ringRenders = 0;

/// Forgets the least recently used cached ring that only the cache holds; false when none is.
bool dropUnusedRing() {
    for (auto it = ringCache.begin(); it != ringCache.end(); ++it)
        if (it->target->getReferenceCount() == 1) {
            ringCache.erase(it);
            return true;
        }
    return false;
}

/// Indexes a strip of vertex pairs as triangles (each facing the same way) and names it after
/// the ring it is cut from.
void closeStrip(PolygonGeometry& polygon, double innerRadius, double outerRadius) {
    const size_t triangles = polygon.vertices.size() - 2;
    polygon.indices.reserve(triangles * 3);
    for (size_t k = 0; k < triangles; ++k) {
        const auto i = uint16_t(k);
        if (k % 2 == 0)
            polygon.indices.insert(polygon.indices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
        else
            polygon.indices.insert(polygon.indices.end(), {i, uint16_t(i + 2), uint16_t(i + 1)});
    }
    char label[64];
    std::snprintf(label, sizeof label, "generated_texure_%dx%d", int(innerRadius), int(outerRadius));
    polygon.label = label;
    polygon.rect = engine::Rect::ZERO;
}

}  // namespace

size_t SegmentMaker::getRingRenderCount() {
    return ringRenders;
}

void SegmentMaker::clearRingCache() {
    ringCache.clear();
}

void SegmentMaker::setRadius(double inner, double outer) {
    if (std::fabs(inner - innerRadius) > kEpsilon || std::fabs(outer - outerRadius) > kEpsilon) {
        innerRadius = inner;
        outerRadius = outer;
        ringSprite = nullptr;
    }
}

void SegmentMaker::setMarks(int colourIndex, engine::Rgb8 colour, double widestArc) {
    if (colourIndex < 0) colour = engine::Rgb8::WHITE;
    const bool upperHalf = colourIndex >= 0 && widestArc <= kPi + kEpsilon;
    if (colourIndex == marksColour_ && colour == marksTint_ && upperHalf == upperHalf_) return;
    marksColour_ = colourIndex;
    marksTint_ = colour;
    upperHalf_ = upperHalf;
    ringSprite = nullptr;
}

double SegmentMaker::getRingTextureSide() const {
    return double(float((outerRadius + 25) + (outerRadius + 25)));
}

void SegmentMaker::prepareSprite() {
    const float side = float((outerRadius + 25) + (outerRadius + 25));
    const float inner = float(innerRadius), outer = float(outerRadius);
    for (auto it = ringCache.begin(); it != ringCache.end(); ++it)
        if (it->inner == inner && it->outer == outer && it->marksColour == marksColour_ &&
            it->marksTint == marksTint_ && it->upperHalf == upperHalf_) {
            ringSprite = it->sprite;
            ringTarget_ = it->target.get();
            CachedRing hit = *it;  // most recent last
            ringCache.erase(it);
            ringCache.push_back(std::move(hit));
            return;
        }

    // Arcs of at most half a turn, centred on the top, never reach below the middle: their
    // texture is the upper half of the square (and a little, for the edge's filtering), which
    // is what lets six marked rings share the atlas page one plain ring has.
    const int height = upperHalf_ ? int(std::ceil(float(int(side)) / 2 + 3)) : int(side);
    const float below = float(int(side) - height);  // the square's rows the texture leaves out
    engine::Renderer& renderer = engine::Renderer::getInstance();
    RenderTarget* target = nullptr;
    // Rings that no arc shows make room before a new atlas page is opened: the rings of a level
    // then share a page, and their arcs go out in one draw call.
    while (renderer.hasContext() && !RenderTarget::hasAtlasRoom(int(side), height) && dropUnusedRing()) {
    }
    if (renderer.hasContext())
        target = RenderTarget::create(int(side), height, RenderTarget::PixelFormat::RGBA8888,
                                      RenderTarget::Storage::SharedAtlas);
    if (!target) {
        // No GL: an empty sprite of the right size keeps the geometry and the layout meaningful.
        engine::log("WARNING: SegmentMaker: the ring %gx%g cannot be rendered; arcs are drawn empty",
                    innerRadius, outerRadius);
        Sprite* empty = Sprite::create();
        empty->setContentSize(engine::Size(float(int(side)), float(int(side))));
        ringSprite = empty;
        ringTarget_ = nullptr;
        return;
    }
    // The ring's pixels are worked out here rather than shaded by its program (the same pixels,
    // rounding apart; see CircleNode::ringPixels); the marks are drawn over them.
    const engine::Rect& region = target->getPixelRect();
    const int wide = int(region.size.width), high = int(region.size.height);
    const std::vector<uint8_t> pixels =
        CircleNode::ringPixels(inner, outer, engine::Vec2(side / 2, side / 2 - below), wide, high,
                               engine::App::getInstance().getContentScaleFactor());
    target->getTexture()->writePixels(int(region.origin.x), int(region.origin.y), wide, high, pixels.data());
    if (marksColour_ >= 0) {
        target->begin();
        renderer.visitTree(ColourShapes::makeRingMarks(ColourShapes::forColour(marksColour_), marksTint_,
                                                       inner, outer,
                                                       engine::Vec2(side / 2, side / 2 - below)));
        target->end();
    }
    ++ringRenders;

    Sprite* sprite = target->getSprite();
    sprite->getTexture()->setSmoothSampling(true);
    sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    ringSprite = sprite;
    ringTarget_ = target;
    ringCache.push_back({inner, outer, marksColour_, marksTint_, upperHalf_, target, sprite});
    if (ringCache.size() > CACHED_RINGS) ringCache.pop_front();
}

Sprite* SegmentMaker::makeSprite() {
    if (!hasSize()) {
        // A segment the turn has no room left for: nothing to draw, and no strip to cut.
        engine::log("WARNING: SegmentMaker: an arc of %g radians has no size; it is left empty", angle);
        Sprite* empty = Sprite::create();
        empty->setContentSize(engine::Size(float(getRingTextureSide()), float(getRingTextureSide())));
        return empty;
    }
    if (upperHalf_ && angle > kPi + kEpsilon) {
        // Wider than the marks were set for: this arc needs the whole ring.
        upperHalf_ = false;
        ringSprite = nullptr;
    }
    if (!ringSprite) prepareSprite();
    Sprite* result = nullptr;
    if (angle >= 2 * kPi - kEpsilon) {
        result = ringSprite->getTexture()
                     ? Sprite::createWithTexture(ringSprite->getTexture(), ringSprite->getTextureRect())
                     : Sprite::create();
        result->setContentSize(ringSprite->getContentSize());
    } else {
        result = makeSpriteAsCircle();
    }
    result->setScaleX(ringSprite->getScaleX());
    result->setScaleY(ringSprite->getScaleY());
    result->setBlendFunc(ringSprite->getBlendFunc());
    result->setUserObject(ringTarget_.get());
    return result;
}

bool SegmentMaker::hasSize() const {
    return angle > 0;  // false for NaN too
}

PolygonGeometry SegmentMaker::makeArcGeometry(double a) const {
    if (!hasSize()) return {};
    const double h = a / 2;
    const double start = kPi / 2 - angle / 2, end = kPi / 2 + angle / 2;
    const auto n = unsigned(std::ceil((end - start) / kDrawPiece));
    const double step = (end - start) / n;

    std::vector<double> angles;
    angles.reserve(n + 2);
    angles.push_back(start);
    for (double theta = start + step / 2; theta < end; theta += step) angles.push_back(theta);
    angles.push_back(end);

    const double R = (outerRadius + 4) / std::cos(step / 2);
    const float side = float(a);
    PolygonGeometry polygon;
    polygon.vertices.reserve(angles.size() * 2);
    auto vertex = [&](float x, float y) {
        Vertex v;
        v.x = x;
        v.y = y;
        v.z = 0;
        v.color = engine::Rgba8::WHITE;
        v.u = x / side;
        v.v = y / side;
        polygon.vertices.push_back(v);
    };
    for (double theta : angles) {
        const float ox = std::clamp(float(h + R * std::cos(theta)), 0.0f, side);
        const float oy = std::clamp(float(h + R * std::sin(theta)), 0.0f, side);
        vertex(ox, oy);
        vertex(float(h + (innerRadius - 2) * std::cos(theta)),
               float(h + (innerRadius - 2) * std::sin(theta)));
    }
    closeStrip(polygon, innerRadius, outerRadius);
    return polygon;
}

PolygonGeometry SegmentMaker::makeDrawnArcGeometry(double a, double pixel) const {
    if (!hasSize() || !(pixel > 0)) return {};
    const double h = a / 2;
    const double start = kPi / 2 - angle / 2, end = kPi / 2 + angle / 2;
    // The ring texture fades over one texel past each radius, and linear sampling spreads that by
    // up to a texel more: the strip keeps that much room and no more.
    const double margin = 2 * pixel;
    const double outer = outerRadius + margin, inner = std::max(0.0, innerRadius - margin);
    // Pieces short enough that each outer chord strays at most kChordSlack from the circle.
    const double widest = std::min(kDrawPiece, 2 * std::acos(outer / (outer + kChordSlack)));
    const auto n = unsigned(std::ceil(angle / widest));
    const double step = angle / n;
    const double reach = outer / std::cos(step / 2);

    const float side = float(a);
    PolygonGeometry polygon;
    polygon.vertices.reserve(2 * (n + 3));
    auto vertex = [&](double x, double y, engine::Rgba8 color) {
        Vertex v;
        v.x = std::clamp(float(x), 0.0f, side);
        v.y = std::clamp(float(y), 0.0f, side);
        v.z = 0;
        v.color = color;
        v.u = v.x / side;
        v.v = v.y / side;
        polygon.vertices.push_back(v);
    };
    // Each end gets a pair of transparent points one pixel past it: the vertex colour fades the
    // arc out over that pixel. Two arcs that meet leave no seam: the later one's fade lies over
    // the earlier one's opaque end, the earlier one's fade under the later one.
    auto fringe = [&](double theta, double outward) {
        const double nx = outward * std::sin(theta) * pixel, ny = -outward * std::cos(theta) * pixel;
        vertex(h + reach * std::cos(theta) + nx, h + reach * std::sin(theta) + ny, engine::Rgba8(0, 0, 0, 0));
        vertex(h + inner * std::cos(theta) + nx, h + inner * std::sin(theta) + ny, engine::Rgba8(0, 0, 0, 0));
    };
    fringe(start, 1);
    for (unsigned k = 0; k <= n; ++k) {
        const double theta = k == n ? end : start + step * k;
        vertex(h + reach * std::cos(theta), h + reach * std::sin(theta), engine::Rgba8::WHITE);
        vertex(h + inner * std::cos(theta), h + inner * std::sin(theta), engine::Rgba8::WHITE);
    }
    fringe(end, -1);

    closeStrip(polygon, innerRadius, outerRadius);
    return polygon;
}

PolygonGeometry SegmentMaker::makeShadowPeekGeometry(double a, double pixel, double offset) const {
    if (!hasSize() || !(pixel > 0)) return {};
    const double h = a / 2;
    const double start = kPi / 2 - angle / 2, end = kPi / 2 + angle / 2;
    const double margin = 2 * pixel;
    const double outer = outerRadius + margin, inner = std::max(0.0, innerRadius - margin);
    const double depth = offset + pixel;  // how far past an edge of the arc its shadow can show
    const double widest = std::min(kDrawPiece, 2 * std::acos(outer / (outer + kChordSlack)));
    // The ends' cells: every point of them within `depth` of the end line, down to the inner edge.
    const double endCell = std::asin(std::min(1.0, depth / std::max(inner, depth)));
    const bool bands = innerRadius + depth < outerRadius - depth && angle > 2 * endCell;

    // The columns: the fading pair past the start, the start, the inner side of the start's cell,
    // the span's pieces, the same at the end.
    std::vector<double> columns{start};
    if (bands) {
        const double from = start + endCell, to = end - endCell;
        const auto n = unsigned(std::ceil((to - from) / widest));
        for (unsigned k = 0; k <= n; ++k) columns.push_back(k == n ? to : from + (to - from) * k / n);
    }
    columns.push_back(end);
    double step = 0;
    for (size_t k = 1; k < columns.size(); ++k) step = std::max(step, columns[k] - columns[k - 1]);
    const double chord = 1 / std::cos(step / 2);
    // Four rings of points: the inner edge, the top of the inner band, the foot of the outer band,
    // the outer edge; the edges that bound a band from outside sit on the enclosing polygon.
    const double radii[4] = {inner, bands ? (innerRadius + depth) * chord : outer * chord,
                             bands ? outerRadius - depth : outer * chord, outer * chord};

    const float side = float(a);
    PolygonGeometry polygon;
    polygon.vertices.reserve(4 * (columns.size() + 2));
    auto column = [&](double theta, double nx, double ny, engine::Rgba8 color) {
        for (double r : radii) {
            Vertex v;
            v.x = std::clamp(float(h + r * std::cos(theta) + nx), 0.0f, side);
            v.y = std::clamp(float(h + r * std::sin(theta) + ny), 0.0f, side);
            v.color = color;
            v.u = v.x / side;
            v.v = v.y / side;
            polygon.vertices.push_back(v);
        }
    };
    const engine::Rgba8 clear(0, 0, 0, 0);
    column(start, std::sin(start) * pixel, -std::cos(start) * pixel, clear);
    for (double theta : columns) column(theta, 0, 0, engine::Rgba8::WHITE);
    column(end, -std::sin(end) * pixel, std::cos(end) * pixel, clear);

    const size_t count = polygon.vertices.size() / 4;
    for (size_t j = 0; j + 1 < count; ++j) {
        // The fading cells and the ends' cells are whole; between them only the two bands.
        const bool whole = !bands || j < 2 || j + 3 >= count;
        for (size_t b = 0; b < 3; ++b) {
            if (b == 1 && !whole) continue;
            const auto p = uint16_t(4 * j + b), q = uint16_t(4 * (j + 1) + b);
            polygon.indices.insert(polygon.indices.end(),
                                   {p, uint16_t(p + 1), q, uint16_t(p + 1), uint16_t(q + 1), q});
        }
    }
    char label[64];
    std::snprintf(label, sizeof label, "generated_texure_%dx%d", int(innerRadius), int(outerRadius));
    polygon.label = label;
    polygon.rect = engine::Rect::ZERO;
    return polygon;
}

Sprite* SegmentMaker::makeShadowSprite(double offset) {
    if (!hasSize() || angle >= 2 * kPi - kEpsilon) return makeSprite();
    Sprite* arc = makeSprite();  // the whole shadow: the arc's own strip
    // Marks may leave the arc see-through in places: its shadow is drawn whole.
    if (!arc->getPolygon() || !ringSprite->getTexture() || marksColour_ >= 0) return arc;
    const float width = ringSprite->getContentSize().width;
    const float below = width - ringSprite->getContentSize().height;
    const double pixel = 1.0 / std::max(1.0f, engine::App::getInstance().getContentScaleFactor());
    auto peeking = std::make_shared<PolygonGeometry>(makeShadowPeekGeometry(width, pixel, offset));
    for (Vertex& v : peeking->vertices) {
        const Vec2 uv = ringSprite->getTextureCoordinateForPoint(Vec2(v.x, v.y - below));
        v.u = uv.x;
        v.v = uv.y;
    }
    ArcShadowSprite* shadow =
        ArcShadowSprite::create(ringSprite->getTexture(), arc->getSharedPolygon(), peeking);
    shadow->setContentSize(arc->getContentSize());
    shadow->setScaleX(arc->getScaleX());
    shadow->setScaleY(arc->getScaleY());
    shadow->setBlendFunc(arc->getBlendFunc());
    return shadow;
}

Sprite* SegmentMaker::makeSpriteAsCircle() {
    if (!ringSprite) prepareSprite();
    // The arc is laid out on the whole square; a texture of the upper half only starts `below`
    // points up it.
    const float width = ringSprite->getContentSize().width;
    const engine::Size ringSize(width, width);
    const float below = width - ringSprite->getContentSize().height;
    // One pixel of the ring texture, which is drawn at the content scale factor.
    const double pixel = 1.0 / std::max(1.0f, engine::App::getInstance().getContentScaleFactor());
    auto polygon = std::make_shared<PolygonGeometry>(makeDrawnArcGeometry(ringSize.width, pixel));
    // On a texture of its own the coordinates are (x/a, y/a); inside an atlas page they map into
    // the ring's rectangle.
    for (Vertex& v : polygon->vertices) {
        const Vec2 uv = ringSprite->getTextureCoordinateForPoint(Vec2(v.x, v.y - below));
        v.u = uv.x;
        v.v = uv.y;
    }
    Sprite* sprite = Sprite::createWithPolygon(ringSprite->getTexture(), std::move(polygon));
    sprite->setContentSize(ringSize);
    return sprite;
}

std::vector<SegmentMaker::Polygon> SegmentMaker::makePhysicsPolygons() const {
    if (!hasSize()) return {};
    if (angle < kPi) return {makePhysicsPolygon(kPi / 2 - angle / 2, kPi / 2 + angle / 2)};
    return {makePhysicsPolygon(kPi / 2 - angle / 2, kPi / 2),
            makePhysicsPolygon(kPi / 2, kPi / 2 + angle / 2)};
}

SegmentMaker::Polygon SegmentMaker::makePhysicsPolygon(double from, double to) const {
    // Nothing between the two angles: a piece count below one would wrap round as unsigned.
    if (!(to > from)) return {};
    const auto n = unsigned(std::ceil((to - from) / kPhysicsPiece));
    const double step = n > 0 ? (to - from) / n : 0;
    Polygon points;
    points.reserve(n + 3);
    for (unsigned k = 0; step > 0; ++k) {
        const double theta = from + step * k;
        if (theta > to + kEpsilon) break;
        points.emplace_back(float(outerRadius * std::cos(theta)), float(outerRadius * std::sin(theta)));
    }
    points.emplace_back(float(innerRadius * std::cos(to)), float(innerRadius * std::sin(to)));
    points.emplace_back(float(innerRadius * std::cos(from)), float(innerRadius * std::sin(from)));
    if (angle >= kPi) {
        engine::log("Big angle");
        for (const Vec2& p : points) engine::log("Point: %f, %f", double(p.x), double(p.y));
    }
    return points;
}

// [SECTION] ArcShadowSprite

ArcShadowSprite* ArcShadowSprite::create(engine::Texture* texture,
                                         std::shared_ptr<const PolygonGeometry> whole,
                                         std::shared_ptr<const PolygonGeometry> peeking) {
    return createAndInit<ArcShadowSprite>(texture, std::move(whole), std::move(peeking));
}

bool ArcShadowSprite::init(engine::Texture* texture, std::shared_ptr<const PolygonGeometry> whole,
                           std::shared_ptr<const PolygonGeometry> peeking) {
    if (!initWithPolygon(texture, whole)) return false;
    whole_ = std::move(whole);
    peeking_ = std::move(peeking);
    return true;
}

bool ArcShadowSprite::isPeeking() const {
    if (!arc_ || !peeking_ || arc_->getDisplayedOpacity() < 255) return false;
    for (const engine::Node* node = arc_.get(); node; node = node->getParent())
        if (!node->isVisible()) return false;
    return arc_->isRunning();
}

void ArcShadowSprite::draw(engine::Renderer& renderer, const engine::AffineTransform& transform) {
    setPolygon(isPeeking() ? peeking_ : whole_);
    Sprite::draw(renderer, transform);
}
