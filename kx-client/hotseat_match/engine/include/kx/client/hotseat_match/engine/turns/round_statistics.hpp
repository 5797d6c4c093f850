// The round statistics a match keeps while a round is played: damage and
// kills per kelbo, shot records, and the turn accumulators from which the
// end-of-shot notice picks the one speech commentary a team says about the
// turn. Everything runs on the tick's working copy of the match state, so a
// failed step leaves no partial update behind.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kx::client::hotseat_match::engine {

// (team 1..6, kelbo 1..count); 0 in either part means none.
struct KelboIdentity {
    std::uint32_t team = 0;
    std::uint32_t kelbo = 0;
    bool set() const { return team != 0 && kelbo != 0; }
    bool operator==(const KelboIdentity&) const = default;
};

struct DamageCounters {
    std::int32_t received = 0;
    std::int32_t dealt = 0;      // to other teams
    std::int32_t own_team = 0;   // to its own team
    std::int32_t kills = 0;      // of other teams' revivo
    std::int32_t own_kills = 0;  // of its own team's revivo
    bool operator==(const DamageCounters&) const = default;
};

struct ShotRecord {
    std::int32_t shots = 0;
    std::int32_t missed = 0;
    std::int32_t best_kills = 0;
    std::int32_t best_damage = 0;
    bool operator==(const ShotRecord&) const = default;
};

struct RoundStatistics {
    std::optional<std::string> error;  // once set, queries answer with it
    std::array<DamageCounters, 48> damage{};
    std::array<std::uint32_t, 48> kill_tally{};
    std::array<KelboIdentity, 48> last_attacker{};
    std::int32_t turn_kills = 0;
    std::int32_t turn_damage = 0;
    std::uint32_t revenge_team = 0;
    std::uint32_t friendly_fire_team = 0;
    std::uint32_t self_damage_team = 0;
    std::int32_t biggest_hit = 0;
    std::uint32_t biggest_hit_team = 0;  // 0: none yet
    std::array<ShotRecord, 48> shots{};
    KelboIdentity owner;  // the attacker the next notices are credited to
    std::array<std::uint8_t, 6> kelbo_counts{};
    bool operator==(const RoundStatistics&) const = default;
};

struct StatisticsNotice {
    std::array<std::uint8_t, 12> unread{};
    KelboIdentity victim;
    std::int32_t damage = 0;
    std::uint32_t counted = 0;       // 0: ignore the notice
    std::uint32_t victim_alive = 0;  // 0: the hit killed the victim
};

using StatisticsResult = std::expected<void, std::string>;

[[nodiscard]] StatisticsResult record_damage_notice(RoundStatistics& block, KelboIdentity owner,
                                                    const StatisticsNotice& notice);

// An owner switch at a notice position; an absent owner clears it.
struct OwnerSwitch {
    std::size_t position = 0;
    std::optional<KelboIdentity> owner;
    bool operator==(const OwnerSwitch&) const = default;
};
[[nodiscard]] StatisticsResult record_ordered_notices(RoundStatistics& block, std::span<const StatisticsNotice> notices,
                                                      std::span<const OwnerSwitch> switches,
                                                      std::optional<std::size_t> end);

[[nodiscard]] std::expected<std::int32_t, std::string> received_damage_query(const RoundStatistics& block,
                                                                             std::uint32_t team);

// The turn's commentary state: the reasons a turn gave its shooter's team
// to speak, which the end-of-shot notice weighs after friendly fire and
// before revenge (the reason teams) or after revenge (the reason flag).
struct TurnCommentary {
    std::array<std::uint32_t, 4> reason_teams{};
    bool reason_flag = false;
    bool commented = false;
    bool operator==(const TurnCommentary&) const = default;
};

// The reasons the turn's kills so far give the owner's team: any kill sets
// the reason flag; two kills name the owner's team as the fourth reason,
// three as the third, four as the second and five or more as the first, so
// the first reason set is always the turn's best. A block with an error or
// without an owner gives no reason.
void note_turn_kills(TurnCommentary& commentary, const RoundStatistics& block);

// What the end-of-shot notice needs of the engine: the cue queue and the
// controller reply (the team that answers a team's turn).
class CommentaryHost {
public:
    virtual ~CommentaryHost() = default;
    [[nodiscard]] virtual std::expected<void, std::string> queue_team_cue(std::uint32_t cue, std::uint32_t team) = 0;
    // The team that answers `team`, asked from the retained controller
    // position (x, y).
    [[nodiscard]] virtual std::expected<std::uint32_t, std::string> controller_reply(std::uint32_t team, std::int32_t x,
                                                                                     std::int32_t y) = 0;
};

using ControllerPosition = std::pair<std::int32_t, std::int32_t>;

// The error of a commentary team number above the six team slots.
std::string missing_commentary_word();
// The host's controller reply for `team`, once the position is retained and
// the team is one of the six slots.
[[nodiscard]] std::expected<std::uint32_t, std::string> checked_controller_reply(
    const std::optional<ControllerPosition>& position, std::uint32_t team, CommentaryHost& host);

struct CommentaryContext {
    std::uint32_t& random_state;  // the match random source of the working copy
    std::optional<ControllerPosition> controller_position;
    RoundStatistics& block;
    std::uint32_t current_team = 0;  // 0 none
    bool& shot_pending;
    bool self_damage_commentary = false;
    std::array<std::uint8_t, 6> commentary_flags{};
    CommentaryHost& host;
};

// The end-of-shot notice: the shooter's shot record and at most one cue.
// A failure may leave the block half changed: callers run it on a copy.
[[nodiscard]] StatisticsResult record_statistics_notice(TurnCommentary& commentary, CommentaryContext& context);

struct StatisticsEntry {
    std::uint64_t index = 0;
    std::uint64_t value = 0;
    bool operator==(const StatisticsEntry&) const = default;
};

// What the running match keeps beside the block between notices. Each time
// the acting kelbo changes, an attribution entry is made at the round's
// notice position (index: the damage notices the round has recorded; value:
// `statistics_entry_value` of the new kelbo). At the end of the tick the
// turn controller moves the entries past the observed prefix into the lines:
// the owner switches, counted from the prefix, that the next notice is
// recorded with. The attributed kelbo stays after its turn, so the damage
// settled after a turn is still credited to its shooter.
struct StatisticsLines {
    KelboIdentity attributed;
    std::vector<StatisticsEntry> entries;  // not yet observed; none between ticks
    std::uint64_t observed_prefix = 0;     // the round's damage notices already recorded
    std::vector<OwnerSwitch> lines;
    bool operator==(const StatisticsLines&) const = default;
};

// An attribution entry's value: the team in the high word, the kelbo in the
// low one; 0 clears the owner.
std::uint64_t statistics_entry_value(const std::optional<KelboIdentity>& owner);
std::optional<KelboIdentity> statistics_entry_owner(std::uint64_t value);

}  // namespace kx::client::hotseat_match::engine
