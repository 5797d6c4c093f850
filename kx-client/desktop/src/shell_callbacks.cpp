// The description filter.
#include "kx/client/desktop/shell_callbacks.hpp"

#include <algorithm>

namespace kx::client::desktop {

namespace {

// Teams count from 1, so team 3 reads table[2]. Team 0 and numbers past the table are not local.
bool names_local_team(std::span<const std::uint8_t> table, std::uint32_t team) {
    return team >= 1 && team <= table.size() && table[team - 1] == 1;
}

}  // namespace

// When self is absent or not among the players, the table stays all zero, so shared teams do not
// count as local either.
std::vector<std::uint8_t> local_team_table(std::span<const MatchTeamOwner> teams,
                                           std::span<const std::uint64_t> players, std::optional<std::uint64_t> self) {
    std::vector<std::uint8_t> table(teams.size(), 0);
    const bool playing = self && std::find(players.begin(), players.end(), *self) != players.end();
    if (!playing) return table;
    for (std::size_t i = 0; i < teams.size(); ++i) table[i] = teams[i].shared || teams[i].owner == *self ? 1 : 0;
    return table;
}

void filter_private_descriptions(const MatchDescriptionCommit& commit, std::span<const std::uint8_t> local_teams,
                                 const DescriptionSink& sink) {
    MatchDescriptionCommit filtered;
    filtered.labels = commit.labels;
    filtered.sounds = commit.sounds;
    filtered.binding = commit.binding;
    filtered.tick = commit.tick;
    for (const DescriptionEntry& e : commit.entries) {
        if (e.kind == 12 && e.team_only && !names_local_team(local_teams, e.team)) continue;
        DescriptionEntry kept = e;
        // Kind 1 survives just for a local team with a positive value and otherwise becomes kind
        // 0: value 5 on another player's team is passed on as 0. The value itself is left in the
        // entry.
        if (e.kind == 0 || e.kind == 1)
            kept.kind = e.kind == 1 && e.value > 0 && names_local_team(local_teams, e.team) ? 1 : 0;
        filtered.entries.push_back(std::move(kept));
    }
    sink(filtered);
}

}  // namespace kx::client::desktop
