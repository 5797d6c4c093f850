// The desktop page of a running local match in its windowed form: the
// Control kelbo controls, the world, the captions, the match menu's
// navigation, the team summary, the turn notice, the audio notices, the
// action controls, the diagnostics, the action status and "End match and
// return to setup". It keeps nothing of its own between frames.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kx/client/team_import/team_import.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
class Context;
}  // namespace kx::ui
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}
namespace kx::client::match_ui {
struct MatchPageView;
}

namespace kx::client::match_ui {

void hotseat_world_screen(bool halted, bool finished, MatchPageView& view,
                          const hotseat_match::runtime::MatchHud& hud, ui::Ui& ui);

// The height the page gives the world: what the page's `visible` height
// leaves beside the `rest` of the page, at most `cap` and, where the window
// is too small for the whole page, no less than the world needs to be of
// use (the page then scrolls).
float world_height(float visible, float rest, float cap);

// A push button that brings itself into view, centred, when it has just
// taken the keyboard focus or holds it while not wholly visible.
ui::Response focus_visible_button(ui::Ui& ui, std::string_view text);

// The compact weapon palette's diagnostic from the UI memory, if any.
inline constexpr std::string_view kCompactWeaponPaletteDiagnosticKey = "compact-weapon-palette-diagnostic";
std::optional<std::string> compact_weapon_palette_diagnostic(const ui::Context& ctx);

// The imported teams of the current selection, for the host page; none
// when the import refuses it (its text is dropped).
std::optional<std::vector<team_import::SelectedTeam>> selected_team_import(const team_import::TeamImport& import,
                                                                           const team_import::TeamSelectors& selection);

// The windowed match's page as the router places it until the hotseat
// status page lands: the world screen in a vertical scroll area.
void hotseat_match_content(MatchPageView& view, ui::Ui& area, bool finished);

}  // namespace kx::client::match_ui
