/*
 * Pairs a texture with a rectangle of it in points. Frames are autoreleased, so a caller that
 * keeps one must hold its own reference.
 */
#include "engine/render/SpriteFrame.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect) {
    // The constructor is protected; this local subclass makes it reachable and adds no data.
    struct Creatable : SpriteFrame {};
    auto* frame = new Creatable();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(Texture* texture) {
    Size size = texture ? texture->getContentSize() : Size::ZERO;
    return create(texture, Rect(0, 0, size.width, size.height));
}

}  // namespace engine
