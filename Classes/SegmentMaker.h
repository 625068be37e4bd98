#pragma once
// Turns one arc of a ring (its angular size, the ring's inner and outer radius) into a sprite
// and into convex physics polygons. Arcs are built centred on the upward direction, from
// π/2 − angle/2 to π/2 + angle/2 counter-clockwise; the caller turns the node into place.
//
//     SegmentMaker maker;                  // one per orbit
//     maker.setRadius(82, 102);
//     maker.angle = 0.25 * 2 * M_PI;       // radians
//     Sprite* arc = maker.makeSprite();    // the ring texture is rendered on first use
//     auto polygons = maker.makePhysicsPolygons();
// The ring texture is rendered once per pair of radii (and marks) for the whole process (a second
// maker with the same radii reuses it); only the small triangle strip is built per arc. Angles are
// radians, lengths points. Limits: innerRadius ≥ 2; an angle of 0 or less (or NaN) gives an empty
// sprite, no strip and no polygons.
// With marks set (colour-blind shapes), the texture also carries that colour's symbol along the
// ring, one in the middle of every arc; it is a texture of its own per colour on the same atlas,
// so arcs with marks cost no more draw calls than plain ones.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Sprite.h"
#include "engine/render/Types.h"

/// The drop shadow of an arc (SegmentMaker::makeShadowSprite). While the arc it lies under is
/// fully opaque, only the parts that can show are drawn: bands along the inner and outer edges
/// and the ends, as deep as the shadow's offset (the rest lies under the arc, which is drawn over
/// every shadow). While the arc is see-through (fading, hidden, gone) the whole shadow is drawn.
class ArcShadowSprite : public engine::Sprite {
public:
    /// `arc` is the sprite the shadow lies under; `peeking` the geometry of the parts that show.
    static ArcShadowSprite* create(engine::Texture* texture,
                                   std::shared_ptr<const engine::PolygonGeometry> whole,
                                   std::shared_ptr<const engine::PolygonGeometry> peeking);
    void setArc(engine::Node* arc) { arc_ = arc; }
    engine::Node* getArc() const { return arc_.get(); }
    /// Whether the next draw takes only the peeking parts (the arc is opaque and on stage).
    bool isPeeking() const;

    void draw(engine::Renderer& renderer, const engine::AffineTransform& transform) override;

protected:
    ArcShadowSprite() = default;
    using Sprite::init;
    bool init(engine::Texture* texture, std::shared_ptr<const engine::PolygonGeometry> whole,
              std::shared_ptr<const engine::PolygonGeometry> peeking);

private:
    engine::RefPtr<engine::Node> arc_;
    std::shared_ptr<const engine::PolygonGeometry> whole_, peeking_;
};

class SegmentMaker {
public:
    using Polygon = std::vector<engine::Vec2>;

    /// Angular size of the next arc, radians; set before each arc.
    double angle = 0;
    double innerRadius = 0;
    double outerRadius = 0;
    /// The sprite of the rendered ring texture, kept until the radii change.
    engine::RefPtr<engine::Sprite> ringSprite;

    /// Keeps the cached ring unless either radius moves by more than 2^-23.
    void setRadius(double inner, double outer);
    /// The symbol of palette colour `colourIndex` (ColourShapes) drawn into the ring for arcs of
    /// `colour`; -1 for a plain ring (the default). `widestArc` (radians) is the widest arc that
    /// will be cut: up to half a turn, the texture holds the ring's upper half only.
    void setMarks(int colourIndex, engine::Rgb8 colour = engine::Rgb8::WHITE, double widestArc = 7);
    /// Renders (or takes from the process-wide cache) the ring texture into `ringSprite`.
    void prepareSprite();
    /// The arc of the current `angle` (autoreleased): the whole ring sprite at a full turn,
    /// otherwise makeSpriteAsCircle(). Takes the ring sprite's scale and blend function.
    engine::Sprite* makeSprite();
    /// The arc as a textured triangle strip on the ring texture.
    engine::Sprite* makeSpriteAsCircle();
    /// One polygon below half a turn, otherwise two that meet at the top.
    std::vector<Polygon> makePhysicsPolygons() const;
    /// The outer arc from `from` to `to` in pieces of at most 20 degrees, then the inner corners
    /// at `to` and `from`; convex and counter-clockwise, in the ring's frame (centre at origin).
    Polygon makePhysicsPolygon(double from, double to) const;

    /// The coarse strip over the arc's span (36-degree pieces, 4 points past the outer radius)
    /// for a texture square of side `a` points, texture coordinates (x/a, y/a) as on a texture of
    /// its own. Drawing uses makeDrawnArcGeometry, which hugs the ring. Needs no GL.
    engine::PolygonGeometry makeArcGeometry(double a) const;
    /// The strip makeSpriteAsCircle draws, on the same square: the arc's span in pieces short
    /// enough to hug the ring (its outer chords within a point of the circle), 2
    /// `pixel`s past each radius, plus a transparent pair of points one `pixel` (points) past
    /// each end, so the vertex colour fades the end over one pixel. Needs no GL.
    engine::PolygonGeometry makeDrawnArcGeometry(double a, double pixel) const;
    /// The parts of the arc's shadow that can show past the arc, for a shadow `offset` points
    /// below it on screen in any direction: on the same square as makeDrawnArcGeometry, a grid
    /// of the span whose cells cover the bands within `offset` + `pixel` of the inner and outer
    /// edges, and the whole width within that of each end (with the same fading pairs). Needs no GL.
    engine::PolygonGeometry makeShadowPeekGeometry(double a, double pixel, double offset) const;
    /// The arc's shadow for an offset of `offset` points (autoreleased): an ArcShadowSprite for a
    /// partial arc (call setArc with the arc it lies under), a plain arc sprite for a whole turn.
    engine::Sprite* makeShadowSprite(double offset);
    /// Whether `angle` is a real arc (more than 0).
    bool hasSize() const;
    /// The square side (points) of the ring texture for the current radii.
    double getRingTextureSide() const;

    /// How many ring textures have been rendered in this process.
    static size_t getRingRenderCount();
    /// Ring textures kept for reuse (a level's worth, marks included).
    static constexpr size_t CACHED_RINGS = 24;
    /// Forgets the process-wide ring textures (tests; the GL context is going away).
    static void clearRingCache();

private:
    /// The render target holding `ringSprite`'s texture: each arc keeps it, so that its place on
    /// the atlas page is not given to another ring while the arc is shown.
    engine::RefPtr<engine::Node> ringTarget_;
    int marksColour_ = -1;
    engine::Rgb8 marksTint_ = engine::Rgb8::WHITE;
    bool upperHalf_ = false;
};
