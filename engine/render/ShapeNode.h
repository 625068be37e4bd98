#pragma once
// Primitives kept in a list and drawn every frame: dots, thick segments with round ends,
// filled polygons with an optional border. Colours are 0..1, not premultiplied.
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace engine {

class ShapeNode : public Node {
public:
    static ShapeNode* create();

    /// A filled disc of `radius` points.
    void drawDot(const Vec2& position, float radius, const RgbaF& color);
    /// A line `radius` points either side of the axis, with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const RgbaF& color);
    /// A convex polygon (counter-clockwise); a border of `borderWidth` points when above 0.
    void drawPolygon(const Vec2* points, size_t count, const RgbaF& fill, float borderWidth,
                     const RgbaF& borderColor);
    /// Forgets every primitive (keeps the buffers' capacity).
    void clear();
    size_t getVertexCount() const { return vertices_.size(); }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    ShapeNode() = default;

private:
    void addTriangleFan(const Vec2& centre, const Vec2* rim, size_t count, Rgba8 color);
    void addQuad(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, Rgba8 color);

    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace engine
