// The value types every page paints with: strokes, corner radii, meshes and
// shapes. Shapes are collected per layer for the current frame and turned into
// triangles at the end of it (see tessellate.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {

struct Galley;

struct Stroke {
    float width = 0.0f;
    Color32 color;

    friend constexpr bool operator==(const Stroke&, const Stroke&) = default;
    // A stroke of width 0 or less, or with alpha 0, draws nothing.
    constexpr bool is_empty() const { return !(width > 0.0f) || color.a == 0; }
};

enum class StrokeKind : std::uint8_t { Inside = 0, Middle = 1, Outside = 2 };

struct CornerRadius {
    std::uint8_t nw = 0;
    std::uint8_t ne = 0;
    std::uint8_t sw = 0;
    std::uint8_t se = 0;

    friend constexpr bool operator==(const CornerRadius&, const CornerRadius&) = default;
    static constexpr CornerRadius same(std::uint8_t r) { return {r, r, r, r}; }
};

struct Vertex {
    Pos2 pos;
    Pos2 uv;  // 0..1 across the texture
    Color32 color;

    friend constexpr bool operator==(const Vertex&, const Vertex&) = default;
};

struct Mesh {
    TextureId texture_id = TextureId::white();
    std::vector<std::uint32_t> indices;
    std::vector<Vertex> vertices;

    // Four vertices (top-left, top-right, bottom-right, bottom-left, each with the
    // matching corner of uv) and the two triangles b,b+1,b+2 and b,b+2,b+3.
    void add_rect_with_uv(const Rect& rect, const Rect& uv, Color32 color);
};

class Shape {
public:
    struct Noop {};
    struct Group {
        std::vector<Shape> shapes;
    };
    struct Rect {
        ui::Rect rect;
        CornerRadius corner_radius;
        Color32 fill;
        ui::Stroke stroke;
        StrokeKind stroke_kind = StrokeKind::Middle;
    };
    struct Circle {
        Pos2 center;
        ui::Stroke stroke;
        float radius = 0.0f;
        Color32 fill;
    };
    struct LineSegment {
        Pos2 points[2];
        ui::Stroke stroke;
    };
    struct Path {
        std::vector<Pos2> points;
        bool closed = false;
        Color32 fill;
        ui::Stroke stroke;
    };
    struct Mesh {
        std::shared_ptr<const ui::Mesh> mesh;
    };
    struct Highlight {
        std::uint64_t start = 0;  // byte indices into the galley's text
        std::uint64_t end = 0;
        Color32 color;
    };
    struct Text {
        Pos2 pos;  // top-left of the galley's origin
        std::shared_ptr<const Galley> galley;
        Color32 color;  // for glyphs whose section names no colour
        std::optional<Highlight> highlight;
    };

    using Variant = std::variant<Noop, Group, Rect, Circle, LineSegment, Path, Mesh, Text>;

    Shape() = default;
    template <class T>
        requires std::is_constructible_v<Variant, T&&>
    Shape(T&& v) : value_(std::forward<T>(v)) {}  // NOLINT: implicit on purpose

    // Moves the mesh into shared ownership; serves as the Mesh to Shape conversion.
    static Shape mesh(ui::Mesh mesh);

    static Shape rect_filled(const ui::Rect& rect, CornerRadius radius, Color32 fill);
    static Shape rect_stroke(const ui::Rect& rect, CornerRadius radius, ui::Stroke stroke, StrokeKind kind);
    static Shape circle_filled(Pos2 center, float radius, Color32 fill);
    static Shape line_segment(Pos2 a, Pos2 b, ui::Stroke stroke);

    const Variant& value() const { return value_; }
    Variant& value() { return value_; }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value_);
    }

private:
    Variant value_;
};

struct ClippedShape {
    Rect clip_rect;
    Shape shape;
};

}  // namespace kx::ui
