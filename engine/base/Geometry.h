/*
 * Small value types for 2-D layout: Vec2 and Size make up Rect, and AffineTransform maps points,
 * directions and rectangles. Operations return new values, apart from the compound assignments of
 * Vec2, which change it in place. Comparisons with == are exact, so results of float arithmetic
 * call for fuzzyEquals.
 */
#pragma once
// Points, sizes, rectangles and 2-D affine transforms, in design points unless noted.
// The y axis points up; angles in radians unless a name says degrees.
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(Vec2 o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(Vec2 o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    // Spares the square root; compare it with a squared limit, so a radius of 5 is tested against
    // 25.
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(Vec2 o) const { return (*this - o).length(); }
    constexpr float distanceSquared(Vec2 o) const { return (*this - o).lengthSquared(); }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Positive when o lies counter-clockwise from this vector, negative when clockwise, 0 when
    // parallel: (1, 0) cross (0, 1) is 1.
    constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
    Vec2 getNormalized() const {
        float l = length();
        // The zero vector has no direction and comes back as zero, which avoids dividing by 0.
        return l > 0 ? Vec2(x / l, y / l) : Vec2();
    }
    /// Angle from the positive x axis, counter-clockwise, radians.
    float getAngle() const { return std::atan2(y, x); }
    /// Rotated counter-clockwise by the angle in radians.
    Vec2 rotated(float radians) const {
        // Both are taken before x and y are combined; a quarter turn has c 0 and s 1, so (1, 0)
        // becomes (0, 1).
        float c = std::cos(radians), s = std::sin(radians);
        return {x * c - y * s, x * s + y * c};
    }
    // Unit vector, the counterpart of getAngle: scaled by the old length, it gives the vector back
    // up to rounding.
    static Vec2 forAngle(float radians) { return {std::cos(radians), std::sin(radians)}; }
    // Tests each axis by itself, so the tolerance is a square: an offset of (3, 4) passes with
    // epsilon 4 though the distance is 5.
    bool fuzzyEquals(Vec2 o, float epsilon) const {
        return std::fabs(x - o.x) <= epsilon && std::fabs(y - o.y) <= epsilon;
    }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE;
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Size {
    float width = 0, height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr bool operator==(Size o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(Size o) const { return !(*this == o); }

    static const Size ZERO;
};

// The origin is the lower left corner while the size is not negative, as y points up. Nothing
// normalises a negative width or height; it puts the maximum below the minimum, and containsPoint
// then fails for every point.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMidX() const { return origin.x + size.width / 2; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr float getMidY() const { return origin.y + size.height / 2; }
    // All four edges belong to the rectangle, so a point on the border shared by two neighbours is
    // in both.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Looks for a gap on either axis; rectangles that only touch have none and count as
    // intersecting.
    constexpr bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    Rect unionWithRect(const Rect& r) const;
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }

    static const Rect ZERO;
};

/// | a c tx |
/// | b d ty |  maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    // The defaults form the identity. Values are stored column by column, so a brace list runs a,
    // b, c, d, tx, ty.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static const AffineTransform IDENTITY;

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // For directions and offsets: leaves out tx and ty, since moving the plane doesn't change a
    // difference between two points.
    constexpr Vec2 applyToVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // Returns the upright box around the four mapped corners, so after a rotation it can be larger
    // than the shape itself.
    Rect apply(const Rect& r) const;
    /// this ∘ other: applies other first, then this.
    constexpr AffineTransform concat(const AffineTransform& o) const {
        // Order matters: translation(10, 0).concat(scale(2, 2)) sends (1, 0) to (12, 0), the
        // reverse order to (22, 0).
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // Gives the identity when the determinant is exactly 0, so a caller that must tell the cases
    // apart has to check that first.
    AffineTransform inverted() const;
    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

inline constexpr float kPi = 3.14159265358979323846f;
constexpr float degreesToRadians(float degrees) { return degrees * kPi / 180.0f; }
constexpr float radiansToDegrees(float radians) { return radians * 180.0f / kPi; }

}  // namespace engine
