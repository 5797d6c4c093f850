// The terrain drawing as the pages paint it: the 1920 × 696 drawing at its
// shape in the space the region offers, with a cross-hair at the keyboard
// cursor, painted by click, drag or keys, with undo and redo shortcuts.
#pragma once

#include <string_view>

#include "kx/client/terrain_editor/terrain_editor.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
struct TerrainJobs;
}

namespace kx::client::terrain_pages {

inline constexpr std::string_view kCanvasNoDocumentText =
    "Load terrain, create an empty drawing or generate a complete landscape to begin painting.";
inline constexpr std::string_view kCanvasTextureLimitText =
    "This display cannot show the full terrain drawing. The checked terrain is retained; Apply also checks the "
    "display limit.";
inline constexpr std::string_view kCanvasLabel =
    "Terrain drawing. Arrow keys move; Enter or Space uses the selected brush.";

// The canvas's size in a region whose maximum rectangle is `max` (less
// twice the vertical item spacing `spacing`) and with `available` width
// left: the drawing's shape, never more than a point a terrain pixel.
ui::Vec2 terrain_canvas_size(ui::Rect max, float available, float spacing);
// The terrain pixel under `p` on a canvas drawn over `canvas`, clamped
// into the drawing.
terrain_editor::TerrainPoint canvas_pixel(ui::Rect canvas, ui::Pos2 p);

// Draws the canvas into `ui` and handles its input; the caller disables
// the region while a terrain job runs.
void terrain_drawing_canvas(const desktop::TerrainJobs& jobs, ui::Ui& ui);

}  // namespace kx::client::terrain_pages
