#pragma once
// A rectangle with its own colour at each corner (bottom-left, bottom-right, top-left,
// top-right). setColor and setOpacity recolour all four corners.
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace engine {

class ShaderProgram;

class ColorLayer : public Node {
public:
    enum class Corner { BottomLeft = 0, BottomRight = 1, TopLeft = 2, TopRight = 3 };

    /// The size of the window in design points.
    static ColorLayer* create(const Rgba8& color);
    static ColorLayer* create(const Rgba8& color, float width, float height);

    void setColor(const Rgb8& color) override;
    void setOpacity(uint8_t opacity) override;
    void setCornerColor(Corner corner, const Rgba8& color);
    Rgba8 getCornerColor(Corner corner) const { return corners_[static_cast<int>(corner)]; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    /// Null is the standard program; a custom one gets the corner colours as "a_color".
    void setProgram(ShaderProgram* program);
    ShaderProgram* getProgram() const { return program_.get(); }

    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    ColorLayer() = default;
    bool init() override;
    virtual bool init(const Rgba8& color, float width, float height);

private:
    Rgba8 corners_[4];
    RefPtr<ShaderProgram> program_;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace engine
