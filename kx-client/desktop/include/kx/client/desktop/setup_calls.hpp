// The setup module's state as the shell holds it, and the setup's entry
// points under their shell-wide signatures for the pages and tests that
// call them with the shell: each builds the setup's view and forwards.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/setup/demo_setup.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/setup/hotseat_options.hpp"
#include "kx/client/setup/last_setup.hpp"
#include "kx/client/setup/local_setup_page.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/setup/match_seed.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/setup/setup_import_section.hpp"
#include "kx/client/setup/setup_page_view.hpp"
#include "kx/client/setup/setup_record_page.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/setup/setup_team_list.hpp"
#include "kx/client/setup/setup_view.hpp"
#include "kx/client/setup/starter_setup.hpp"

namespace kx::client::desktop {

class DesktopShell;

// Overload resolution picks this one for a mutable shell and the next for a const shell, yet both
// return the same SetupView type. The type therefore does not show which shell it came from: code
// that started from a const shell must keep to reading.
setup::SetupView setup_view(DesktopShell& shell);
// The same over a shell only read (the view's fields are the shell's own).
setup::SetupView setup_view(const DesktopShell& shell);
MatchSeedStore match_seed_store(const DesktopShell& shell);
DemoSetupView demo_setup_view(DesktopShell& shell);
setup::SetupPageView setup_page_view(DesktopShell& shell);
LastSetupView last_setup_view(DesktopShell& shell);
HotseatView hotseat_view(DesktopShell& shell);

// The launch road.
[[nodiscard]] std::expected<void, std::string> request_match_start(DesktopShell& shell);
shell::Shell clone_setup_inputs(const DesktopShell& shell);
// Takes the same arguments as begin_match_preparation, but success here gives a PreparationStart
// and not a PreparedMatch, which is what start_prepared_match takes.
[[nodiscard]] std::expected<PreparationStart, std::string> start_background_preparation(DesktopShell& shell,
                                                                                        const SeedRequest& seed);
[[nodiscard]] std::expected<PreparedMatch, std::string> begin_match_preparation(DesktopShell& shell,
                                                                                const SeedRequest& seed);
// The prepared match is a by-value argument: move the result of begin_match_preparation into it
// and do not use the old variable afterwards, even when the call returns an error.
[[nodiscard]] std::expected<void, std::string> start_prepared_match(DesktopShell& shell, const SeedRequest& seed,
                                                                    PreparedMatch prepared);
[[nodiscard]] std::expected<void, std::string> start_mission_preparation(DesktopShell& shell, MissionLaunch launch);
// Ownership of the runtime passes in with the call. The caller must write std::move for a named
// pointer, and that pointer is null afterwards whether a session id or an error comes back, so a
// retry needs a new runtime.
[[nodiscard]] std::expected<app::SessionId, std::string> start_mission_match(
    DesktopShell& shell, shell::Shell mission, std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime,
    const app::StartSummary& summary);
[[nodiscard]] std::expected<void, std::string> continue_match_request(DesktopShell& shell, bool rematch);
void results_continue_action(DesktopShell& shell, const ui::Context& ctx, const menu::ResultsAction& action);
void cancel_launched_preparation(DesktopShell& shell);
void hotseat_tick(DesktopShell& shell, const ui::Context& ctx);
setup::ImportSectionView import_section_view(DesktopShell& shell);
setup::RecordPageView record_page_view(DesktopShell& shell);

// An empty result and a result of 0 are different answers: an optional holding 0 still tests true,
// so check for a value before reading it.
std::optional<std::uint8_t> restore_last_setup(DesktopShell& shell, LastSetupTasks& tasks);
void finish_last_setup_restore(DesktopShell& shell, LastSetupTasks& tasks);
void remember_battle_setup(DesktopShell& shell, LastSetupTasks& tasks);
// The same, with the tasks of the shell's frame pages (none: nothing).
void remember_battle_setup(DesktopShell& shell);
void save_pending_battle_setup(DesktopShell& shell, LastSetupTasks& tasks);
// Starts storing the given setup as the play-setup profile.
[[nodiscard]] std::expected<void, std::string> save_setup_profile_record(
    DesktopShell& shell, std::shared_ptr<const profile_store::UserProfile> record);

std::vector<PoolEntry> checked_team_pool_names(const DesktopShell& shell);
std::optional<std::uint32_t> single_selected_human_team(const DesktopShell& shell);
std::optional<std::uint8_t> restore_setup_for_page(DesktopShell& shell);

[[nodiscard]] std::expected<void, std::string> apply_starter_setup(DesktopShell& shell, bool reset_rules);

// Has no time argument, unlike load_match_seed_at. The two flags next to each other are both bool,
// so swapping own_seed and rematch still compiles.
[[nodiscard]] std::expected<SeedDecision, std::string> load_match_seed(const DesktopShell& shell, bool own_seed,
                                                                       bool rematch);
// The caller supplies the time, so it can pass a fixed one or use one clock reading for several
// calls.
[[nodiscard]] std::expected<SeedDecision, std::string> load_match_seed_at(const DesktopShell& shell, bool own_seed,
                                                                          bool rematch,
                                                                          std::chrono::system_clock::time_point now);
[[nodiscard]] std::expected<void, std::string> store_match_seed(DesktopShell& shell, const MatchSeedPlan& plan);

[[nodiscard]] std::expected<void, std::string> prepare_quick_game_landscape(DesktopShell& shell,
                                                                            std::uint32_t clock_word);
// The type allows 0 as a successful seed. Testing the result tells success from failure, not zero
// from nonzero, and value_or(0) would make an error look like seed 0.
[[nodiscard]] std::expected<std::uint32_t, std::string> demo_launch_seed(const DesktopShell& shell,
                                                                         std::string_view seed_text);
[[nodiscard]] std::expected<void, std::string> build_demo_match_setup(DesktopShell& shell, std::uint32_t clock_word);

}  // namespace kx::client::desktop

namespace kx::client::frontend {

std::size_t selected_team_count(const desktop::DesktopShell& shell);
bool setup_terrain_pending(const desktop::DesktopShell& shell);
void setup_roster(desktop::DesktopShell& shell, std::uint32_t index);
// Shares its kind and index arguments with edit_setup_team but returns nothing, so a caller that
// must know about a failure gets a result only from the other one. Both arguments are
// std::uint32_t and can be swapped unnoticed.
void open_setup_team_editor(desktop::DesktopShell& shell, std::uint32_t kind, std::uint32_t index);
[[nodiscard]] std::expected<void, std::string> edit_setup_team(desktop::DesktopShell& shell, std::uint32_t kind,
                                                               std::uint32_t index);
// go_back switches over EditorKind with cases for Options, Weapons, SoundBanks, Teams and Terrain
// and no default, so a kind added for this call needs its own way back there.
[[nodiscard]] std::expected<void, std::string> open_setup_editor(desktop::DesktopShell& shell, shell::EditorKind kind);

}  // namespace kx::client::frontend

namespace kx::client::setup {

void setup_team_list(desktop::DesktopShell& shell, const SetupTeamList& list, ui::Ui& ui);

// The setup pages.
void hotseat_options_panel(desktop::DesktopShell& shell, ui::Ui& region);
bool hotseat_start_enabled(const desktop::DesktopShell& shell);
void original_scheme_chooser(desktop::DesktopShell& shell, ui::Ui& region, const frontend::SetupLayout& layout,
                             std::uint8_t kind, std::optional<std::string>& help);
std::vector<std::uint64_t> library_team_id_for_slot(const desktop::DesktopShell& shell);
void close_active_editor(desktop::DesktopShell& shell);
bool original_local_setup_page(desktop::DesktopShell& shell, ui::Ui& area, std::uint8_t ready);

// The setup record page and its import section.
void apply_selected_teams(desktop::DesktopShell& shell);
void setup_import_section(desktop::DesktopShell& shell, ui::Ui& region);
std::vector<std::string> strike_availability_lines(const desktop::DesktopShell& shell);
void setup_record_page(desktop::DesktopShell& shell, ui::Ui& region);

// The play page's setup actions.
bool setup_loading(const desktop::DesktopShell& shell);
std::vector<std::string> list_legacy_scheme_files(const desktop::DesktopShell& shell, std::uint8_t kind);
// Returns a reference and not a copy. Copy it into a std::string before a call that takes the
// shell as mutable, such as accept_scheme_load, if the earlier text is still needed afterwards.
const std::string& current_scheme_path(const desktop::DesktopShell& shell, std::uint8_t kind);
// path is taken by value, so the call has its own copy and the result of current_scheme_path can
// be passed directly. caption is only a view; its characters must stay alive for the whole call.
[[nodiscard]] std::expected<void, std::string> start_scheme_load(desktop::DesktopShell& shell, std::uint8_t kind,
                                                                 std::string path, std::string_view caption);
void accept_scheme_load(desktop::DesktopShell& shell, std::uint8_t kind, std::string_view loaded_path);
const std::string& shown_scheme_path(const desktop::DesktopShell& shell, std::uint8_t kind);
void play_scheme_card(desktop::DesktopShell& shell, menu::MenuFrame& page, ui::Rect rect, std::uint8_t kind);
void load_unheld_play_schemes(desktop::DesktopShell& shell);
std::vector<PoolTeamEntry> pool_team_entries(const desktop::DesktopShell& shell);
std::vector<PlayTeamRow> play_team_rows(const desktop::DesktopShell& shell);
[[nodiscard]] std::expected<void, std::string> toggle_roster_team(desktop::DesktopShell& shell,
                                                                  std::uint32_t pool_index);
void remove_play_team(desktop::DesktopShell& shell, menu::MenuFrame& page, std::uint32_t pool_index);
std::vector<LandscapeEntry> landscape_catalogue(const desktop::DesktopShell& shell);
// field is unsigned and value is signed: -1 is a possible value, but passed as a field it becomes
// the largest std::size_t.
[[nodiscard]] std::expected<void, std::string> set_option_scheme_value(desktop::DesktopShell& shell, std::size_t field,
                                                                       std::int32_t value);
std::optional<std::uint32_t> single_human_team(const desktop::DesktopShell& shell);
[[nodiscard]] std::expected<void, std::string> start_from_play_page(desktop::DesktopShell& shell);
void leave_setup_editor(desktop::DesktopShell& shell);
// Both numbers are std::uint32_t and nothing is returned, so neither swapped arguments nor a
// refused call shows up at the call site.
void open_team_screen(desktop::DesktopShell& shell, std::uint32_t mode, std::uint32_t value);

}  // namespace kx::client::setup
