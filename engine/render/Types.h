#pragma once
// Plain drawing types shared by the renderer and the drawable nodes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

/// One vertex as the renderer sends it: position in points (world space once submitted),
/// colour, texture coordinate in GL texture space (0..1, v = 0 at the first uploaded row).
struct Vertex {
    float x = 0, y = 0, z = 0;
    Rgba8 color;
    float u = 0, v = 0;
};
static_assert(sizeof(Vertex) == 24, "Vertex is sent to GL as one interleaved array");

/// Source and destination factors (GL enums). With SRC_ALPHA sources the alpha channel is
/// composited as premultiplied "over" (ONE, ONE_MINUS_SRC_ALPHA), so what lands in a render
/// target is premultiplied and can be drawn again with ALPHA_PREMULTIPLIED.
struct BlendFunc {
    uint32_t src = 1;       // GL_ONE
    uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    static const BlendFunc DISABLE;                  // ONE, ZERO
    static const BlendFunc ALPHA_PREMULTIPLIED;      // ONE, ONE_MINUS_SRC_ALPHA
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;  // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
    static const BlendFunc ADDITIVE;                 // SRC_ALPHA, ONE
};

inline constexpr BlendFunc BlendFunc::DISABLE{1, 0};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{1, 0x0303};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{0x0302, 0x0303};
inline constexpr BlendFunc BlendFunc::ADDITIVE{0x0302, 1};

/// Triangle geometry of a sprite in the sprite's own space (points, origin at the lower-left
/// corner of its content box). Texture coordinates are final GL coordinates on the sprite's
/// texture. `label` names the geometry in logs; `rect` is the source rectangle it came from
/// (empty when generated).
struct PolygonGeometry {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    Rect rect;
    std::string label;
};

}  // namespace engine
