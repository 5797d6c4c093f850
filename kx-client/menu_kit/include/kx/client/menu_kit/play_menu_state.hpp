// What the modern play page keeps in the menu between frames: its open
// panel and the focus it hands back, the prompt strip, the status line's
// memory, the terrain choice that waits for the source worker, the theme
// the diorama last followed, and the team list the teams link keeps in step
// with the team library. The page and its terrain section read and write
// these fields; nothing else in the menu does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/id.hpp"

namespace kx::client::menu {

// The play page's panels.
inline constexpr std::uint8_t kPlayPanelPicker = 0;
inline constexpr std::uint8_t kPlayPanelReady = 1;
inline constexpr std::uint8_t kPlayPanelNone = 2;

// A terrain choice the page hands over. It never changes the setup itself:
// it waits until the source worker is free, then starts a generation whose
// adopted result replaces the landscape.
struct PlayTerrainChoice {
    enum class Kind : std::uint8_t { Theme = 0, Type = 1, NewTerrain = 2 };
    Kind kind = Kind::NewTerrain;
    std::string theme;    // Theme: the theme's folder, as `terrain_theme_choices` lists it
    bool cavern = false;  // Type: a cavern, else an open landscape

    static PlayTerrainChoice of_theme(std::string folder) { return {Kind::Theme, std::move(folder), false}; }
    static PlayTerrainChoice of_type(bool cavern) { return {Kind::Type, {}, cavern}; }
    static PlayTerrainChoice new_terrain() { return {Kind::NewTerrain, {}, false}; }
    friend bool operator==(const PlayTerrainChoice&, const PlayTerrainChoice&) = default;
};

// One team Play can offer: a library team (by its identity) or an original
// team, whose 412-byte record Play keeps itself.
struct PlayTeamEntry {
    std::optional<std::uint64_t> library_id;  // none: an original team
    std::vector<std::uint8_t> record;         // the original team's record; empty for a library team
    friend bool operator==(const PlayTeamEntry&, const PlayTeamEntry&) = default;
};

// A chosen team: its entry and its kelbo count (1 to 8).
struct PlayChosenTeam {
    std::size_t entry = 0;
    std::uint8_t kelbo_count = 1;
    friend bool operator==(const PlayChosenTeam&, const PlayChosenTeam&) = default;
};

// An original team saved into the library: the library team stands for it.
struct PlayTeamReplacement {
    std::size_t entry = 0;
    std::uint64_t library_id = 0;
    friend bool operator==(const PlayTeamReplacement&, const PlayTeamReplacement&) = default;
};

// A team edit Play asked the Teams page for; the Teams page fills and
// handles it, and the link waits while one is open.
struct PlayTeamEdit {
    std::uint32_t mode = 0;  // 1 edit `team`, 0 a new team
    std::optional<std::uint64_t> team;
};

struct PlayTeamList {
    std::optional<std::vector<PlayTeamEntry>> entries;  // none until Play has built its list
    std::vector<PlayChosenTeam> chosen;                 // at most six, in slot order
    std::optional<PlayTeamReplacement> replacement;
    std::optional<std::uint64_t> new_team;  // a library team just created
    std::optional<PlayTeamEdit> pending_edit;
};

struct PlayMenuState {
    std::uint8_t panel = kPlayPanelNone;
    double panel_opened_at = 0.0;  // seconds of the UI clock
    std::uint32_t panel_animation = 0;
    std::optional<ui::Id> panel_focus;  // the focus before the panel opened
    std::vector<Prompt> prompts;
    std::string status_message;  // the status line last shown
    double status_since = 0.0;   // when it first appeared
    // The terrain section: the choice waiting for the worker, the theme the
    // diorama last followed, and whether a terrain job was started here
    // (the status line then shows the worker's status).
    std::optional<PlayTerrainChoice> pending_terrain;
    std::optional<std::string> theme_seen;
    bool terrain_job_started = false;
    PlayTeamList teams;
    // A team picked while a load ran: its pool record, added once the load has ended.
    std::optional<std::vector<std::uint8_t>> held_pick;
};

}  // namespace kx::client::menu
