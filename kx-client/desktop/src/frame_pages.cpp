// The frame pages of a build in which they are not all there yet: the home
// page, the local setup page, the original team page, the automatic
// demonstration, the client guide, the About page and the terrain window draw; every other page answers that it did not draw,
// and the page host draws the frontend hub in its host page. The running
// match's page is the hotseat status page.
#include "kx/client/desktop/frame_pages.hpp"

#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/action_replay/review_panel.hpp"
#include "kx/client/bank_editor/bank_library_page.hpp"
#include "kx/client/bank_editor/original/bank_window.hpp"
#include "kx/client/controls_input/classic_ui.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_demo.hpp"
#include "kx/client/desktop/hub_page.hpp"
#include "kx/client/desktop/match_ui_calls.hpp"
#include "kx/client/desktop/missions_calls.hpp"
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/desktop/scheme_editor_host.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/desktop/team_editor_calls.hpp"
#include "kx/client/desktop/terrain_work_calls.hpp"
#include "kx/client/frontend/about_page.hpp"
#include "kx/client/frontend/client_help_page.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/match_ui/hotseat_world_screen.hpp"
#include "kx/client/match_ui/match_menu.hpp"
#include "kx/client/match_ui/mission_result_page.hpp"
#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/missions/original_missions_page.hpp"
#include "kx/client/results/hotseat_status_page.hpp"
#include "kx/client/results/hub_host_page.hpp"
#include "kx/client/scheme_editor/files_page.hpp"
#include "kx/client/scheme_editor/navigation.hpp"
#include "kx/client/scheme_editor/save_dialogs.hpp"
#include "kx/client/scheme_editor/scheme_window.hpp"
#include "kx/client/setup/hotseat_options.hpp"
#include "kx/client/setup/local_setup_page.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/setup/setup_record_page.hpp"
#include "kx/client/setup/starter_setup.hpp"
#include "kx/client/team_editor/original_team_page.hpp"
#include "kx/client/terrain_pages/dialogs/terrain_dialogs.hpp"
#include "kx/client/terrain_pages/drawing/brush_tab.hpp"
#include "kx/client/terrain_pages/family/family_page.hpp"
#include "kx/client/terrain_pages/files/files_page.hpp"
#include "kx/client/terrain_pages/hub/controls_page.hpp"
#include "kx/client/terrain_pages/window/terrain_window.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

// The frontend:: qualifier selects the free function. Without it the name would resolve to this
// member, which takes the same arguments, and the call would recurse without end.
bool FramePages::automatic_demonstration(DesktopShell& shell, ui::Ui& root) {
    return frontend::automatic_demonstration(shell, root);
}
bool FramePages::draw_frontend_pages(DesktopShell&, ui::Ui&) { return false; }
// The key makes a round trip: the free function wraps the shell in an EscapeView, whose editor
// callbacks call back into the four *_escape methods below through shell.frontend.pages. Those
// methods answer true when they have taken the key.
void FramePages::handle_escape(DesktopShell& shell, ui::Ui& root) { handle_frontend_escape(shell, root); }
bool FramePages::team_editor_escape(DesktopShell& shell) {
    return team_editor::team_editor_escape(desktop::team_page_view(shell));
}
// A busy scheme editor takes the key and nothing closes; otherwise the
// topmost scheme dialog closes, the scheme files and tools window last.
bool FramePages::scheme_editor_escape(DesktopShell& shell) {
    if (shell.editors.scheme.busy) return true;
    return scheme_editor::scheme_dialogs_escape(desktop::scheme_editor_view(shell));
}
// Escape belongs to the topmost terrain modal while one is open, never to Back.
bool FramePages::terrain_editor_escape(DesktopShell& shell) {
    return terrain_pages::terrain_modal_escape(desktop::terrain_jobs(shell), shell.frontend.panel);
}
// A running bank operation takes the key; on the original-look editor the
// innermost of its windows closes first.
bool FramePages::bank_editor_escape(DesktopShell& shell) {
    // This test comes before the look test, so a running operation takes the key under the modern
    // menus too.
    if (shell.editors.bank.operation == desktop::EditorOperation::Running) return true;
    // False leaves the key unclaimed. The original bank windows count only when the original look
    // is on and its backdrop image is among the panel's images; if either is missing, their escape
    // handler is not asked.
    if (shell.menu.modern_menus || !shell.frontend.panel.menu_images.contains(kBackdropImage)) return false;
    return bank_editor::original_bank_escape(desktop::original_bank_view(shell));
}
// True while a guest is still waiting for its first answer: the session is a game lobby, guest()
// gives a guest, no last_state has arrived and connecting_since is set. Once a state arrives the
// answer is false, even if connecting_since still holds a time.
bool FramePages::connection_attempt_abandonable(const DesktopShell& shell) const {
    const desktop::MultiplayerState& mp = shell.multiplayer;
    // The order of the tests matters. The session must exist before it is dereferenced, and it
    // must hold a GameLobby before session_lobby is asked for its guest.
    if (!mp.session || !std::holds_alternative<desktop::GameLobby>(*mp.session)) return false;
    const network_lobby::LobbyGuest* guest = session_lobby(*mp.session).guest();
    return guest != nullptr && !guest->last_state && mp.connecting_since.has_value();
}
void FramePages::leave_network_session(DesktopShell& shell) { shell.leave_network_session(); }
std::optional<std::uint8_t> FramePages::restore_last_setup(DesktopShell& shell) {
    return desktop::restore_last_setup(shell, last_setup);
}
// ready is handed on as the byte it came in as, neither narrowed to a bool nor checked for range
// here.
bool FramePages::local_setup_host(DesktopShell& shell, ui::Ui& root, std::uint8_t ready) {
    return setup::original_local_setup_page(shell, root, ready);
}
bool FramePages::portable_client_help_page(DesktopShell& shell, ui::Ui& root) {
    // The view is built anew for each call, and its callbacks hold the shell by reference, so it
    // must not be kept beyond the call. data_work_idle is worked out when the page asks and needs
    // both halves: with an idle source_worker but data_job_running still set, it answers false.
    const HelpPageView view{
        .data_directory = shell.data_directory,
        .frontend = shell.frontend,
        .dialog_return_focus = shell.dialog_return_focus,
        .data_work_idle = [&shell] { return shell.source_worker.idle() && !shell.data_job_running; },
        .read_about_document = [&shell] { read_about_document(shell); }};
    return frontend::portable_client_help_page(view, root);
}
bool FramePages::original_about_page(DesktopShell& shell, ui::Ui& root) {
    return frontend::original_about_page(shell, root);
}
bool FramePages::home_host(DesktopShell& shell, ui::Ui& root) { return draw_home_host(shell, root); }
bool FramePages::original_team_page(DesktopShell& shell, ui::Ui& root) { return shell.original_team_page(root); }
bool FramePages::scheme_editor_host(DesktopShell& shell, ui::Ui& root) { return draw_scheme_editor_host(shell, root); }
bool FramePages::terrain_browser_page(DesktopShell& shell, ui::Ui& root) {
    // The window is the terrain editor's alone; elsewhere its views are not built.
    if (!shell.terrain_editor_open()) return false;
    // A named local, because the page callbacks below capture it by reference. It has to live
    // until terrain_browser_page returns; passing a temporary into the view instead would leave
    // those callbacks with a dangling reference.
    const desktop::TerrainJobs jobs = desktop::terrain_jobs(shell);
    // The window decides which of its pages to draw and calls back for it, handing over the Ui
    // and, for the family and drawing pages, the origin. from_setup is true when the shell's page
    // is SetupEditor, so the window can tell an editor opened from the setup from one opened
    // elsewhere.
    const terrain_pages::TerrainWindowView view{
        .jobs = jobs,
        .menu = shell.frontend.panel,
        .editor_open = shell.terrain_editor_open(),
        .from_setup = shell.shell.page == shell::ShellPage::SetupEditor,
        .close_editor_or_confirm = [&shell] { close_editor_or_confirm(shell); },
        .family_page =
            [&jobs, &shell](ui::Ui& ui, ui::Pos2 origin) {
                terrain_pages::terrain_family_page(jobs, shell.frontend.panel, ui, origin);
            },
        .drawing_page =
            [&jobs, &shell](ui::Ui& ui, const frontend::Layout& layout, ui::Pos2 origin) {
                terrain_pages::terrain_brush_tab(jobs, shell.frontend.panel, ui, layout, origin);
            },
        .files_page =
            [&jobs, &shell](ui::Ui& ui) { return terrain_pages::terrain_files_page(jobs, shell.frontend.panel, ui); }};
    return terrain_pages::terrain_browser_page(view, root);
}
bool FramePages::original_bank_page(DesktopShell& shell, ui::Ui& root) {
    // Only the look is tested here. bank_editor_escape also asks for the backdrop image, so this
    // page can be asked to draw while Escape still passes its windows by.
    if (shell.menu.modern_menus) return false;
    return bank_editor::original_bank_page(desktop::original_bank_view(shell), root);
}
bool FramePages::original_settings_page(DesktopShell& shell, ui::Ui& root) {
    // Goes on to the DesktopShell method in frontend_calls.cpp, which builds the settings view and
    // calls the free function of the same name.
    return shell.original_settings_page(root);
}
void FramePages::scheme_back_dialogs(DesktopShell& shell, ui::Ui& root) {
    // One view serves both dialogs. Both calls are made each time with no test here, the options
    // dialog first and the weapons dialog after it.
    const scheme_editor::SchemeEditorView view = desktop::scheme_editor_view(shell);
    scheme_editor::options_back_dialog(view, root);
    scheme_editor::weapons_back_dialog(view, root);
}
// args works in both directions: blocked, origin and kind go in, while click_cue, tab_request and
// back_request come out. A field added to either struct needs its own copy line here, or its value
// stops at this method.
void FramePages::original_scheme_page(DesktopShell& shell, ui::Ui& window, SchemeWindowArgs& args) {
    // A fresh frame for each call, so a request raised in an earlier frame cannot be reported
    // again. The three results overwrite whatever args held before the call.
    scheme_editor::SchemeWindowFrame frame;
    frame.blocked = args.blocked;
    frame.origin = args.origin;
    frame.kind = args.kind;
    scheme_editor::original_scheme_page(desktop::scheme_editor_view(shell), window, frame);
    args.click_cue = frame.click_cue;
    args.tab_request = frame.tab_request;
    args.back_request = frame.back_request;
}
void FramePages::apply_options(DesktopShell& shell) {
    scheme_editor::apply_options(desktop::scheme_editor_view(shell));
}
void FramePages::apply_weapons(DesktopShell& shell) {
    scheme_editor::apply_weapons(desktop::scheme_editor_view(shell));
}
void FramePages::scheme_save_as_page(DesktopShell& shell, ui::Ui& root, app::Editor kind) {
    scheme_editor::scheme_save_as_page(desktop::scheme_editor_view(shell), root, kind);
}
void FramePages::classic_chat_panel(DesktopShell& shell, ui::Ui& root) {
    // A match can exist without a runtime, and the palette entries come from the runtime, so both
    // are tested before the dereference. If either is missing, no panel is drawn.
    if (!shell.active_match || !shell.active_match->runtime) return;
    desktop::classic_chat_panel(shell.controls_shell(), root, shell.active_match->runtime->weapon_palette_entries());
}
bool FramePages::action_replay_review_panel(DesktopShell& shell, ui::Ui& area) {
    return action_replay::action_replay_review_panel(shell.replay_page(), area);
}
// The immersive view draws the menu over a match it never shows halted.
void FramePages::match_menu_page(DesktopShell& shell, ui::Ui& area) {
    bool immersive = false;
    // The flag lives in the Ui context's temporary values under the id made from this text; a
    // writer has to use the same text and a bool. A value that was never set counts as false.
    area.ctx().with_typed_values(
        [&](ui::TypedValues& v) { immersive = v.temp_bool(ui::Id::from_text("immersive-match")).value_or(false); });
    // With no active match this is false and nothing is dereferenced. A halted match in the
    // immersive view also gives false, so the menu does not present it as halted.
    const bool halted = shell.active_match && shell.active_match->page.halted && !immersive;
    match_ui::match_menu_page(shell, area, match_ui::match_menu_rows(shell), halted);
}

// Gathers what the status page needs from a match that may be absent or only partly set up. The
// last parameter is unnamed and has no effect.
void FramePages::hotseat_status_page(DesktopShell& shell, ui::Ui& area, bool result, bool) {
    // This default hud is what the page shows when there is no match, no runtime or no hud from
    // the runtime.
    hotseat_match::runtime::MatchHud hud;
    bool end_handled = false;
    if (shell.active_match) {
        end_handled = shell.active_match->end_handled;
        // The cast is unchecked, so the runtime's hud must really be a MatchHud. The model is
        // copied, so the page does not depend on how long the shared object lives.
        if (shell.active_match->runtime)
            if (auto model = std::static_pointer_cast<const hotseat_match::runtime::MatchHud>(
                    shell.active_match->runtime->hud()))
                hud = *model;
    }
    // The result is passed as true only if the caller asked for it and an active match has been
    // accepted. With result true and accepted false, the page gets false.
    results::hotseat_status_page(shell, area, result && shell.active_match && shell.active_match->accepted, end_handled,
                                 hud);
}

// Whether a modal is open is settled before anything is drawn. A match preparation counts as a
// modal until its cancellation is requested; after that the menu may take keys again, unless the
// exit confirmation is open.
void FramePages::results_summary_page(DesktopShell& shell, ui::Ui& ui) {
    // A shell modal drawn above the pages takes the keys (Escape above all).
    const bool modal = shell.services->exit_confirmation_open(shell) ||
                       (shell.match_preparation && !shell.match_preparation->cancel_requested());
    if (!shell.frontend.graphics_notice.empty()) ui::Label(ui::WidgetText(shell.frontend.graphics_notice)).ui(ui);
    // The page is read before drawing. If a button on it changes the route, the key handling below
    // still follows the page that was drawn.
    const desktop::DesktopPage page = shell.route().page;
    results::hub_host_page(shell, ui);
    // The settings pages and the resource viewer read their own keys; text
    // fields keep theirs. Elsewhere, after the page's own buttons, the menu
    // takes Enter and Space out of the frame, and a focused button must see
    // them first.
    if (!modal && page != desktop::DesktopPage::Settings && page != desktop::DesktopPage::ResourceViewer)
        menu::menu_frame_input(shell.menu.focus, ui.ctx());
}

// The sound bank page is the bank editor's own; the scene preview keeps its textures
// in step with the scene (an unchanged one sends nothing).
void FramePages::team_library_page(DesktopShell& shell, ui::Ui& ui) { shell.team_library_page(ui); }
void FramePages::scheme_files_page(DesktopShell& shell, ui::Ui& ui, std::uint8_t kind) {
    scheme_editor::SchemePageState& page = shell.editors.scheme.page;
    // The two file names come from the page state in shell.editors.scheme, which outlives this
    // view. game_data is a raw pointer and is null while the shell holds no data directory.
    const scheme_editor::SchemeFilesView view{
        .editor = scheme_editor_view(shell),
        .storage = content::SchemeStorageView{shell.schemes, library_host(shell)},
        .option_file_name = page.option_file_name,
        .weapon_file_name = page.weapon_file_name,
        .game_data = shell.data_directory.get(),
    };
    scheme_editor::scheme_files_page(view, ui, kind);
}
void FramePages::terrain_controls_page(DesktopShell& shell, ui::Ui& ui) {
    // The last argument is the same test that gives the terrain window its from_setup value.
    terrain_pages::terrain_controls_page(desktop::terrain_jobs(shell), shell.frontend.panel, ui,
                                         shell.shell.page == shell::ShellPage::SetupEditor);
}
void FramePages::terrain_storage_action(DesktopShell& shell, const ui::Context& ctx) {
    // desktop:: is required on the action because this member hides the free function's name.
    // terrain_jobs needs no qualifier, since it is found through the namespace of its DesktopShell
    // argument.
    desktop::terrain_storage_action(terrain_jobs(shell), ctx);
}
void FramePages::bank_library_page(DesktopShell& shell, ui::Ui& ui) {
    bank_editor::bank_library_page(bank_page_view(shell), ui);
}
void FramePages::scene_preview_screen(DesktopShell& shell, ui::Ui& ui) {
    // The upload runs before the screen is drawn, so the screen uses textures that match the
    // current scene. The ids the screen returns are dropped.
    shell.services->upload_scene_preview(shell, ui.ctx(), false);
    (void)frontend::scene_preview_screen(shell, ui.ctx(), ui);
}
void FramePages::setup_record_page(DesktopShell& shell, ui::Ui& ui) { setup::setup_record_page(shell, ui); }
void FramePages::mission_menu_page(DesktopShell& shell, ui::Ui& ui) { missions::original_missions_page(shell, ui); }
void FramePages::mission_result_page(DesktopShell& shell, const ui::Context& ctx) {
    match_ui::mission_result_page(shell, ctx);
}
void FramePages::match_settings_panel(DesktopShell& shell, ui::Ui& ui) { setup::hotseat_options_panel(shell, ui); }
void FramePages::import_game_teams(DesktopShell& shell) { shell.import_game_teams(); }
// The starter setup's refusal, or the notice of the rules it imported.
std::optional<std::string> FramePages::apply_starter_setup(DesktopShell& shell, bool apply_rules) {
    // A copy, not a reference, because the call below may rewrite setup_notice and the old text is
    // needed for the comparison.
    const std::string before = shell.setup_notice;
    // A refusal is returned first, whatever happened to the notice. After success, a notice that
    // went from empty to some text is returned, while one with the same text as before counts as
    // no news and gives nullopt.
    if (auto applied = desktop::apply_starter_setup(shell, apply_rules); !applied) return std::move(applied.error());
    if (shell.setup_notice != before) return shell.setup_notice;
    return std::nullopt;
}
// Only raises the flag; nothing is drawn by this call.
void FramePages::open_mission_menu(DesktopShell& shell) { shell.frontend.hub.mission_menu = true; }

}  // namespace kx::client::frontend
