// What the between-round page keeps while the players of a network series
// meet between two rounds: the entered teams with their round victories,
// the chosen team, the private recipients and the page's view choices.
// The teams' order by name or by victories is `multiplayer::team_list_order`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/net/lobby.hpp"

namespace kx::client::game_lobby {

// One entered team: its display name, the CPU word of its 412-byte record
// (byte 384) and its round victories in the series (0 when the standings do
// not list it; none for every team when this machine missed rounds).
struct EnteredTeamRow {
    std::string name;
    std::int32_t cpu_word = 0;
    std::optional<std::uint8_t> victories;
    friend bool operator==(const EnteredTeamRow&, const EnteredTeamRow&) = default;
};

inline constexpr std::size_t kMaxPrivateRecipients = 14;

// Present from the end of a round of the network series.
struct BetweenRoundsRecord {
    std::optional<std::size_t> selected_team;
    std::vector<net::PeerId> private_recipients;  // at most 14
    std::vector<EnteredTeamRow> team_rows;
    std::uint64_t chat_lines_seen = 0;
    bool private_tab = false;
    bool sort_by_victories = false;
};

}  // namespace kx::client::game_lobby
