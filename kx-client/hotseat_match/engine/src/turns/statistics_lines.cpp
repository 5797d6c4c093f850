// The statistics notices of a running match, over the tick's working copies.
#include "kx/client/hotseat_match/engine/turns/statistics_lines.hpp"

#include <vector>

#include "kx/client/hotseat_match/engine/turns/controller_replies.hpp"
#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/turns/round_statistics.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

constexpr const char* kTeamIdentity = "Statistics notice has an unsupported physical team identity.";
constexpr const char* kKelboIdentity = "Statistics notice has an unsupported physical kelbo identity.";
constexpr const char* kClearBeforePrefix = "The statistics attribution clear precedes its observed prefix.";

// The speech cues of the commentary go to the tick's journal; the team that
// answers is the controller reply over the working actor table.
class JournalCommentary : public CommentaryHost {
public:
    // Keeps a reference to the tick's work, so the object must not outlive it. Cues go straight
    // into that journal, not into the working copies of record_round_statistics_notice.
    explicit JournalCommentary(TickWork& work) : work_(work) {}
    [[nodiscard]] std::expected<void, std::string> queue_team_cue(std::uint32_t cue, std::uint32_t team) override {
        ControllerCue c;
        c.kind = ControllerCue::kTeamCue;
        c.team = team;
        c.cue = cue;
        return queue_common_cue(work_.journal, common_cue_of(c), work_.core.team_kelbo_counts, work_.core.team_count);
    }
    [[nodiscard]] std::expected<std::uint32_t, std::string> controller_reply(std::uint32_t team, std::int32_t x,
                                                                             std::int32_t y) override {
        // The engine:: prefix is required: inside the class the plain name finds this member, not
        // the free function.
        return engine::controller_reply(team, x, y, work_.journal.registry, work_.actors);
    }

private:
    TickWork& work_;
};

// Every team in play comments on its turns.
std::array<std::uint8_t, 6> commentary_flags(const MatchCore& core) {
    std::array<std::uint8_t, 6> flags{};
    // Stops at six teams even if the core counts more; a match of three gives {1, 1, 1, 0, 0, 0}.
    for (std::size_t t = 0; t < flags.size() && t < core.team_count; ++t) flags[t] = 1;
    return flags;
}

// Builds one notice for each occupied entry whose damage is not zero, in roster order. That order
// matters because the owner switches credit the notices by their position in the sequence.
std::vector<StatisticsNotice> damage_notices(const sim::Roster& roster) {
    std::vector<StatisticsNotice> notices;
    for (const sim::RosterEntry& e : roster.entries) {
        if (e.occupancy != sim::occupancy::kOccupied || e.damage_total == 0) continue;
        StatisticsNotice n;
        n.victim = {e.team, e.kelbo};
        n.damage = e.damage_total;
        n.counted = 1;
        n.victim_alive = e.health > 0 ? 1 : 0;
        notices.push_back(n);
    }
    return notices;
}

}  // namespace

// Adds an entry when the acting kelbo differs from the one last attributed, so repeated calls
// during one turn add nothing. The entry carries the present prefix, which ties the new owner to
// the notices that follow it. Both identities are checked before the lines change.
[[nodiscard]] std::expected<void, std::string> refresh_statistics_lines(TickWork& work) {
    const sim::TurnState& turn = work.state.turn;
    if (turn.active_owner == 0) return {};
    const KelboIdentity acting{turn.active_team, turn.active_kelbo};
    StatisticsLines& lines = work.state.statistics_lines;
    if (acting == lines.attributed) return {};
    if (acting.team < 1 || acting.team > 6) return std::unexpected(kTeamIdentity);
    if (acting.kelbo < 1 || acting.kelbo > work.state.statistics.kelbo_counts[acting.team - 1])
        return std::unexpected(kKelboIdentity);
    lines.attributed = acting;
    lines.entries.push_back(StatisticsEntry{lines.observed_prefix, statistics_entry_value(acting)});
    return {};
}

// Turns the waiting entries into owner switches and then empties the list, so an entry is observed
// once. If the delta is refused, neither list has been changed.
[[nodiscard]] std::expected<void, std::string> observe_statistics_entries(StatisticsLines& lines) {
    // The delta refuses only an entry below the prefix.
    auto delta = statistics_observed_delta(lines.entries, lines.observed_prefix);
    if (!delta) return std::unexpected(kClearBeforePrefix);
    for (const StatisticsEntry& e : *delta)
        lines.lines.push_back(OwnerSwitch{static_cast<std::size_t>(e.index), statistics_entry_owner(e.value)});
    lines.entries.clear();
    return {};
}

// Statistics, commentary, lines, the random word and the pending shot are worked on as local
// copies and written back together at the end. An early error return therefore leaves them as they
// were, and a new piece of state changed here should follow the same pattern.
[[nodiscard]] std::expected<void, std::string> record_round_statistics_notice(TickWork& work,
                                                                              const sim::Roster& roster) {
    MatchState& state = work.state;
    RoundStatistics block = state.statistics;
    TurnCommentary commentary = state.commentary;
    std::uint32_t random = work.actors.shared[sim::shared_word::kMatchRandom];
    bool shot_pending = state.turn.attack_commentary != 0;

    // The damage since the last notice, credited by the owner switches of
    // the lines; a switch this tick has made is observed first, so that it
    // is never left behind the notices it precedes.
    StatisticsLines lines = state.statistics_lines;
    if (auto r = observe_statistics_entries(lines); !r) return r;
    const std::vector<StatisticsNotice> notices = damage_notices(roster);
    if (auto r = record_ordered_notices(block, notices, lines.lines, std::nullopt); !r) return r;
    // The switches have been used for this batch. The prefix moves on by the number of notices, so
    // a prefix of 4 with two notices becomes 6, and later entries are stamped from there.
    lines.lines.clear();
    lines.observed_prefix += notices.size();
    if (!notices.empty()) note_turn_kills(commentary, block);

    // The commentary runs when no damage is left to report. A call that did carry damage updates
    // the figures and notes the kills, and leaves the pending shot for a later call.
    if (notices.empty()) {
        // The end-of-shot notice: the turn of the current team is over.
        const RetainedPosition& retained = state.controller.controller_position;
        std::optional<ControllerPosition> position;
        if (retained.present) position = ControllerPosition{retained.x, retained.y};
        JournalCommentary host(work);
        CommentaryContext context{random,
                                  position,
                                  block,
                                  state.turn.previous_team,
                                  shot_pending,
                                  state.turn.attacked != 0,
                                  commentary_flags(work.core),
                                  host};
        if (auto r = record_statistics_notice(commentary, context); !r) return r;
    }

    // From here on nothing can fail, so the copies are committed as a whole.
    state.statistics = std::move(block);
    state.statistics_lines = std::move(lines);
    state.commentary = commentary;
    state.turn.attack_commentary = shot_pending ? 1 : 0;
    work.actors.shared[sim::shared_word::kMatchRandom] = random;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
