// The "Choose terrain" overlay of the modern terrain page: ready-made
// terrains as picture cards on three tabs, Random (the family's five
// choices after "Draw your own"), Classic (the five original start
// terrains) and Missions (the 45 missions' landscapes, read on a thread of
// their own). A picked card starts that terrain's preparation; the page
// then waits for it to arrive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/bounded_channel.hpp"
#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/terrain_menu_state.hpp"
#include "kx/client/missions/mission_bundle.hpp"
#include "kx/client/terrain_menu/live/pending.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

// One mission landscape as the chooser shows it.
struct MissionTerrainCard {
    std::uint8_t mission = 0;  // 1–45
    bool cavern = false;
    desktop::TerrainDraft terrain;  // what its preparation starts from
    std::optional<ui::TextureHandle> texture;
    std::array<std::uint32_t, 2> size{};
};

struct MissionTerrainReading {
    std::shared_ptr<const assets::NativeDirectory> folder;  // compared by identity
    bool complete = false;
    std::optional<base::BoundedReceiver<missions::MissionTerrainMessage>> receiver;
    std::vector<MissionTerrainCard> entries;  // in arrival order
    std::optional<std::string> error;         // the first one received
};

}  // namespace kx::client::menu

namespace kx::client::terrain_menu {

inline constexpr std::size_t kMissionCount = 45;
inline constexpr std::string_view kMissionThreadName = "menu-mission-terrains";
inline constexpr std::string_view kCantUseTerrain = "Can't use this terrain";
inline constexpr std::string_view kLoadStartLibraryFirst = "Load the original starting-terrain library first.";
inline constexpr std::string_view kOtherFolderLibrary =
    "The starting-terrain library belongs to a different game-data folder.";
inline constexpr std::string_view kChooseOriginalTerrain = "Choose one of the five original terrains.";
inline constexpr std::string_view kNoMissionFolder = "Choose original data in Settings to see the mission landscapes.";

// The card grid: three columns of cards in the landscape's aspect, centred
// in the card area.
struct ChooserGrid {
    std::size_t rows = 0;
    std::size_t columns = 0;
    float card_width = 0.0f;
    float picture_height = 0.0f;
    float card_height = 0.0f;
    float gap = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float height = 0.0f;  // the whole grid's
    ui::Rect card(std::size_t i) const;
};
ChooserGrid chooser_grid(std::size_t cards, ui::Rect area, float u);

// Reads the mission landscapes of `folder` unless they were read or are
// being read from it; the list starts afresh for another folder. The thread
// owns the folder handle and the sending end.
void mission_terrains(menu::MissionTerrainList& list, std::shared_ptr<const assets::NativeDirectory> folder,
                      const live::ThreadStarter& start = live::detached_threads());

// Takes what the reading sent so far without waiting: entries (each preview
// that fits uploaded once), the first error, the end. True when the reading
// goes on (the caller asks for a repaint).
bool drain_mission_terrains(menu::MissionTerrainList& list, const ui::Context& ctx);

// The "Reading mission landscapes… N of 45" line.
std::string mission_progress_text(std::size_t read);

// The draft a mission's landscape is prepared from.
desktop::TerrainDraft mission_terrain_draft(const terrain::GenerationRequest& request);

// What the page hands the chooser each frame.
struct ChooserContext {
    menu::TerrainChooserState& state;
    menu::MenuShell& shell;
    menu::MenuFrame& frame;
    bool busy = false;
    bool has_document = false;
    bool rendered = false;  // the current document's drawing has not changed since it was rendered
    ui::Rect inner;
    ui::Rect cards;
    ui::Rect status;
    live::ThreadStarter start = live::detached_threads();
};

// One frame of the overlay: 0 keeps it open, 1 closes it.
int terrain_menu_chooser(ChooserContext& c);

}  // namespace kx::client::terrain_menu
