// The settings pages over the shell: the views the shell builds of its own
// fields and operations, and the pages' entry points as the router, the
// other pages and the tests call them with the whole shell.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "kx/client/settings/game_controls_page.hpp"
#include "kx/client/settings/rebind_row.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/settings_screen.hpp"
#include "kx/client/settings/settings_views.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::desktop {

// Declared but not defined, which is enough because this header names the shell only by reference.
// Code that reaches into the shell must include desktop_shell.hpp itself.
class DesktopShell;

// These builders take a mutable shell, so code that holds only a const shell cannot call them. A
// view is made of the shell's fields, so it must not be kept longer than the shell.
DisplayView display_view(DesktopShell& shell);
PreviewKeysView preview_keys_view(DesktopShell& shell);
ControlsPanelView controls_panel_view(DesktopShell& shell);
AudioView audio_view(DesktopShell& shell);
DataView data_view(DesktopShell& shell);
MenuRowsView menu_rows_view(DesktopShell& shell);
SettingsScreenView settings_screen_view(DesktopShell& shell);

// Failure comes back as text, and nodiscard makes the compiler warn when a caller drops it.
[[nodiscard]] std::expected<void, std::string> save_display_choices(DesktopShell& shell, const DisplayChoice& choice);
void display_choices_section(DesktopShell& shell, ui::Ui& ui);
void comfort_settings_page(DesktopShell& shell, ui::Ui& ui);
[[nodiscard]] std::expected<void, std::string> save_comfort_settings(DesktopShell& shell,
                                                                     const ComfortPreferences& proposed);

void preview_keys_section(DesktopShell& shell, ui::Ui& ui);
void apply_preview_keys(DesktopShell& shell);
// Back does not go through this call: back_common_steps itself copies preview_keys over
// pending_preview_keys, drops the key capture and clears the status when Settings is left. Pending
// key state added later has to be reset there as well.
void cancel_preview_key_changes(DesktopShell& shell);

void controls_panel(DesktopShell& shell, ui::Ui& ui);

void apply_comfort_choices(DesktopShell& shell, const ComfortChoices& choices);
void censor_chat_row(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column);
void fullscreen_row(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column);
void battle_framing_row(DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column);
void apply_display_choice(DesktopShell& shell, const ui::Context& ctx, UiSize size, WorldZoom framing);
void save_menu_record_now(DesktopShell& shell);
// The track is one byte, so a wider number is cut to its low eight bits: 256 arrives as 0. The cue
// list is the caller's own and can be changed by the call.
void preview_music_track(DesktopShell& shell, std::vector<std::uint8_t>& cues, std::uint8_t track);
void stop_track_preview(DesktopShell& shell);

void language_settings_page(DesktopShell& shell, ui::Ui& ui);
void locate_game_button(DesktopShell& shell, ui::Ui& ui, std::optional<float> width);
void data_folder_entry(DesktopShell& shell, ui::Ui& ui);
void data_operation_controls(DesktopShell& shell, ui::Ui& ui);
void original_artwork_import_page(DesktopShell& shell, ui::Ui& ui);
void start_menu_artwork_import(DesktopShell& shell);
void pause_audio(DesktopShell& shell);
void resume_audio(DesktopShell& shell);
void stop_all_audio(DesktopShell& shell);
void preview_audio_file(DesktopShell& shell);
void check_file_access(DesktopShell& shell);
void check_scene_resources(DesktopShell& shell);

void menu_settings_page(std::uint8_t tab, DesktopShell& shell, menu::MenuFrame& frame, menu::MenuColumn& column);
void settings_tabs_page(DesktopShell& shell, menu::MenuFrame& frame, ui::Rect rect);
[[nodiscard]] std::expected<void, std::string> carry_out_settings_reset(DesktopShell& shell, const ui::Context& ctx,
                                                                        SettingsReset kind);

void cd_music_settings_page(std::uint8_t tab, DesktopShell& shell, ui::Ui& ui);
void extension_settings_tabs(DesktopShell& shell, ui::Ui& ui);
void original_settings_tabs(DesktopShell& shell, ui::Ui& ui, ui::Pos2 origin);
bool frontend_samples_ready(const DesktopShell& shell);
void stop_frontend_samples(DesktopShell& shell);
void release_sample_preview(DesktopShell& shell);
void play_frontend_sample(DesktopShell& shell);
// Unlike frontend_samples_ready this takes a mutable shell, so the call may change state and
// should not be repeated as if it were a plain query.
bool take_audio_retry_focus(DesktopShell& shell, const ui::Context& ctx, bool enabled);
std::string audio_options_status(const DesktopShell& shell);
// The service operation of the same name numbers its actions 0 up, 1 down, 4 shuffle, 5 default, 6
// apply and 7 cancel, so the numbers have a gap: 2 and 3 are not in that list.
void apply_cd_order_action(DesktopShell& shell, bool clicked, std::uint8_t action);
void settings_page(DesktopShell& shell, ui::Ui& ui);

void audio_settings_page(DesktopShell& shell, menu::MenuFrame& frame, MenuColumn& column, float text);
void play_menu_cue(DesktopShell& shell, std::uint8_t line);
void modern_settings_screen(DesktopShell& shell, ui::Ui& ui);

}  // namespace kx::client::desktop

namespace kx::client::menu {

std::string rebind_cell_value(const desktop::DesktopShell& shell, BindingSet set, std::uint8_t index, BindingSlot slot,
                              std::uint8_t device);
void apply_rebind_edit(desktop::DesktopShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line);
void clear_rebind_cell(desktop::DesktopShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line,
                       BindingSet set, std::uint8_t index, BindingSlot slot);
// The two flags are references to the caller's own variables and have the same type, so swapping
// them still compiles. Keep the order: clear request first, pending capture second.
void draw_rebind_row(desktop::DesktopShell& shell, MenuFrame& frame, ui::Rect rect, BindingSet set, std::uint8_t index,
                     std::string_view label, std::string& status_line, bool& clear_request,
                     bool& capture_pending);

}  // namespace kx::client::menu
