// The terrain window's Select landscape tab: the saved-terrain row, then
// either the load view (no family yet) or the five landscape cards with the
// theme, water and type of the family, "Terrain code..." and the actions.
// It keeps nothing between frames; every control calls a terrain operation,
// whose outcome is in the panel's notice.
#pragma once

#include <cstdint>
#include <string>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}
namespace kx::client::desktop {
struct TerrainJobs;
struct ChooserCards;
}  // namespace kx::client::desktop

namespace kx::client::terrain_pages {

inline constexpr std::uint16_t kFamilyPageDialog = 288;

// What a card tells a screen reader about itself: its origin, label, code,
// roughness and folders, and why it may not be usable now.
std::string family_card_description(const desktop::ChooserCards& family, std::size_t card, bool same_folder, bool idle);

// One frame of the page at the window's dialog origin.
void terrain_family_page(const desktop::TerrainJobs& jobs, const frontend::MenuPanel& menu, ui::Ui& ui,
                         ui::Pos2 origin);

}  // namespace kx::client::terrain_pages
