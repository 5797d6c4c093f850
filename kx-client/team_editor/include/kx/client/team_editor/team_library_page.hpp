// The plain team library page: the team library in plain widgets, drawn in
// the frontend hub while the original team backdrop is missing. From top to
// bottom: the heading, the job bookkeeping and the notice, the busy state
// (which ends the page early), the starter offer, the team and library
// actions, the status lines and the rankings, the team chooser with its
// form, the speech-bank area, the open team's statistics and imported
// history, then the legacy import and the match slots. It keeps nothing
// between frames but the panel and the UI memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::team_editor {

struct TeamPageView;
struct SetupTeamsSummary;

inline constexpr std::string_view kTeamOperationInProgress = "Team operation in progress…";
inline constexpr std::string_view kStarterOffer = "Create human or computer teams with named revivo to get started.";
inline constexpr std::string_view kTeamDeleted = "Team deleted. Undo restores it until the next save.";
inline constexpr std::string_view kFieldEditsPending =
    "Field edits are pending. Keep team edits or save the library to retain them.";
inline constexpr std::string_view kChooseATeam = "Choose a team";
inline constexpr std::size_t kTeamNameCharacters = 264;
inline constexpr std::size_t kKelboNameCharacters = 80;
inline constexpr std::size_t kSpeechBankCharacters = 144;

void team_library_page(const TeamPageView& view, const SetupTeamsSummary& setup, ui::Ui& ui);

// A button drawn enabled only while `enabled` and its region are; it keeps
// itself in view while it holds the keyboard focus.
ui::Response focus_scrolled_button(ui::Ui& ui, std::string_view text, bool enabled);
// A label, then a one-row text field under the key's id bound to `text`,
// at most `limit` characters, labelled by that label and kept in view while
// focused.
ui::Response labelled_text_field(ui::Ui& ui, std::string_view label, ui::Id key, std::string& text, std::size_t limit);

// "{} of 100 teams · {}" with whether the library has unsaved changes.
std::string library_status_line(std::size_t teams, bool unsaved);
// One line of the imported history: the record offset and its word.
std::string history_line(std::size_t offset, std::int32_t word);

}  // namespace kx::client::team_editor
