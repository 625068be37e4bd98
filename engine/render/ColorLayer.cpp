#include "engine/render/ColorLayer.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/render/ShaderProgram.h"

namespace engine {

ColorLayer* ColorLayer::create(const Rgba8& color) {
    Size size = App::getInstance().designSize();
    return create(color, size.width, size.height);
}

ColorLayer* ColorLayer::create(const Rgba8& color, float width, float height) {
    return createAndInit<ColorLayer>(color, width, height);
}

bool ColorLayer::init() {
    return init(Rgba8::TRANSPARENT, 0, 0);
}

bool ColorLayer::init(const Rgba8& color, float width, float height) {
    for (auto& corner : corners_) corner = color;
    Node::setColor(color.rgb());
    Node::setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void ColorLayer::setColor(const Rgb8& color) {
    Node::setColor(color);
    for (auto& corner : corners_) {
        corner.r = color.r;
        corner.g = color.g;
        corner.b = color.b;
    }
}

void ColorLayer::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    for (auto& corner : corners_) corner.a = opacity;
}

void ColorLayer::setCornerColor(Corner corner, const Rgba8& color) {
    corners_[static_cast<int>(corner)] = color;
}

void ColorLayer::setProgram(ShaderProgram* program) {
    program_ = program;
}

void ColorLayer::draw(Renderer& renderer, const AffineTransform& transform) {
    const Size size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    // The corners hold this layer's own colour and opacity; what the parents add through
    // cascading is the displayed value over the own one.
    const Rgb8 own = getColor(), shown = getDisplayedColor();
    const float opacityFactor = getOpacity() > 0 ? float(getDisplayedOpacity()) / getOpacity() : 0.0f;
    const float rFactor = own.r > 0 ? float(shown.r) / own.r : 1.0f;
    const float gFactor = own.g > 0 ? float(shown.g) / own.g : 1.0f;
    const float bFactor = own.b > 0 ? float(shown.b) / own.b : 1.0f;
    const bool custom = program_ != nullptr;
    const bool premultiply = blend_ == BlendFunc::ALPHA_PREMULTIPLIED;
    const float xs[4] = {0, size.width, 0, size.width}, ys[4] = {0, 0, size.height, size.height};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        Rgba8 c = corners_[i];
        if (!custom) {  // a custom program reads the corners as data: hand them over unchanged
            auto scale = [](uint8_t value, float factor) {
                return uint8_t(std::min(255.0f, value * factor + 0.5f));
            };
            c = {scale(c.r, rFactor), scale(c.g, gFactor), scale(c.b, bFactor), scale(c.a, opacityFactor)};
            if (premultiply)
                c = {uint8_t(c.r * c.a / 255), uint8_t(c.g * c.a / 255), uint8_t(c.b * c.a / 255), c.a};
        }
        quad[i].x = xs[i];
        quad[i].y = ys[i];
        quad[i].color = c;
        quad[i].u = quad[i].v = 0.5f;
    }
    // An opaque layer replaces what is under it whatever the alpha blend, so it is offered as a
    // backdrop (drawBackdrop: the frame's clear, a kept picture, or a quad drawn over the rest).
    BlendFunc blend = blend_;
    const bool alphaBlend =
        blend == BlendFunc::ALPHA_PREMULTIPLIED || blend == BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (!custom && alphaBlend && quad[0].color.a == 255 && quad[1].color.a == 255 && quad[2].color.a == 255 &&
        quad[3].color.a == 255)
        blend = BlendFunc::DISABLE;
    // An unblended fill of the standard program may stand for the whole frame's background.
    if (!custom && blend == BlendFunc::DISABLE)
        renderer.drawBackdrop(quad, transform);
    else
        renderer.drawQuad({nullptr, program_.get(), blend}, quad, transform);
}

}  // namespace engine
