// The local hotseat setup drawn as the original game's setup dialog
// (template 149): the roster of playing teams, the landscape picture, the
// kelbo and victories trackbars, the two scheme choosers, the available teams
// with their sortable statistics, and Start match (or Missions for a single
// human team). Redrawn every frame from the shell's setup state; every action
// is applied to the shell at once, and only the scroll offsets and the sort
// column live on, in the UI memory.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/frontend_kit/setup_list_layout.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::desktop {
struct InstalledTerrainPreview;
}
namespace kx::client::team_library {
struct TeamPanel;
}
namespace kx::client::setup {
struct SetupTeamList;
}

namespace kx::client::frontend {

struct FrontendState;

// What the setup dialog reads and writes of the shell: the frontend's flags
// and panel, the setup state machine (the pool and the roster's slots), the
// setup's terrain picture and its two marks, the setup status line, the
// revivo per team and the team library; the match's state as three
// questions (match play exists, a preparation runs, a match runs); and the
// operations of the setup and the modern menu it calls, over the shell.
struct SetupPageView {
    FrontendState& frontend;
    shell::Shell& setup;
    const desktop::InstalledTerrainPreview& terrain_preview;
    bool& setup_terrain_focus;
    bool& setup_regeneration;
    std::string& setup_notice;
    std::array<std::uint8_t, 6>& revivo_per_team;
    const team_library::TeamPanel& team_panel;
    std::function<bool()> match_play;
    std::function<bool()> preparing;
    std::function<bool()> match_running;
    std::function<void(std::uint8_t cue)> request_frontend_cue;
    std::function<bool()> setup_terrain_pending;
    std::function<std::size_t()> selected_team_count;
    std::function<void(std::uint32_t index)> setup_roster;
    std::function<void(std::uint32_t kind, std::uint32_t index)> open_setup_team_editor;
    std::function<std::expected<void, std::string>(shell::EditorKind)> open_setup_editor;
    std::function<bool()> shows_terrain_editor;
    std::function<bool()> check_data_folder_terrain;
    // Whether the installed preview pictures the terrain the match will play.
    std::function<bool()> preview_shows_setup_terrain;
    std::function<std::expected<std::uint32_t, std::string>()> frontend_clock_word;
    std::function<std::expected<void, std::string>(std::uint32_t word)> regenerate_menu_terrain;
    std::function<std::vector<desktop::PoolEntry>()> checked_team_pool_names;
    std::function<std::optional<std::uint32_t>()> single_selected_human_team;
    std::function<std::expected<void, std::string>(std::span<const std::uint8_t> record)> selected_mission_team;
    std::function<std::expected<void, std::string>()> request_match_start;
    std::function<void(const setup::SetupTeamList& list, ui::Ui& ui)> setup_team_list;
    std::function<void(ui::Ui& region, const SetupLayout& layout, std::uint8_t kind, std::optional<std::string>& help)>
        scheme_chooser;
};

inline constexpr std::uint8_t kUnsorted = 255;

// The kelbo value shown beside the trackbar: the first count, or "Mixed"
// when the selected teams bring different counts.
std::string kelbo_count_text(std::span<const std::uint8_t, 6> counts, std::size_t team_count);
// The frame of icon 244 a roster row shows for a team's control field; none
// for a negative field.
std::optional<std::uint32_t> roster_icon_frame(std::int32_t control);
// The pool with each record's statistics taken from the one team-library
// record equal to it outside the statistics fields; a record matching no
// library record, or several, keeps its own.
std::vector<std::uint8_t> pool_with_library_statistics(std::span<const std::uint8_t> pool,
                                                       std::span<const std::span<const std::uint8_t>> library);
// The Start button's hint in match mode.
std::string_view start_match_hint(bool enabled, std::size_t team_count, bool match_play);

// The roster's and the terrain's captioned group frames.
void paint_setup_roster(const SetupPageView& view, ui::Ui& ui, const SetupLayout& layout);

// Draws the dialog's content; `hint` is the host's status slot, replaced
// while a control is hovered or focused. Returns the terrain button's response.
ui::Response original_setup_page(const SetupLayout& layout, const SetupPageView& view, std::optional<std::string>& hint,
                                 bool ready, ui::Ui& ui);

}  // namespace kx::client::frontend
