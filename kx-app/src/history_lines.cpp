// The series' history lines. A team name is only ever appended to the text,
// never read as a format.
#include "kx/app/history_lines.hpp"

#include <algorithm>

#include "kx/base/utf8.hpp"

namespace kx::app {

namespace {

// Turns a round series into one display line per retained round, in the order the series holds
// them. history_lines walks the rounds and calls winner_name for the outcome text of rounds that
// were not drawn. A winner missing from the team list still gets a label, so id 7 reads "Team 7".
std::string winner_name(TeamId winner, std::span<const std::pair<TeamId, std::string>> teams) {
    auto it = std::find_if(teams.begin(), teams.end(), [&](const auto& t) { return t.first == winner; });
    if (it == teams.end()) return "Team " + std::to_string(winner.value);
    return std::string(base::utf8_first_characters(it->second, kHistoryNameCharacters));
}

}  // namespace

std::vector<HistoryLine> history_lines(const RoundSeries& series,
                                       std::span<const std::pair<TeamId, std::string>> teams) {
    std::vector<HistoryLine> lines;
    lines.reserve(series.rounds.size());
    for (const auto& round : series.rounds) {
        HistoryLine line;
        line.outcome = round.outcome.draw ? std::string("Draw") : "Winner: " + winner_name(round.outcome.winner, teams);
        line.health = round.health;
        line.damage = round.damage;
        line.continuation_seed = round.continuation_seed;
        // The number is taken before the push, so lines.size() still counts only the earlier
        // rounds and the first line gets 1.
        line.round_number = static_cast<std::uint32_t>(lines.size() + 1);
        line.resolved_seed = round.resolved_seed;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kx::app
