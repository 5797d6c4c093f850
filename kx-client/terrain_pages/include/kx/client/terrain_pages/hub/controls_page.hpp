// The terrain editor as the hub's editor page shows it when the terrain
// window cannot be drawn: one column of plain widgets with the notice, the
// named terrain library, the import browser and family chooser, the code
// controls, the brush toolbar, the drawing, the actions, two status lines
// and the captioned preview. Nothing is kept between frames.
#pragma once

#include <string>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}
namespace kx::client::desktop {
struct TerrainJobs;
struct TerrainPanel;
}  // namespace kx::client::desktop

namespace kx::client::terrain_pages {

inline constexpr std::string_view kHubBusyText =
    "Terrain operation in progress… Previous Setup terrain remains selected.";
inline constexpr std::string_view kFamilyTypeKey = "terrain-family-type-fallback";

// A card's label bytes as the chooser shows them.
std::string family_card_label_text(std::string_view label);
// A card thumbnail's size in a region offering `available` width.
ui::Vec2 family_thumbnail_size(float available);
// The preview image's size in a region offering `available` width.
ui::Vec2 hub_preview_size(float available);
// The preview's caption for the panel's installed appearance.
std::string hub_preview_caption(const desktop::TerrainPanel& panel);

// The five cards of the current family; nothing without one.
void terrain_family_chooser(const desktop::TerrainJobs& jobs, ui::Ui& ui);
// "Browse and import", then the family chooser.
void terrain_import_browser(const desktop::TerrainJobs& jobs, ui::Ui& ui);
// The whole column; `from_setup` when the editor was opened from the local
// setup (Apply), else the library (Keep).
void terrain_controls_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                           bool from_setup);

}  // namespace kx::client::terrain_pages
