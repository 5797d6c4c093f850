// The fixed orders of two lists of the multiplayer pages: the entered teams
// of the between-round page and the found games and rooms. Both sort the
// rows' positions stably, so rows that compare equal keep the order in which
// the page built them; building and drawing the rows stay with the pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kx::client::multiplayer {

// An entered team as the order sees it: its name, and its tally of series
// victories when that tally is valid here.
struct TeamListRow {
    std::string_view name;
    std::optional<std::uint8_t> standing;
};

// A found game or room: its name, its state (1 first, then 2, then the
// rest) and its number of players when known.
struct GameListRow {
    std::string_view name;
    std::uint8_t state = 0;
    std::optional<std::uint8_t> standing;
};

// Team A before team B: with `by_standing` (the Victories column chosen) a
// row with a tally before one without and the higher tally first; then the
// names bytewise, case-sensitive.
bool team_row_before(const TeamListRow& a, const TeamListRow& b, bool by_standing);
// Game A before game B: by state; then with `by_standing` (the Players
// column chosen) a row with a standing before one without and the higher
// first, else the names in Unicode lower case, bytewise.
bool game_row_before(const GameListRow& a, const GameListRow& b, bool by_standing);

// The rows' indices in display order.
std::vector<std::size_t> team_list_order(std::span<const TeamListRow> rows, bool by_standing);
std::vector<std::size_t> game_list_order(std::span<const GameListRow> rows, bool by_standing);

}  // namespace kx::client::multiplayer
