// The modern menu's entry points over the shell: each builds the view of the
// shell the menu runs over and hands on to the menu's function of the same
// name; the view's callbacks are the shell's operations and the other
// pages' entry points, called exactly as the menu called them before.
#include "kx/client/desktop/menu_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_demo.hpp"
#include "kx/client/desktop/missions_calls.hpp"
#include "kx/client/desktop/online_calls.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/menu/hub_page.hpp"
#include "kx/client/menu/menu_destination.hpp"
#include "kx/client/menu/menu_driver.hpp"
#include "kx/client/menu/menu_loaders.hpp"
#include "kx/client/menu/menu_overlays.hpp"
#include "kx/client/menu/play_page.hpp"
#include "kx/client/menu/teams_play_link.hpp"
#include "kx/client/menu/title_screen.hpp"
#include "kx/client/menu/welcome_page.hpp"
#include "kx/client/menu/workshop_host.hpp"
#include "kx/client/missions/missions_menu_page.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/results/modern_results_page.hpp"
#include "kx/client/settings/settings_screen.hpp"
#include "kx/client/setup/play_setup_actions.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/terrain_menu/terrain_menu_page.hpp"
#include "kx/client/updates/updates.hpp"

namespace kx::client::desktop {

// Lets the modern menu run over the desktop shell without its pages taking the shell itself.
// menu_shell binds the shell's fields and wraps its operations in callbacks, and the functions
// below build such a view for one call and pass it to the menu function of the same name. Control
// also comes back the other way: a page that needs another page or a shell operation calls a
// callback, which goes to the shell again. State that can change during a call, such as whether a
// match is held or being prepared, is read through a callback at the moment it is asked for.
menu::MenuShell menu_shell(DesktopShell& shell) {
    // Each callback copies this pointer, so it refers to the shell and to nothing local to this
    // function. The callbacks stay usable after the view is returned, but only for as long as the
    // shell itself lives.
    DesktopShell* s = &shell;
    return menu::MenuShell{
        .shell = shell.shell,
        .menu = shell.menu,
        .menu_preferences = shell.menu.preferences,
        .menu_status = shell.menu.status,
        .menu_scale = shell.menu.scale,
        .live_background = shell.menu.live_background,
        .menu_rumble = shell.menu.rumble,
        .modern_menus = shell.menu.modern_menus,
        .last_drawn_frame = shell.menu.last_drawn_frame,
        .prompt_glyphs = shell.menu.prompt_glyphs,
        .update_status = shell.menu.update_status,
        .comfort_motion = shell.menu.comfort_motion,
        .comfort_contrast = shell.menu.comfort_contrast,
        .menu_clock = shell.menu.clock,
        .frontend = shell.frontend,
        .menu_audio = shell.menu_audio,
        .audio_host = shell.audio_host,
        .audio_output = shell.audio_output,
        .music_pattern = shell.music_pattern,
        .status_message = shell.status_message,
        .data_notice = shell.data_notice,
        .setup_notice = shell.setup_notice,
        .data_health = shell.data_health,
        .data_directory = shell.data_directory,
        .data_folder = shell.data_folder,
        .data_folder_input = shell.data_folder_input,
        .folder_pick_pending = shell.folder_pick_pending,
        .data_job_running = shell.data_job_running,
        .folder_prompt = shell.folder_prompt,
        .storage = shell.storage,
        .online_view = shell.multiplayer.online_view,
        .online_page_opened = shell.multiplayer.online_page_opened,
        .multiplayer_settings = shell.multiplayer.settings,
        .controller_activity = shell.controller_activity,
        .controls = shell.controls,
        .team_panel = shell.team_panel,
        .missions = shell.missions,
        .terrain = shell.terrain,
        .scene_terrain = shell.file_names.scene_terrain,
        .option_scheme = shell.file_names.option_scheme,
        .weapon_scheme = shell.file_names.weapon_scheme,
        .frontend_random = shell.frontend_random,
        .match_options = shell.match_options,
        .source_worker = shell.source_worker,
        .go_back = [s] { s->go_back(); },
        .save_menu_preferences = [s] { s->save_menu_preferences(); },
        .save_multiplayer_settings = [s] { s->save_multiplayer_settings(); },
        .inspect_data_folder = [s] { s->inspect_data_folder(); },
        .prompt_data_folder = [s](const ui::Context& ctx) { s->prompt_data_folder(ctx); },
        .note_job_started = [s] { s->note_job_started(); },
        .start_update =
            [s](const ui::Context& ctx) {
                // The phase is read when the callback runs, not when the view is built. After a
                // failure the action goes back to checking for updates; in every other phase it
                // asks for the download.
                if (std::holds_alternative<updates::phase::Failed>(updates::read_update_status(*s->updates.phase)))
                    s->services->check_updates(*s, ctx);
                else
                    s->updates.download(ctx);
            },
        .run_update_installer = [s] { return s->updates.run_installer(); },
        .match_held = [s] { return s->active_match.has_value(); },
        .match_play = [s] { return s->match_engine.has_value(); },
        .match_preparing = [s] { return s->match_preparation.has_value(); },
        .shows_editor = [s](kx::client::shell::EditorKind kind) { return s->route().shows_editor(kind); },
        .terrain_jobs = [s] { return terrain_jobs(*s); },
        .clock_word = [s] { return frontend::frontend_clock_word(*s); },
        .restore_last_setup =
            [s] { return s->frontend.pages ? s->frontend.pages->restore_last_setup(*s) : std::nullopt; },
        .results_view_source = [s] { return frontend::results_view_source(*s); },
        .open_setup_editor = [s](kx::client::shell::EditorKind kind) { return frontend::open_setup_editor(*s, kind); },
        .play_team_rows = [s] { return setup::play_team_rows(*s); },
        .pool_team_entries = [s] { return setup::pool_team_entries(*s); },
        .setup_loading = [s] { return setup::setup_loading(*s); },
        .single_human_team = [s] { return setup::single_human_team(*s); },
        .open_team_screen = [s](std::uint32_t mode, std::uint32_t value) { setup::open_team_screen(*s, mode, value); },
        .play_scheme_card = [s](menu::MenuFrame& page, ui::Rect rect,
                                std::uint8_t kind) { setup::play_scheme_card(*s, page, rect, kind); },
        .load_unheld_play_schemes = [s] { setup::load_unheld_play_schemes(*s); },
        .set_option_scheme_value = [s](std::size_t field,
                                       std::int32_t value) { return setup::set_option_scheme_value(*s, field, value); },
        .start_from_play_page = [s] { return setup::start_from_play_page(*s); },
        .toggle_roster_team = [s](std::uint32_t pool_index) { return setup::toggle_roster_team(*s, pool_index); },
        .remove_play_team = [s](menu::MenuFrame& page,
                                std::uint32_t pool_index) { setup::remove_play_team(*s, page, pool_index); },
        .leave_setup_editor = [s] { setup::leave_setup_editor(*s); },
        .settings_page = [s](menu::MenuFrame& frame, ui::Rect page) { settings_tabs_page(*s, frame, page); },
        .missions_page = [s](menu::MenuFrame& frame, ui::Rect page) { missions::missions_menu_page(*s, frame, page); },
        .teams_page = [s](menu::MenuFrame& frame, ui::Rect page) { s->modern_team_page(frame, page); },
        .terrain_page =
            [s](menu::MenuFrame& frame, ui::Rect page) {
                // The callback holds the shell pointer and not the view it belongs to, so it
                // builds a second view for the terrain page. This does not recurse without end,
                // because building a view creates the callbacks but runs none of them.
                menu::MenuShell view = menu_shell(*s);
                terrain_menu::terrain_menu_page(view, frame, page);
            },
        .results_page = [s](menu::MenuFrame& frame,
                            ui::Rect page) { results::results_between_rounds(*s, frame, page); },
        .online_page =
            [s](menu::MenuFrame& frame, ui::Rect page) {
                // The online screen works over its own kind of view, so the shell is wrapped again
                // here instead of passing the menu's view along.
                online::OnlineShell view = online_shell(*s);
                online::draw_online_screen(view, frame, page);
            },
        .banks_page = [s](menu::MenuFrame& frame, ui::Rect page) { s->modern_bank_status(frame, page); },
        .schemes_page = [s](menu::MenuFrame& frame, ui::Rect page,
                            kx::client::shell::EditorKind kind) { modern_scheme_page(*s, frame, page, kind); },
        .saved_replays_menu = [s](ui::Ui& region, bool relist) { s->saved_replays_menu(region, relist); },
        .report_damaged_data = [s](std::string text) { s->report_damaged_data(std::move(text)); },
        .top_strip_height = [s] { return s->damaged_data_strip_height(); },
    };
}

}  // namespace kx::client::desktop

namespace kx::client::menu {

namespace {
// The view over a shell a reading entry point was handed: the view holds
// references, and the function it is handed to only reads through them.
MenuShell reading_view(const desktop::DesktopShell& shell) {
    // Const is cast away because menu_shell takes a shell it may change. Making the returned view
    // const does not bring the protection back: const on an object does not reach what its
    // reference members refer to. A function that changes shell state must therefore take a
    // non-const shell and call menu_shell directly, or it would alter a shell its caller passed as
    // read-only.
    return desktop::menu_shell(const_cast<desktop::DesktopShell&>(shell));
}
}  // namespace

// Passing a MenuShell selects the menu's own overload, so the call does not come back here. The
// view is a local that ends with this call, so nothing may keep a reference to it for a later
// frame. Both points hold for the other wrappers that build a view.
bool draw_frontend_pages(desktop::DesktopShell& shell, ui::Ui& root, MenuPages& pages) {
    MenuShell view = desktop::menu_shell(shell);
    return draw_frontend_pages(view, root, pages);
}
void open_menu_destination(desktop::DesktopShell& shell, Screen screen) {
    MenuShell view = desktop::menu_shell(shell);
    open_menu_destination(view, screen);
}
// The menu's answer is returned as it is, so the caller can tell whether a waiting destination was
// opened.
bool open_pending_menu_destination(desktop::DesktopShell& shell) {
    MenuShell view = desktop::menu_shell(shell);
    return open_pending_menu_destination(view);
}
void menu_hub_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect page) {
    MenuShell view = desktop::menu_shell(shell);
    menu_hub_page(view, frame, page);
}
void frame_menu_loaders(desktop::DesktopShell& shell) {
    MenuShell view = desktop::menu_shell(shell);
    frame_menu_loaders(view);
}
void start_menu_music(desktop::DesktopShell& shell) {
    MenuShell view = desktop::menu_shell(shell);
    start_menu_music(view);
}
// This one needs no view: it returns a copy of the status held in the menu state. The start_update
// callback instead asks updates::read_update_status about the live phase, so the two read
// different sources.
desktop::UpdateStatus read_update_status(const desktop::MenuUi& menu) { return menu.update_status; }
void update_dialog_action(desktop::DesktopShell& shell, std::string_view action, const ui::Context& ctx) {
    MenuShell view = desktop::menu_shell(shell);
    update_dialog_action(view, action, ctx);
}
void menu_overlay_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect screen, std::uint8_t overlay) {
    MenuShell view = desktop::menu_shell(shell);
    menu_overlay_page(view, frame, screen, overlay);
}
void menu_play_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content) {
    MenuShell view = desktop::menu_shell(shell);
    menu_play_page(view, frame, content);
}
// The choice is taken by value and then moved on, so a caller that is done with its own can move
// it in and avoid a copy.
void set_play_terrain_choice(desktop::DesktopShell& shell, MenuFrame& frame, PlayTerrainChoice choice) {
    MenuShell view = desktop::menu_shell(shell);
    set_play_terrain_choice(view, frame, std::move(choice));
}
void follow_play_terrain_theme(desktop::DesktopShell& shell) {
    MenuShell view = desktop::menu_shell(shell);
    follow_play_terrain_theme(view);
}
void apply_pending_terrain_choice(desktop::DesktopShell& shell, MenuFrame& frame) {
    MenuShell view = desktop::menu_shell(shell);
    apply_pending_terrain_choice(view, frame);
}
// This and the three queries after it accept a const shell and so go through reading_view. They
// can be called from code that has read access alone, provided the menu functions behind them go
// on changing nothing.
PlayTerrainInfo play_terrain_info(const desktop::DesktopShell& shell) {
    const MenuShell view = reading_view(shell);
    return play_terrain_info(view);
}
std::optional<terrain_editor::TerrainSettings> adopted_terrain_settings(const desktop::DesktopShell& shell) {
    const MenuShell view = reading_view(shell);
    return adopted_terrain_settings(view);
}
bool check_data_folder_terrain(const desktop::DesktopShell& shell) {
    const MenuShell view = reading_view(shell);
    return check_data_folder_terrain(view);
}
bool preview_shows_setup_terrain(const desktop::DesktopShell& shell) {
    const MenuShell view = reading_view(shell);
    return preview_shows_setup_terrain(view);
}
// The clock word comes from the caller and is not read here. A failure comes back as the error
// text, which this wrapper neither shows nor stores, so the caller has to deal with it.
std::expected<void, std::string> regenerate_menu_terrain(desktop::DesktopShell& shell, std::uint32_t clock_word) {
    MenuShell view = desktop::menu_shell(shell);
    return regenerate_menu_terrain(view, clock_word);
}
// The draft is passed on by reference and not copied here, so it has to stay valid at least until
// this call returns.
void start_terrain_preparation(desktop::DesktopShell& shell, const desktop::TerrainDraft& chosen,
                               TerrainPreparationLabel label) {
    MenuShell view = desktop::menu_shell(shell);
    start_terrain_preparation(view, chosen, label);
}
void teams_play_link(desktop::DesktopShell& shell, MenuFrame& frame) {
    MenuShell view = desktop::menu_shell(shell);
    teams_play_link(view, frame);
}
void title_screen(desktop::DesktopShell& shell, MenuFrame& frame, MenuPages& pages, ui::Rect content, bool any_input) {
    MenuShell view = desktop::menu_shell(shell);
    title_screen(view, frame, pages, content, any_input);
}
void onboarding_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content) {
    MenuShell view = desktop::menu_shell(shell);
    onboarding_page(view, frame, content);
}
// The optional text is handed back untouched; showing it is left to the caller.
std::optional<std::string> apply_onboarding_preset(desktop::DesktopShell& shell, std::uint8_t card) {
    MenuShell view = desktop::menu_shell(shell);
    return apply_onboarding_preset(view, card);
}
void welcome_page(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content) {
    MenuShell view = desktop::menu_shell(shell);
    welcome_page(view, frame, content);
}
void player_card_chip(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect content, float page_right) {
    MenuShell view = desktop::menu_shell(shell);
    player_card_chip(view, frame, content, page_right);
}
void mark_data_folder_edited(desktop::DesktopShell& shell) {
    MenuShell view = desktop::menu_shell(shell);
    mark_data_folder_edited(view);
}

}  // namespace kx::client::menu

namespace kx::client::frontend {

// This wrapper sits in the frontend namespace, unlike those above, but it builds the same menu
// view and follows the same pattern.
void workshop_screen_host(desktop::DesktopShell& shell, menu::MenuFrame& frame, ui::Rect rect) {
    menu::MenuShell view = desktop::menu_shell(shell);
    workshop_screen_host(view, frame, rect);
}

// Decides which results the page shows, with the tests in order of priority: a shown action replay
// hides them, then the page must be Results, then a mission attempt wins over a local round. It
// reads the shell directly and needs no view, and the view's callback of the same name leads here.
std::optional<menu::ResultsSourceKind> results_view_source(const desktop::DesktopShell& shell) {
    // The match and its runtime pointer are both tested before the replay status is asked for, so
    // a shell with no match simply moves on to the page test.
    if (shell.active_match && shell.active_match->runtime && shell.active_match->runtime->action_replay_status().shown)
        return std::nullopt;
    // This build holds no network session, so only Results has a source.
    if (shell.page() != desktop::ShellPage::Results) return std::nullopt;
    // The mission test must stay ahead of the round test. With an attempt present the answer is
    // Mission, even if choose_results_variant would have said LocalResults.
    if (shell.mission_state.attempt) return menu::ResultsSourceKind::Mission;
    if (results::choose_results_variant(shell) == results::ResultsVariant::LocalResults)
        return menu::ResultsSourceKind::Round;
    // On the Results page with no mission attempt, any variant other than LocalResults ends here,
    // so callers must be ready for an empty answer even on that page.
    return std::nullopt;
}

}  // namespace kx::client::frontend
