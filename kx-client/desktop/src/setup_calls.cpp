// The setup module's views built from the shell, and the forwards of its
// entry points that take the shell.
#include "kx/client/desktop/setup_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_demo.hpp"
#include "kx/client/desktop/hub_cards.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/frontend/setup_page.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/missions/mission_launch.hpp"
#include "kx/client/setup/setup_fingerprint.hpp"
#include "kx/ui/response.hpp"

namespace kx::client::desktop {

// The closures capture the shell by reference, so the view must not outlive it. They act on the
// shell's state at the moment of the call, not on the state when the view was built. The field
// names must keep the order of SetupView's declaration, because designated initialisers in C++ may
// not be reordered.
setup::SetupView setup_view(DesktopShell& shell) {
    return setup::SetupView{
        .shell = shell.shell,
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
        .note_job_started = [&shell] { shell.note_job_started(); },
        .edit_setup_team = [&shell](std::optional<std::uint32_t> slot) { return shell.edit_setup_team(slot); },
        .editor_opened = [&shell](shell::EditorKind kind) { setup_editor_opened(shell, kind); }};
}

// The readers given this view only read through it.
setup::SetupView setup_view(const DesktopShell& shell) { return setup_view(const_cast<DesktopShell&>(shell)); }

// Takes a const shell so that load_match_seed can run for callers that hold one, and lifts the
// const from next_match_seed alone. A write through that field is defined only while the
// DesktopShell object itself was not created const. The data roots are a closure, so they are
// looked up when the store asks for them, not when it is built.
MatchSeedStore match_seed_store(const DesktopShell& shell) {
    return MatchSeedStore{.storage = shell.storage,
                          .next_match_seed = const_cast<DesktopShell&>(shell).next_match_seed,
                          .original_data_roots = [&shell] { return shell.original_data_roots(); },
                          .replay_seed = shell.menu_replay_seed};
}

// Gathers the inputs and leaves the 32-byte result to the free function. That call needs its
// setup:: qualifier, since the plain name would find this member first. A setting kept directly on
// DesktopShell reaches the fingerprint through this list, so one that should change the result has
// to be added here, in the declared field order.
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

// The initialisers are positional. The full setup view comes first, so code given this view can
// also do what setup_view allows. Whether a preparation is running and what terrain_jobs gives are
// asked afresh on each call, because both may change while the view is in use.
DemoSetupView demo_setup_view(DesktopShell& shell) {
    return DemoSetupView{setup_view(shell), [&shell] { return shell.match_preparation.has_value(); },
                         match_seed_store(shell), [&shell] { return terrain_jobs(shell); }};
}

// Position alone ties these entries to their fields, so the order matters most where neighbours
// share a signature. The engine test stands before the preparation test, and the cue closure that
// goes through the shell's own method stands before the one that goes through shell.services.
// Swapping such a pair could still compile and would change behaviour quietly.
setup::SetupPageView setup_page_view(DesktopShell& shell) {
    return setup::SetupPageView{
        setup_view(shell),
        shell.data_notice,
        shell.file_names.option_scheme,
        shell.file_names.weapon_scheme,
        shell.pending_scheme_paths,
        shell.menu,
        shell.bank_panel,
        [&shell] { return shell.match_engine.has_value(); },
        [&shell] { return shell.match_preparation.has_value(); },
        [&shell] { return shell.route().editor_page(); },
        [&shell](kx::client::shell::EditorKind kind) { return shell.route().shows_editor(kind); },
        [&shell] { return shell.route().page == DesktopPage::Play; },
        [&shell] { shell.go_back(); },
        [&shell](std::uint8_t cue) { shell.request_frontend_cue(cue); },
        [&shell](std::uint8_t cue) { shell.services->request_frontend_cue(shell, cue); },
        [&shell] { shell.settle_bank_job(); },
        [&shell] { shell.load_bank_library(); },
        [&shell](std::span<const std::uint8_t> record) { return shell.selected_mission_team(record); },
        [&shell] { return request_match_start(shell); },
        [&shell](const frontend::SetupLayout& layout, std::optional<std::string>& hint, bool ready, ui::Ui& ui) {
            // Drawing needs the whole shell, which the view does not hand out as such, so the
            // closure supplies it. The hint goes through by reference, so text set by the page
            // reaches the caller's own optional.
            return frontend::original_setup_page(layout, shell, hint, ready, ui);
        }};
}

// Builds on demo_setup_view, and so also carries the plain setup view and the seed store. The
// storage closure cuts the result of user_storage_dir down to a yes or no, so a reader of this
// view learns that a directory exists but not which one or why it failed.
LastSetupView last_setup_view(DesktopShell& shell) {
    return LastSetupView{
        demo_setup_view(shell),
        shell.data_folder,
        shell.quick_game_request,
        [&shell] { return frontend::frontend_clock_word(shell); },
        [&shell] { shell.import_game_teams(); },
        [&shell] { shell.request_saved_teams(); },
        [&shell](std::string_view unavailable) { return shell.user_storage_dir(unavailable).has_value(); },
        [&shell] { shell.restore_saved_setup(); },
        [&shell] { return shell.assemble_setup_profile(); },
        [&shell] { return shell.check_profile_savable(); },
        [&shell](std::shared_ptr<const profile_store::UserProfile> record) {
            // The closure owns its shared_ptr parameter, so moving it passes that share on without
            // raising the reference count. The record itself is const and may have other owners.
            return save_setup_profile_record(shell, std::move(record));
        }};
}

// Optional parts of the shell are offered as closures that return a pointer, with null meaning
// that nothing is held. Callers must test the pointer on each use, since a summary that was there
// earlier may be gone after a later load or reset.
setup::ImportSectionView import_section_view(DesktopShell& shell) {
    return setup::ImportSectionView{
        .shell = shell.shell,
        .source_worker = shell.source_worker,
        .data_directory = shell.data_directory,
        .data_notice = shell.data_notice,
        .focus_return = shell.focus_return,
        .team_pool_file = shell.file_names.team_pool,
        .option_scheme_file = shell.file_names.option_scheme,
        .weapon_scheme_file = shell.file_names.weapon_scheme,
        .session_file = shell.file_names.session,
        .result_file = shell.file_names.result,
        .server_directory_file = shell.file_names.server_directory,
        .teams_summary = shell.teams_summary,
        .options_summary = shell.options_summary,
        .selected_team_slots = shell.selected_team_slots,
        .setup_weapon_choice = shell.setup_weapon_choice,
        .note_job_started = [&shell] { shell.note_job_started(); },
        .weapon_draft_open =
            [&shell] { return content::scheme_draft_changed(shell.schemes, content::SchemeKind::Weapons); },
        .weapons_summary = [&shell]() -> const std::string* {
            // The pointer leads into retained_weapons itself, without a copy. It holds good until
            // that value is replaced or cleared, so it should be asked for again rather than
            // stored.
            return shell.retained_weapons ? &shell.retained_weapons->summary : nullptr;
        },
        .legacy_summary = [&shell]() -> const std::string* { return shell.legacy ? &shell.legacy->summary : nullptr; },
        .legacy_record = [&shell]() -> const preview::LegacyInspection* {
            // Null has two causes here: no legacy inspection is held, or one is held whose record
            // pointer is empty. The caller gets a plain pointer and no ownership, so the record
            // lives only as long as its owner in the shell keeps it.
            return shell.legacy ? shell.legacy->record.get() : nullptr;
        }};
}

// Joins the page view and the import view, so the record page can call helpers written for either.
// Both are built from the same shell, and some state, such as the data notice, is therefore
// reachable through both. The initialisers are positional, and two scene_preview members, scene
// and key, follow the focus hint.
setup::RecordPageView record_page_view(DesktopShell& shell) {
    return setup::RecordPageView{setup_page_view(shell),
                                 import_section_view(shell),
                                 shell.file_names.setup_record,
                                 shell.saved_game_setup,
                                 shell.game_setup_label,
                                 shell.focus_return,
                                 shell.focus_hints.scene_preview,
                                 shell.scene_preview.scene,
                                 shell.scene_preview.key,
                                 [&shell] { shell.request_scene_preview(); },
                                 [&shell] { shell.save_setup_profile(); },
                                 [&shell] { shell.restore_saved_setup(); },
                                 [&shell] { return shell.open_missions_from_setup(false); },
                                 [&shell](ui::Ui& region) { frontend::hub_workshop_cards(shell, region); }};
}

// Gives the match code its state and its ways back into the shell. Entries are positional, and two
// plain fields, the pending scheme paths and the series wins, come after the closures, so a new
// closure must go before them. The activation closure returns an empty optional when there is no
// audio scope, so callers have to handle silence as a normal case.
HotseatView hotseat_view(DesktopShell& shell) {
    return HotseatView{
        setup_view(shell),
        shell.active_match,
        shell.match_sessions,
        shell.match_preparation,
        shell.preparation_cache,
        match_seed_store(shell),
        shell.match_engine,
        shell.runtime_builder,
        shell.mission_state,
        shell.mission_notice,
        shell.missions,
        shell.competition,
        shell.match_audio,
        shell.controls,
        [&shell] { return shell.audio_scope ? std::optional(shell.audio_scope->activation) : std::nullopt; },
        [&shell] {
            // With no device_loss record there is no mutex to lock, so this test must come first,
            // and the answer is no loss. Otherwise the lock is held until the return value has
            // been worked out, so the read of loss cannot overlap a writer that takes the same
            // mutex.
            if (!shell.device_loss) return false;
            std::lock_guard lock(shell.device_loss->mutex);
            return shell.device_loss->loss.has_value();
        },
        [&shell](std::uint64_t number, HotseatRuntime& runtime) {
            // The one number fills the first two members of the request, so number 7 gives {7, 7,
            // false}.
            shell.prepare_match_music({number, number, false}, runtime);
        },
        [&shell] { results::begin_competition_statistics(shell); },
        [&shell](const std::optional<std::vector<KelboHealthRow>>& health) {
            // An empty health value is passed on as it is, so the accounting step can tell missing
            // rows from an empty list of rows.
            results::account_competition_round(shell, health);
        },
        [&shell] { shell.accept_mission_result(); },
        [&shell] { shell.release_held_inputs(); },
        [&shell] { shell.poll_match_preparation(); },
        [&shell] { shell.play_music_track(); },
        [&shell] { shell.go_back(); },
        [&shell] { remember_battle_setup(shell); },
        shell.pending_scheme_paths,
        shell.series_wins_needed};
}

// The look is set after the start has succeeded, so a refused start leaves the match menu as it
// was. The flag is copied both ways: with modern_menus false, a successful start also clears a
// modern_hud_navigation left over from an earlier match.
std::expected<void, std::string> request_match_start(DesktopShell& shell) {
    auto view = hotseat_view(shell);
    auto started = request_match_start(view);
    // A match started from the modern menu is navigated the modern way:
    // its match menu takes the modern look, in this round and the next.
    if (started) shell.menu.modern_hud_navigation = shell.menu.modern_menus;
    return started;
}
// Returns by value, so the caller gets a Shell object of its own and can assign to its members
// without touching those of the desktop's.
shell::Shell clone_setup_inputs(const DesktopShell& shell) { return shell.shell; }
// The inner call has the same name but takes the HotseatView, so overload resolution picks the
// function that does the work. Passing shell there instead would call this forward again without
// end. The other forwards below follow the same pattern.
std::expected<PreparationStart, std::string> start_background_preparation(DesktopShell& shell,
                                                                          const SeedRequest& seed) {
    auto view = hotseat_view(shell);
    return start_background_preparation(view, seed);
}
std::expected<PreparedMatch, std::string> begin_match_preparation(DesktopShell& shell, const SeedRequest& seed) {
    auto view = hotseat_view(shell);
    return begin_match_preparation(view, seed);
}
// Takes the PreparedMatch that begin_match_preparation gives on success. It is moved on, so a
// caller who moves it in has given it up even when the start fails, because the error carries text
// and no match.
std::expected<void, std::string> start_prepared_match(DesktopShell& shell, const SeedRequest& seed,
                                                      PreparedMatch prepared) {
    auto view = hotseat_view(shell);
    return start_prepared_match(view, seed, std::move(prepared));
}
// The launch is taken by value and moved, so a caller who needs it again after a failure must keep
// a copy.
std::expected<void, std::string> start_mission_preparation(DesktopShell& shell, MissionLaunch launch) {
    auto view = hotseat_view(shell);
    return start_mission_preparation(view, std::move(launch));
}
// The mission comes with its own Shell, separate from shell.shell in the view. Ownership of the
// runtime passes in with the call, and a failure returns a message but not the runtime, so a retry
// needs a new one.
std::expected<app::SessionId, std::string> start_mission_match(
    DesktopShell& shell, shell::Shell mission, std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime,
    const app::StartSummary& summary) {
    auto view = hotseat_view(shell);
    return start_mission_match(view, std::move(mission), std::move(runtime), summary);
}
std::expected<void, std::string> continue_match_request(DesktopShell& shell, bool rematch) {
    auto view = hotseat_view(shell);
    return continue_match_request(view, rematch);
}
void results_continue_action(DesktopShell& shell, const ui::Context& ctx, const menu::ResultsAction& action) {
    auto view = hotseat_view(shell);
    results_continue_action(view, ctx, action);
}
void cancel_launched_preparation(DesktopShell& shell) {
    auto view = hotseat_view(shell);
    cancel_launched_preparation(view);
}
// A new view is built for each tick, so fields copied into it are as fresh as the tick. Nothing
// written to the view's own storage lasts until the next one; lasting state has to be in the
// shell.
void hotseat_tick(DesktopShell& shell, const ui::Context& ctx) {
    auto view = hotseat_view(shell);
    hotseat_tick(view, ctx);
}

// The view ends with this call, while tasks belongs to the caller. Progress that
// finish_last_setup_restore must find later therefore has to be kept in tasks or in the shell, and
// both calls should be given the same tasks object.
std::optional<std::uint8_t> restore_last_setup(DesktopShell& shell, LastSetupTasks& tasks) {
    auto view = last_setup_view(shell);
    return restore_last_setup(view, tasks);
}
void finish_last_setup_restore(DesktopShell& shell, LastSetupTasks& tasks) {
    auto view = last_setup_view(shell);
    finish_last_setup_restore(view, tasks);
}
void remember_battle_setup(DesktopShell& shell, LastSetupTasks& tasks) {
    auto view = last_setup_view(shell);
    remember_battle_setup(view, tasks);
}
// Without frontend pages there is no last_setup to record into, so the call quietly does nothing.
// The hotseat view's closure comes this way, which lets match code call it without checking for
// pages.
void remember_battle_setup(DesktopShell& shell) {
    if (shell.frontend.pages) remember_battle_setup(shell, shell.frontend.pages->last_setup);
}
void save_pending_battle_setup(DesktopShell& shell, LastSetupTasks& tasks) {
    auto view = last_setup_view(shell);
    save_pending_battle_setup(view, tasks);
}

// A const shell selects the const overload of setup_view, which yields a view with write access.
// The function called here must keep to reading, or a caller holding a const shell would see it
// change.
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

// A starter setup is written through the view into the shell's setup state. The flag reset_rules
// goes on unchanged, and an error comes back as text for the caller to show or drop.
std::expected<void, std::string> apply_starter_setup(DesktopShell& shell, bool reset_rules) {
    auto view = setup_view(shell);
    return apply_starter_setup(view, reset_rules);
}

std::expected<SeedDecision, std::string> load_match_seed(const DesktopShell& shell, bool own_seed, bool rematch) {
    return load_match_seed(match_seed_store(shell), own_seed, rematch);
}
// Differs from load_match_seed in that the caller supplies the time. Passing the same time twice
// takes the clock out of the comparison, though the stored seed and the data roots can still
// differ between calls.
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
// demo_setup_view has just a non-const form because its closures hold a shell they may change. The
// cast lets a const caller use it, on the condition that working out the seed stays a pure read.
std::expected<std::uint32_t, std::string> demo_launch_seed(const DesktopShell& shell, std::string_view seed_text) {
    return demo_launch_seed(demo_setup_view(const_cast<DesktopShell&>(shell)), seed_text);
}
std::expected<void, std::string> build_demo_match_setup(DesktopShell& shell, std::uint32_t clock_word) {
    auto view = demo_setup_view(shell);
    return build_demo_match_setup(view, clock_word);
}

}  // namespace kx::client::desktop

namespace kx::client::frontend {

// The view is a temporary that lives until the end of the return statement. That is enough here,
// because the count is returned by value.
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
// Reports failure as text, unlike open_setup_team_editor, which returns nothing. It is also
// distinct from the shell's own edit_setup_team method, which takes one optional slot and is what
// the view's closure calls.
std::expected<void, std::string> edit_setup_team(desktop::DesktopShell& shell, std::uint32_t kind,
                                                 std::uint32_t index) {
    auto view = desktop::setup_view(shell);
    return edit_setup_team(view, kind, index);
}
// The steps that depend on the kind run after the open has succeeded, so a refused open imports no
// teams and leaves no terrain request waiting. Opening Terrain, for example, skips the team import
// and sets auto_import_requested; other kinds besides these two get no extra step.
std::expected<void, std::string> open_setup_editor(desktop::DesktopShell& shell, shell::EditorKind kind) {
    auto view = desktop::setup_view(shell);
    auto opened = open_setup_editor(view, kind);
    // The selection is imported at once, whereas the terrain case below just leaves a request to
    // be picked up later.
    if (opened && kind == shell::EditorKind::Teams) shell.team_import_selection();
    // The terrain editor starts from the setup's landscape, or from the
    // original choices, on its first idle frame.
    if (opened && kind == shell::EditorKind::Terrain) shell.terrain.auto_import_requested = true;
    return opened;
}

}  // namespace kx::client::frontend

namespace kx::client::setup {

void setup_team_list(desktop::DesktopShell& shell, const SetupTeamList& list, ui::Ui& ui) {
    auto view = desktop::setup_view(shell);
    setup_team_list(view, list, ui);
}

}  // namespace kx::client::setup

namespace kx::client::setup {

namespace {
// Serves both const and mutable callers from one place. The cast is needed because the page view's
// closures can go back a page, start a match or load the bank library. Functions reached from a
// const shell must leave those closures alone, and the shell object must not itself have been
// created const.
SetupPageView setup_page_view_of(const desktop::DesktopShell& shell) {
    return desktop::setup_page_view(const_cast<desktop::DesktopShell&>(shell));
}
}  // namespace

void hotseat_options_panel(desktop::DesktopShell& shell, ui::Ui& region) {
    auto view = setup_page_view_of(shell);
    hotseat_options_panel(view, region);
}
bool hotseat_start_enabled(const desktop::DesktopShell& shell) {
    return hotseat_start_enabled(setup_page_view_of(shell));
}
// The help text is passed by reference, so what the chooser sets is still there for the caller
// after the local view is gone.
void original_scheme_chooser(desktop::DesktopShell& shell, ui::Ui& region, const frontend::SetupLayout& layout,
                             std::uint8_t kind, std::optional<std::string>& help) {
    auto view = setup_page_view_of(shell);
    original_scheme_chooser(view, region, layout, kind, help);
}
std::vector<std::uint64_t> library_team_id_for_slot(const desktop::DesktopShell& shell) {
    return library_team_id_for_slot(setup_page_view_of(shell));
}
void close_active_editor(desktop::DesktopShell& shell) {
    auto view = setup_page_view_of(shell);
    close_active_editor(view);
}
bool original_local_setup_page(desktop::DesktopShell& shell, ui::Ui& area, std::uint8_t ready) {
    auto view = setup_page_view_of(shell);
    return original_local_setup_page(view, area, ready);
}

// Uses the import view because the selected team slots and the summaries are in it and not in the
// page view.
void apply_selected_teams(desktop::DesktopShell& shell) {
    auto view = desktop::import_section_view(shell);
    apply_selected_teams(view);
}
void setup_import_section(desktop::DesktopShell& shell, ui::Ui& region) {
    auto view = desktop::import_section_view(shell);
    setup_import_section(view, region);
}
// Reading these lines needs the full record view, which has no const form, hence the cast.
// Building the view runs none of its closures, so this alone does not request a scene preview or
// restore a setup.
std::vector<std::string> strike_availability_lines(const desktop::DesktopShell& shell) {
    return strike_availability_lines(desktop::record_page_view(const_cast<desktop::DesktopShell&>(shell)));
}
void setup_record_page(desktop::DesktopShell& shell, ui::Ui& region) {
    auto view = desktop::record_page_view(shell);
    setup_record_page(view, region);
}

bool setup_loading(const desktop::DesktopShell& shell) { return setup_loading(setup_page_view_of(shell)); }
std::vector<std::string> list_legacy_scheme_files(const desktop::DesktopShell& shell, std::uint8_t kind) {
    return list_legacy_scheme_files(setup_page_view_of(shell), kind);
}
// The result is a reference while the view is a temporary that ends with the return. The string
// must therefore belong to something that lives longer, such as the shell, and not to the view.
// Callers should copy it before any step that may change the path.
const std::string& current_scheme_path(const desktop::DesktopShell& shell, std::uint8_t kind) {
    return current_scheme_path(setup_page_view_of(shell), kind);
}
// The path is owned and moved on, but the caption is a string_view. Its text must stay alive
// through the call, and a job that outlasts the call needs a copy of it.
std::expected<void, std::string> start_scheme_load(desktop::DesktopShell& shell, std::uint8_t kind, std::string path,
                                                   std::string_view caption) {
    auto view = setup_page_view_of(shell);
    return start_scheme_load(view, kind, std::move(path), caption);
}
void accept_scheme_load(desktop::DesktopShell& shell, std::uint8_t kind, std::string_view loaded_path) {
    auto view = setup_page_view_of(shell);
    accept_scheme_load(view, kind, loaded_path);
}
// The rule for current_scheme_path holds here too: the string must outlive the temporary view.
const std::string& shown_scheme_path(const desktop::DesktopShell& shell, std::uint8_t kind) {
    return shown_scheme_path(setup_page_view_of(shell), kind);
}
void play_scheme_card(desktop::DesktopShell& shell, menu::MenuFrame& page, ui::Rect rect, std::uint8_t kind) {
    auto view = setup_page_view_of(shell);
    play_scheme_card(view, page, rect, kind);
}
void load_unheld_play_schemes(desktop::DesktopShell& shell) {
    auto view = setup_page_view_of(shell);
    load_unheld_play_schemes(view);
}
std::vector<PoolTeamEntry> pool_team_entries(const desktop::DesktopShell& shell) {
    return pool_team_entries(setup_page_view_of(shell));
}
std::vector<PlayTeamRow> play_team_rows(const desktop::DesktopShell& shell) {
    return play_team_rows(setup_page_view_of(shell));
}
std::expected<void, std::string> toggle_roster_team(desktop::DesktopShell& shell, std::uint32_t pool_index) {
    auto view = setup_page_view_of(shell);
    return toggle_roster_team(view, pool_index);
}
void remove_play_team(desktop::DesktopShell& shell, menu::MenuFrame& page, std::uint32_t pool_index) {
    auto view = setup_page_view_of(shell);
    remove_play_team(view, page, pool_index);
}
std::vector<LandscapeEntry> landscape_catalogue(const desktop::DesktopShell& shell) {
    return landscape_catalogue(setup_page_view_of(shell));
}
// Neither field nor value is checked at this level, so an index or number that does not fit has to
// be refused further in and comes back as the error text.
std::expected<void, std::string> set_option_scheme_value(desktop::DesktopShell& shell, std::size_t field,
                                                         std::int32_t value) {
    auto view = setup_page_view_of(shell);
    return set_option_scheme_value(view, field, value);
}
std::optional<std::uint32_t> single_human_team(const desktop::DesktopShell& shell) {
    return single_human_team(setup_page_view_of(shell));
}
// The page view carries a closure that calls request_match_start with the shell. That builds a
// fresh hotseat view at the moment of the start, so setup changes made in the shell just before
// are the ones the match sees.
std::expected<void, std::string> start_from_play_page(desktop::DesktopShell& shell) {
    auto view = setup_page_view_of(shell);
    return start_from_play_page(view);
}
void leave_setup_editor(desktop::DesktopShell& shell) {
    auto view = setup_page_view_of(shell);
    leave_setup_editor(view);
}
void open_team_screen(desktop::DesktopShell& shell, std::uint32_t mode, std::uint32_t value) {
    auto view = setup_page_view_of(shell);
    open_team_screen(view, mode, value);
}

}  // namespace kx::client::setup
