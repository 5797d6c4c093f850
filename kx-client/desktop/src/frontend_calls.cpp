// The original look's pages' views of the shell, and their entry points over
// the whole shell as one-line forwards.
#include "kx/client/desktop/frontend_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_demo.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/menu/play_terrain.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/setup/hotseat_options.hpp"
#include "kx/client/setup/setup_roster.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/setup/setup_team_list.hpp"

namespace kx::client::desktop {

// The callbacks hold the shell by reference, so the view is meant for the length of one call.
// shown is worked out once, here, and needs both the Settings route and the original look; with
// the modern menus on it is false even on the Settings page.
OriginalSettingsView original_settings_view(DesktopShell& shell) {
    return OriginalSettingsView{
        .shown = shell.route().page == DesktopPage::Settings && !shell.menu.modern_menus,
        .settings = shell.settings,
        .panel = shell.frontend.panel,
        .settings_tabs = [&shell](ui::Ui& window, ui::Pos2 origin) { original_settings_tabs(shell, window, origin); },
        .release_sample_preview = [&shell] { release_sample_preview(shell); }};
}

bool DesktopShell::original_settings_page(ui::Ui& root) {
    // Qualified because the member's own name would otherwise hide the free function that takes
    // the view.
    return desktop::original_settings_page(original_settings_view(*this), root);
}

}  // namespace kx::client::desktop

namespace kx::client::frontend {

// home_page_idle is a callback, so it answers for the moment it is asked and not for the moment
// the view was built. It wants the Home page with no dialog: Home with any dialog open gives
// false.
MenuPanelInstallView menu_panel_install_view(desktop::DesktopShell& shell) {
    return MenuPanelInstallView{
        .panel = shell.frontend.panel,
        .cd_titles = shell.cd.titles,
        .home = shell.frontend.home,
        .load_cd_order = [&shell] { shell.stores->load_cd_order(shell); },
        .home_page_idle =
            [&shell] { return shell.page() == desktop::ShellPage::Home && shell.open_dialog == desktop::kNoDialog; }};
}

void install_menu_panel(desktop::DesktopShell& shell, const ui::Context& ctx,
                        std::shared_ptr<const frontend_menu::MenuAssets> bundle, std::string notice) {
    // The view as first argument selects the other overload, so this is no recursion. bundle and
    // notice were taken by value and are moved on, which leaves nothing to use in them after this
    // line.
    install_menu_panel(menu_panel_install_view(shell), ctx, std::move(bundle), std::move(notice));
}

// Carries the bookkeeping for one pending document request, kept in shell.requests.about.
// note_request fills that slot, replacing a request that was still there, drop_request empties it,
// and take_request hands its marks to the one answer that carries its number.
AboutView about_view(desktop::DesktopShell& shell) {
    return AboutView{.frontend = shell.frontend,
                     .about_notice = shell.about_notice,
                     .data_job_running = shell.data_job_running,
                     .source_worker = shell.source_worker,
                     .data_directory = shell.data_directory,
                     .folder_choice_count = shell.folder_choice_count,
                     .data_folder_text = [&shell] { return shell.data_folder_text(); },
                     .request_pending = [&shell] { return shell.requests.about.has_value(); },
                     .note_request =
                         [&shell](std::uint64_t number) {
                             // Noting the request also records a started job in the shell, so
                             // callers of note_request need not do that themselves.
                             shell.note_job_started();
                             shell.requests.about = shell.page_request(number);
                         },
                     .drop_request = [&shell] { shell.requests.about.reset(); },
                     .take_request = [&shell](std::uint64_t number) -> std::optional<AboutRequestMarks> {
                         // An answer with another number is turned away and the slot stays as it
                         // is. With request 7 pending, answer 6 gets nullopt and 7 keeps waiting.
                         if (!shell.requests.about || shell.requests.about->number != number) return std::nullopt;
                         // The exchange empties the slot as it reads it, so a second answer
                         // numbered 7 finds nothing.
                         const desktop::PageRequest pending = *std::exchange(shell.requests.about, std::nullopt);
                         // These are the values stored with the request, which may differ by now
                         // from the shell's current folder, choice count and directory.
                         return AboutRequestMarks{.folder = pending.folder,
                                                  .folder_choice_count = pending.folder_choice_count,
                                                  .directory = pending.directory};
                     }};
}

// Each About entry point builds its own view, yet they work together because the state is in the
// shell: a request noted through one view is still pending for the view of a later call.
void read_about_document(desktop::DesktopShell& shell) { read_about_document(about_view(shell)); }
void apply_about_document(desktop::DesktopShell& shell,
                          std::shared_ptr<const frontend_menu::document::Document> document, std::uint64_t request) {
    // The request number travels with the document so that it can be matched against the pending
    // request. The document pointer is moved, not shared again.
    apply_about_document(about_view(shell), std::move(document), request);
}
void cancel_about_document(desktop::DesktopShell& shell) { cancel_about_document(about_view(shell)); }
bool original_about_page(desktop::DesktopShell& shell, ui::Ui& root) {
    return original_about_page(about_view(shell), root);
}
bool original_credits_page(desktop::DesktopShell& shell, ui::Ui& ui) {
    return original_credits_page(about_view(shell), ui);
}
bool about_document_actions(ui::Ui& parent, bool vertical, desktop::DesktopShell& shell) {
    return about_document_actions(parent, vertical, about_view(shell));
}

// A snapshot of the route. A route has one page, so at most one of the five flags is true, and on
// a page such as ResourceViewer all five are false.
EscapeScreen escape_screen(const desktop::DesktopShell& shell) {
    const desktop::PageRoute route = shell.route();
    using desktop::DesktopPage;
    EscapeScreen screen{.home = route.page == DesktopPage::Home,
                        .play = route.page == DesktopPage::Play,
                        .setup = route.page == DesktopPage::Setup,
                        .settings = route.page == DesktopPage::Settings,
                        .multiplayer = route.page == DesktopPage::Multiplayer,
                        .editor = std::nullopt};
    // The route's editor is copied only when the route says it is an editor page. On other pages
    // the field stays nullopt, so a caller can use it as the test for being in an editor.
    if (route.editor_page()) screen.editor = route.editor;
    return screen;
}

// Takes a const shell and exposes only the schemes, which lets scheme_editor_changed ask about
// drafts without the mutable shell that the full Escape view needs.
SchemeDraftsView scheme_drafts_view(const desktop::DesktopShell& shell) {
    return SchemeDraftsView{.schemes = shell.schemes};
}

// Collects what Escape may act on. The screen is a callback, so it is read again after a step that
// changed the route. The editor and network callbacks go through shell.frontend.pages, which must
// be set by the time they run.
EscapeView escape_view(desktop::DesktopShell& shell) {
    return EscapeView{
        .screen = [&shell] { return escape_screen(shell); },
        .frontend = shell.frontend,
        .drafts = scheme_drafts_view(shell),
        .options_question = shell.editors.scheme.options_question,
        .weapons_question = shell.editors.scheme.weapons_question,
        .multiplayer_status = shell.multiplayer.status,
        .setup_selection_pending = shell.setup_selection_pending,
        .connection_attempt_abandonable =
            [&shell] { return shell.frontend.pages->connection_attempt_abandonable(shell); },
        .leave_network_session = [&shell] { shell.frontend.pages->leave_network_session(shell); },
        .drop_new_name_request =
            [&shell] {
                // Without a pending retry there is nothing to drop, and false leaves the key for
                // another use. Otherwise the retry is cleared, focus is asked for the name field,
                // and true reports the key as taken. A second Escape finds no retry and gets
                // false.
                if (!shell.multiplayer.retry) return false;
                shell.multiplayer.retry.reset();
                shell.multiplayer.name_focus_request = true;
                return true;
            },
        .team_editor_escape = [&shell] { return shell.frontend.pages->team_editor_escape(shell); },
        .scheme_editor_escape = [&shell] { return shell.frontend.pages->scheme_editor_escape(shell); },
        .terrain_editor_escape = [&shell] { return shell.frontend.pages->terrain_editor_escape(shell); },
        .bank_editor_escape = [&shell] { return shell.frontend.pages->bank_editor_escape(shell); },
        .terrain_regeneration_running = [&shell] { return shell.services->terrain_regeneration_running(shell); },
        .cancel_terrain_regeneration = [&shell] { shell.services->cancel_terrain_regeneration(shell); },
        .go_back = [&shell] { shell.go_back(); }};
}

void handle_frontend_escape(desktop::DesktopShell& shell, ui::Ui& root) {
    handle_frontend_escape(escape_view(shell), root);
}
// Uses the same view as the full Escape handling, so leaving the local setup this way works on the
// same questions and pending flags.
bool escape_local_setup(desktop::DesktopShell& shell) { return escape_local_setup(escape_view(shell)); }
bool scheme_editor_changed(const desktop::DesktopShell& shell, app::Editor kind) {
    return scheme_editor_changed(scheme_drafts_view(shell), kind);
}
// Also reached from the terrain window, whose close_editor_or_confirm callback calls this
// overload.
void close_editor_or_confirm(desktop::DesktopShell& shell) { close_editor_or_confirm(escape_view(shell)); }

// frame_audio_status, answer_audio_retry and request_audio_retry each build this view afresh.
// Whatever one of them leaves for another therefore has to be in the shell, not in the view.
AudioStatusView audio_status_view(desktop::DesktopShell& shell) {
    return AudioStatusView{.frontend = shell.frontend,
                           .audio_host = shell.audio_host,
                           .audio_output = shell.audio_output,
                           .audio_output_failed = shell.audio_output_failed,
                           .audio_output_notice = shell.audio_output_notice,
                           .audio_output_requested = shell.audio_output_requested,
                           .audio_output_switch = shell.audio_output_switch,
                           .device_retry = shell.settings.device_retry,
                           .now = shell.now};
}

void frame_audio_status(desktop::DesktopShell& shell, const ui::Context& ctx) {
    frame_audio_status(audio_status_view(shell), ctx);
}
void answer_audio_retry(desktop::DesktopShell& shell) { answer_audio_retry(audio_status_view(shell)); }
void request_audio_retry(desktop::DesktopShell& shell) { request_audio_retry(audio_status_view(shell)); }
// Needs only the frontend state and changes nothing in the shell, so it takes it const and does
// without a view.
void controller_repaint_cadence(const desktop::DesktopShell& shell, const ui::Context& ctx) {
    controller_repaint_cadence(shell.frontend, ctx);
}

// The frontend and the desktop shell each declare their own value for no open dialog, and the home
// view hands the shell's open_dialog to frontend code. If the two values drifted apart, a closed
// dialog could pass for an open one; this stops the build instead.
static_assert(kNoOpenDialog == desktop::kNoDialog);

// Cues and the exit confirmation go back through the shell, so the home page code can ask for them
// while knowing only this view.
HomeHostView home_host_view(desktop::DesktopShell& shell) {
    return HomeHostView{
        .setup = shell.shell,
        .frontend = shell.frontend,
        .open_dialog = shell.open_dialog,
        .dialog_return_focus = shell.dialog_return_focus,
        .status_message = shell.status_message,
        .quick_game_request = shell.quick_game_request,
        .read_about_document = [&shell] { read_about_document(shell); },
        .request_frontend_cue = [&shell](std::uint8_t cue) { shell.services->request_frontend_cue(shell, cue); },
        .open_exit_confirmation = [&shell](const ui::Context& ctx) { shell.open_exit_confirmation(ctx); }};
}

void open_help_page(desktop::DesktopShell& shell, const ui::Context& ctx) {
    open_help_page(home_host_view(shell), ctx);
}
void open_local_setup_panel(desktop::DesktopShell& shell, std::uint8_t panel) {
    open_local_setup_panel(home_host_view(shell), panel);
}
// action is a plain byte and is forwarded with no range check here; its meaning is settled by the
// overload that takes the view.
void perform_home_action(desktop::DesktopShell& shell, const ui::Context& ctx, std::uint8_t action) {
    perform_home_action(home_host_view(shell), ctx, action);
}
void open_home_information(desktop::DesktopShell& shell, std::uint8_t item) {
    open_home_information(home_host_view(shell), item);
}
void home_information_modal(desktop::DesktopShell& shell, ui::Ui& root) {
    home_information_modal(home_host_view(shell), root);
}
// FramePages::home_host ends here, and the bool it returns is the answer of the view overload.
bool draw_home_host(desktop::DesktopShell& shell, ui::Ui& root) { return draw_home_host(home_host_view(shell), root); }

ResourceViewerView resource_viewer_view(desktop::DesktopShell& shell) {
    // Bound by reference, like preview below, so the view is built from the shell's retained
    // inputs and preview and not from local copies that would end with this function. Designated
    // initializers must follow the order in which the fields are declared, in the nested groups
    // too, so a new field has to go in its declared place.
    desktop::ResourceViewerInputs& inputs = shell.resource_viewer;
    desktop::RetainedResourcePreview& preview = shell.resource_preview;
    return ResourceViewerView{.inputs = {.file_name = inputs.file_name,
                                         .archive_entry = inputs.archive_entry,
                                         .choice = inputs.choice,
                                         .listed_entries = inputs.listed_entries,
                                         .entry_total = inputs.entry_total,
                                         .slot_count = inputs.slot_count},
                              .preview = {.texture = preview.texture,
                                          .pixels = preview.pixels,
                                          .camera = preview.camera,
                                          .saved_mode = preview.saved_mode,
                                          .text = preview.text},
                              .source_worker = shell.source_worker,
                              .data_directory = shell.data_directory,
                              .data_folder = shell.data_folder,
                              .data_notice = shell.data_notice,
                              .note_job_started = [&shell] { shell.note_job_started(); }};
}

void resource_viewer_page(desktop::DesktopShell& shell, ui::Ui& ui) {
    resource_viewer_page(resource_viewer_view(shell), ui);
}

// Drawing the screen, stepping a walk and moving the anchor share this view, so all three work on
// the same retained scene and camera. The anchor is handed over as two separate coordinates.
ScenePreviewView scene_preview_view(desktop::DesktopShell& shell) {
    desktop::RetainedScene& scene = shell.scene_preview;
    desktop::GameFileNames& names = shell.file_names;
    // follow_scene makes the same upload call that FramePages makes before drawing the screen, so
    // code that changes the scene in mid-frame can bring the textures back in step.
    return ScenePreviewView{
        .scene = scene.scene,
        .camera = scene.camera,
        .label = scene.label,
        .source_open = scene.source_open,
        .scene_textures = shell.scene_textures,
        .adaptive_scene_preview = shell.adaptive_scene_preview,
        .preview_keys = shell.preview_keys,
        .anchor_x = shell.scene_anchor.x,
        .anchor_y = shell.scene_anchor.y,
        .file_names = {.scene_terrain = names.scene_terrain,
                       .scene_archive = names.scene_archive,
                       .scene_entry = names.scene_entry},
        .data_notice = shell.data_notice,
        .data_folder = shell.data_folder,
        .source_worker = shell.source_worker,
        .follow_scene = [&shell](const ui::Context& ctx) { shell.services->upload_scene_preview(shell, ctx, false); },
        .request_scene_preview = [&shell] { shell.request_scene_preview(); }};
}

// The ids are returned for callers that need them; FramePages::scene_preview_screen ignores them.
ScenePreviewIds scene_preview_screen(desktop::DesktopShell& shell, const ui::Context& ctx, ui::Ui& ui) {
    return scene_preview_screen(scene_preview_view(shell), ctx, ui);
}
void step_scene_walk(desktop::DesktopShell& shell, const ui::Context& ctx, const walk_preview::WalkRequest& request) {
    step_scene_walk(scene_preview_view(shell), ctx, request);
}
bool move_preview_anchor(desktop::DesktopShell& shell, const ui::Context& ctx, std::int16_t x, std::int16_t y) {
    return move_preview_anchor(scene_preview_view(shell), ctx, x, y);
}

// Joins the setup page to the setup, terrain menu and roster code through callbacks that are
// evaluated when the page asks. match_play, preparing and match_running are three separate
// questions about the engine, the preparation and the active match, and more than one can be true.
// preparing stays true after a cancellation is requested, until the preparation itself is gone,
// unlike the modal test in FramePages::results_summary_page.
SetupPageView original_setup_page_view(desktop::DesktopShell& shell) {
    return SetupPageView{
        .frontend = shell.frontend,
        .setup = shell.shell,
        .terrain_preview = shell.terrain.preview,
        .setup_terrain_focus = shell.terrain.setup_terrain_focus,
        .setup_regeneration = shell.terrain.regeneration_pending,
        .setup_notice = shell.setup_notice,
        .revivo_per_team = shell.match_options.revivo_per_team,
        .team_panel = shell.team_panel,
        .match_play = [&shell] { return shell.match_engine.has_value(); },
        .preparing = [&shell] { return shell.match_preparation.has_value(); },
        .match_running = [&shell] { return static_cast<bool>(shell.active_match); },
        .request_frontend_cue = [&shell](std::uint8_t cue) { shell.services->request_frontend_cue(shell, cue); },
        .setup_terrain_pending = [&shell] { return setup_terrain_pending(shell); },
        .selected_team_count = [&shell] { return selected_team_count(shell); },
        .setup_roster = [&shell](std::uint32_t index) { setup_roster(shell, index); },
        .open_setup_team_editor = [&shell](std::uint32_t kind,
                                           std::uint32_t index) { open_setup_team_editor(shell, kind, index); },
        .open_setup_editor = [&shell](shell::EditorKind kind) { return open_setup_editor(shell, kind); },
        .shows_terrain_editor = [&shell] { return shell.route().shows_editor(shell::EditorKind::Terrain); },
        .check_data_folder_terrain = [&shell] { return menu::check_data_folder_terrain(shell); },
        .preview_shows_setup_terrain = [&shell] { return menu::preview_shows_setup_terrain(shell); },
        .frontend_clock_word = [&shell] { return frontend_clock_word(shell); },
        .regenerate_menu_terrain = [&shell](std::uint32_t word) { return menu::regenerate_menu_terrain(shell, word); },
        .checked_team_pool_names = [&shell] { return desktop::checked_team_pool_names(shell); },
        .single_selected_human_team = [&shell] { return desktop::single_selected_human_team(shell); },
        .selected_mission_team =
            [&shell](std::span<const std::uint8_t> record) { return shell.selected_mission_team(record); },
        .request_match_start = [&shell] { return desktop::request_match_start(shell); },
        .setup_team_list = [&shell](const setup::SetupTeamList& list,
                                    ui::Ui& ui) { setup::setup_team_list(shell, list, ui); },
        .scheme_chooser =
            [&shell](ui::Ui& region, const SetupLayout& layout, std::uint8_t kind, std::optional<std::string>& help) {
                // help is passed on by reference, so text the chooser leaves in it reaches the
                // page that called.
                setup::original_scheme_chooser(shell, region, layout, kind, help);
            }};
}

// hint is also a reference: it belongs to the caller and can be filled while the page is drawn.
// The view is a temporary that lasts until the call returns, long enough for its callbacks.
ui::Response original_setup_page(const SetupLayout& layout, desktop::DesktopShell& shell,
                                 std::optional<std::string>& hint, bool ready, ui::Ui& ui) {
    return original_setup_page(layout, original_setup_page_view(shell), hint, ready, ui);
}

// on_setup is fixed when the view is built, so a route change made while the modal is drawn shows
// only in the view of the next call.
SetupHostView setup_host_view(desktop::DesktopShell& shell) {
    return SetupHostView{.setup = shell.shell,
                         .flags = shell.frontend.setup,
                         .controls = shell.controls,
                         .on_setup = shell.route().page == desktop::DesktopPage::Setup};
}

// May be called on any page, since the view tells the modal through on_setup whether the route is
// the setup page.
void more_setup_options_modal(desktop::DesktopShell& shell, ui::Ui& root) {
    more_setup_options_modal(setup_host_view(shell), root);
}

}  // namespace kx::client::frontend
