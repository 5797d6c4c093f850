// Team summaries: each entry matched to the first team with its number.
#include "kx/client/hotseat_match/hud/team_summaries.hpp"

#include "kx/base/utf8.hpp"

namespace kx::client::hotseat_match::hud {

// The loop has no step of its own: it ends because utf8_next moves pos past what it has read.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) base::utf8_append(out, base::utf8_next(bytes, pos));
    return out;
}

TeamSummaries::TeamSummaries(std::vector<TeamBarPlacement> entries, std::span<const SummaryTeam> teams,
                             const RosterSnapshot& snapshot, const std::array<std::int32_t, 6>& displayed,
                             std::span<const std::uint32_t> colour_words)
    : entries_(entries.begin(), entries.end()),
      teams_(teams),
      snapshot_(snapshot),
      displayed_(displayed),
      colour_words_(colour_words) {}

// Hands out one summary per call and consumes entries_ on the way, so the sequence can be walked
// once. An empty result means that no entries are left.
std::optional<TeamSummary> TeamSummaries::next() {
    while (!entries_.empty()) {
        const TeamBarPlacement entry = entries_.front();
        entries_.pop_front();
        std::size_t p = 0;
        while (p < teams_.size() && std::int32_t{teams_[p].raw_team} != entry.raw_team) ++p;
        // An entry whose team is not listed is dropped without a summary, and the search goes on
        // with the next entry.
        if (p == teams_.size()) continue;
        const SummaryTeam& team = teams_[p];
        TeamSummary s;
        s.name = lossy_utf8(team.name);
        s.name_bytes = team.name;
        s.app_id = team.app_id;
        s.x = entry.x;
        s.y = entry.y;
        // p is the position in teams_, not that of the entry, so colour_words_ and displayed_ must
        // be in the order of teams_. A missing colour word reads as 0.
        s.colour_word = p < colour_words_.size() ? colour_words_[p] : 0u;
        // Wrapping sum, as the original's 32-bit total; a negative health adds 0.
        std::uint32_t health = 0;
        for (const SnapshotSlot& slot : snapshot_)
            if (slot.occupied && slot.team == team.raw_team && slot.flag == 0 && slot.health > 0)
                health += static_cast<std::uint32_t>(slot.health);
        // A sum past the signed range turns negative: two slots of 0x40000000 add up to
        // -2147483648.
        s.health = static_cast<std::int32_t>(health);
        // Positions past the six displayed values show an empty bar.
        s.displayed_bar = p < displayed_.size() ? displayed_[p] : 0;
        // Raw team 1 gives 9; the sum is cut to eight bits.
        s.colour_index = static_cast<std::uint8_t>(team.raw_team + 8u);
        return s;
    }
    return std::nullopt;
}

}  // namespace kx::client::hotseat_match::hud
