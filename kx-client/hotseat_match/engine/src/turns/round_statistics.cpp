// Sums are plain 32-bit additions that wrap, written on unsigned values so
// the wrap is defined; the commentary draws from the match random source.
#include "kx/client/hotseat_match/engine/turns/round_statistics.hpp"

#include <algorithm>

#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Sums damage notices into counters per kelbo and turns each finished turn into at most one
// commentary cue. Notices are replayed in order against the current owner, filling both lasting
// counters and turn accumulators in the same block. The kill note reads those accumulators, so it
// has to run before the commentary step, which picks the cue and then clears them. Random draws
// advance a state shared through the context, so the number of draws affects later ones.
constexpr const char* kTeamIdentity = "Statistics notice has an unsupported physical team identity.";
constexpr const char* kKelboIdentity = "Statistics notice has an unsupported physical kelbo identity.";
constexpr const char* kOwnerBoundary = "The statistics owner boundary is outside its ordered notices.";
constexpr const char* kQueryTeam = "The received-damage query has an unsupported team identity.";
constexpr const char* kQueryRoster = "The received-damage query has no admitted team roster.";
constexpr const char* kNoPosition = "The commentary reply has no retained controller position.";
constexpr const char* kReplyTeam = "The controller reply has no admitted team.";

void add(std::int32_t& sum, std::int32_t value) {
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(value));
}

// Must pass before slot() is used, which does no checking of its own and would index out of place
// for a zero or oversized id.
[[nodiscard]] StatisticsResult check(const RoundStatistics& block, KelboIdentity id) {
    if (id.team < 1 || id.team > 6) return std::unexpected(kTeamIdentity);
    if (id.kelbo < 1 || id.kelbo > block.kelbo_counts[id.team - 1]) return std::unexpected(kKelboIdentity);
    return {};
}

// Eight places per team, with both ids counted from 1: team 2, kelbo 3 lands at 8 + 2 = 10.
std::size_t slot(KelboIdentity id) { return (id.team - 1) * 8 + (id.kelbo - 1); }

std::uint32_t draw(std::uint32_t& state) {
    state = sim::lcg_advance(state);
    return state;
}

}  // namespace

std::string missing_commentary_word() { return "The commentary team has no4159d0 word."; }

[[nodiscard]] std::expected<std::uint32_t, std::string> checked_controller_reply(
    const std::optional<ControllerPosition>& position, std::uint32_t team, CommentaryHost& host) {
    if (!position) return std::unexpected(kNoPosition);
    // Team 0 passes this test and reaches the host; only numbers above 6 are refused.
    if (team > 6) return std::unexpected(kReplyTeam);
    return host.controller_reply(team, position->first, position->second);
}

[[nodiscard]] StatisticsResult record_damage_notice(RoundStatistics& block, KelboIdentity owner,
                                                    const StatisticsNotice& notice) {
    // Without an owner, or with an uncounted notice, the damage is skipped as a success, before
    // any identity is checked.
    if (!owner.set() || notice.counted == 0) return {};
    const KelboIdentity victim = notice.victim;
    // Both identities are checked before the first counter changes, so a refused notice leaves the
    // block untouched.
    if (auto r = check(block, victim); !r) return r;
    if (auto r = check(block, owner); !r) return r;
    const std::int32_t d = notice.damage;
    const bool killed = notice.victim_alive == 0;
    DamageCounters& attacker = block.damage[slot(owner)];
    add(block.damage[slot(victim)].received, d);
    const bool same_team = victim.team == owner.team;
    if (same_team) {
        add(attacker.own_team, d);
        if (killed) add(attacker.own_kills, 1);
    } else {
        // Remembers only attackers from another team, and the latest one replaces the one before.
        block.last_attacker[slot(victim)] = owner;
        add(attacker.dealt, d);
        if (killed) {
            add(attacker.kills, 1);
            ++block.kill_tally[slot(owner)];
        }
    }
    // The comparison is strict, so the first of two equal hits keeps its team: 30 on team 2 and
    // then 30 on team 3 leaves team 2. A team of 0 means no hit yet, so the first one counts even
    // with 0 damage.
    if (block.biggest_hit_team == 0 || block.biggest_hit < d) {
        block.biggest_hit = d;
        block.biggest_hit_team = victim.team;
    }
    // Revenge means the owner hits the kelbo recorded as the last to attack the owner.
    if (block.last_attacker[slot(owner)] == victim) block.revenge_team = owner.team;
    if (same_team) {
        if (victim == owner) {
            block.self_damage_team = owner.team;
        } else {
            block.friendly_fire_team = owner.team;
        }
    }
    add(block.turn_damage, d);
    if (killed) add(block.turn_kills, 1);
    return {};
}

// Splits the notices at the switch positions. With five notices and a switch at 2, notices 0 and 1
// count for the owner already in the block and 2 to 4 for the new one. That owner stays in the
// block for the next call unless an end is given.
[[nodiscard]] StatisticsResult record_ordered_notices(RoundStatistics& block, std::span<const StatisticsNotice> notices,
                                                      std::span<const OwnerSwitch> switches,
                                                      std::optional<std::size_t> end) {
    std::size_t p = 0;
    const auto record_until = [&](std::size_t i) -> StatisticsResult {
        for (; p < i; ++p) {
            if (auto r = record_damage_notice(block, block.owner, notices[p]); !r) return r;
        }
        return {};
    };
    const auto apply = [&](const OwnerSwitch& s) -> StatisticsResult {
        // Positions must not go backwards or past the notices. Equal positions are allowed, and
        // the later switch then decides the owner.
        if (s.position < p || s.position > notices.size()) return std::unexpected(kOwnerBoundary);
        if (auto r = record_until(s.position); !r) return r;
        // Checked after the earlier notices are recorded, so an unsupported owner leaves those
        // counted and the old owner in place.
        if (s.owner) {
            if (auto r = check(block, *s.owner); !r) return r;
        }
        block.owner = s.owner.value_or(KelboIdentity{});
        p = s.position;
        return {};
    };
    for (const OwnerSwitch& s : switches) {
        if (auto r = apply(s); !r) return r;
    }
    if (end) {
        // An end acts as a switch to no owner: later notices are still walked through but add
        // nothing, and the block is left without an owner.
        if (auto r = apply(OwnerSwitch{*end, std::nullopt}); !r) return r;
    }
    return record_until(notices.size());
}

[[nodiscard]] std::expected<std::int32_t, std::string> received_damage_query(const RoundStatistics& block,
                                                                             std::uint32_t team) {
    if (block.error) return std::unexpected(*block.error);
    if (team < 1 || team > 6) return std::unexpected(kQueryTeam);
    const std::uint8_t count = block.kelbo_counts[team - 1];
    // The limit of 8 keeps the loop inside this team's own places; a ninth would read the next
    // team's.
    if (count < 1 || count > 8) return std::unexpected(kQueryRoster);
    std::int32_t total = 0;
    for (std::uint32_t k = 1; k <= count; ++k) add(total, block.damage[slot({team, k})].received);
    return total;
}

// Turns the turn's kills into a reason for the commentary. One kill only sets the flag; two or
// more also name the owner's team at an index set by the count.
void note_turn_kills(TurnCommentary& commentary, const RoundStatistics& block) {
    if (block.error || !block.owner.set() || block.turn_kills < 1) return;
    commentary.reason_flag = true;
    if (block.turn_kills < 2) return;
    // Two kills give index 3, three give 2, four give 1, and five or more give 0. The order must
    // match kReasonCues in the commentary step.
    const auto reason = static_cast<std::size_t>(5 - std::min(block.turn_kills, 5));
    commentary.reason_teams = {};
    commentary.reason_teams[reason] = block.owner.team;
}

[[nodiscard]] StatisticsResult record_statistics_notice(TurnCommentary& commentary, CommentaryContext& context) {
    RoundStatistics& block = context.block;
    const std::uint32_t q = context.current_team;

    // 1. The shooter's shot record.
    if (!block.error && block.owner.set() && context.shot_pending) {
        if (auto r = check(block, block.owner); !r) return r;
        ShotRecord& shot = block.shots[slot(block.owner)];
        add(shot.shots, 1);
        if (block.turn_damage == 0) add(shot.missed, 1);
        shot.best_kills = std::max(shot.best_kills, block.turn_kills);
        shot.best_damage = std::max(shot.best_damage, block.turn_damage);
    }

    // 2. The first rule that applies picks the cue; none means a reset.
    const auto flag = [&](std::uint32_t team) { return context.commentary_flags[team - 1] != 0; };
    const auto reply_for = [&](std::uint32_t team) {
        return checked_controller_reply(context.controller_position, team, context.host);
    };
    std::optional<std::pair<std::uint32_t, std::uint32_t>> cue;  // (cue, team)
    // Returning without a cue ends the search, so later rules are not tried. Friendly fire and
    // revenge fall through when their team's flag is off, while self damage stops there.
    const auto decide = [&]() -> StatisticsResult {
        // Fires once until commented is cleared elsewhere, and outranks every other rule for that
        // turn.
        if (q != 0 && block.turn_damage != 0 && !commentary.commented) {
            commentary.commented = true;
            cue = {16, q};
            return {};
        }
        if (const std::uint32_t s = block.self_damage_team; s != 0) {
            // Asked for before the flag is read because it refuses teams above 6, which flag()
            // would otherwise use as an index. Its error also surfaces when no cue would follow.
            auto c = reply_for(s);
            if (!c) return std::unexpected(std::move(c.error()));
            if (!flag(s) || !context.self_damage_commentary) return {};
            // Drawn only once a cue is certain, so silent turns do not advance the random state.
            // Remainder 1 gives cue 34, 2 gives cue 4 for the damaged team itself, and 0 gives cue
            // 47.
            const std::uint32_t r = (draw(context.random_state) >> 16) % 3;
            cue = r == 1 ? std::pair{34u, *c} : r == 2 ? std::pair{4u, s} : std::pair{47u, *c};
            return {};
        }
        if (const std::uint32_t f = block.friendly_fire_team; f != 0) {
            if (f > 6) return std::unexpected(missing_commentary_word());
            if (flag(f)) {
                cue = {49, f};
                return {};
            }
        }
        // Indexed by the kill reason: five or more kills give 44, four give 1, three give 12 and
        // two give 3.
        constexpr std::array<std::uint32_t, 4> kReasonCues{44, 1, 12, 3};
        for (std::size_t i = 0; i < 4; ++i) {
            if (commentary.reason_teams[i] != 0) {
                cue = {kReasonCues[i], commentary.reason_teams[i]};
                return {};
            }
        }
        if (const std::uint32_t v = block.revenge_team; v != 0) {
            if (v > 6) return std::unexpected(missing_commentary_word());
            if (flag(v)) {
                cue = {45, v};
                return {};
            }
        }
        // Reached by a single kill, which sets the flag but names no team in reason_teams.
        if (!block.error && block.owner.set() && commentary.reason_flag) {
            cue = {13, block.owner.team};
            return {};
        }
        if (block.turn_damage != 0) {
            const std::uint32_t victim = block.biggest_hit_team;
            if (victim == 0) return {};
            if (victim > 6) return std::unexpected(missing_commentary_word());
            if (!flag(victim)) return {};
            constexpr std::array<std::uint32_t, 3> kHitCues{23, 27, 56};
            cue = {kHitCues[(draw(context.random_state) >> 16) % 3], victim};
            return {};
        }
        // Only turns without damage get this far, so a pending shot here hit nobody. Bit 16 of the
        // draw chooses between the current team's own cue and one for the replying team.
        if (!context.shot_pending || q == 0) return {};
        auto m = reply_for(q);
        if (!m) return std::unexpected(std::move(m.error()));
        cue = (draw(context.random_state) & 0x10000u) == 0 ? std::pair{41u, q} : std::pair{31u, *m};
        return {};
    };
    // An error leaves before the reset, so the turn's accumulators and the pending shot remain,
    // although the shot record above has already been added to.
    if (auto r = decide(); !r) return r;

    // 3. The turn accumulators start over, with or without a cue.
    commentary.reason_teams = {};
    commentary.reason_flag = false;
    context.shot_pending = false;
    block.turn_kills = 0;
    block.turn_damage = 0;
    block.revenge_team = 0;
    block.friendly_fire_team = 0;
    block.self_damage_team = 0;
    block.biggest_hit = 0;
    block.biggest_hit_team = 0;

    // 4. The cue.
    if (cue) return context.host.queue_team_cue(cue->first, cue->second);
    return {};
}

std::uint64_t statistics_entry_value(const std::optional<KelboIdentity>& owner) {
    if (!owner) return 0;
    // The team goes in the upper half and the kelbo in the lower: team 2, kelbo 3 becomes
    // 0x200000003. Zero is kept for no owner, so an identity of all zeros reads back as none.
    return std::uint64_t{owner->team} << 32 | owner->kelbo;
}

std::optional<KelboIdentity> statistics_entry_owner(std::uint64_t value) {
    if (value == 0) return std::nullopt;
    return KelboIdentity{static_cast<std::uint32_t>(value >> 32), static_cast<std::uint32_t>(value)};
}

}  // namespace kx::client::hotseat_match::engine
