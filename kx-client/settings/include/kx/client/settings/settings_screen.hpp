// The modern menu's settings screen: the tab bar over a scrolling paper
// panel, the six tabs' rows (Audio, Display, Music, Controls, Accessibility,
// Game data), the footer with the focused row's help or the latest status,
// and the three resets with their confirmation. Every row writes its change
// into the live settings and saves the record that owns it in the same frame;
// a failed save keeps the change for the run and says so in the footer.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/preferences/preferences.hpp"
#include "kx/client/settings/settings_views.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}
namespace kx::client::menu {
struct MenuFrame;
struct MenuColumn;
}  // namespace kx::client::menu

namespace kx::client::desktop {

// The settings page's working copy of the comfort choices: the six switches,
// the text size in percent, and the rest copied from the live settings.
using ComfortChoices = ComfortPreferences;

inline constexpr std::array<std::string_view, 6> kSettingsTabLabels{"Audio",    "Display",       "Music",
                                                                    "Controls", "Accessibility", "Game data"};
inline constexpr std::array<std::uint16_t, 5> kMenuSizes{90, 100, 110, 125, 150};
inline constexpr std::array<std::uint16_t, 5> kTextSizes{100, 125, 150, 175, 200};
// A track preview reads at most this much of its file.
inline constexpr std::uint64_t kPreviewLimit = 268'435'456;

// ---- comfort and display choices ----

// The comfort switches of `order` (indices 0 to 5, the first `count` of them).
void comfort_rows(menu::MenuFrame& frame, menu::MenuColumn& column, ComfortChoices& choices,
                  std::span<const std::uint8_t> order, std::size_t count);
// Applies and saves the working copy when it differs from the live settings.
void apply_comfort_choices(const MenuRowsView& view, const ComfortChoices& choices);
void censor_chat_row(const MenuRowsView& view, menu::MenuFrame& frame, menu::MenuColumn& column);
void fullscreen_row(const MenuRowsView& view, menu::MenuFrame& frame, menu::MenuColumn& column);
void battle_framing_row(const MenuRowsView& view, menu::MenuFrame& frame, menu::MenuColumn& column);
// Validates and saves the display record, then puts the choice in force.
void apply_display_choice(const MenuRowsView& view, const ui::Context& ctx, UiSize size, WorldZoom framing);
// Saves the menu record from the menu's fields; the settings status line
// says when the change applies for this run only. The fields stay in force.
void save_menu_record_now(const MenuRowsView& view);
// Plays a battle-music track (its number as the music pattern counts) on the
// menu's preview channel, stopping the preview before it.
void preview_music_track(const MenuRowsView& view, std::vector<std::uint8_t>& cues, std::uint8_t track);
// Stops a running preview; nothing when none runs.
void stop_track_preview(const MenuRowsView& view);

// The original pages' size choices: Auto, 1x .. largest, and a stored fixed
// factor above the largest appended.
std::vector<UiSize> ui_size_choices(UiSize current, std::uint8_t largest);

// ---- pages ----

// The rows of one tab: 0 Audio, 1 Display, 2 Music, 3 Controls,
// 4 Accessibility, anything else Game data.
void menu_settings_page(std::uint8_t tab, const SettingsScreenView& view, menu::MenuFrame& frame,
                        menu::MenuColumn& column);
// The settings screen in the page rectangle.
void settings_tabs_page(const SettingsScreenView& view, menu::MenuFrame& frame, ui::Rect rect);

// ---- resets ----

enum class SettingsReset : std::uint8_t { None = 0, Progress = 1, Settings = 2, Erase = 3 };

// The user files each reset removes, in order.
std::span<const std::string_view> settings_reset_names();
std::span<const std::string_view> erase_reset_names();

// Carries out a confirmed reset; on refusal the text, and nothing changed.
[[nodiscard]] std::expected<void, std::string> carry_out_settings_reset(const SettingsScreenView& view,
                                                                        const ui::Context& ctx, SettingsReset kind);

}  // namespace kx::client::desktop
