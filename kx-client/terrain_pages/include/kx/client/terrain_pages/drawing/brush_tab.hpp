// The terrain window's Edit drawing tab, laid out like the original brush
// dialog: the brush diameter with its round preview, paint or erase, the
// landscape type, the Overview with the appearance preview, the drawing's
// seven actions and the canvas. The brush lives in the terrain panel.
#pragma once

#include <cstdint>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
class Layout;
struct MenuPanel;
}  // namespace kx::client::frontend
namespace kx::client::desktop {
struct TerrainJobs;
}

namespace kx::client::terrain_pages {

inline constexpr std::uint16_t kBrushDiameterDefault = 90;
inline constexpr std::uint16_t kBrushDiameterMin = 20;
inline constexpr std::uint16_t kBrushDiameterMax = 160;
inline constexpr std::string_view kDrawingClearedText =
    "Drawing cleared. Update preview or Apply to prepare the complete landscape.";
inline constexpr std::string_view kDrawingFilledText =
    "Drawing filled. Update preview or Apply to prepare the complete landscape.";

// Every pixel of the drawing empty (`solid` false) or solid, as one undo
// step; nothing while a job runs or a request is in flight.
void fill_terrain_drawing(const desktop::TerrainJobs& jobs, bool solid);

// The tab over the window's template layout; `origin` is the window's.
void terrain_brush_tab(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                       const frontend::Layout& layout, ui::Pos2 origin);

}  // namespace kx::client::terrain_pages
