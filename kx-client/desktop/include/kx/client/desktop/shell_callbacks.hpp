// A small callback the desktop hands to lower layers: the filter that keeps
// other teams' private match descriptions from this peer in a network match.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {

// One entry of a drained match description: its kind, and for kinds 0, 1 and
// 12 the fields the filter reads (a value, a team-only flag, a team number).
struct DescriptionEntry {
    std::uint32_t kind = 0;
    std::int32_t value = 0;
    bool team_only = false;
    std::uint32_t team = 0;  // 1-based; 0 names no team
    std::string text = {};
    friend bool operator==(const DescriptionEntry&, const DescriptionEntry&) = default;
};

struct MatchDescriptionCommit {
    std::vector<DescriptionEntry> entries;
    std::vector<std::uint32_t> labels;
    std::vector<std::uint32_t> sounds;
    std::shared_ptr<const void> binding;
    std::uint64_t tick = 0;
};

using DescriptionSink = std::function<void(MatchDescriptionCommit&)>;

// A team of the network match as the local-team table reads it.
struct MatchTeamOwner {
    std::uint64_t owner = 0;  // the owning player's identity
    bool shared = false;      // every player of the match controls it
};

// One byte per team, 1 for a team this peer controls. `self` is the identity
// the transport verified for this peer, never one a message names; a peer
// that is not among the players (a spectator) controls no team.
std::vector<std::uint8_t> local_team_table(std::span<const MatchTeamOwner> teams,
                                           std::span<const std::uint64_t> players, std::optional<std::uint64_t> self);

// Calls the sink once with a filtered copy of the commit.
void filter_private_descriptions(const MatchDescriptionCommit& commit, std::span<const std::uint8_t> local_teams,
                                 const DescriptionSink& sink);

}  // namespace kx::client::desktop
