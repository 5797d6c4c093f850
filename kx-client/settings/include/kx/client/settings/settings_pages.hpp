// The settings pages: the display and comfort choices, the preview step keys,
// the long language and data page with its artwork section, the settings
// window's extension tabs and the modern menu's audio page. Each page draws
// from the shell's state every frame, keeps nothing of its own beyond the
// toolkit's widget memory, and answers every choice with one notice line.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/preferences/preferences.hpp"
#include "kx/client/settings/settings_views.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::desktop {

// ---- small widgets ----

// One row of a pop-up list whose choice is a text: selected when the bound
// text equals the value byte for byte; a click takes the value in and
// reports a change.
ui::Response selectable_text_row(ui::Ui& ui, std::string& current, std::string value, std::string_view label);

// ---- display choices ----

// What the display page picked: the fixed flag (0 Auto, 1 fixed) or
// kDisplayUnchanged, the factor and the world zoom.
using DisplayPageResult = std::array<std::uint8_t, 3>;
inline constexpr std::uint8_t kDisplayUnchanged = 2;

struct DisplayChoice {
    UiSize ui;
    WorldZoom world = WorldZoom::Original;
};

// The UI size and world zoom controls over the current choices; the largest
// fitting factor is taken as at least 1.
DisplayPageResult display_settings_page(ui::Ui& ui, const DisplayPreferences& current, std::uint8_t largest_fitting);
// The choice of a changed result; none for the no-change mark.
std::optional<DisplayChoice> unpack_display_result(const DisplayPageResult& result);

// The value a choice leads to: the current one when nothing changed, else the
// choice with the next revision.
[[nodiscard]] std::expected<DisplayPreferences, std::string> apply_display_choice(const DisplayPreferences& current,
                                                                                  const DisplayChoice& choice);
// Checks, writes the display record when there is a location (also for an
// unchanged value), and only then installs the value.
[[nodiscard]] std::expected<void, std::string> save_display_choices(const DisplayView& view,
                                                                    const DisplayChoice& choice);
// The display page, its save and its notice, then the comfort page.
void display_choices_section(const DisplayView& view, ui::Ui& ui);

// Puts the choice into the context's UI scale policy, touching it only when
// it differs.
void apply_ui_display_choice(const DisplayPreferences& display, const ui::Context& ctx);
// The largest whole factor (1 to 255) at which a 640 × 480 page fits.
std::uint8_t effective_ui_scale(const ui::Context& ctx);

// ---- comfort ----

void comfort_settings_page(const DisplayView& view, ui::Ui& ui);
// Checks the proposal against the value in force, writes the record when
// there is storage, then puts it in force with its text scale.
[[nodiscard]] std::expected<void, std::string> save_comfort_settings(const DisplayView& view,
                                                                     const ComfortPreferences& proposed);

// ---- preview step keys ----

void preview_keys_section(const PreviewKeysView& view, ui::Ui& ui);
// The stored record's rule for key names: 1 to 32 ASCII letters or digits, and two different names.
[[nodiscard]] std::expected<void, std::string> check_preview_key_names(std::string_view left, std::string_view right);
void apply_preview_keys(const PreviewKeysView& view);
void cancel_preview_key_changes(const PreviewKeysView& view);

// ---- the language and data page ----

void language_settings_page(const DataView& view, ui::Ui& ui);
void locate_game_button(const DataView& view, ui::Ui& ui, std::optional<float> width);
void data_folder_entry(const DataView& view, ui::Ui& ui);
void data_operation_controls(const DataView& view, ui::Ui& ui);
void original_artwork_import_page(const DataView& view, ui::Ui& ui);
// Starts the menu artwork import once for the folder in use, when no data job runs.
void start_menu_artwork_import(const DataView& view);

// The page's actions, as its buttons call them.
void pause_audio(const DataView& view);
void resume_audio(const DataView& view);
void stop_all_audio(const DataView& view);
void preview_audio_file(const DataView& view);
void check_file_access(const DataView& view);
void check_scene_resources(const DataView& view);

// ---- the settings window ----

// The body of an extension tab: 3 audio levels, 4 display, 5 music order,
// any other number data and controls.
void cd_music_settings_page(std::uint8_t tab, const SettingsScreenView& view, ui::Ui& ui);
// The extension tab selectors and the open tab's body, for the plain page
// shown while the original menu artwork is not installed.
void extension_settings_tabs(const SettingsScreenView& view, ui::Ui& ui);
// The original-look settings window with its top-left corner at the origin:
// the header pictures, the three original tabs, Back, the selected page
// (an original tab or an additional page) and the status line.
void original_settings_tabs(const SettingsScreenView& view, ui::Ui& ui, ui::Pos2 origin);
// The frontend samples come from the folder in use, all four of them.
bool frontend_samples_ready(const SettingsScreenView& view);
// Ends sample playback on the effects channel; nothing while idle.
void stop_frontend_samples(const SettingsScreenView& view);
// Stops the frontend samples unless the original settings window shows
// their Audio options page for the folder they came from.
void release_sample_preview(const SettingsScreenView& view);
// The Play button: stops repeating samples, else plays the next sample.
void play_frontend_sample(const SettingsScreenView& view);
// Once "Retry audio device" has opened the output: true, once, when the
// caller's enabled control should take the focus.
bool take_audio_retry_focus(const SettingsScreenView& view, const ui::Context& ctx, bool enabled);
// The status line of the Audio options tab.
std::string audio_options_status(const SettingsScreenView& view);
// One CD order editor action (0 up, 1 down, 2 check all, 3 uncheck all,
// 4 shuffle, 5 default, 6 apply and save, 7 cancel); nothing without a click.
void apply_cd_order_action(const SettingsScreenView& view, bool clicked, std::uint8_t action);
// The Settings page of the frontend: the modern settings screen while the
// modern menus are on, else the original-look settings window.
void settings_page(const SettingsScreenView& view, ui::Ui& ui);

// ---- the modern audio page ----

// The layout cursor of a modern page: its edges and the running top.
struct MenuColumn {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};
// Volume sliders, mute rows and the retry row, with the apply once the
// pointer is released. `text` is the page's menu text size T.
void audio_settings_page(const SettingsScreenView& view, menu::MenuFrame& frame, MenuColumn& column, float text);
// The focus highlight from the animated focus progress.
float menu_focus_highlight(float progress, bool focused);
// Plays one of the menu's speech lines on Speech, at most once every 600 ms.
void play_menu_cue(const SettingsScreenView& view, std::uint8_t line);
// The modern settings screen as far as this build has it: the audio page and
// the Classic menus switch.
void modern_settings_screen(const SettingsScreenView& view, ui::Ui& ui);

}  // namespace kx::client::desktop
