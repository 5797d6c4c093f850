// A whole match of two human teams played through tick_match with the
// engine's phases: three timed-out turns, the round clock running out,
// sudden death, the water rising over the lower kelbo, and the end of the
// match. The golden rows follow from the rules:
// - the bars fill 655 a tick from 0 to 65536 (ticks 0..100 change them) and
//   hold the world for 12 more ticks, so the first turn starts at tick 112;
// - a turn has a 1 s selection pause (50 ticks) and 2 s on the clock (100
//   ticks), so it ends 149 ticks after it started and the next starts a tick
//   later;
// - the round clock (3000 ms) runs with the turn clock: 1000 ms are left
//   after turn 1, and it expires in turn 2 with one draw; 1 + (low byte of
//   the draw mod 2) = 2 turns until sudden death;
// - the quiet moment after turn 2 counts down to 1, the one after turn 3
//   (tick 562) starts sudden death with the HUD timer at 50 (its caption
//   draws once), so the owed rise
//   starts at tick 612 and runs 51 ticks, one row at a time from 696 to 636;
// - the rise reaches row 644 (the kelbo of team 2 rests at y = 644) at tick
//   656 (each row taken out of the landscape as the water covers it), so
//   that kelbo is under water and removed at tick 657 (one draw), and
//   the settlement of that tick shows its team's elimination caption (one
//   draw, as every root caption);
// - its team's bar then falls 655 a tick for 101 ticks (to tick 757), the
//   HUD holds 12 more, and the match is over at tick 769 with team 1 winning
//   (the winning caption draws once more).
// Winds and random states: each turn start draws once for the activation,
// once per wind candidate (bias (960 - x) / 128) and once for the turn-start
// caption while less than three minutes of the round are left.
#include "turn_match.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/tick.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

struct Row {
    int tick;
    std::uint8_t phase, team, kelbo;
    std::int32_t remaining, wind;
    std::uint32_t waterline;
    std::int32_t round_left, turns_until;
    std::uint8_t sudden_death, water_rise;
    std::uint64_t revision;
    std::uint32_t random;
    bool lower_kelbo;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << fmt::format("{{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {:#x}, {}}}", r.tick, r.phase, r.team,
                             r.kelbo, r.remaining, r.wind, r.waterline, r.round_left, r.turns_until, r.sudden_death,
                             r.water_rise, r.revision, r.random, r.lower_kelbo);
}

Row row_of(int tick, const MatchCore& core) {
    const auto& t = core.state.turn;
    const auto& round = core.state.round;
    const auto& shared = core.actors->shared;
    return Row{tick,
               t.phase,
               t.active_team,
               t.active_kelbo,
               t.remaining,
               static_cast<std::int32_t>(shared[sim::shared_word::kWind]),
               shared[sim::shared_word::kWaterline],
               round.time_left_ms,
               round.turns_until_sudden_death,
               round.sudden_death,
               round.water_rise,
               t.revision,
               shared[sim::shared_word::kMatchRandom],
               !core.actors->slots[8].empty()};
}

bool milestone(const Row& a, const Row& b) {
    return a.phase != b.phase || a.team != b.team || a.sudden_death != b.sudden_death || a.water_rise != b.water_rise ||
           a.lower_kelbo != b.lower_kelbo;
}

TEST(WholeMatch, TwoHumanTeamsToTheEndWithDrowningAndSuddenDeath) {
    testing::TurnMatch m;
    // Team 1 stands on a floor at row 600 (y = 594), team 2 on one at row 650 (y = 644).
    auto start = m.start(2, {{0, 100, 600}, {100, 200, 650}}, {{0, 50}, {8, 150}}, 0x1234);
    RuleConfiguration& rules = start.configuration;
    rules.turn_seconds = 2;
    rules.selection_pause_seconds = 1;
    rules.wind_percent = 100;
    rules.round_time_ms = 3000;
    rules.water_rise_rows = 60;
    auto core = MatchCore::create(std::move(start));
    EngineTickPhases phases(m.footprints, m.captions);

    std::vector<Row> rows;
    Row previous = row_of(-1, *core);
    int tick = 0;
    for (; tick < 2000 && core->state.turn.phase != sim::turn_phase::kMatchOver; ++tick) {
        auto outcome = tick_match(*core, {}, 0, phases);
        ASSERT_TRUE(outcome.has_value()) << tick << ": " << outcome.error();
        const Row now = row_of(tick, *core);
        if (milestone(previous, now)) rows.push_back(now);
        previous = now;
    }
    const std::vector<Row> golden{
        {112, 1, 1, 1, 2000, 9362, 696, 3000, 0, 0, 0, 1, 0x8f61972d, true},
        {261, 3, 0, 0, 0, 9362, 696, 1000, 0, 0, 0, 1, 0x8f61972d, true},
        {262, 1, 2, 1, 2000, -7489, 696, 1000, 0, 0, 0, 2, 0xf456b61a, true},
        {411, 3, 0, 0, 0, -7489, 696, 0, 2, 0, 0, 2, 0xf9ee8eb1, true},
        {412, 1, 1, 1, 2000, 14979, 696, 0, 1, 0, 0, 3, 0x1ecbf80b, true},
        {561, 3, 0, 0, 0, 14979, 696, 0, 1, 0, 0, 3, 0x1ecbf80b, true},
        {562, 3, 0, 0, 0, 14979, 696, 0, 0, 1, 1, 3, 0x4ab1edee, true},
        {612, 3, 0, 0, 0, 14979, 696, 0, 0, 1, 0, 3, 0x4ab1edee, true},
        {657, 3, 0, 0, 0, 14979, 643, 0, 0, 1, 0, 3, 0xf657c350, false},
        {769, 4, 0, 0, 0, 14979, 636, 0, 0, 1, 0, 3, 0xc985be6f, false},
    };
    EXPECT_EQ(rows, golden);
    const TurnState& turn = core->state.turn;
    ASSERT_TRUE(turn.outcome.has_value());
    EXPECT_EQ(*turn.outcome, (sim::TurnOutcome{false, 1}));
    EXPECT_EQ(turn.previous_team, 1);
    EXPECT_EQ(core->actors->slots[0].binding.health, 100u);
    EXPECT_FALSE(core->common_registry.rank(RegistryEntity::actor(8)).has_value());
    EXPECT_EQ(core->state.draw_tasks.teams[1].size(), 0u);
}

// The settlement between turns waits for the world objects: while an
// occupied record of the world-object list is held (either of its two hold
// words is non-zero), a pending health change is not acknowledged and so no
// turn starts. Without it the bars fade in (3276 a tick) and the change is
// acknowledged once they are fully shown.
TEST(WorldObjectsIdle, AHeldRecordKeepsTheSettlementWaiting) {
    for (const std::array<std::uint32_t, 2> hold : {std::array<std::uint32_t, 2>{0, 0}, {1, 0}, {0, 3}}) {
        testing::TurnMatch m;
        auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
        core->actors->slots[0].binding.damage_total = static_cast<std::uint32_t>(-10);
        const bool held = hold[0] + hold[1] != 0;
        if (held) {
            MatchProjectile record;
            record.state = 0;
            record.serial = 1;
            record.set(54, 2);  // a crate
            record.hold = hold;
            core->state.projectiles.push_back(record);
        }
        EngineTickPhases phases(m.footprints, m.captions);
        int acknowledged = -1;
        for (int tick = 0; tick < 200 && acknowledged < 0; ++tick) {
            auto outcome = tick_match(*core, {}, 0, phases);
            ASSERT_TRUE(outcome.has_value()) << tick << ": " << outcome.error();
            if (core->actors->slots[0].binding.damage_total == 0) acknowledged = tick;
        }
        if (held) {
            EXPECT_EQ(acknowledged, -1) << hold[0] << "," << hold[1];
            EXPECT_EQ(static_cast<std::int32_t>(core->actors->slots[0].binding.damage_total), -10);
            EXPECT_EQ(core->state.turn.phase, sim::turn_phase::kBeforeFirst);
        } else {
            // Visibility 65536 after 21 ticks of fading (20 × 3276, then the last step takes the target).
            EXPECT_EQ(acknowledged, 20);
        }
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
