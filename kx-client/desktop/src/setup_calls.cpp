// The setup module's views built from the shell, and the forwards of its
// entry points that take the shell.
#include "kx/client/desktop/setup_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/setup/setup_fingerprint.hpp"

namespace kx::client::desktop {

setup::SetupView setup_view(DesktopShell& shell) {
    return setup::SetupView{.shell = shell.shell,
                            .setup_notice = shell.setup_notice,
                            .match_options = shell.match_options,
                            .frontend = shell.frontend,
                            .terrain = shell.terrain,
                            .data_directory = shell.data_directory,
                            .source_worker = shell.source_worker,
                            .data_job_running = shell.data_job_running,
                            .setup_selection_pending = shell.setup_selection_pending,
                            .frontend_random = shell.frontend_random,
                            .scene_terrain = shell.file_names.scene_terrain,
                            .team_panel = shell.team_panel,
                            .note_job_started = [&shell] { shell.note_job_started(); }};
}

// The readers given this view only read through it.
setup::SetupView setup_view(const DesktopShell& shell) { return setup_view(const_cast<DesktopShell&>(shell)); }

MatchSeedStore match_seed_store(const DesktopShell& shell) {
    return MatchSeedStore{.storage = shell.storage,
                          .next_match_seed = const_cast<DesktopShell&>(shell).next_match_seed,
                          .original_data_roots = [&shell] { return shell.original_data_roots(); }};
}

std::array<std::uint8_t, 32> DesktopShell::setup_fingerprint() const {
    return setup::setup_fingerprint({.shell = shell,
                                     .data_folder_input = data_folder_input,
                                     .viewer_file_name = resource_viewer.file_name,
                                     .viewer_archive_entry = resource_viewer.archive_entry,
                                     .viewer_choice = resource_viewer.choice,
                                     .scene_terrain = file_names.scene_terrain,
                                     .scene_archive = file_names.scene_archive,
                                     .scene_entry = file_names.scene_entry,
                                     .cue_catalogue = file_names.cue_catalogue,
                                     .setup_record = file_names.setup_record,
                                     .team_pool = file_names.team_pool,
                                     .option_scheme = file_names.option_scheme,
                                     .weapon_scheme = file_names.weapon_scheme,
                                     .bank_source_folder = file_names.bank_source_folder,
                                     .scene_anchor_x = scene_anchor.x,
                                     .scene_anchor_y = scene_anchor.y,
                                     .text_scale = text_scale,
                                     .match_options = match_options});
}

DemoSetupView demo_setup_view(DesktopShell& shell) {
    return DemoSetupView{setup_view(shell), shell.match_preparation.has_value(), match_seed_store(shell),
                         [&shell] { return terrain_jobs(shell); }};
}

std::vector<PoolEntry> checked_team_pool_names(const DesktopShell& shell) {
    return checked_team_pool_names(setup_view(shell));
}
std::optional<std::uint32_t> single_selected_human_team(const DesktopShell& shell) {
    return single_selected_human_team(setup_view(shell));
}
std::optional<std::uint8_t> restore_setup_for_page(DesktopShell& shell) {
    auto view = setup_view(shell);
    return restore_setup_for_page(view);
}

std::expected<void, std::string> apply_starter_setup(DesktopShell& shell, bool reset_rules) {
    auto view = setup_view(shell);
    return apply_starter_setup(view, reset_rules);
}

std::expected<SeedDecision, std::string> load_match_seed(const DesktopShell& shell, bool own_seed, bool rematch) {
    return load_match_seed(match_seed_store(shell), own_seed, rematch);
}
std::expected<SeedDecision, std::string> load_match_seed_at(const DesktopShell& shell, bool own_seed, bool rematch,
                                                            std::chrono::system_clock::time_point now) {
    return load_match_seed_at(match_seed_store(shell), own_seed, rematch, now);
}
std::expected<void, std::string> store_match_seed(DesktopShell& shell, const MatchSeedPlan& plan) {
    return store_match_seed(match_seed_store(shell), plan);
}

std::expected<void, std::string> prepare_quick_game_landscape(DesktopShell& shell, std::uint32_t clock_word) {
    auto view = demo_setup_view(shell);
    return prepare_quick_game_landscape(view, clock_word);
}
std::expected<std::uint32_t, std::string> demo_launch_seed(const DesktopShell& shell, std::string_view seed_text) {
    return demo_launch_seed(demo_setup_view(const_cast<DesktopShell&>(shell)), seed_text);
}
std::expected<void, std::string> build_demo_match_setup(DesktopShell& shell, std::uint32_t clock_word) {
    auto view = demo_setup_view(shell);
    return build_demo_match_setup(view, clock_word);
}

}  // namespace kx::client::desktop

namespace kx::client::frontend {

std::size_t selected_team_count(const desktop::DesktopShell& shell) {
    return selected_team_count(desktop::setup_view(shell));
}
bool setup_terrain_pending(const desktop::DesktopShell& shell) {
    return setup_terrain_pending(desktop::setup_view(shell));
}
void setup_roster(desktop::DesktopShell& shell, std::uint32_t index) {
    auto view = desktop::setup_view(shell);
    setup_roster(view, index);
}
void open_setup_team_editor(desktop::DesktopShell& shell, std::uint32_t kind, std::uint32_t index) {
    auto view = desktop::setup_view(shell);
    open_setup_team_editor(view, kind, index);
}
std::expected<void, std::string> edit_setup_team(desktop::DesktopShell& shell, std::uint32_t kind,
                                                 std::uint32_t index) {
    auto view = desktop::setup_view(shell);
    return edit_setup_team(view, kind, index);
}
std::expected<void, std::string> open_setup_editor(desktop::DesktopShell& shell, shell::EditorKind kind) {
    auto view = desktop::setup_view(shell);
    return open_setup_editor(view, kind);
}

}  // namespace kx::client::frontend

namespace kx::client::setup {

void setup_team_list(desktop::DesktopShell& shell, const SetupTeamList& list, ui::Ui& ui) {
    auto view = desktop::setup_view(shell);
    setup_team_list(view, list, ui);
}

}  // namespace kx::client::setup
