#pragma once
// A square colour layer whose fragment shader draws an anti-aliased white ring: opaque between
// the inner and outer radius, fading to transparent over one pixel of its target (the content
// scale factor's pixels per point) on either side. The corner
// colours carry each corner's position in the unit square (red = x, green = y), which the shader
// reads as the fragment's position, so nothing may recolour the node after init.
#include <cstdint>
#include <vector>

#include "engine/render/ColorLayer.h"
#include "engine/render/ShaderProgram.h"

class CircleNode : public engine::ColorLayer {
public:
    ~CircleNode() override;

    /// The ring program for a square of `side` points: the radii and the one-texel blur are
    /// passed as fractions of the side (autoreleased; invalid, and logged, if the GL compile fails).
    static engine::ShaderProgram* getCircleShader(float inner, float outer, float side);

    /// The ring exactly as the shader draws it over a transparent target, worked out on the CPU:
    /// `width` × `height` premultiplied pixels (bottom row first) of a target at `pixelsPerPoint`,
    /// with the node's square centred at `centre` (target points). Levels make their ring
    /// textures this way: a software GL would first generate the shader's code (40-60 ms at a
    /// level's start) and then shade the whole square, nearly all of it empty.
    static std::vector<uint8_t> ringPixels(float inner, float outer, engine::Vec2 centre, int width,
                                           int height, float pixelsPerPoint);

    /// The vertex and fragment sources as compiled (the fragment body is fixed text).
    static const char* getVertexShaderSource();
    static const char* getFragmentShaderSource();

protected:
    friend class CircleMaker;
    CircleNode() = default;
    using ColorLayer::init;
    /// A (2·outer + 4)-point square with the ring program and the position-carrying corners.
    bool init(float inner, float outer);
};
