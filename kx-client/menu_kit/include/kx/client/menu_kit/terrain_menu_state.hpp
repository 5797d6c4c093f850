// What the modern terrain page keeps between frames beside the terrain
// panel: the chooser overlay and the mission list it reads, the code field's
// draft, the save it waits to report, the canvas's drag and keyboard brush,
// the open choice list, the brush and the bitmap dialog's wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kx/client/menu_kit/menu_scroll.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::client::menu {

// The reading of the mission landscapes and what it received; the chooser
// defines it.
struct MissionTerrainReading;

// The mission landscapes the chooser reads; kept when the page is renewed.
struct MissionTerrainList {
    std::shared_ptr<MissionTerrainReading> reading;
};

// A card of the chooser by its tab (0 Random, 1 Classic, 2 Missions) and
// its index on that tab.
struct ChooserPick {
    std::uint8_t tab = 0;
    std::size_t index = 0;
    bool operator==(const ChooserPick&) const = default;
};

// A classic card's picture: its texture and size in pixels, or none.
struct ClassicCardPicture {
    std::optional<ui::TextureHandle> texture;
    std::array<std::uint32_t, 2> size{};
};

// The "Choose terrain" overlay while it is open.
struct TerrainChooserState {
    // The card whose preparation started, with the current document's
    // identity at that moment.
    std::optional<ChooserPick> picked{};
    std::array<std::uint8_t, 32> picked_identity{};
    // The card whose terrain was sent to be used at once.
    std::optional<ChooserPick> use_requested{};
    // The classic cards' pictures and the start library they were made from.
    std::optional<std::array<std::uint8_t, 32>> classic_source{};
    std::array<ClassicCardPicture, 5> classic_pictures{};
    std::uint8_t tab = 0;
    MenuScroll grid{};  // the card grid's scroll
    double opened_at = 0.0;
    bool pick_and_use = false;  // opened to pick a terrain that is used at once
    bool restore_tried = false;
};

struct CanvasPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const CanvasPoint&) const = default;
};

struct TerrainMenuState {
    MissionTerrainList missions;
    std::optional<TerrainChooserState> browser;
    std::string code_draft;
    std::string code_shown;
    std::optional<std::string> pending_save_name;
    std::optional<CanvasPoint> drag_active;  // the last dragged pixel while a stroke runs
    bool keyboard_paint = false;
    CanvasPoint cursor{960, 348};
    std::uint8_t choice_list = 0;  // 0 theme, 1 water, 2 saved terrains
    std::optional<MenuScroll> choice_dialog;
    std::int32_t brush_size = 30;
    std::uint8_t tool = 0;   // 0 Paint, 1 Erase
    std::uint8_t shape = 0;  // 0 Circle, 1 Square
    bool awaiting_file_dialog = false;
};

// A fresh page state keeping the mission list; `pick_and_use` opens the
// overlay at once, at `now`.
inline void renew_terrain_menu_state(TerrainMenuState& state, bool pick_and_use, double now) {
    MissionTerrainList missions = std::move(state.missions);
    state = TerrainMenuState{};
    state.missions = std::move(missions);
    if (pick_and_use) state.browser = TerrainChooserState{.opened_at = now, .pick_and_use = true};
}

}  // namespace kx::client::menu
