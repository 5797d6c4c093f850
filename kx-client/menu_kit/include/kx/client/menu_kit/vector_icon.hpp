// Small pictures drawn from vector data: lists of flat-coloured primitives in
// unit coordinates of the target rectangle (radii and widths as fractions of
// its height, so circles stay round), and the 49 built-in nation icons.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Painter;
struct Mesh;
}  // namespace kx::ui

namespace kx::client::menu {

struct IconPrimitive;
using IconList = std::vector<IconPrimitive>;

namespace icon {
struct Fill {
    ui::Color32 color;
};
struct HorizontalBands {
    std::vector<ui::Color32> colors;
};
struct VerticalBands {
    std::vector<ui::Color32> colors;
};
struct AlternatingBands {
    std::uint8_t count = 0;
    ui::Color32 even, odd;
};
struct Rectangle {
    float left = 0, top = 0, right = 0, bottom = 0;
    ui::Color32 color;
};
struct Polygon {
    ui::Color32 color;
    std::vector<ui::Pos2> points;
};
struct Segment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width = 0;
    ui::Color32 color;
};
struct Circle {
    float x = 0, y = 0, radius = 0;
    ui::Color32 color;
};
struct Star {
    std::uint8_t points = 5;
    float x = 0, y = 0, radius = 0, inner = 0.382f;
    ui::Color32 color;
};
struct CenteredPolygon {
    float x = 0, y = 0, scale = 0;
    ui::Color32 color;
    std::vector<ui::Pos2> offsets;
};
struct Group {
    float left = 0, top = 0, right = 1, bottom = 1;
    std::shared_ptr<const IconList> children;  // may be another icon's whole list
};
struct Petals {
    std::uint8_t count = 0;
    float x = 0, y = 0, radius = 0;
    ui::Color32 color;
};
struct Checkerboard {
    std::uint8_t columns = 0, rows = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    ui::Color32 color;
};
struct StarRows {
    std::uint8_t rows = 0, stars = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float star_radius = 0;
    ui::Color32 color;
};
}  // namespace icon

struct IconPrimitive {
    std::variant<icon::Fill, icon::HorizontalBands, icon::VerticalBands, icon::AlternatingBands, icon::Rectangle,
                 icon::Polygon, icon::Segment, icon::Circle, icon::Star, icon::CenteredPolygon, icon::Group,
                 icon::Petals, icon::Checkerboard, icon::StarRows>
        kind;
};

// Paints the list into the rectangle, clipped to it: one mesh for each run of
// primitives between groups, each group's children clipped to its rectangle.
void paint_vector_icon(const ui::Painter& painter, ui::Rect rect, std::span<const IconPrimitive> list);

// A star of `points` points (a regular polygon with an inner ratio of 1),
// its first rim vertex straight above the centre.
void add_star(ui::Mesh& mesh, std::uint8_t points, ui::Color32 color, ui::Pos2 centre, float radius, float inner_ratio);

inline constexpr int kNationIcons = 49;
// The icon of nations 1 through 49; nullptr for any other number.
const IconList* nation_icon(int nation);

}  // namespace kx::client::menu
