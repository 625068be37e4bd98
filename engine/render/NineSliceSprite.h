#pragma once
// An image stretched to a preferred size by nine slices: the corners keep their size, the
// edges stretch along one axis, the centre along both.
//
//     auto* frame = NineSliceSprite::create("Images/Support/framed_rect.png", Rect(10, 10, 12, 12));
//     frame->setPreferredSize(Size(200, 80));
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

class NineSliceSprite : public Node {
public:
    /// `capInsets` is the stretchable centre in points of the image (origin top-left); an empty
    /// rectangle means the middle third in each direction. A missing image logs once and gives an
    /// empty node (never null).
    static NineSliceSprite* create(const std::string& imageName, const Rect& capInsets = Rect::ZERO);
    static NineSliceSprite* createWithTexture(Texture* texture, const Rect& capInsets = Rect::ZERO);

    /// The drawn size in points (also the content size). Smaller than the corners: the corners shrink.
    void setPreferredSize(const Size& size);
    Size getPreferredSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    Size getOriginalSize() const;
    Texture* getTexture() const { return texture_.get(); }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    NineSliceSprite() = default;
    using Node::init;
    bool init(const std::string& imageName, const Rect& capInsets);
    bool init(Texture* texture, const Rect& capInsets);

private:
    void rebuild();

    RefPtr<Texture> texture_;
    Rect capInsets_;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
    Vertex vertices_[16];
    uint16_t indices_[54];
    bool dirty_ = true;
};

}  // namespace engine
