#pragma once
// A named rectangle of a texture, in points (origin top-left of the texture image).
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture* texture, const Rect& rect);
    /// The whole texture.
    static SpriteFrame* create(Texture* texture);

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }

protected:
    SpriteFrame() = default;

private:
    RefPtr<Texture> texture_;
    Rect rect_;
};

}  // namespace engine
