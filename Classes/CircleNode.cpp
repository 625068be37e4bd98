#include "Classes/CircleNode.h"

#include <algorithm>
#include <cmath>

#include "engine/base/RefPtr.h"
#include "engine/core/App.h"

using engine::Rgba8;
using engine::ShaderProgram;

namespace {

const char* kRingVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
#ifdef GL_ES
varying mediump vec2 v_position;
#else
varying vec2 v_position;
#endif
uniform mat4 u_projection;
void main() {
    gl_Position = u_projection * a_position;
    v_position = a_color.xy;
}
)";

// The body is fixed text: the ring's look (1-point fades at both edges) depends on it.
const char* kRingFragmentShader =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "varying vec4 v_fragmentColor; varying vec2 v_position; uniform float u_outerRadius; uniform float "
    "u_innerRadius; uniform float u_blur; void main() { float dist = distance(v_position, vec2(0.5, 0.5)); "
    "float "
    "alpha = 1.0 - smoothstep(u_innerRadius - u_blur, u_innerRadius, dist) + smoothstep(u_outerRadius, "
    "u_outerRadius + u_blur, dist); gl_FragColor = mix(vec4(1.0, 1.0, 1.0, 1.0), vec4(1.0, 1.0, 1.0, 0.0), "
    "alpha); }";

}  // namespace

CircleNode::~CircleNode() = default;

const char* CircleNode::getVertexShaderSource() {
    return kRingVertexShader;
}
const char* CircleNode::getFragmentShaderSource() {
    return kRingFragmentShader;
}

ShaderProgram* CircleNode::getCircleShader(float inner, float outer, float side) {
    // Compiling and linking costs milliseconds on a software GL, and a level builds several rings
    // in a row. Every ring node is drawn into its texture right after it is made, so one program
    // serves them all: each takes it with its own radii set.
    // Never destroyed: no GL call may run during static destruction, after the context is gone.
    static auto* shared = new engine::RefPtr<ShaderProgram>();
    if (!*shared || !(*shared)->isValid()) {
        *shared = ShaderProgram::createWithSources(kRingVertexShader, kRingFragmentShader);
        (*shared)->bindAttributeLocation(ShaderProgram::ATTRIBUTE_NAME_POSITION,
                                         ShaderProgram::VERTEX_ATTRIB_POSITION);
        (*shared)->bindAttributeLocation(ShaderProgram::ATTRIBUTE_NAME_COLOR,
                                         ShaderProgram::VERTEX_ATTRIB_COLOR);
        (*shared)->link();
        (*shared)->updateUniforms();
    }
    ShaderProgram* program = shared->get();
    program->setUniformFloat("u_outerRadius", outer / side);
    program->setUniformFloat("u_innerRadius", inner / side);
    // The fades span one texel of the target the ring is drawn into (one point at one pixel per
    // point), so edges stay one pixel soft on dense screens too.
    const float pixelsPerPoint = std::max(1.0f, engine::App::getInstance().getContentScaleFactor());
    program->setUniformFloat("u_blur", 1.0f / (side * pixelsPerPoint));
    return program;
}

std::vector<uint8_t> CircleNode::ringPixels(float inner, float outer, engine::Vec2 centre, int width,
                                            int height, float pixelsPerPoint) {
    std::vector<uint8_t> pixels(size_t(std::max(0, width)) * size_t(std::max(0, height)) * 4, 0);
    // What the shader gets: the square's side, its radii and blur as fractions of it, and each
    // fragment's place in the unit square interpolated across it.
    const float side = 2 * outer + 4;
    const float scale = std::max(1.0f, pixelsPerPoint);
    const float innerRadius = inner / side, outerRadius = outer / side, blur = 1.0f / (side * scale);
    const float x0 = (centre.x - side / 2) * pixelsPerPoint, y0 = (centre.y - side / 2) * pixelsPerPoint;
    const float squarePixels = side * pixelsPerPoint;
    auto smoothstep = [](float edge0, float edge1, float x) {
        const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    // Only the band can be other than transparent: each row is worked out from the first column
    // whose centre may lie within the outer fade to the last (a pixel of margin each way).
    const float reach = (outerRadius + blur) * squarePixels + 1;
    const float centreX = x0 + squarePixels / 2, centreY = y0 + squarePixels / 2;
    for (int row = 0; row < height; ++row) {
        const float dy = float(row) + 0.5f - centreY;
        if (std::fabs(dy) > reach) continue;
        const float half = std::sqrt(std::max(0.0f, reach * reach - dy * dy));
        const int first = std::max(0, int(std::floor(centreX - half))),
                  last = std::min(width - 1, int(std::ceil(centreX + half)));
        const float v = (float(row) + 0.5f - y0) / squarePixels;
        if (v < 0 || v > 1) continue;  // outside the square: nothing drawn
        uint8_t* out = pixels.data() + size_t(row) * size_t(width) * 4;
        for (int column = first; column <= last; ++column) {
            const float u = (float(column) + 0.5f - x0) / squarePixels;
            if (u < 0 || u > 1) continue;
            const float dist = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
            const float alpha = 1.0f - smoothstep(innerRadius - blur, innerRadius, dist) +
                                smoothstep(outerRadius, outerRadius + blur, dist);
            // White at (1 - alpha), blended "over" nothing: every channel is that coverage.
            const auto coverage = uint8_t(std::lround(std::clamp(1.0f - alpha, 0.0f, 1.0f) * 255.0f));
            std::fill(out + size_t(column) * 4, out + size_t(column) * 4 + 4, coverage);
        }
    }
    return pixels;
}

bool CircleNode::init(float inner, float outer) {
    const float side = 2 * outer + 4;
    if (!ColorLayer::init(Rgba8(0, 255, 0, 255), side, side)) return false;
    setProgram(getCircleShader(inner, outer, side));
    // Each corner's position in the unit square, read by the shader as red and green.
    setCornerColor(Corner::BottomLeft, Rgba8(0, 0, 0, 255));
    setCornerColor(Corner::BottomRight, Rgba8(255, 0, 0, 255));
    setCornerColor(Corner::TopLeft, Rgba8(0, 255, 0, 255));
    setCornerColor(Corner::TopRight, Rgba8(255, 255, 0, 255));
    return true;
}
