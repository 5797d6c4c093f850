// The result and the end-of-match reports of a local match.
#include <string_view>

#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/sim/roster.hpp"
#include "match_reads.hpp"

namespace kx::client::hotseat_match::runtime {

namespace {

// A team name's bytes as UTF-8, each malformed sequence replaced.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) base::utf8_append(out, base::utf8_next(bytes, pos));
    return out;
}

bool valid_team_numbers(const engine::MatchCore& core) {
    for (const engine::TeamRecord& team : core.teams)
        if (team.team_number == 0 || team.team_number > 6) return false;
    return true;
}

// The health of the kelbo in `slot`; none breaks the invariant that an
// occupied slot holds a health.
std::optional<std::uint32_t> slot_health(const engine::MatchCore& core, std::size_t slot) {
    const sim::PreparedControl& actor = core.actors->slots[slot];
    if (actor.empty()) return 0u;
    KX_DCHECK(actor.binding_present != 0, "an occupied actor slot has a bound health");
    if (actor.binding_present == 0) return std::nullopt;
    return actor.binding.health;
}

}  // namespace

std::uint64_t NormalHotseatRuntime::committed_tick() const { return reads::tick(core()); }

std::optional<MatchResult> NormalHotseatRuntime::result() const {
    const engine::MatchCore& c = core();
    const auto& outcome = c.state.turn.outcome;
    if (!outcome) return std::nullopt;
    if (outcome->draw) return MatchResult{std::nullopt, "The match is a draw.", reads::tick(c)};
    const std::size_t index = std::size_t{outcome->winner} - 1;
    KX_DCHECK(outcome->winner >= 1 && index < c.teams.size(), "the winner is a team of the match");
    if (outcome->winner < 1 || index >= c.teams.size()) return std::nullopt;
    const engine::TeamRecord& team = c.teams[index];
    // The name is the text of the line, never its format.
    return MatchResult{team.team_number, lossy_utf8(team.name) + " wins.", reads::tick(c)};
}

std::optional<std::uint64_t> NormalHotseatRuntime::terminal_match_length() const {
    if (!reads::frozen(core()) || failure_ || !valid_team_numbers(core())) return std::nullopt;
    return match_length_seconds(reads::tick(core()));
}

std::optional<std::vector<KelboHealth>> NormalHotseatRuntime::terminal_kelbo_health() const {
    const engine::MatchCore& c = core();
    if (!reads::frozen(c) || failure_ || !reads::decided(c) || !valid_team_numbers(c)) return std::nullopt;
    std::vector<KelboHealth> out;
    for (std::size_t t = 0; t < c.teams.size() && t < 6; ++t) {
        const std::uint8_t number = c.teams[t].team_number;
        for (std::uint8_t k = 1; k <= c.team_kelbo_counts[number - 1]; ++k) {
            const auto health = slot_health(c, sim::actor_slot(number, k));
            if (!health) return std::nullopt;
            out.push_back(KelboHealth{number, *health, k});
        }
    }
    return out;
}

std::optional<std::vector<TeamHealth>> NormalHotseatRuntime::terminal_outcome_health() const {
    const engine::MatchCore& c = core();
    if (!reads::frozen(c) || failure_ || !reads::decided(c) || !valid_team_numbers(c)) return std::nullopt;
    // A team the turn flow no longer counts (one that surrendered) ends the
    // round with nothing, as a team without revivo does.
    const auto excluded = engine::excluded_teams(c.state.controller, c.controls);
    std::vector<TeamHealth> out;
    for (std::size_t t = 0; t < c.teams.size() && t < 6; ++t) {
        const std::uint8_t number = c.teams[t].team_number;
        TeamHealth total{number, 0};
        for (std::uint8_t k = 1; k <= 8; ++k) {
            const auto health = slot_health(c, sim::actor_slot(number, k));
            if (!health) return std::nullopt;
            total.total += *health;
        }
        if (excluded[number - 1] != 0) total.total = 0;
        out.push_back(total);
    }
    return out;
}

std::expected<void, std::string> NormalHotseatRuntime::classic_view(std::uint8_t command) {
    if (command == 25) return {};
    if (command != 22) return std::unexpected(std::string("This is not a match camera command."));
    const engine::TerrainPlanes& image = core().terrain;
    if (image.width == 0 || image.height == 0)
        return std::unexpected(std::string("The match image has no camera extent."));
    // The match camera lives in the presentation, which recentres it on the
    // active kelbo every frame; there is nothing further to refresh here.
    return {};
}

}  // namespace kx::client::hotseat_match::runtime
