/*
 * Colour values in three shapes: 8-bit RGB, 8-bit RGBA and float RGBA. An Rgb8 turns into an
 * opaque Rgba8 implicitly and rgb() drops the alpha again, while the step to floats must be
 * spelled out. Default-constructed colours are opaque white.
 */
#pragma once
#include <cstdint>

namespace engine {

struct Rgb8 {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Rgb8() = default;
    constexpr Rgb8(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    constexpr bool operator==(Rgb8 o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(Rgb8 o) const { return !(*this == o); }

    static const Rgb8 WHITE, BLACK, GRAY;
};

struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Rgba8() = default;
    constexpr Rgba8(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Not explicit, so an Rgb8 can stand wherever an Rgba8 is expected.
    constexpr Rgba8(Rgb8 c, uint8_t alpha = 255) : r(c.r), g(c.g), b(c.b), a(alpha) {}
    constexpr bool operator==(Rgba8 o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(Rgba8 o) const { return !(*this == o); }
    constexpr Rgb8 rgb() const { return {r, g, b}; }

    static const Rgba8 WHITE, BLACK, TRANSPARENT;
};

/// Components 0 to 1.
struct RgbaF {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr RgbaF() = default;
    constexpr RgbaF(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Dividing by 255 makes the ends exact: 0 gives 0 and 255 gives 1, with 166 about 0.651.
    constexpr explicit RgbaF(Rgba8 c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    constexpr bool operator==(RgbaF o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Defined out here because a struct is still incomplete inside its own body.
inline constexpr Rgb8 Rgb8::WHITE{255, 255, 255};
inline constexpr Rgb8 Rgb8::BLACK{0, 0, 0};
inline constexpr Rgb8 Rgb8::GRAY{166, 166, 166};
inline constexpr Rgba8 Rgba8::WHITE{255, 255, 255, 255};
inline constexpr Rgba8 Rgba8::BLACK{0, 0, 0, 255};
inline constexpr Rgba8 Rgba8::TRANSPARENT{0, 0, 0, 0};

}  // namespace engine
