// The modern menu's shapes: polygon fills with a soft one-point rim, rounded
// rectangle outlines, stroked outlines, feathered shadows, letter-spaced
// capitals and paper panels. Meshes are built here and handed to a painter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {
class Painter;
class Ui;
struct Mesh;
}  // namespace kx::ui

namespace kx::client::menu {

// How a menu polygon is filled.
struct MenuFill {
    struct Solid {
        ui::Color32 color;
    };
    struct VerticalGradient {
        ui::Color32 top, bottom;
    };
    struct HorizontalGradient {
        ui::Color32 left, right;
    };
    struct Textured {
        ui::TextureId texture;
        ui::Rect position;  // the rectangle the texture rectangle maps from
        ui::Rect uv;
        ui::Color32 tint;
    };
    std::variant<Solid, VerticalGradient, HorizontalGradient, Textured> kind;

    static MenuFill solid(ui::Color32 c) { return {Solid{c}}; }
    static MenuFill vertical(ui::Color32 top, ui::Color32 bottom) { return {VerticalGradient{top, bottom}}; }
    static MenuFill horizontal(ui::Color32 l, ui::Color32 r) { return {HorizontalGradient{l, r}}; }
};

struct FillSample {
    ui::Color32 color;
    ui::Pos2 uv;
    friend bool operator==(const FillSample&, const FillSample&) = default;
};

// The colour and texture coordinate the fill gives a vertex of a polygon with
// bounding rectangle `bounds`.
FillSample menu_fill_vertex(const MenuFill& fill, ui::Rect bounds, ui::Pos2 p);

// Four vertices with UV (0, 0) and the triangles 0-1-2 and 0-2-3.
void mesh_add_quad(ui::Mesh& mesh, const ui::Pos2 (&corners)[4], ui::Color32 color);

inline constexpr std::size_t kMaxRoundedRectPoints = 52;
// Clockwise from the left end of the top edge, 4 × (n + 1) points.
std::vector<ui::Pos2> rounded_rect_points(ui::Rect rect, float radius);

// Fills the polygon (3 or more points) with a soft rim centred on its outline.
void paint_filled_polygon(const ui::Painter& painter, std::span<const ui::Pos2> points, const MenuFill& fill);
// The same for rounded_rect_points(rect, radius), and its closed outline
// stroked as paint_menu_outline strokes it.
void paint_filled_rounded_rect(const ui::Painter& painter, ui::Rect rect, float radius, const MenuFill& fill);
void paint_rounded_rect_outline(const ui::Painter& painter, ui::Rect rect, float radius, ui::Color32 color,
                                float width);
// Strokes the closed outline (2 or more points, a positive width).
void paint_menu_outline(const ui::Painter& painter, std::span<const ui::Pos2> points, ui::Color32 color, float width);
// A closed outline as a feathered filled polygon moved down by `offset`:
// opaque up to half the feather inside, fading out at the feather outside.
void paint_thick_polyline(const ui::Painter& painter, std::span<const ui::Pos2> points, ui::Color32 color, float offset,
                          float feather);

// A caption upper-cased with a hair space after every character.
std::string menu_caps_text(std::string_view caption);
// The caption as `menu_caps_text` spells it, in the body face at 0.72u.
void paint_menu_caps(const ui::Painter& painter, std::string_view caption, ui::Color32 color, ui::Pos2 pos, float u);
// A paper panel whose ragged edge the variant shapes; with high contrast a
// plain rounded rectangle filled #f7e7a1 with a 3-point #3a1a08 outline.
void paint_menu_paper_panel(const ui::Painter& painter, ui::Rect rect, std::uint32_t variant, float u,
                            bool high_contrast);

// A paper panel over `rect` holding a card's content: the rectangle inside
// it, 1.4 × u in from the sides and 1.3 × u from the top and bottom; a title
// is painted at the top (and read out by the screen reader) and the content
// starts below it.
ui::Rect paint_menu_card(ui::Ui& ui, ui::Rect rect, std::uint32_t variant, float u, bool high_contrast,
                         std::string_view title = {});
// The content rectangle `paint_menu_card` answers, without painting.
ui::Rect menu_card_content(ui::Rect rect, float u, bool titled);

// The colour with its alpha multiplied by `opacity` (clamped 0..1), rounded.
ui::Color32 with_opacity(ui::Color32 c, float opacity);

}  // namespace kx::client::menu
