// The landscape at one pixel a point in the Preview tab's lower area,
// panned by drag, wheel, keys, its two scroll bars, the screen reader and
// the Preview box, which outlines the part in view.
#pragma once

#include <string_view>

#include "kx/client/terrain_editor/terrain_editor.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Ui;
struct Response;
}  // namespace kx::ui
namespace kx::client::frontend {
class Layout;
}
namespace kx::client::desktop {
struct TerrainJobs;
}

namespace kx::client::terrain_pages {

// Offsets and sizes in whole pixels (x, y).
using ViewPoint = terrain_editor::TerrainPoint;

inline constexpr std::uint32_t kViewportControl = 1042;
inline constexpr std::uint32_t kOverviewControl = 1043;
inline constexpr std::string_view kViewportLabel = "Landscape viewport";
inline constexpr std::string_view kOverviewLabel = "Landscape overview";
inline constexpr std::string_view kHorizontalBarLabel = "Landscape horizontal position";
inline constexpr std::string_view kVerticalBarLabel = "Landscape vertical position";

// The arrows (10 pixels), Page Up and Down (a view's height), Home and End
// while `response` holds the focus, each key once a frame; true when the
// offset moved.
bool landscape_keyboard_pan(ViewPoint& offset, const ui::Context& ctx, const ui::Response& response, ViewPoint image,
                            ViewPoint view);
// The part in view as a rectangle on an overview picture of `overview`
// pixels at `origin`.
ui::Rect overview_view_rect(ui::Pos2 origin, ViewPoint overview, ViewPoint image, ViewPoint view, ViewPoint offset);

// Draws the viewport over `area` and the outline on the Preview box's
// `overview` rectangle; nothing without a picture to show.
void landscape_viewport(const desktop::TerrainJobs& jobs, ui::Ui& ui, ui::Rect area, ui::Rect overview,
                        const frontend::Layout& layout);

}  // namespace kx::client::terrain_pages
