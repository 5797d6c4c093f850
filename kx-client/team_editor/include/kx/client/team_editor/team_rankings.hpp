// The team rankings of both team pages: a collapsible "Team rankings"
// section that ranks the library's teams by one chosen history column, and
// the ranking table under it (a controller icon, the name and seven
// counters). Ranking never changes the library, the slots or the saved
// order; the table re-ranks every frame from the library it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kx/client/team_library/competition.hpp"
#include "kx/ui/containers/scroll_area.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::team_editor {

inline constexpr std::uint16_t kTeamIconStrip = 244;  // five controller frames side by side
inline constexpr std::uint16_t kTeamNameHelpString = 45;
inline constexpr std::string_view kRankingsNote =
    "Imported history is preserved. Sorting never changes match selections or saved pool order.";

// What the table draws: the frontend resources, the library and the column.
struct RankingTableContext {
    const frontend::MenuPanel& menu;
    const team_library::TeamLibrary& library;
    team_library::TeamRankingColumn column;
};

void team_rankings_section(ui::Ui& ui, const team_library::TeamLibrary& library, const frontend::MenuPanel& menu);
void team_ranking_table(const ui::ScrollAreaOptions& scroll, ui::Ui& ui, const RankingTableContext& context);

// A counter cell's text: the signed word, or "." for a 0 of a team that
// never played.
std::string ranking_counter_text(const team_library::TeamRecord& record, std::size_t offset);
// The description of a team's controller by its stored CPU word.
std::string controller_description(std::int32_t cpu_word);

// A control that has just taken the keyboard focus, or holds it while not
// wholly visible, asks its scroll areas to bring it into view.
void keep_focused_in_view(const ui::Ui& ui, const ui::Response& response);

}  // namespace kx::client::team_editor
