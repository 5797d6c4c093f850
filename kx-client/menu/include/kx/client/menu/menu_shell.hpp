// What the modern menu's driver and its pages use of the shell: the fields
// they read and write, as references to the shell's own, and the shell's
// operations and the other pages' entry points they call, as callbacks the
// shell fills (desktop/menu_calls.cpp builds it). The driver dispatches to
// every page, so this is the union of what the pages use.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/menu/folder_prompt.hpp"
#include "kx/client/menu/menu_pages.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/update_status.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::platform {
class AudioHost;
}
namespace kx::ui {
class Context;
}
namespace kx::client::source {
class SourceWorker;
struct DataHealth;
}  // namespace kx::client::source
namespace kx::client::team_library {
struct TeamPanel;
}
namespace kx::client::frontend {
struct FrontendState;
}
namespace kx::client::hotseat_match::configuration {
struct SupportedMatchOptions;
}
namespace kx::client::setup {
struct PlayTeamRow;
struct PoolTeamEntry;
}  // namespace kx::client::setup
namespace kx::client::desktop {
class MenuAudio;
struct MenuPreferences;
struct MultiplayerSettings;
struct MissionPage;
struct TerrainPanel;
struct TerrainJobs;
struct ControlsState;
enum class AudioOutputState : std::uint8_t;
}  // namespace kx::client::desktop

namespace kx::client::menu {

struct MenuShell {
    // The setup and session state machine.
    kx::client::shell::Shell& shell;

    // The menu's record and what the shell keeps beside it.
    MenuUi& menu;
    desktop::MenuPreferences& menu_preferences;
    std::string& menu_status;
    float& menu_scale;
    bool& live_background;
    bool& menu_rumble;
    bool& modern_menus;
    std::uint64_t& last_drawn_frame;
    std::uint8_t& prompt_glyphs;
    desktop::UpdateStatus& update_status;
    bool& comfort_motion;
    bool& comfort_contrast;
    double& menu_clock;

    // The original look's frame state (home, panel, controllers, setup).
    frontend::FrontendState& frontend;

    // Audio.
    desktop::MenuAudio& menu_audio;
    platform::AudioHost& audio_host;
    desktop::AudioOutputState& audio_output;
    std::string& music_pattern;

    // Notices, the data folder and its prompt.
    std::string& status_message;
    std::string& data_notice;
    std::string& setup_notice;
    std::optional<source::DataHealth>& data_health;
    std::shared_ptr<const assets::NativeDirectory>& data_directory;
    std::optional<std::filesystem::path>& data_folder;
    std::string& data_folder_input;
    bool& folder_pick_pending;
    bool& data_job_running;
    desktop::FolderPromptMarks& folder_prompt;
    const std::expected<std::filesystem::path, std::string>& storage;

    // The player, the controls, the teams, the missions, the terrain.
    std::uint8_t& online_view;
    bool& online_page_opened;
    desktop::MultiplayerSettings& multiplayer_settings;
    bool& controller_activity;
    desktop::ControlsState& controls;
    team_library::TeamPanel& team_panel;
    desktop::MissionPage& missions;
    desktop::TerrainPanel& terrain;
    std::string& scene_terrain;  // the landscape file the setup plays
    std::string& option_scheme;  // the option and weapon scheme files in use
    std::string& weapon_scheme;
    std::uint32_t& frontend_random;
    hotseat_match::configuration::SupportedMatchOptions& match_options;
    source::SourceWorker& source_worker;

    // The shell's operations.
    std::function<void()> go_back;
    std::function<void()> save_menu_preferences;
    std::function<void()> save_multiplayer_settings;
    std::function<void()> inspect_data_folder;
    std::function<void(const ui::Context&)> prompt_data_folder;
    std::function<void()> note_job_started;
    // The update dialog's Update and Try again (the download worker, or a
    // new check after a failed one) and its Install now (the saved
    // installer; the failure's text).
    std::function<void(const ui::Context&)> start_update;
    std::function<std::optional<std::string>()> run_update_installer;
    // A match is held, an engine is installed, a match is being prepared.
    std::function<bool()> match_held;
    std::function<bool()> match_play;
    std::function<bool()> match_preparing;
    // The shown page is the editor of a kind.
    std::function<bool(kx::client::shell::EditorKind)> shows_editor;
    // The shell's terrain work, as the terrain jobs run over it.
    std::function<desktop::TerrainJobs()> terrain_jobs;
    // The frontend's clock word (the seed of a made terrain).
    std::function<std::expected<std::uint32_t, std::string>()> clock_word;
    // The router's restore of the last setup: its ready flag, or none.
    std::function<std::optional<std::uint8_t>()> restore_last_setup;
    // Which results the shell's state holds for the Results screen.
    std::function<std::optional<ResultsSourceKind>()> results_view_source;

    // The setup's entry points the play and workshop pages call.
    std::function<std::expected<void, std::string>(kx::client::shell::EditorKind)> open_setup_editor;
    std::function<std::vector<setup::PlayTeamRow>()> play_team_rows;
    std::function<std::vector<setup::PoolTeamEntry>()> pool_team_entries;
    std::function<bool()> setup_loading;
    std::function<std::optional<std::uint32_t>()> single_human_team;
    std::function<void(std::uint32_t, std::uint32_t)> open_team_screen;
    std::function<void(MenuFrame&, ui::Rect, std::uint8_t)> play_scheme_card;
    std::function<void()> load_unheld_play_schemes;
    std::function<std::expected<void, std::string>(std::size_t, std::int32_t)> set_option_scheme_value;
    std::function<std::expected<void, std::string>()> start_from_play_page;
    std::function<std::expected<void, std::string>(std::uint32_t)> toggle_roster_team;
    std::function<void(MenuFrame&, std::uint32_t)> remove_play_team;
    std::function<void()> leave_setup_editor;

    // The pages of other modules the hub's screens show.
    std::function<void(MenuFrame&, ui::Rect)> settings_page;
    std::function<void(MenuFrame&, ui::Rect)> missions_page;
    std::function<void(MenuFrame&, ui::Rect)> teams_page;
    // The terrain editor's page, on its own screen or over the setup.
    std::function<void(MenuFrame&, ui::Rect)> terrain_page;
    std::function<void(MenuFrame&, ui::Rect)> results_page;
    // The Online screen.
    std::function<void(MenuFrame&, ui::Rect)> online_page;
    // The workshop's "Speech banks" page, drawn over the cards.
    std::function<void(MenuFrame&, ui::Rect)> banks_page;
    // The option or weapon scheme page, opened from the Play page or the
    // workshop.
    std::function<void(MenuFrame&, ui::Rect, kx::client::shell::EditorKind)> schemes_page;
    // The saved replays chooser of the menus, drawn into a region; its
    // "Load replay" plays the chosen file. `relist` lists the folder afresh.
    std::function<void(ui::Ui&, bool relist)> saved_replays_menu;
    // Puts the sentence about a member of the data folder that its reader
    // refused where the person is looking, whatever the page.
    std::function<void(std::string)> report_damaged_data;
    // The height of the strip that lies along the window's top edge now (a
    // damaged member of the game data), 0 without one: the pages lie below it.
    std::function<float()> top_strip_height;

    kx::client::shell::ShellPage page() const { return shell.page; }
};

}  // namespace kx::client::menu
