// The round statistics through the running tick: the acting kelbo is
// attributed the damage its turn leaves behind, the health acknowledgement
// records it, and the settlement's notice counts the shot and speaks the
// turn's commentary.
#include "kx/client/hotseat_match/engine/turns/statistics_lines.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/random.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// The engine's phases, keeping the speech cues every tick queued.
class CueingPhases : public EngineTickPhases {
public:
    using EngineTickPhases::EngineTickPhases;
    std::vector<CommonCue> cues;
    [[nodiscard]] std::expected<void, std::string> run_turn_controller(TickWork& work) override {
        const std::size_t before = work.journal.common_cues.size();
        auto ran = EngineTickPhases::run_turn_controller(work);
        if (ran) cues.insert(cues.end(), work.journal.common_cues.begin() + before, work.journal.common_cues.end());
        return ran;
    }
    // (cue, team) of the team cues.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> team_cues() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const CommonCue& c : cues)
            if (c.target_kind == ControllerCue::kTeamCue) out.emplace_back(c.sound[0], c.team);
        return out;
    }
};

// Two teams of one kelbo each, on one floor or with team 2's kelbo (slot 8)
// on a lower one. Team 1's turn has 20 ms left and its kelbo (slot 0) has
// attacked; team 2's kelbo was hit for `damage`, not yet shown.
struct ShotMatch {
    testing::TurnMatch m;
    testing::NumberedPoses poses;  // the death sequence of a killed kelbo
    std::unique_ptr<MatchCore> core;
    CueingPhases phases{m.footprints, m.captions};

    explicit ShotMatch(std::int32_t damage, bool lower_floor = false) {
        phases.set_actor_poses(ActorPoses{&poses, false});
        core = lower_floor ? MatchCore::create(m.start(2, {{0, 100, 600}, {100, 256, 650}}, {{0, 50}, {8, 150}}))
                           : MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
        sim::TurnState& turn = core->state.turn;
        turn.phase = sim::turn_phase::kActive;
        turn.set_active(sim::TurnOwner{1, 1});
        turn.previous_team = 1;
        turn.previous_kelbo[0] = 1;
        turn.remaining = 20;
        turn.config.seconds = 30;
        turn.attacked = 1;
        turn.attack_commentary = 1;
        core->state.controller.controller_position = RetainedPosition{true, 50 << 16, 594 << 16};
        auto& b = core->actors->slots[8].binding;
        b.damage_total = static_cast<std::uint32_t>(damage);
        b.health -= static_cast<std::uint32_t>(damage);
    }

    // Ticks until `done` holds (at most 3000 ticks); the first failing tick's text.
    template <class Done>
    std::optional<std::string> tick_until(Done done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            auto ticked = tick_match(*core, {}, 0, phases);
            if (!ticked) return ticked.error();
        }
        if (!done()) return std::string("not reached");
        return std::nullopt;
    }
    const RoundStatistics& statistics() const { return core->state.statistics; }
};

TEST(RoundStatisticsOnTheTick, AcknowledgedHitIsCreditedToTheShooterAndItsShotCounted) {
    ShotMatch f(30);
    // The turn's kelbo is attributed in the first tick: its entry is taken
    // into the lines at the tick's end, as the owner switch the next notice
    // starts with.
    ASSERT_TRUE(tick_match(*f.core, {}, 0, f.phases));
    const StatisticsLines& lines = f.core->state.statistics_lines;
    EXPECT_EQ(lines.entries, std::vector<StatisticsEntry>{});
    EXPECT_EQ(lines.lines, (std::vector<OwnerSwitch>{{0, KelboIdentity{1, 1}}}));
    EXPECT_EQ(lines.observed_prefix, 0u);
    // The hit is shown and acknowledged once the turn is over: its damage
    // notice is credited to the kelbo whose turn it was.
    ASSERT_EQ(f.tick_until([&] { return f.core->actors->slots[8].binding.damage_total == 0; }), std::nullopt);
    EXPECT_EQ(f.core->state.statistics_lines.attributed, (KelboIdentity{1, 1}));
    EXPECT_EQ(f.statistics().owner, (KelboIdentity{1, 1}));
    EXPECT_EQ(f.statistics().damage[8], (DamageCounters{30, 0, 0, 0, 0}));
    EXPECT_EQ(f.statistics().damage[0], (DamageCounters{0, 30, 0, 0, 0}));
    EXPECT_EQ(f.statistics().last_attacker[8], (KelboIdentity{1, 1}));
    EXPECT_EQ(f.statistics().turn_damage, 30);
    EXPECT_EQ(f.statistics().biggest_hit, 30);
    EXPECT_EQ(f.statistics().biggest_hit_team, 2u);
    EXPECT_EQ(f.statistics().shots[0], ShotRecord{}) << "the shot is counted by the settlement's notice";
    EXPECT_EQ(received_damage_query(f.statistics(), 2), 30);
    EXPECT_EQ(lines.lines, std::vector<OwnerSwitch>{}) << "the notice took the switch";
    EXPECT_EQ(lines.observed_prefix, 1u) << "one damage notice recorded";

    // The settlement's end-of-shot notice: one shot, the turn's first damage
    // of the round spoken by the current team (cue 16), the turn's
    // accumulators and the shot mark cleared.
    ASSERT_EQ(f.tick_until([&] { return f.statistics().shots[0].shots != 0; }), std::nullopt);
    EXPECT_EQ(f.statistics().shots[0], (ShotRecord{1, 0, 0, 30}));
    EXPECT_EQ(f.statistics().turn_damage, 0);
    EXPECT_EQ(f.statistics().biggest_hit_team, 0u);
    EXPECT_TRUE(f.core->state.commentary.commented);
    EXPECT_EQ(f.core->state.turn.attack_commentary, 0);
    const auto cues = f.phases.team_cues();
    EXPECT_EQ(std::count(cues.begin(), cues.end(), std::pair{16u, 1u}), 1);

    // Team 2's turn starts: its kelbo takes the attribution, the round's
    // counters stay.
    ASSERT_EQ(f.tick_until([&] {
        return f.core->state.statistics_lines.attributed == KelboIdentity{2, 1};
    }),
              std::nullopt);
    EXPECT_EQ(lines.lines, (std::vector<OwnerSwitch>{{0, KelboIdentity{2, 1}}}));
    EXPECT_EQ(lines.observed_prefix, 1u);
    EXPECT_EQ(f.statistics().damage[8].received, 30);
    EXPECT_EQ(f.statistics().shots[0].shots, 1);
    EXPECT_EQ(f.statistics().shots[8], ShotRecord{});
}

// The tick's switches join the lines counted from the observed prefix, a
// clear (value 0) among them; the entries are then gone.
TEST(RoundStatisticsOnTheTick, ObservedEntriesBecomeOwnerSwitchesFromThePrefix) {
    StatisticsLines lines;
    lines.observed_prefix = 5;
    lines.lines = {{0, KelboIdentity{1, 1}}};
    lines.entries = {{5, statistics_entry_value(KelboIdentity{2, 3})}, {7, 0}, {7, std::uint64_t{6} << 32 | 8}};
    ASSERT_TRUE(observe_statistics_entries(lines));
    EXPECT_EQ(lines.lines, (std::vector<OwnerSwitch>{
                               {0, KelboIdentity{1, 1}}, {0, KelboIdentity{2, 3}}, {2, std::nullopt}, {2, KelboIdentity{6, 8}}}));
    EXPECT_EQ(lines.entries, std::vector<StatisticsEntry>{});
    EXPECT_EQ(lines.observed_prefix, 5u);
}

// What fails a tick of an active turn in its statistics attribution: an
// acting kelbo outside the roster, or an attribution entry left below the
// notices already recorded. The failed tick keeps the lines and the block.
TEST(RoundStatisticsOnTheTick, AttributionFaultsFailTheTick) {
    constexpr const char* kTeam = "Statistics notice has an unsupported physical team identity.";
    constexpr const char* kKelbo = "Statistics notice has an unsupported physical kelbo identity.";
    constexpr const char* kClear = "The statistics attribution clear precedes its observed prefix.";
    struct Case {
        const char* name;
        std::uint8_t team;
        std::uint8_t kelbo;
        std::uint64_t prefix;
        std::vector<StatisticsEntry> entries;
        const char* error;
    };
    const std::uint64_t first = statistics_entry_value(KelboIdentity{1, 1});
    const std::vector<Case> cases{
        {"team 0", 0, 1, 0, {}, kTeam},
        {"team 7", 7, 1, 0, {}, kTeam},
        {"kelbo 0", 1, 0, 0, {}, kKelbo},
        {"kelbo beyond the team's one", 1, 2, 0, {}, kKelbo},
        {"entry below the prefix", 1, 1, 2, {{1, first}}, kClear},
        {"clear below the prefix", 1, 1, 2, {{2, first}, {0, 0}}, kClear},
    };
    for (const Case& c : cases) {
        ShotMatch f(30);
        f.core->state.turn.active_team = c.team;
        f.core->state.turn.active_kelbo = c.kelbo;
        f.core->state.statistics_lines.observed_prefix = c.prefix;
        f.core->state.statistics_lines.entries = c.entries;
        const StatisticsLines lines = f.core->state.statistics_lines;
        const RoundStatistics block = f.statistics();
        auto ticked = tick_match(*f.core, {}, 0, f.phases);
        ASSERT_FALSE(ticked) << c.name;
        EXPECT_EQ(ticked.error(), c.error) << c.name;
        EXPECT_EQ(f.core->state.statistics_lines, lines) << c.name;
        EXPECT_EQ(f.statistics(), block) << c.name;
    }
}

// The shot that decides the match is counted when the match ends: with one
// team left the settlement's notice no longer runs. Team 2's kelbo drowns
// after team 1's shot, which did no damage.
TEST(RoundStatisticsOnTheTick, DecidingShotIsCountedAtTheEndOfTheMatch) {
    ShotMatch f(0, true);
    f.core->actors->shared[sim::shared_word::kWaterline] = 640;  // over team 2's kelbo only
    ASSERT_EQ(f.tick_until([&] { return f.core->state.turn.phase == sim::turn_phase::kMatchOver; }), std::nullopt);
    ASSERT_EQ(f.core->state.turn.outcome, (sim::TurnOutcome{false, 1}));
    EXPECT_EQ(f.statistics().shots[0], (ShotRecord{1, 1, 0, 0}));
    EXPECT_EQ(f.core->state.turn.attack_commentary, 0);
    // The missed shot's commentary (team 1 itself, or the team answering it,
    // which is team 1 too with no other kelbo left), then the cue of a winner
    // that took no damage.
    const auto cues = f.phases.team_cues();
    const auto commentary = std::find_if(
        cues.begin(), cues.end(), [](const auto& c) { return c == std::pair(41u, 1u) || c == std::pair(31u, 1u); });
    ASSERT_NE(commentary, cues.end());
    ASSERT_NE(commentary + 1, cues.end());
    EXPECT_EQ(commentary[1], std::pair(17u, 1u)) << "the winner's cue follows the notice";
    EXPECT_EQ(std::count(cues.begin(), cues.end(), *commentary), 1);
}

TEST(RoundStatisticsOnTheTick, MissedShotIsCountedAndAnswered) {
    ShotMatch f(0);
    ASSERT_EQ(f.tick_until([&] { return f.statistics().shots[0].shots != 0; }), std::nullopt);
    EXPECT_EQ(f.statistics().shots[0], (ShotRecord{1, 1, 0, 0}));
    EXPECT_EQ(f.statistics().damage[0], DamageCounters{});
    EXPECT_FALSE(f.core->state.commentary.commented);
    // No damage after a shot: the current team (cue 41) or the team that
    // answers it (cue 31) comments.
    const auto cues = f.phases.team_cues();
    const auto own = std::count(cues.begin(), cues.end(), std::pair{41u, 1u});
    const auto answer = std::count(cues.begin(), cues.end(), std::pair{31u, 2u});
    EXPECT_EQ(own + answer, 1);
}

TEST(RoundStatisticsOnTheTick, FailedNoticeFailsTheTickAndKeepsTheShot) {
    ShotMatch f(0);
    // The turn is over and the settlement is next; without the retained
    // controller position the missed shot's reply cannot be asked.
    ASSERT_EQ(f.tick_until([&] { return f.core->state.turn.phase == sim::turn_phase::kTurnOver; }), std::nullopt);
    f.core->state.controller.controller_position.present = false;
    for (int i = 0; i < 400; ++i) {
        const std::uint32_t random = f.core->actors->shared[sim::shared_word::kMatchRandom];
        const RoundStatistics statistics = f.statistics();
        auto ticked = tick_match(*f.core, {}, 0, f.phases);
        if (ticked) continue;
        EXPECT_EQ(ticked.error(), "The commentary reply has no retained controller position.");
        EXPECT_EQ(f.statistics(), statistics);
        EXPECT_EQ(f.statistics().shots[0], ShotRecord{});
        EXPECT_EQ(f.core->state.turn.attack_commentary, 1);
        EXPECT_EQ(f.core->actors->shared[sim::shared_word::kMatchRandom], random);
        return;
    }
    ADD_FAILURE() << "no tick failed";
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
