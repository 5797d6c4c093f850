// The modern menu's text: one line in one of four layered styles, drawn in the
// menu's display or body face or, for titles, in the game's bitmap title face
// that the shell's frame publishes in the UI's typed values; and wrapped body
// paragraphs. Nothing here keeps state between frames.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {
class Context;
class Painter;
struct FontId;
struct Galley;
}  // namespace kx::ui

namespace kx::client::menu {

// The menu palette.
inline constexpr ui::Color32 kInk{58, 26, 8, 255};
inline constexpr ui::Color32 kTitleRed{208, 33, 60, 255};
inline constexpr ui::Color32 kDeepRed{138, 13, 34, 255};
inline constexpr ui::Color32 kPaper{255, 250, 240, 255};
inline constexpr ui::Color32 kLabelBrown{107, 58, 18, 255};
inline constexpr ui::Color32 kSoftBlack{0, 0, 0, 70};

// One line's style: the two layered styles, or one layer in a colour.
struct MenuTextStyle {
    enum class Kind : std::uint8_t { Title = 0, Heading = 1, Body = 2, Display = 3 };
    Kind kind = Kind::Body;
    ui::Color32 color = kInk;  // Body and Display only

    static constexpr MenuTextStyle title() { return {Kind::Title, kInk}; }
    static constexpr MenuTextStyle heading() { return {Kind::Heading, kInk}; }
    static constexpr MenuTextStyle body(ui::Color32 c) { return {Kind::Body, c}; }
    static constexpr MenuTextStyle display(ui::Color32 c) { return {Kind::Display, c}; }
};

// The named families "menu:display" and "menu:body" at a size.
ui::FontId menu_display_font(float size);
ui::FontId menu_body_font(float size);

// An original game font: a 256-entry character map (0 = no glyph, k = glyph
// k − 1) over a table of glyph boxes in whole pixels.
struct OriginalFont {
    struct Glyph {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
    };
    std::uint16_t line_height = 0;
    std::array<std::uint16_t, 256> char_map{};
    std::vector<Glyph> glyphs;
};

// One text mapped through an original font: glyph boxes at the pen, in pixels.
struct GlyphRun {
    struct Quad {
        std::uint32_t glyph = 0;
        std::int32_t x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Quad> quads;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline constexpr std::size_t kMaxFontTextBytes = 512;

// Maps text bytes (up to the first zero byte) through the font.
[[nodiscard]] std::expected<GlyphRun, std::string> map_font_glyphs(const OriginalFont& font, std::string_view text);

namespace bitmap_text {
// The game's bitmap title face: its font, the presence of each ASCII glyph,
// and the atlas with one texture rectangle per glyph number.
struct Face {
    OriginalFont font;
    std::array<std::uint8_t, 128> present{};
    ui::TextureId texture = ui::TextureId::white();
    std::vector<ui::Rect> uv;  // by glyph number
    std::uint16_t line_height() const { return font.line_height; }
};
}  // namespace bitmap_text

// The UI typed-values key under which the shell's frame stores the title face
// (a null pointer while the titles preference or the face rule it out).
ui::Id menu_bitmap_face_key();
using SharedFace = std::shared_ptr<const bitmap_text::Face>;
// The title face stored under that key, or null.
SharedFace stored_menu_bitmap_face(const ui::Context& ctx);

// One text laid out in the bitmap face, in face pixels.
struct BitmapTextRun {
    struct Glyph {
        std::uint32_t glyph = 0;
        ui::Pos2 min;
        ui::Pos2 max;
    };
    SharedFace face;
    std::vector<Glyph> glyphs;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;  // UI points per face pixel
};

// The bitmap run of a text, or none when the style or the face rule it out.
std::optional<BitmapTextRun> menu_bitmap_face(const ui::Context& ctx, std::string_view text, MenuTextStyle style,
                                              float size);
ui::Vec2 measure_menu_text(const ui::Context& ctx, std::string_view text, MenuTextStyle style, float size);
// Paints one line with its top-left corner at (x, y); returns the size of its last layer.
ui::Vec2 paint_menu_text(const ui::Painter& painter, std::string_view text, MenuTextStyle style, float x, float y,
                         float size);

// One run of text: laid out in the bitmap face, or a galley of an ordinary font.
using MenuTextRun = std::variant<BitmapTextRun, std::shared_ptr<const ui::Galley>>;
// Paints a run with its top-left corner at `pos`; returns its size in points.
ui::Vec2 paint_menu_text_run(const bitmap_text::Face* face, const MenuTextRun& run, const ui::Painter& painter,
                             ui::Color32 color, ui::Pos2 pos);

// Wrapped body-face text; returns the laid-out block's height.
float paint_menu_paragraph(const ui::Painter& painter, std::string_view text, ui::Color32 color, float x, float y,
                           float wrap_width, float size);
float measure_menu_paragraph(const ui::Context& ctx, std::string_view text, float size, float wrap_width);

// Rounds halves away from zero.
float round_half_away(float v);
// The bitmap face's points per face pixel at a size: always a whole number
// of device pixels; a pixels-per-point factor that is not positive, finite
// and normal counts as 1.
float bitmap_scale(float size, float ppp);
// A position moved onto the device pixel grid; a factor that is not finite
// and positive counts as 1 (whole points).
ui::Pos2 snap_to_pixel_grid(ui::Pos2 pos, float ppp);

}  // namespace kx::client::menu
