// The statistics overlay of the modern Teams screen: every team of the
// working library as a row of its competition record, ranked by a column
// the sort row cycles through. It reads only; it changes its own sort
// column and scroll.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}
namespace kx::client::team_library {
struct TeamLibrary;
}

namespace kx::client::team_editor::modern {

struct ModernTeamView;

struct StatisticsRow {
    std::string name;
    std::uint64_t team = 0;
    bool computer = false;
    std::array<std::string, 7> values;  // columns 1..7; "." for a 0 of a team without games
};

// The rows in the order `TeamLibrary::ranked_teams` gives for the column.
std::vector<StatisticsRow> statistics_rows(const team_library::TeamLibrary& library, std::uint8_t column);

// The sort column after a step of −1 or +1, cycling through all eight.
std::uint8_t step_statistics_column(std::uint8_t column, std::int32_t step);

// The overlay over the page; true when it closed this frame.
bool team_statistics_overlay(const ModernTeamView& view, menu::MenuFrame& frame, ui::Rect page);

}  // namespace kx::client::team_editor::modern
