// The team summaries the HUD's team rows are drawn from: each team-bar
// entry of a frame joined with its team's record, its revivo's health in a
// roster snapshot, the displayed bar value and the frame's colour word. A
// summary owns its copies and refers to nothing of the match.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx::client::hotseat_match::hud {

// One team-bar entry: the raw team number and the bar's x and y (16.16, in
// bar rows), as the roster routine lays them out.
struct TeamBarPlacement {
    std::int32_t raw_team = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const TeamBarPlacement&, const TeamBarPlacement&) = default;
};

// What a summary reads of one of the match's teams.
struct SummaryTeam {
    std::string name;  // bytes, no guaranteed encoding
    std::uint64_t app_id = 0;
    std::uint8_t raw_team = 0;
};

// One actor slot of a roster snapshot.
struct SnapshotSlot {
    bool occupied = false;
    std::int32_t health = 0;
    std::uint8_t team = 0;
    std::uint8_t flag = 0;
};
using RosterSnapshot = std::array<SnapshotSlot, 48>;

struct TeamSummary {
    std::string name;        // the name bytes decoded as UTF-8, invalid sequences replaced
    std::string name_bytes;  // the name's bytes exactly
    std::uint64_t app_id = 0;
    std::int32_t x = 0, y = 0;
    std::uint32_t colour_word = 0;
    std::int32_t health = 0;
    std::int32_t displayed_bar = 0;  // 16.16
    std::uint8_t colour_index = 0;
    friend bool operator==(const TeamSummary&, const TeamSummary&) = default;
};

// Consumes its entries front to back; the other inputs are borrowed for
// the sequence's life.
class TeamSummaries {
public:
    TeamSummaries(std::vector<TeamBarPlacement> entries, std::span<const SummaryTeam> teams,
                  const RosterSnapshot& snapshot, const std::array<std::int32_t, 6>& displayed,
                  std::span<const std::uint32_t> colour_words);
    // The next summary; none once the entries are used up, and ever after.
    std::optional<TeamSummary> next();

private:
    std::deque<TeamBarPlacement> entries_;
    std::span<const SummaryTeam> teams_;
    const RosterSnapshot& snapshot_;
    const std::array<std::int32_t, 6>& displayed_;
    std::span<const std::uint32_t> colour_words_;
};

// The standard lossy decoding: every invalid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace kx::client::hotseat_match::hud
