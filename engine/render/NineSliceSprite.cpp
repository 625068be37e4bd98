/*
 * Draws a texture as a 4 by 4 grid of vertices forming nine quads, so that the borders keep their
 * size while the middle stretches. Changes to the size or insets just set dirty_, and the next
 * draw with a texture rebuilds the geometry before sending it. Colour, opacity and blending are
 * applied at draw time and need no rebuild.
 */
#include "engine/render/NineSliceSprite.h"

#include "engine/render/TextureStore.h"

namespace engine {

NineSliceSprite* NineSliceSprite::create(const std::string& imageName, const Rect& capInsets) {
    return createAndInit<NineSliceSprite>(imageName, capInsets);
}

NineSliceSprite* NineSliceSprite::createWithTexture(Texture* texture, const Rect& capInsets) {
    return createAndInit<NineSliceSprite>(texture, capInsets);
}

bool NineSliceSprite::init(const std::string& imageName, const Rect& capInsets) {
    // A missing image is logged by the cache; the node stays empty and draws nothing.
    return init(TextureStore::getInstance().addImage(imageName), capInsets);
}

// Succeeds even with a null texture, leaving a node of zero size. The base setContentSize is
// called directly, so dirty_ is set here by hand.
bool NineSliceSprite::init(Texture* texture, const Rect& capInsets) {
    texture_ = texture;
    capInsets_ = capInsets;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    Node::setContentSize(getOriginalSize());
    dirty_ = true;
    return true;
}

Size NineSliceSprite::getOriginalSize() const {
    return texture_ ? texture_->getContentSize() : Size::ZERO;
}

void NineSliceSprite::setPreferredSize(const Size& size) {
    setContentSize(size);
}

void NineSliceSprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    dirty_ = true;
}

void NineSliceSprite::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    dirty_ = true;
}

void NineSliceSprite::rebuild() {
    dirty_ = false;
    const Size image = getOriginalSize();
    Rect insets = capInsets_;
    // One empty dimension is enough to replace the whole rectangle with the middle third: a 30 by
    // 30 image gets (10, 10, 10, 10).
    if (insets.size.width <= 0 || insets.size.height <= 0)
        insets = Rect(image.width / 3, image.height / 3, image.width / 3, image.height / 3);
    const Size size = getContentSize();

    // Destination edges; corners shrink together when the preferred size is smaller than they are.
    float left = insets.getMinX(), right = image.width - insets.getMaxX();
    float top = insets.getMinY(), bottom = image.height - insets.getMaxY();
    if (left + right > size.width && left + right > 0) {
        // Borders of 10 and 10 in a width of 10 give k = 0.5, so both become 5 and the middle
        // column has no width. The image coordinates below keep the unscaled insets, so corners
        // are squeezed, not cropped.
        const float k = size.width / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > size.height && top + bottom > 0) {
        const float k = size.height / (top + bottom);
        top *= k;
        bottom *= k;
    }
    const float xs[4] = {0, left, size.width - right, size.width};
    const float ys[4] = {0, bottom, size.height - top, size.height};
    // The same grid in image points (y from the top row).
    const float imageXs[4] = {0, insets.getMinX(), insets.getMaxX(), image.width};
    // Runs from large to small because row 0 is the bottom of the sprite, while image y counts
    // down from the top.
    const float imageYs[4] = {image.height, insets.getMaxY(), insets.getMinY(), 0};

    const float scale = texture_ ? texture_->getContentScale() : 1;
    const float pixelsWide = texture_ ? float(texture_->getPixelsWide()) : 1;
    const float pixelsHigh = texture_ ? float(texture_->getPixelsHigh()) : 1;
    const bool topLeft = !texture_ || texture_->getOrigin() == Texture::Origin::TopLeft;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            Vertex& v = vertices_[row * 4 + column];
            v.x = xs[column];
            v.y = ys[row];
            v.z = 0;
            v.color = Rgba8::WHITE;
            // Insets are in points, so the content scale turns them into pixels before dividing by
            // the texture size: x = 10 at scale 2 in a texture 64 pixels wide is 20 / 64.
            v.u = imageXs[column] * scale / pixelsWide;
            const float t = imageYs[row] * scale / pixelsHigh;
            v.v = topLeft ? t : 1.0f - t;
        }
    int k = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // Bottom-left vertex of the cell; +1 is its right neighbour and +4 the one above. The
            // last cell starts at 10 and reaches vertex 15, and nine cells of six indices fill all
            // 54 entries.
            const auto bl = uint16_t(row * 4 + column);
            const uint16_t quad[6] = {
                bl, uint16_t(bl + 1), uint16_t(bl + 4), uint16_t(bl + 5), uint16_t(bl + 4), uint16_t(bl + 1)};
            for (uint16_t index : quad) indices_[k++] = index;
        }
}

void NineSliceSprite::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_) return;
    if (dirty_) rebuild();
    const uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    const Rgb8 color = getDisplayedColor();
    Rgba8 tint(color, opacity);
    // Other blend modes get a tint whose colour is already multiplied by opacity: red 200 at
    // opacity 128 becomes 25600 / 255 = 100. The vertices stay white, so the tint alone carries
    // the node's colour.
    if (blend_ != BlendFunc::ALPHA_NON_PREMULTIPLIED)
        tint = Rgba8(uint8_t(unsigned(color.r) * opacity / 255), uint8_t(unsigned(color.g) * opacity / 255),
                       uint8_t(unsigned(color.b) * opacity / 255), opacity);
    renderer.drawTriangles({texture_.get(), nullptr, blend_}, vertices_, 16, indices_, 54, transform, tint);
}

}  // namespace engine
