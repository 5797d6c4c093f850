// The original look's pages over the shell: the views the shell builds of
// its fields and operations, and the pages' entry points as the router, the
// other pages and the tests call them with the whole shell, each forwarding
// to the page over its view.
#pragma once

#include <memory>
#include <string>

#include "kx/client/frontend/about_page.hpp"
#include "kx/client/frontend/audio_status.hpp"
#include "kx/client/frontend/escape.hpp"
#include "kx/client/frontend/home_host.hpp"
#include "kx/client/frontend/menu_panel_install.hpp"
#include "kx/client/frontend/original_settings_page.hpp"
#include "kx/client/frontend/resource_viewer_page.hpp"
#include "kx/client/frontend/scene_preview_screen.hpp"
#include "kx/client/frontend/setup_host.hpp"
#include "kx/client/frontend/setup_page.hpp"

namespace kx::client::desktop {

// Lets callers holding only a DesktopShell reach pages that work on narrower views: a view
// function gathers what a page needs from the shell, and the matching call passes that view on.
// The forward declaration is enough for these signatures, but code that touches the shell's
// members needs its full definition. The settings view lives in the desktop namespace and the rest
// in frontend, so calls from desktop code must name the frontend namespace.
class DesktopShell;

OriginalSettingsView original_settings_view(DesktopShell& shell);

}  // namespace kx::client::desktop

namespace kx::client::frontend {

MenuPanelInstallView menu_panel_install_view(desktop::DesktopShell& shell);
// The bundle is taken as a shared owner of const assets, so the caller may drop its own pointer
// after the call, and the assets can't be changed through this one.
void install_menu_panel(desktop::DesktopShell& shell, const ui::Context& ctx,
                        std::shared_ptr<const frontend_menu::MenuAssets> bundle, std::string notice);

AboutView about_view(desktop::DesktopShell& shell);
void read_about_document(desktop::DesktopShell& shell);
// The read call returns nothing, so a document arrives through this separate call, together with
// its request number.
void apply_about_document(desktop::DesktopShell& shell,
                          std::shared_ptr<const frontend_menu::document::Document> document, std::uint64_t request);
void cancel_about_document(desktop::DesktopShell& shell);
// FramePages has a member of the same name, which hides this function inside derived classes; an
// override that forwards here must qualify the call with the namespace.
bool original_about_page(desktop::DesktopShell& shell, ui::Ui& root);
bool original_credits_page(desktop::DesktopShell& shell, ui::Ui& ui);
bool about_document_actions(ui::Ui& parent, bool vertical, desktop::DesktopShell& shell);

EscapeScreen escape_screen(const desktop::DesktopShell& shell);
SchemeDraftsView scheme_drafts_view(const desktop::DesktopShell& shell);
EscapeView escape_view(desktop::DesktopShell& shell);
void handle_frontend_escape(desktop::DesktopShell& shell, ui::Ui& root);
bool escape_local_setup(desktop::DesktopShell& shell);
bool scheme_editor_changed(const desktop::DesktopShell& shell, app::Editor kind);
void close_editor_or_confirm(desktop::DesktopShell& shell);

AudioStatusView audio_status_view(desktop::DesktopShell& shell);
void frame_audio_status(desktop::DesktopShell& shell, const ui::Context& ctx);
void answer_audio_retry(desktop::DesktopShell& shell);
void request_audio_retry(desktop::DesktopShell& shell);
void controller_repaint_cadence(const desktop::DesktopShell& shell, const ui::Context& ctx);

HomeHostView home_host_view(desktop::DesktopShell& shell);
void open_help_page(desktop::DesktopShell& shell, const ui::Context& ctx);
// The panel is a bare byte, so the compiler accepts any number here, including an item meant for
// open_home_information.
void open_local_setup_panel(desktop::DesktopShell& shell, std::uint8_t panel);
void perform_home_action(desktop::DesktopShell& shell, const ui::Context& ctx, std::uint8_t action);
void open_home_information(desktop::DesktopShell& shell, std::uint8_t item);
void home_information_modal(desktop::DesktopShell& shell, ui::Ui& root);
bool draw_home_host(desktop::DesktopShell& shell, ui::Ui& root);

ResourceViewerView resource_viewer_view(desktop::DesktopShell& shell);
void resource_viewer_page(desktop::DesktopShell& shell, ui::Ui& ui);

ScenePreviewView scene_preview_view(desktop::DesktopShell& shell);
ScenePreviewIds scene_preview_screen(desktop::DesktopShell& shell, const ui::Context& ctx, ui::Ui& ui);
void step_scene_walk(desktop::DesktopShell& shell, const ui::Context& ctx, const walk_preview::WalkRequest& request);
// Coordinates are 16-bit: a wider integer converts silently, so 40000 would arrive as -25536.
// Check the range before calling.
bool move_preview_anchor(desktop::DesktopShell& shell, const ui::Context& ctx, std::int16_t x, std::int16_t y);

SetupPageView original_setup_page_view(desktop::DesktopShell& shell);
// The hint is a mutable reference, so the page can set or clear the caller's text. Readiness is a
// plain bool, while restore_last_setup gives an optional byte: pass its value, since a present
// flag of 0 means not ready although the optional is filled.
ui::Response original_setup_page(const SetupLayout& layout, desktop::DesktopShell& shell,
                                 std::optional<std::string>& hint, bool ready, ui::Ui& ui);

SetupHostView setup_host_view(desktop::DesktopShell& shell);
void more_setup_options_modal(desktop::DesktopShell& shell, ui::Ui& root);

}  // namespace kx::client::frontend
