// The original look's pages' views of the shell, and their entry points over
// the whole shell as one-line forwards.
#include "kx/client/desktop/frontend_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/settings/settings_pages.hpp"

namespace kx::client::desktop {

OriginalSettingsView original_settings_view(DesktopShell& shell) {
    return OriginalSettingsView{
        .shown = shell.route().page == DesktopPage::Settings && !shell.menu.modern_menus,
        .settings = shell.settings,
        .panel = shell.frontend.panel,
        .settings_tabs = [&shell](ui::Ui& window, ui::Pos2 origin) { original_settings_tabs(shell, window, origin); },
        .release_sample_preview = [&shell] { release_sample_preview(shell); }};
}

bool DesktopShell::original_settings_page(ui::Ui& root) {
    return desktop::original_settings_page(original_settings_view(*this), root);
}

}  // namespace kx::client::desktop

namespace kx::client::frontend {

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
    install_menu_panel(menu_panel_install_view(shell), ctx, std::move(bundle), std::move(notice));
}

EscapeScreen escape_screen(const desktop::DesktopShell& shell) {
    const desktop::PageRoute route = shell.route();
    using desktop::DesktopPage;
    EscapeScreen screen{.home = route.page == DesktopPage::Home,
                        .play = route.page == DesktopPage::Play,
                        .setup = route.page == DesktopPage::Setup,
                        .settings = route.page == DesktopPage::Settings,
                        .multiplayer = route.page == DesktopPage::Multiplayer};
    if (route.editor_page()) screen.editor = route.editor;
    return screen;
}

SchemeDraftsView scheme_drafts_view(const desktop::DesktopShell& shell) {
    const desktop::SchemeEditorState& scheme = shell.editors.scheme;
    return SchemeDraftsView{.options = shell.schemes.options,
                            .weapon_table = scheme.weapon_table,
                            .saved_weapon_table = scheme.saved_weapon_table,
                            .options_draft = scheme.options_draft,
                            .saved_options = scheme.saved_options};
}

EscapeView escape_view(desktop::DesktopShell& shell) {
    return EscapeView{
        .screen = [&shell] { return escape_screen(shell); },
        .frontend = shell.frontend,
        .drafts = scheme_drafts_view(shell),
        .options_question = shell.editors.scheme.options_question,
        .weapons_question = shell.editors.scheme.weapons_question,
        .multiplayer_status = shell.multiplayer.status,
        .setup_selection_pending = shell.setup_selection_pending,
        .connection_attempt_abandonable = [&shell] { return shell.frontend.pages->connection_attempt_abandonable(shell); },
        .leave_network_session = [&shell] { shell.frontend.pages->leave_network_session(shell); },
        .team_editor_escape = [&shell] { return shell.frontend.pages->team_editor_escape(shell); },
        .scheme_editor_escape = [&shell] { return shell.frontend.pages->scheme_editor_escape(shell); },
        .terrain_editor_escape = [&shell] { return shell.frontend.pages->terrain_editor_escape(shell); },
        .bank_editor_escape = [&shell] { return shell.frontend.pages->bank_editor_escape(shell); },
        .terrain_regeneration_running = [&shell] { return shell.services->terrain_regeneration_running(shell); },
        .cancel_terrain_regeneration = [&shell] { shell.services->cancel_terrain_regeneration(shell); },
        .go_back = [&shell] { shell.go_back(); }};
}

void handle_frontend_escape(desktop::DesktopShell& shell, ui::Ui& root) { handle_frontend_escape(escape_view(shell), root); }
bool escape_local_setup(desktop::DesktopShell& shell) { return escape_local_setup(escape_view(shell)); }
bool scheme_editor_changed(const desktop::DesktopShell& shell, app::Editor kind) {
    return scheme_editor_changed(scheme_drafts_view(shell), kind);
}
void close_editor_or_confirm(desktop::DesktopShell& shell) { close_editor_or_confirm(escape_view(shell)); }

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
void controller_repaint_cadence(const desktop::DesktopShell& shell, const ui::Context& ctx) {
    controller_repaint_cadence(shell.frontend, ctx);
}

SetupHostView setup_host_view(desktop::DesktopShell& shell) {
    return SetupHostView{.setup = shell.shell,
                         .flags = shell.frontend.setup,
                         .controls = shell.controls,
                         .on_setup = shell.route().page == desktop::DesktopPage::Setup};
}

void more_setup_options_modal(desktop::DesktopShell& shell, ui::Ui& root) {
    more_setup_options_modal(setup_host_view(shell), root);
}

}  // namespace kx::client::frontend
