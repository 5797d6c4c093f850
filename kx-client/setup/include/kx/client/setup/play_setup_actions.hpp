// What the modern play page does to the local setup: the two scheme cards
// that step through the data folder's schemes and show the enabled weapons,
// the team rows with their removal and the pool's teams to add, the terrain's
// name, one option-scheme value written, the start of the match
// (or of Missions for a single human team), leaving, and the hand-over to the
// teams and terrain screens. Everything runs on the main thread inside the
// page's draw pass; a refused action changes no setup state.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/setup/setup_page_view.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
struct MenuUi;
}  // namespace kx::client::menu

namespace kx::client::setup {

inline constexpr std::string_view kWaitForLoading = "Wait for the current loading to finish.";
inline constexpr std::string_view kNoSuppliedSchemes = "No supplied schemes in this data folder.";
inline constexpr std::string_view kChooseOriginalData = "Choose original data in Settings first.";
inline constexpr std::string_view kChooseOptionScheme = "Choose an option scheme first.";
inline constexpr std::string_view kSettingNotStored = "This option scheme does not store that setting.";

inline constexpr std::uint8_t kOptionSchemeKind = 0;
inline constexpr std::uint8_t kWeaponSchemeKind = 1;

// A weapon of the weapons card: its name as the GAME weapon table spells it
// and the key of its "weapon-{}" icon.
struct PlayWeaponIcon {
    std::string_view weapon;
    std::string_view key;
};
inline constexpr std::array<PlayWeaponIcon, 14> kPlayWeaponIcons{{
    {"Zivirod", "bazooka"},
    {"Homing Missile", "homing"},
    {"Grenade", "grenade"},
    {"Cluster Bomb", "cluster"},
    {"Shotgun", "shotgun"},
    {"Dynamite", "dynamite"},
    {"Sheep", "sheep"},
    {"Dezar Azed", "rope"},
    {"Zadoda Vero", "banana"},
    {"Voda Vizivud", "holy"},
    {"Vovoz Ezeve", "supersheep"},
    {"Mine", "mine"},
    {"Air Strike", "airstrike"},
    {"Teleport", "teleport"},
}};

// One pool team as the pick list shows it.
struct PoolTeamEntry {
    std::string name;         // record bytes 2 up to the first zero (at most 66), for display
    std::string speech_bank;  // empty when the record names none
    std::uint32_t pool_index = 0;
    std::uint32_t cpu_word = 0;  // byte 384; its low byte is 0 for a human team
};

// One selected team as the team rows show it.
struct PlayTeamRow {
    std::string name;
    std::string speech_bank;
    std::uint32_t pool_index = 0;
    std::uint32_t cpu_word = 0;
    std::uint8_t kelbo_count = 0;
};

// One landscape the data folder offers: its file name, the title shown and
// the path the setup takes.
struct LandscapeEntry {
    std::string file_name;
    std::string title;
    std::string path;
};

// A scheme or data job of the shell is running: the setup waits.
bool setup_loading(const SetupPageView& shell);

// The scheme files of a kind in the data folder ("Options/*.opt",
// "Weapons/*.wep", letters in any case), as indexed paths in display order;
// empty without a data folder.
std::vector<std::string> list_legacy_scheme_files(const SetupPageView& shell, std::uint8_t kind);
// The path of the scheme in use of a kind; `path_file_name` gives its name.
const std::string& current_scheme_path(const SetupPageView& shell, std::uint8_t kind);
// The file a step of −1 or +1 leads to from `current`, wrapping; from a file
// not in the list, back picks the last and forward the first. None for an
// empty list.
std::optional<std::string> stepped_scheme_file(std::span<const std::string> files, std::string_view current,
                                               std::int32_t step);
// The end of the status line while a scheme file loads.
inline constexpr std::string_view kSchemeLoadingTail = "… Previous selection retained until validation succeeds.";
// Starts loading a scheme file of a kind on the source worker: the pending
// path, the loading mark, the job's fingerprint and the status line. The
// scheme in use stays until the job's result is accepted.
[[nodiscard]] std::expected<void, std::string> start_scheme_load(SetupPageView& shell, std::uint8_t kind,
                                                                 std::string path, std::string_view caption);
// A finished load of a kind was accepted: when it read the pending path, that
// path is now the one in use.
void accept_scheme_load(SetupPageView& shell, std::uint8_t kind, std::string_view loaded_path);
// The path a scheme chooser shows: the pending one while its load runs, else
// the one in use.
const std::string& shown_scheme_path(const SetupPageView& shell, std::uint8_t kind);
// A chooser names the scheme the setup plays: the listed file it shows
// (`shown`, a file name) while the setup holds no scheme of the kind, to be
// loaded into the setup. None when one is held, when nothing listed is shown,
// or when a load of it did not succeed (its path still pending), so that it
// is not tried again by itself.
std::optional<std::string> unheld_shown_scheme(const SetupPageView& shell, std::uint8_t kind,
                                               std::span<const std::string> files, std::string_view shown);

// One scheme card: kind 0 the option scheme ("menu-play-options"), 1 the
// weapon scheme ("menu-play-weapons"). Left and right step the scheme, select
// opens its editor.
void play_scheme_card(SetupPageView& shell, menu::MenuFrame& page, ui::Rect rect, std::uint8_t kind);
// The cards name the schemes the battle plays: a named one the setup does
// not hold yet (a setup restored without it) is loaded, one load at a time,
// options first. The page calls this before it draws, so the frame that
// starts a load already draws its controls as a running load leaves them.
void load_unheld_play_schemes(SetupPageView& shell);
// The icon keys of the listed weapons that the weapon scheme enables, in list order.
std::vector<std::string_view> enabled_weapon_icons(std::span<const PlayWeaponIcon> list,
                                                   std::span<const std::uint8_t> weapon_scheme);

// How many of `count` icons, 1.5u squares 0.15u apart, fit from x = `from`
// to `right`; the card shows these, from the start of the list.
std::size_t fitting_weapon_icons(std::size_t count, float from, float right, float u);

std::vector<PoolTeamEntry> pool_team_entries(const SetupPageView& shell);
// The filled slots' rows in slot order, at most six; empty without a pool.
std::vector<PlayTeamRow> play_team_rows(const SetupPageView& shell);
// Adds the pool team to the first empty slot or takes it out; the roster's
// refusal (such as six full slots) is the error.
[[nodiscard]] std::expected<void, std::string> toggle_roster_team(SetupPageView& shell, std::uint32_t pool_index);
// Takes the row's team out and moves the page's focus to the next row, the
// previous one or "menu-play-add-team".
void remove_play_team(SetupPageView& shell, menu::MenuFrame& page, std::uint32_t pool_index);

// The landscape's title when the catalogue lists its file (letters compared
// without regard to ASCII case), else its path's display name.
std::string terrain_display_name(std::string_view path, std::span<const LandscapeEntry> catalogue);
// The data folder's landscapes, one per level theme.
std::vector<LandscapeEntry> landscape_catalogue(const SetupPageView& shell);

// Writes word `field` of the held option scheme (byte 7 + 4 × field) and
// imports the result when it is still a valid scheme.
[[nodiscard]] std::expected<void, std::string> set_option_scheme_value(SetupPageView& shell, std::size_t field,
                                                                       std::int32_t value);

// The pool index of the one selected team when it is a human team.
std::optional<std::uint32_t> single_human_team(const SetupPageView& shell);
// Start battle: Missions with a single human team, otherwise the match
// preparation. The failure is also the shell's last start failure.
[[nodiscard]] std::expected<void, std::string> start_from_play_page(SetupPageView& shell);

// Closes the open editor, or backs out of the setup (twice from the play page).
void leave_setup_editor(SetupPageView& shell);
// The teams screen over a copy of the pool and the selected teams; mode 1
// edits the pool team `value`, mode 0 opens without one.
void open_team_screen(SetupPageView& shell, std::uint32_t mode, std::uint32_t value);
// The modern terrain page after the terrain editor opened: its view and
// page state renewed (the mission list kept), from the play page
// (`pick_and_use`) with the "Choose terrain" overlay open at `time`; the
// screen is opened unless the workshop's editor screen shows it.
void open_terrain_menu_page(menu::MenuUi& menu, bool pick_and_use, double time);

}  // namespace kx::client::setup
