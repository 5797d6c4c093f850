// Points, vectors and rectangles in interface points (host pixels divided by
// the pixels-per-point factor). Plain 32-bit float values, compared exactly.
#pragma once

#include <algorithm>

namespace kx::ui {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr bool operator==(Vec2, Vec2) = default;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
    constexpr float length_sq() const { return x * x + y * y; }
};

struct Pos2 {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr bool operator==(Pos2, Pos2) = default;
    friend constexpr Pos2 operator+(Pos2 p, Vec2 v) { return {p.x + v.x, p.y + v.y}; }
    friend constexpr Pos2 operator-(Pos2 p, Vec2 v) { return {p.x - v.x, p.y - v.y}; }
    friend constexpr Vec2 operator-(Pos2 a, Pos2 b) { return {a.x - b.x, a.y - b.y}; }
    constexpr Vec2 to_vec2() const { return {x, y}; }
};

struct Rect {
    Pos2 min;
    Pos2 max;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    static constexpr Rect from_min_max(Pos2 min, Pos2 max) { return {min, max}; }
    static constexpr Rect from_min_size(Pos2 min, Vec2 size) { return {min, min + size}; }

    constexpr float width() const { return max.x - min.x; }
    constexpr float height() const { return max.y - min.y; }
    constexpr Vec2 size() const { return {width(), height()}; }
    constexpr Pos2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    constexpr Pos2 left_top() const { return min; }
    constexpr Pos2 right_top() const { return {max.x, min.y}; }
    constexpr Pos2 right_bottom() const { return max; }
    constexpr Pos2 left_bottom() const { return {min.x, max.y}; }

    // Valid for filling: min strictly left of and above max on both axes.
    constexpr bool is_positive() const { return min.x < max.x && min.y < max.y; }

    // Bounds are inclusive on every side.
    constexpr bool contains(Pos2 p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }

    constexpr Rect intersect(const Rect& o) const {
        return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
                {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    }
    constexpr Rect union_with(const Rect& o) const {
        return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
                {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
    }
    // Grows (positive margin) or shrinks (negative) every side by the margin.
    constexpr Rect expand(float margin) const {
        return {{min.x - margin, min.y - margin}, {max.x + margin, max.y + margin}};
    }
    constexpr Rect shrink(float margin) const { return expand(-margin); }
    constexpr Rect translate(Vec2 v) const { return {min + v, max + v}; }
};

}  // namespace kx::ui
