// The modern terrain page's canvas: the brush's radius from its size, the
// square brush swept into one-row strokes, a stroke on the panel's editor,
// the canvas rectangle and its terrain pixels, the end of a drag as one undo
// step and the keyboard cursor's moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kx/client/terrain_editor/terrain_editor.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::desktop {
struct TerrainPanel;
}

namespace kx::client::terrain_menu {

inline constexpr std::int32_t kLandscapeWidth = 1920;
inline constexpr std::int32_t kLandscapeHeight = 696;
inline constexpr std::int32_t kCursorStep = 12;
inline constexpr terrain_editor::TerrainPoint kCursorHome{960, 348};

// Brush size in percent (clamped to 1–100) to a radius in terrain pixels, 1–80.
std::uint16_t brush_radius_of(std::int32_t size_percent);

// One radius-1 stroke of a swept square: the row and its two ends (not yet
// clamped to the landscape).
struct SquareRow {
    std::int32_t y = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    bool operator==(const SquareRow&) const = default;
};

// The rows a square of half side `half_side` covers when swept from `from`
// to `to`, in row order; none when every row lies off the landscape.
std::vector<SquareRow> square_stroke_rows(terrain_editor::TerrainPoint from, terrain_editor::TerrainPoint to,
                                          std::int32_t half_side);

// One brush stroke on the panel's editor: a round stroke, or the square's
// rows each as a radius-1 stroke (the first refusal stops the rest). Nothing
// while `job_busy`. A refusal becomes the notice; after a stroke the drafts'
// drawing mode follows the document and the family's centre card is synced.
void stroke_terrain_canvas(desktop::TerrainPanel& terrain, bool job_busy, terrain_editor::TerrainPoint from,
                           terrain_editor::TerrainPoint to, std::uint16_t radius, bool erase, bool square);

// The pending strokes since the last commit become one undo step (none if
// they changed nothing); the keyboard canvas's stroke ends with them.
void commit_canvas_strokes(desktop::TerrainPanel& terrain);

// The largest rectangle of the landscape's aspect inside `band`, centred.
ui::Rect canvas_rect_in(ui::Rect band);

// The terrain pixel under a point of the canvas rectangle, clamped.
terrain_editor::TerrainPoint canvas_pixel(ui::Rect canvas, ui::Pos2 point);

// The keyboard cursor moved by one step (dx, dy in −1…1), clamped.
terrain_editor::TerrainPoint move_canvas_cursor(terrain_editor::TerrainPoint cursor, std::int32_t dx, std::int32_t dy);

// The busy text: "Preparing terrain" and one to three dots by the clock.
std::string busy_canvas_text(double seconds);

}  // namespace kx::client::terrain_menu
