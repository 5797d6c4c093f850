// The missions screen of the full-window menu: the three tiers of fifteen
// missions on a map, the selected mission's details with its landscape
// preview, the human team to play as and the Play mission control; and the
// pieces of it that tests and benchmarks look at on their own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kx/client/missions/missions_page_state.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::desktop {
struct MissionsPageView;
}
namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::missions {

inline constexpr std::uint32_t kPreviewWidth = 640;
inline constexpr double kDwellSeconds = 0.35;

// The page, once a frame while the missions screen is shown.
void missions_menu_page(desktop::MissionsPageView& view, menu::MenuFrame& frame, ui::Rect page);

// The Play mission control pressed for a mission.
void mission_play_action(desktop::MissionsPageView& view, menu::MenuFrame& frame, std::uint8_t mission);

// Node j (0 to 14) of a tier on the map's 100 × 100 grid.
ui::Pos2 mission_node_point(std::size_t node);

// A landscape picture narrowed to at most 640 pixels by nearest-neighbour
// sampling; none when its byte count is not width × height × 4.
struct PreviewPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};
std::optional<PreviewPicture> scaled_mission_preview(std::uint32_t width, std::uint32_t height,
                                                     const std::vector<std::uint8_t>& rgba);

// The 45 summaries of a data folder's missions.
std::array<MissionSummary, 45> mission_summaries(const assets::NativeDirectory& directory);

}  // namespace kx::client::missions
