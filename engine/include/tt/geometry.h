// Small value types in design units: points, sizes, rectangles, colours and
// the 2D affine transform the scene tree composes.
#pragma once

#include <cstdint>

namespace tt {

// Plain values that start out neutral: a zero point and size, opaque white, and the transform that
// changes nothing. Rect is built from a Vec2 and a Size, and Transform carries points through
// apply and chains with a parent's through then. The constructors store what they are given, so a
// negative size stays negative.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    // Exact comparison: positions reached by different float arithmetic can differ in the last bit
    // and compare unequal.
    friend constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
    float length() const;
    float distance(Vec2 other) const { return (*this - other).length(); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    friend constexpr bool operator==(Size a, Size b) {
        return a.width == b.width && a.height == b.height;
    }
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }
    // All four edges count as inside: Rect(10, 20, 30, 40) holds both (10, 20) and (40, 60), so a
    // neighbour starting at x = 40 shares that edge. A negative width or height puts max below
    // min, and no point matches.
    bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    friend constexpr bool operator==(Color3B a, Color3B b) {
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
    static const Color3B WHITE, BLACK, RED;
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(Color4B x, Color4B y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
    static const Color4B WHITE, BLACK, RED;
};

// Components from 0 to 1 (particle colours).
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Transform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // The translation is added after the linear part: with a = d = 2, tx = 10, ty = 5, the point
    // (3, 4) goes to (16, 13).
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Transform then(const Transform& parent) const;  // this followed by parent
    Transform inverse() const;
    // For a turned rect the bounds also take in corners outside the shape: a unit square at 45
    // degrees gives sides of about 1.41.
    Rect applyToRect(const Rect& r) const;  // axis-aligned bounds of the transformed rect
};

}  // namespace tt
