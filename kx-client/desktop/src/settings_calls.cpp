// The settings pages' views of the shell, and the entry points that take the
// whole shell, each a forward to the page over its view.
#include "kx/client/desktop/settings_calls.hpp"

#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {

DisplayView display_view(DesktopShell& shell) {
    return DisplayView{.storage = shell.storage,
                       .display = shell.display,
                       .display_location = shell.display_location,
                       .display_notice = shell.display_notice,
                       .comfort = shell.comfort,
                       .text_scale = shell.text_scale,
                       .original_data_roots = [&shell] { return shell.original_data_roots(); }};
}

PreviewKeysView preview_keys_view(DesktopShell& shell) {
    return PreviewKeysView{.storage = shell.storage,
                           .preview_keys = shell.preview_keys,
                           .pending_preview_keys = shell.pending_preview_keys,
                           .preview_key_store = shell.preview_key_store,
                           .preview_key_capture = shell.preview_key_capture,
                           .preview_key_capture_widget = shell.preview_key_capture_widget,
                           .preview_keys_status = shell.preview_keys_status,
                           .settings = shell.settings,
                           .original_data_roots = [&shell] { return shell.original_data_roots(); }};
}

ControlsPanelView controls_panel_view(DesktopShell& shell) {
    return ControlsPanelView{.storage = shell.storage,
                             .controls = shell.controls,
                             .controller_notice = shell.controller_notice,
                             .original_data_roots = [&shell] { return shell.original_data_roots(); },
                             .load_saved_controls_once = [&shell] { shell.load_saved_controls_once(); },
                             .release_held_inputs = [&shell] { shell.release_held_inputs(); }};
}

std::expected<void, std::string> save_display_choices(DesktopShell& shell, const DisplayChoice& choice) {
    return save_display_choices(display_view(shell), choice);
}
void display_choices_section(DesktopShell& shell, ui::Ui& ui) { display_choices_section(display_view(shell), ui); }
void comfort_settings_page(DesktopShell& shell, ui::Ui& ui) { comfort_settings_page(display_view(shell), ui); }
std::expected<void, std::string> save_comfort_settings(DesktopShell& shell, const ComfortPreferences& proposed) {
    return save_comfort_settings(display_view(shell), proposed);
}

void preview_keys_section(DesktopShell& shell, ui::Ui& ui) { preview_keys_section(preview_keys_view(shell), ui); }
void apply_preview_keys(DesktopShell& shell) { apply_preview_keys(preview_keys_view(shell)); }
void cancel_preview_key_changes(DesktopShell& shell) { cancel_preview_key_changes(preview_keys_view(shell)); }

void controls_panel(DesktopShell& shell, ui::Ui& ui) { controls_panel(controls_panel_view(shell), ui); }

std::expected<std::unique_ptr<PreviewKeyStore>, std::string> ShellStores::open_preview_keys(
    const std::filesystem::path& folder) {
    return open_preview_key_file(folder);
}

}  // namespace kx::client::desktop
