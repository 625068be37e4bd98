#pragma once
// A textured rectangle or textured polygon, tinted by the node's displayed colour and opacity.
//
//     auto* disc = Sprite::create("Images/Game/central_node.png");   // empty sprite if missing
//     disc->setColor({238, 204, 102});
// The content size is the texture rectangle in points. Polygon geometry (setPolygon) replaces
// the quad but keeps the content size, so the anchor still refers to the texture rectangle.
#include <memory>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"
#include "engine/render/Types.h"

namespace engine {

class ShaderProgram;

class Sprite : public Node {
public:
    /// An empty sprite (no texture, nothing drawn).
    static Sprite* create();
    /// The image resource; a missing file logs once and gives an empty sprite (never null).
    static Sprite* create(const std::string& imageName);
    static Sprite* create(const std::string& imageName, const Rect& rect);
    static Sprite* createWithTexture(Texture* texture);
    /// `rect` in points, origin at the top-left of the texture image.
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithFrame(const std::string& name);
    /// A sprite drawing the geometry on the texture; the content size is the texture's.
    static Sprite* createWithPolygon(Texture* texture, std::shared_ptr<const PolygonGeometry> polygon);

    // [SECTION] Texture
    void setTexture(Texture* texture);
    /// Loads through the texture cache; a missing file leaves the sprite empty.
    void setTexture(const std::string& imageName);
    Texture* getTexture() const { return texture_.get(); }
    /// Also sets the content size to the rectangle's size (and goes back to a quad).
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }
    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& name);
    /// GL texture coordinate of a point in the sprite's content space (points, y up) within its
    /// texture rectangle: what a polygon vertex at that point should sample.
    Vec2 getTextureCoordinateForPoint(Vec2 contentPoint) const;

    // [SECTION] Geometry
    void setPolygon(std::shared_ptr<const PolygonGeometry> polygon);
    const PolygonGeometry* getPolygon() const { return polygon_.get(); }
    std::shared_ptr<const PolygonGeometry> getSharedPolygon() const { return polygon_; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // [SECTION] Drawing state
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    /// Null is the standard program.
    void setProgram(ShaderProgram* program);
    ShaderProgram* getProgram() const { return program_.get(); }

    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    Sprite() = default;
    bool init() override;
    bool initWithTexture(Texture* texture, const Rect& rect);
    bool initWithFile(const std::string& imageName);
    bool initWithFileRect(const std::string& imageName, const Rect& rect);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithFrame(const std::string& name);
    bool initWithPolygon(Texture* texture, std::shared_ptr<const PolygonGeometry> polygon);
    void updateQuad();

private:
    RefPtr<Texture> texture_;
    RefPtr<ShaderProgram> program_;
    Rect rect_;
    Vertex quad_[4];
    std::shared_ptr<const PolygonGeometry> polygon_;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
    bool flippedX_ = false, flippedY_ = false;
};

}  // namespace engine
