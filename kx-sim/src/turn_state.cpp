// The turn clock runs only while the active kelbo may act; a retreat always
// runs out; a new turn starts only when the world has settled.
#include "kx/sim/turn_state.hpp"

#include <limits>

#include "kx/base/check.hpp"

namespace kx::sim {
namespace {

// Sums in 64 bits and saturates at the int32 maximum, so large healths cannot wrap negative and
// make a living team look dead. Entries outside teams 1 to kTeams are skipped, which keeps the
// index team - 1 in range.
std::array<std::int32_t, kTeams> roster_totals(const Roster& roster) {
    std::array<std::int64_t, kTeams> sums{};
    for (const RosterEntry& entry : roster.entries) {
        if (entry.occupancy != occupancy::kOccupied || entry.team < 1 || entry.team > kTeams) continue;
        if (entry.health > 0) sums[entry.team - 1] += entry.health;
    }
    std::array<std::int32_t, kTeams> totals{};
    for (std::size_t t = 0; t < kTeams; ++t) {
        totals[t] =
            static_cast<std::int32_t>(std::min<std::int64_t>(sums[t], std::numeric_limits<std::int32_t>::max()));
    }
    return totals;
}

}  // namespace

TurnEvent TurnState::advance_core(const Roster& roster, bool may_act, bool hold,
                                  const std::optional<std::array<std::int32_t, kTeams>>& supplied_totals) {
    // A nonzero acknowledgement freezes every phase, the retreat clock included. The reset further
    // down lies behind this return, so the word must be cleared outside this function.
    if (phase == turn_phase::kMatchOver || shooting_acknowledgement != 0) return {TurnEvent::Idle{}};

    if (phase == turn_phase::kActive) {
        KX_CHECK(active_owner != 0, "active turn owner");
        if (may_act && controls_ended == 0 && controller_blocked == 0) {
            const std::int64_t left = static_cast<std::int64_t>(remaining) - kTickMilliseconds;
            remaining = static_cast<std::int32_t>(std::max<std::int64_t>(left, 0));
            // A clock holding exactly one tick gives left == 0 and ends the turn in this call, not
            // the next.
            if (left > 0) return {TurnEvent::Idle{}};
            phase = turn_phase::kTurnOver;
            return {TurnEvent::TurnEnded{active_team}};
        }
        // This call takes nothing off the clock; counting resumes with the next one.
        if (may_act && !hold && controls_ended != 0) controls_ended = 0;
        return {TurnEvent::Idle{}};
    }

    if (phase == turn_phase::kRetreat) {
        KX_CHECK(active_owner != 0, "retreat turn owner");
        const std::int64_t left = static_cast<std::int64_t>(retreat) - kTickMilliseconds;
        if (left > 0) {
            retreat = static_cast<std::int32_t>(left);
            return {TurnEvent::Idle{}};
        }
        retreat = 0;
        phase = turn_phase::kTurnOver;
        controls_ended = 1;
        retirement_ready = 1;
        return {TurnEvent::TurnEnded{active_team}};
    }

    // hold delays only this start of a new turn and the release of ended controls above; the
    // retreat has already been handled without it.
    if (hold) return {TurnEvent::Idle{}};

    const std::array<std::int32_t, kTeams> totals = supplied_totals ? *supplied_totals : roster_totals(roster);
    const std::size_t n = roster.teams_in_play();

    // n + 1 means that no team lives. The search for another team then starts at n + 2 and finds
    // none, so a draw takes the same exit as a win.
    std::size_t first = n + 1;
    for (std::size_t t = 1; t <= n; ++t) {
        if (totals[t - 1] > 0) {
            first = t;
            break;
        }
    }
    const bool draw = first == n + 1;
    bool another = false;
    for (std::size_t t = first + 1; t <= n; ++t) another = another || totals[t - 1] > 0;
    if (!another) {
        phase = turn_phase::kMatchOver;
        set_active(std::nullopt);
        const auto winner = static_cast<std::uint8_t>(first);
        outcome = TurnOutcome{draw, static_cast<std::uint8_t>(draw ? 0 : winner)};
        // On a draw the event carries first, which is 3 for two teams, while the stored outcome
        // carries 0. Readers must test the draw flag before the winner.
        return {TurnEvent::MatchOver{draw, winner}};
    }

    std::uint8_t team = 0;
    // Walks the ring from the team after the previous one, which itself comes last. With n = 3 and
    // previous_team = 2 the candidates are 3, 1, 2. At least two teams live here, so team cannot
    // stay 0.
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t candidate = (previous_team + k - 1) % n + 1;
        if (totals[candidate - 1] > 0) {
            team = static_cast<std::uint8_t>(candidate);
            break;
        }
    }
    const auto kelbo = roster.next_living_kelbo(team, previous_kelbo[team - 1]);
    // Supplied totals may disagree with the roster, from which the kelbo is picked.
    KX_CHECK(kelbo.has_value(), "selected registered team has living revivo");

    previous_team = team;
    previous_kelbo[team - 1] = *kelbo;
    set_active(TurnOwner{team, *kelbo});
    remaining = static_cast<std::int32_t>(config.seconds) * 1000;
    retreat = 0;
    retreat_bound = static_cast<std::int32_t>(config.retreat) * 1000;
    shooting_acknowledgement = 0;
    controls_ended = 0;
    retirement_ready = 0;
    attacked = 0;
    phase = turn_phase::kActive;
    if (revision != std::numeric_limits<std::uint64_t>::max()) ++revision;
    return {TurnEvent::TurnStarted{team, *kelbo}};
}

}  // namespace kx::sim
