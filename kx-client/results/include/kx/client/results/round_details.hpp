// The between-rounds details of the original-look results: everything the
// series retained besides the report itself, rebuilt every frame from the
// shell. The status page draws it where the report page reserved the
// details rectangle.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}

namespace kx::client::results {

struct ResultsShell;

// The faces' notes joined with one space, at most 512 bytes: a longer text
// keeps its first 509 bytes (on a character boundary) and "...".
std::string joined_font_notes(std::span<const std::optional<std::string>> notes);

// `hud` names the teams (none: every team reads "Team {}"); the view's
// review panel hosts the action-replay review, which is left out without it.
void round_details_panel(bool end_handled, ResultsShell& view, const hotseat_match::runtime::MatchHud* hud,
                         ui::Ui& region);

}  // namespace kx::client::results
