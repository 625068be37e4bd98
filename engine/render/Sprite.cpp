/*
 * Draws a textured rectangle or shared polygon geometry, tinted with the node's displayed colour
 * and opacity. Creation with an image leads through initWithTexture to setTextureRect, which
 * stores the rectangle, drops any polygon, sets the content size and rebuilds the cached quad.
 * Because the quad is cached, a change of texture, rectangle or flip has to reach updateQuad, with
 * the texture assigned first, since the coordinates are computed from it. Tint, blend and program
 * are read afresh in draw, so their setters only store a value.
 */
#include "engine/render/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/FrameAtlas.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/TextureStore.h"

namespace engine {

// [SECTION] Creation

Sprite* Sprite::create() {
    return createAndInit<Sprite>();
}

Sprite* Sprite::create(const std::string& imageName) {
    Sprite* sprite = createAndInit<Sprite>();
    sprite->initWithFile(imageName);
    return sprite;
}

Sprite* Sprite::create(const std::string& imageName, const Rect& rect) {
    Sprite* sprite = createAndInit<Sprite>();
    sprite->initWithFileRect(imageName, rect);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Size size = texture ? texture->getContentSize() : Size::ZERO;
    return createWithTexture(texture, Rect(0, 0, size.width, size.height));
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    Sprite* sprite = createAndInit<Sprite>();
    sprite->initWithTexture(texture, rect);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = createAndInit<Sprite>();
    sprite->initWithSpriteFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithFrame(const std::string& name) {
    Sprite* sprite = createAndInit<Sprite>();
    sprite->initWithFrame(name);
    return sprite;
}

Sprite* Sprite::createWithPolygon(Texture* texture, std::shared_ptr<const PolygonGeometry> polygon) {
    Sprite* sprite = createAndInit<Sprite>();
    sprite->initWithPolygon(texture, std::move(polygon));
    return sprite;
}

// The anchor starts at the centre. Without a texture every coordinate comes out as zero, so the
// quad can be built before an image is set.
bool Sprite::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    updateQuad();
    return true;
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) {
    texture_ = texture;
    setTextureRect(rect);
    return true;
}

bool Sprite::initWithFile(const std::string& imageName) {
    Texture* texture = TextureStore::getInstance().addImage(imageName);
    if (!texture) return true;  // logged by the cache; an empty sprite keeps the frame going
    Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithFileRect(const std::string& imageName, const Rect& rect) {
    Texture* texture = TextureStore::getInstance().addImage(imageName);
    if (!texture) return true;
    return initWithTexture(texture, rect);
}

// A null frame leaves the sprite empty and still reports success, as a missing image file does.
bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return true;
    return initWithTexture(frame->getTexture(), frame->getRect());
}

bool Sprite::initWithFrame(const std::string& name) {
    return initWithSpriteFrame(FrameAtlas::getInstance().frame(name));
}

bool Sprite::initWithPolygon(Texture* texture, std::shared_ptr<const PolygonGeometry> polygon) {
    Size size = texture ? texture->getContentSize() : Size::ZERO;
    initWithTexture(texture, Rect(0, 0, size.width, size.height));
    // This has to follow initWithTexture, which ends in setTextureRect and would reset the polygon
    // again.
    polygon_ = std::move(polygon);
    return true;
}

// [SECTION] Texture

void Sprite::setTexture(Texture* texture) {
    if (texture == texture_.get()) return;
    // A sprite that already shows a rectangle keeps it, and its content size, when the texture is
    // swapped; only a sprite with an empty rectangle takes the new texture's full size.
    bool hadRect = rect_.size.width > 0 || rect_.size.height > 0;
    texture_ = texture;
    if (!hadRect && texture) {
        Size size = texture->getContentSize();
        setTextureRect(Rect(0, 0, size.width, size.height));
    } else {
        // The rectangle is unchanged, but its texture coordinates depend on the new texture's
        // pixel size, content scale and origin.
        updateQuad();
    }
}

// Unlike the pointer overload, this one always shows the whole image. A failed load sets an empty
// rectangle, so the content size drops to zero as well.
void Sprite::setTexture(const std::string& imageName) {
    Texture* texture = TextureStore::getInstance().addImage(imageName);
    texture_ = texture;
    polygon_.reset();
    Size size = texture ? texture->getContentSize() : Size::ZERO;
    setTextureRect(Rect(0, 0, size.width, size.height));
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    polygon_.reset();
    setContentSize(rect.size);
    updateQuad();
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    texture_ = frame->getTexture();
    setTextureRect(frame->getRect());
}

void Sprite::setSpriteFrame(const std::string& name) {
    setSpriteFrame(FrameAtlas::getInstance().frame(name));
}

// Turns y-up content points into image points measured from the top, then into 0..1 of the pixel
// size. For a 200 x 100 pixel texture of scale 2 and a rectangle at (10, 20) of 40 x 30, point (0,
// 0) is image point (10, 50), so u = 10 * 2 / 200 = 0.1 and v = 50 * 2 / 100 = 1. A bottom-left
// origin turns that v into 0. Points outside the rectangle are not clamped.
Vec2 Sprite::getTextureCoordinateForPoint(Vec2 contentPoint) const {
    if (!texture_) return Vec2::ZERO;
    const float scale = texture_->getContentScale();
    const float width = float(texture_->getPixelsWide()), height = float(texture_->getPixelsHigh());
    const float imageX = rect_.origin.x + contentPoint.x;
    const float imageY = rect_.origin.y + (rect_.size.height - contentPoint.y);
    const float u = imageX * scale / width;
    const float v = imageY * scale / height;
    return Vec2(u, texture_->getOrigin() == Texture::Origin::TopLeft ? v : 1.0f - v);
}

// Null goes back to the quad, which is kept up to date while a polygon is set.
void Sprite::setPolygon(std::shared_ptr<const PolygonGeometry> polygon) {
    polygon_ = std::move(polygon);
}

void Sprite::setFlippedX(bool flipped) {
    flippedX_ = flipped;
    updateQuad();
}

void Sprite::setFlippedY(bool flipped) {
    flippedY_ = flipped;
    updateQuad();
}

void Sprite::setProgram(ShaderProgram* program) {
    program_ = program;
}

// Corners are stored bottom left, bottom right, top left, top right, the order kQuadIndices in
// draw relies on. A flip swaps texture coordinates and leaves positions alone, so the content size
// and anchor are unaffected: with u from 0.1 to 0.5, flipping in x makes the left edge sample 0.5.
// Vertices stay white because the tint is passed at draw time.
void Sprite::updateQuad() {
    const float w = rect_.size.width, h = rect_.size.height;
    Vec2 bottomLeft = getTextureCoordinateForPoint(Vec2(0, 0));
    Vec2 topRight = getTextureCoordinateForPoint(Vec2(w, h));
    float u0 = bottomLeft.x, u1 = topRight.x, v0 = bottomLeft.y, v1 = topRight.y;
    if (flippedX_) std::swap(u0, u1);
    if (flippedY_) std::swap(v0, v1);
    const float xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        quad_[i].x = xs[i];
        quad_[i].y = ys[i];
        quad_[i].z = 0;
        quad_[i].color = Rgba8::WHITE;
        quad_[i].u = us[i];
        quad_[i].v = vs[i];
    }
}

// [SECTION] Drawing

void Sprite::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_) return;
    const uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    Rgb8 color = getDisplayedColor();
    Rgba8 tint(color, opacity);
    if (blend_ != BlendFunc::ALPHA_NON_PREMULTIPLIED) {
        // Premultiplied texels: the tint's colour carries its opacity too.
        tint.r = uint8_t((unsigned(color.r) * opacity + 127) / 255);
        // Adding 127 before dividing rounds to the nearest value: 201 at opacity 128 gives 25855 /
        // 255 = 101, where plain truncation would give 100. At opacity 255 the colour is
        // unchanged.
        tint.g = uint8_t((unsigned(color.g) * opacity + 127) / 255);
        tint.b = uint8_t((unsigned(color.b) * opacity + 127) / 255);
    }
    DrawState state{texture_.get(), program_.get(), blend_};
    if (polygon_) {
        renderer.drawTriangles(state, polygon_->vertices.data(), polygon_->vertices.size(),
                               polygon_->indices.data(), polygon_->indices.size(), transform, tint);
        return;
    }
    // Both triangles share the diagonal between corners 1 and 2 and wind counter-clockwise with y
    // up.
    static const uint16_t kQuadIndices[6] = {0, 1, 2, 3, 2, 1};
    renderer.drawTriangles(state, quad_, 4, kQuadIndices, 6, transform, tint);
}

}  // namespace engine
