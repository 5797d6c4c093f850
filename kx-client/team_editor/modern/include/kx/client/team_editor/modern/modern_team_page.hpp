// The modern Teams screen: the roster of the user's team library on the
// left, the selected team's form on the right (team_form.hpp), the
// statistics and delete overlays over both, the loading and error cards
// while the library opens, and the answer to the play page when it sends
// the user here to edit or add one of its teams. One call draws a frame;
// the frame's one action is carried out at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}
namespace kx::client::team_library {
struct TeamFields;
}

namespace kx::client::team_editor::modern {

struct ModernTeamView;

enum class TeamPageAction : std::uint8_t { Select = 0, NewTeam = 1, Statistics = 2, Save = 3, Cancel = 4, Delete = 5 };

inline constexpr std::string_view kOpeningLibrary = "Opening your team library…";
inline constexpr std::string_view kLibraryNotOpened = "Your team library could not be opened. {}";
inline constexpr std::string_view kKeptForNow = "User storage is unavailable, so this team lasts until you quit.";

// One frame of the screen inside the page rectangle.
void modern_team_page(const ModernTeamView& view, menu::MenuFrame& frame, ui::Rect page);

// Carries out one action of the page (for Select and Delete, on `team`).
void apply_team_page_action(const ModernTeamView& view, menu::MenuFrame& frame, TeamPageAction action,
                            std::uint64_t team);

// Drops the form's unsaved state and selects the wanted team, else the
// first, else none. Nothing happens while a library save is pending.
void reselect_team(const ModernTeamView& view, std::optional<std::uint64_t> wanted);

// Replaces the open form with edited fields; without a selection they are dropped.
void store_team_form(const ModernTeamView& view, const team_library::TeamFields& fields);

// "Human" or "Computer · skill {}", then " · {bank}" when there is a bank.
std::string team_roster_subtitle(std::int32_t difficulty, std::string_view bank);

// The two buttons under the roster: "+ New team" in the light style, or
// "Statistics" in the dark one.
enum class TeamListButtonStyle : std::uint8_t { Light = 0, Dark = 1 };
bool paint_team_list_button(menu::MenuFrame& frame, ui::Id id, ui::Rect rect, std::string_view label,
                            TeamListButtonStyle style, bool enabled);

// Serves the play page's pending hand-over (menu::TeamScreenEntry): the
// pool team found in or imported into the library and selected, or a new
// team made. Called on the first frame after entry.
void serve_teams_play_link(const ModernTeamView& view, menu::MenuFrame& frame);

}  // namespace kx::client::team_editor::modern
