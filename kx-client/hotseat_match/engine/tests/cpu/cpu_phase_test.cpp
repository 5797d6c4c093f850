// The computer player through tick_match: a computer team's turn runs its
// task from the turn start, and the machine's delays and task steps set the
// ticks of its states; a human team's turn only checks the attribution.
#include "kx/client/hotseat_match/engine/cpu/cpu_phase.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/random.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

std::shared_ptr<const ai::CpuWeaponTable> handgun_table() {
    auto table = std::make_shared<ai::CpuWeaponTable>();
    ai::CpuWeaponParameters handgun;
    handgun.slot = 10;
    handgun.words[5] = 5;    // power per radius unit
    handgun.words[7] = 10;   // radius 28
    handgun.words[9] = 400;  // range
    handgun.words[19] = 10;  // pool weight
    table->weapons.push_back(handgun);
    return table;
}

// The engine's phases, keeping the computer packets of every tick.
class RecordingPhases : public EngineTickPhases {
public:
    using EngineTickPhases::EngineTickPhases;
    [[nodiscard]] std::expected<std::vector<CpuPacket>, std::string> computer_player(TickWork& work) override {
        auto packets = EngineTickPhases::computer_player(work);
        if (packets) {
            for (const CpuPacket& p : *packets) codes.emplace_back(work.actors.tick_counter(), p.code);
        }
        return packets;
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> codes;
};

// The Handgun the computer fires: one shot of one ray a turn.
FirearmProfile handgun_profile() {
    FirearmProfile p;
    p.id = 10;
    p.actions = 1;
    p.retreat_ms = 2000;
    p.shots = 1;
    p.repeat_delay = 100;
    p.rays = 1;
    p.collision_mask = 0x40600;  // revivo and the terrain
    p.impulse = 30;
    p.damage = 20;
    p.range = 400;
    return p;
}

struct CpuMatch {
    testing::TurnMatch m;
    testing::NumberedPoses poses;
    std::unique_ptr<MatchCore> core;
    std::unique_ptr<RecordingPhases> phases;

    explicit CpuMatch(bool both_computer = false, std::int32_t turn_seconds = 2, std::int32_t round_ms = 3000) {
        // Team 1 on a floor at row 600 (y = 594), team 2 on one at row 650 (y = 644).
        auto start = m.start(2, {{0, 100, 600}, {100, 200, 650}}, {{0, 50}, {8, 150}}, 0x1234);
        const std::size_t handgun_row = start.weapons.size();
        PreparedWeaponRecord handgun{10, 1, 0, 2000};
        handgun.firearm = handgun_profile();
        start.weapons.push_back(handgun);
        RuleConfiguration& rules = start.configuration;
        rules.turn_seconds = turn_seconds;
        rules.selection_pause_seconds = 1;
        rules.round_time_ms = round_ms;
        rules.water_rise_rows = 60;
        (*rules.teams)[1].computer_controlled = true;
        (*rules.teams)[1].cpu_skill = 100;
        if (both_computer) (*rules.teams)[0].computer_controlled = true;
        core = MatchCore::create(std::move(start));
        core->state.cpu.weapons = handgun_table();
        for (auto& team : core->controls.teams) team.stock[handgun_row] = -1;
        phases = std::make_unique<RecordingPhases>(m.footprints, m.captions);
        phases->set_actor_poses(ActorPoses{&poses, false});
    }
};

// A terrain probe that walks nowhere.
class NoWalk : public ai::world::CpuTerrainProbe {
public:
    [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> cpu_terrain_probe(
        const ai::world::World&, std::span<const sim::CpuCandidate>, std::uint32_t, std::uint32_t, std::uint8_t,
        std::int32_t, std::int32_t) override {
        return std::nullopt;
    }
};

TEST(CpuPhase, ComputerTurnRunsItsTaskByTheMachineDelays) {
    CpuMatch match;
    NoWalk no_walk;
    match.phases->set_cpu_terrain_probe(&no_walk);
    MatchCore& core = *match.core;
    std::optional<int> started;
    std::vector<std::pair<int, std::uint8_t>> states;
    std::uint8_t last_state = 0;
    for (int tick = 0; tick < 420; ++tick) {
        const bool human_turn = core.state.turn.phase == sim::turn_phase::kActive && core.state.turn.active_team == 1;
        auto outcome = tick_match(core, {}, 0, *match.phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        if (human_turn) {
            EXPECT_FALSE(core.state.cpu.task.has_value()) << tick;
        }
        if (!started && core.state.cpu.task) started = tick;
        if (core.state.cpu.task) {
            const std::uint8_t state = core.state.cpu.task->player.execution.state;
            if (state != last_state) states.emplace_back(tick - *started, state);
            last_state = state;
        }
    }
    ASSERT_TRUE(started.has_value());
    // The second team's turn starts after the first one's 150 ticks (tick 262
    // in the two-human match); its task starts with it.
    EXPECT_EQ(*started, 262);
    // `{` runs after its delay of 3 (four calls later): the weapon choice
    // accepts the Handgun and sets `}` with delay 3; `}` loads the firing
    // position (the standing point) and sets `f` with delay 10; `f` finds the
    // end of that one-record path and returns to `l` with delay 10; `l`
    // selects the weapon and goes to `m`.
    const std::vector<std::pair<int, std::uint8_t>> golden{{0, '{'}, {4, '}'}, {8, 'f'}, {19, 'l'}, {30, 'm'}};
    ASSERT_GE(states.size(), golden.size());
    EXPECT_EQ(std::vector(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(golden.size())), golden);
    // `l` runs 30 ticks after the start and selects the Handgun (1042); `m`
    // runs 11 ticks later: the kelbo faces right and its target lies left, so
    // it turns first (1027), then moves the aim toward the larger angle of
    // the shot up and to the left (1025) while the aim is not reached.
    const auto& codes = match.phases->codes;
    ASSERT_GE(codes.size(), 3u);
    const std::uint64_t t0 = static_cast<std::uint64_t>(*started);
    EXPECT_EQ(codes[0], (std::pair<std::uint64_t, std::uint32_t>{t0 + 30, 1042}));
    EXPECT_EQ(codes[1], (std::pair<std::uint64_t, std::uint32_t>{t0 + 41, 1027}));
    EXPECT_EQ(codes[2], (std::pair<std::uint64_t, std::uint32_t>{t0 + 42, 1025}));
}

// A computer team against a human team over three rounds of turns. What each
// turn must show follows from the rules: the task lives exactly as long as
// the computer's turn (created at its start, closed when the next turn
// starts); its impatience byte is the counter before the start, which falls
// by 15 at each start (never below 0) and rises by 40 at a close only when
// the turn passed without a fire command, so a computer that fires every
// turn stays at 0; the machine runs `{` after its delay of 3, `}` after 3
// more, `f` after 10 and `l` and `m` after 10 each (ticks 0, 4, 8, 19, 30 of
// the turn); in the first turn `l` selects the Handgun (1042), and `m` acts
// 11 ticks after it was entered. In the first turn
// it turns the kelbo to face its target on the left (1027) at tick 41, then
// moves the aim one step of 512 a tick (1025) from the level aim until it is
// the one chosen, and fires (1031) as it goes to `n`; in the later turns the
// kelbo, whose Handgun is not remembered, selects it again and keeps its aim,
// so `m` fires at once at tick 41 when the target lies where the last shot
// went. `n` then hands
// over to `d` after its delay of 10. Human turns carry no computer packets.
TEST(CpuPhase, ComputerAgainstHumanOverSeveralTurns) {
    CpuMatch match(false, 4, 600000);
    NoWalk no_walk;
    match.phases->set_cpu_terrain_probe(&no_walk);
    MatchCore& core = *match.core;
    struct Turn {
        int start = 0;
        int impatience = -1;
        std::int32_t counter_after_start = -1;
        std::int32_t counter_after_close = -1;
        std::vector<std::pair<int, std::uint8_t>> states;
        std::vector<std::pair<int, std::uint32_t>> first_codes;
    };
    std::vector<Turn> turns;
    std::size_t seen = 0;
    std::uint8_t last_state = 0;
    bool had_task = false;
    for (int tick = 0; tick < 3000 && turns.size() < 4; ++tick) {
        const bool computer_running =
            core.state.turn.phase == sim::turn_phase::kActive && core.state.turn.active_team == 2;
        auto outcome = tick_match(core, {}, 0, *match.phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        const auto& task = core.state.cpu.task;
        if (task && !had_task) {
            ASSERT_EQ(core.state.turn.active_team, 2) << tick;
            turns.push_back(Turn{tick, task->impatience, core.state.cpu.controller.impatience[1], -1, {}, {}});
            last_state = 0;
        }
        if (!task && had_task) {
            turns.back().counter_after_close = core.state.cpu.controller.impatience[1];
            EXPECT_NE(core.state.turn.active_team, 2) << tick;
        }
        had_task = task.has_value();
        if (task && task->player.execution.state != last_state) {
            last_state = task->player.execution.state;
            turns.back().states.emplace_back(tick - turns.back().start, last_state);
        }
        for (; seen < match.phases->codes.size(); ++seen) {
            const auto [at, code] = match.phases->codes[seen];
            ASSERT_TRUE(computer_running) << "a computer packet outside the computer's turn at " << at;
            Turn& turn = turns.back();
            if (turn.first_codes.size() < 3) turn.first_codes.emplace_back(static_cast<int>(at) - turn.start, code);
        }
        // The human team never has a task nor a counter change.
        EXPECT_EQ(core.state.cpu.controller.impatience[0], 0);
    }
    ASSERT_GE(turns.size(), 3u);
    using States = std::vector<std::pair<int, std::uint8_t>>;
    // Sixteen aim steps in the first turn: `n` at 42 + 16.
    const States first{{0, '{'}, {4, '}'}, {8, 'f'}, {19, 'l'}, {30, 'm'}, {58, 'n'}, {69, 'd'}};
    const States opening{{0, '{'}, {4, '}'}, {8, 'f'}, {19, 'l'}, {30, 'm'}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(turns[i].impatience, 0);
        EXPECT_EQ(turns[i].counter_after_start, 0);
        EXPECT_EQ(turns[i].counter_after_close, 0);
        ASSERT_GE(turns[i].states.size(), first.size());
        if (i == 0) {
            EXPECT_EQ(States(turns[i].states.begin(), turns[i].states.begin() + 7), first);
        } else {
            // The same opening; `m` aims for as many steps as the new target
            // needs, then `n` hands over to `d` after its delay of 10.
            EXPECT_EQ(States(turns[i].states.begin(), turns[i].states.begin() + 5), opening);
            EXPECT_EQ(turns[i].states[5].second, 'n');
            EXPECT_GE(turns[i].states[5].first, 41);
            EXPECT_EQ(turns[i].states[6], (std::pair<int, std::uint8_t>{turns[i].states[5].first + 11, 'd'}));
        }
        if (i > 0) {
            EXPECT_GT(turns[i].start, turns[i - 1].start + 2 * 200);  // a human turn of 200 ticks between
        }
    }
    using Codes = std::vector<std::pair<int, std::uint32_t>>;
    EXPECT_EQ(turns[0].first_codes, (Codes{{30, 1042}, {41, 1027}, {42, 1025}}));
    // The Handgun's selection word is 0, so it is not remembered: the turn
    // start leaves the kelbo unarmed and `l` selects it again as `m` begins
    // (1042 at 30). The kelbo keeps its aim, so a turn whose target lies
    // where the last shot went fires at once as `m` acts (1031 at 41).
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(turns[i].first_codes.empty());
        EXPECT_EQ(turns[i].first_codes[0], (std::pair<int, std::uint32_t>{30, 1042}));
    }
    EXPECT_EQ(turns[2].first_codes, (Codes{{30, 1042}, {41, 1031}, {41, 1032}}));
}

// The computer's first turn ends with its Handgun fired: `l` selects it
// (1042), `m` aims it step by step until the aim is the one it chose, and
// `n` fires (1031); the controls start the firearm's use, which counts one
// shot action and runs until it is done.
TEST(CpuPhase, AComputerTurnEndsWithAFiredWeapon) {
    CpuMatch match(false, 10, 600000);
    NoWalk no_walk;
    match.phases->set_cpu_terrain_probe(&no_walk);
    MatchCore& core = *match.core;
    bool computer_turn_seen = false;
    bool done = false;
    std::uint32_t shot_actions = 0;
    for (int tick = 0; tick < 2000; ++tick) {
        const bool computer = core.state.turn.active_team == 2 && core.state.turn.phase == sim::turn_phase::kActive;
        if (computer_turn_seen && core.state.turn.active_team == 1) break;
        computer_turn_seen = computer_turn_seen || computer;
        auto outcome = tick_match(core, {}, 0, *match.phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        if (computer) {
            done = done || core.controls.slots[8].firearm.phase == firearm_phase::kDone;
            shot_actions = std::max(shot_actions, core.controls.slots[8].firearm.actions_used);
        }
    }
    ASSERT_TRUE(computer_turn_seen);
    const auto& codes = match.phases->codes;
    EXPECT_NE(std::find_if(codes.begin(), codes.end(), [](const auto& c) { return c.second == 1031; }), codes.end());
    EXPECT_EQ(shot_actions, 1u);
    EXPECT_TRUE(done);
}

// A terrain probe that walks to the last saved candidate.
class LastCandidate : public ai::world::CpuTerrainProbe {
public:
    [[nodiscard]] std::expected<std::optional<std::size_t>, std::string> cpu_terrain_probe(
        const ai::world::World&, std::span<const sim::CpuCandidate> candidates, std::uint32_t, std::uint32_t,
        std::uint8_t, std::int32_t, std::int32_t) override {
        ++calls;
        if (candidates.size() < 2) return std::nullopt;
        return candidates.size() - 1;
    }
    int calls = 0;
};

// A dead kelbo of the other team, beside team 1's first: once the computer's
// turn runs it is something for `{` to reach (a kelbo at health 0).
void add_dead_kelbo_once_the_computer_plays(MatchCore& core) {
    using W = sim::KelboMovementWords;
    if (core.state.turn.active_team != 2 || core.state.turn.phase != sim::turn_phase::kActive ||
        !core.actors->slots[1].empty())
        return;
    sim::PreparedControl dead = core.actors->slots[0];
    dead.movement.words[W::kIdentity2] = 2;
    dead.movement.words[W::kX] += 10u << 16;
    dead.binding.health = 0;
    core.actors->slots[1] = dead;
}

TEST(CpuPhase, AChosenWalkFollowsTheSavedPath) {
    CpuMatch match;
    LastCandidate probe;
    match.phases->set_cpu_terrain_probe(&probe);
    MatchCore& core = *match.core;
    std::optional<int> followed;
    std::optional<sim::CpuCandidate> target;
    for (int tick = 0; tick < 330 && !followed; ++tick) {
        add_dead_kelbo_once_the_computer_plays(core);
        ASSERT_TRUE(tick_match(core, {}, 0, *match.phases));
        const auto& task = core.state.cpu.task;
        if (task && task->player.execution.state == 'f') {
            followed = tick;
            const auto& c = task->player.navigation.candidates;
            target = c.entries[c.count - 1];
            EXPECT_EQ(task->player.follower.target_x, target->x);
            EXPECT_EQ(task->player.execution.return_state, 'd');
        }
    }
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(*followed, 262 + 4);  // `{` picks the walk after its delay of 3
    EXPECT_GE(probe.calls, 1);
    // Ten ticks later `f` loads the first record of the path and walks it: the
    // kelbo at x = 150 walks toward the candidate's side.
    match.phases->codes.clear();
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(tick_match(core, {}, 0, *match.phases));
    ASSERT_FALSE(match.phases->codes.empty());
    EXPECT_EQ(match.phases->codes[0].first, static_cast<std::uint64_t>(*followed + 11));
    EXPECT_EQ(match.phases->codes[0].second, target->x > 150 ? 1024u : 1023u);
}

// A path point of kind 4 is walked to only while the kelbo's body fits
// there: a point inside the floor fails the path and the task starts over;
// the kelbo's own spot is followed on.
TEST(CpuPhase, APathPointOfKindFourIsFollowedOnlyWhileFree) {
    for (const bool inside_floor : {true, false}) {
        CpuMatch match;
        LastCandidate probe;
        match.phases->set_cpu_terrain_probe(&probe);
        MatchCore& core = *match.core;
        for (int tick = 0; tick < 330; ++tick) {
            add_dead_kelbo_once_the_computer_plays(core);
            ASSERT_TRUE(tick_match(core, {}, 0, *match.phases));
            if (core.state.cpu.task && core.state.cpu.task->player.execution.state == 'f') break;
        }
        ASSERT_TRUE(core.state.cpu.task && core.state.cpu.task->player.execution.state == 'f');
        sim::CpuPathFollower& follower = core.state.cpu.task->player.follower;
        const auto& kelbo = core.actors->slots[8].movement.words;
        follower.mode = 4;
        follower.target_x = static_cast<std::int16_t>(static_cast<std::int32_t>(kelbo[sim::KelboMovementWords::kX]) >> 16);
        follower.target_y = inside_floor ? 680 : static_cast<std::int16_t>(
                                                     static_cast<std::int32_t>(kelbo[sim::KelboMovementWords::kY]) >> 16);
        const std::uint32_t failures = follower.failures;
        for (int tick = 0; tick < 20 && core.state.cpu.task->player.follower.mode == 4; ++tick)
            ASSERT_TRUE(tick_match(core, {}, 0, *match.phases));
        const auto& task = *core.state.cpu.task;
        EXPECT_EQ(task.player.follower.mode, 0) << inside_floor;
        EXPECT_EQ(task.player.follower.failures, failures + (inside_floor ? 1 : 0));
        EXPECT_EQ(task.player.execution.state == 'd', inside_floor);
    }
}

// The engine's own terrain probe scores the navigation candidates when `{`
// finds something to reach: the kelbo walks to the best of them.
TEST(CpuPhase, TheTerrainProbeChoosesTheWalk) {
    CpuMatch match;
    MatchCore& core = *match.core;
    std::optional<int> followed;
    for (int tick = 0; tick < 330 && !followed; ++tick) {
        add_dead_kelbo_once_the_computer_plays(core);
        ASSERT_TRUE(tick_match(core, {}, 0, *match.phases));
        const auto& task = core.state.cpu.task;
        if (task && task->player.execution.state == 'f') followed = tick;
    }
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(*followed, 262 + 4);
    EXPECT_EQ(core.state.cpu.task->player.execution.return_state, 'd');
}

// A computer turn whose task lost its controller owner, or whose match lost
// its team profiles, fails the tick with the rules' texts.
TEST(CpuPhase, ComputerWorkWithoutOwnerOrProfiles) {
    for (const bool profiles : {false, true}) {
        CpuMatch match;
        NoWalk no_walk;
        match.phases->set_cpu_terrain_probe(&no_walk);
        MatchCore& core = *match.core;
        for (int tick = 0; tick < 400 && !core.state.cpu.task; ++tick)
            ASSERT_TRUE(tick_match(core, {}, 0, *match.phases));
        ASSERT_TRUE(core.state.cpu.task.has_value());
        if (profiles) {
            core.configuration.teams.reset();
        } else {
            core.state.cpu.controller.active = false;
        }
        auto outcome = tick_match(core, {}, 0, *match.phases);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(),
                  profiles ? "CPU work has no checked Setup profile." : "CPU work has no controller owner.");
    }
}

// Computer teams alone: the match ends when the round's water has drowned
// them, whatever their Handguns did on the way.
TEST(CpuPhase, ComputerTeamsAloneReachTheEndOfTheMatch) {
    CpuMatch match(true);
    MatchCore& core = *match.core;
    int tick = 0;
    for (; tick < 3000 && core.state.turn.phase != sim::turn_phase::kMatchOver; ++tick) {
        auto outcome = tick_match(core, {}, 0, *match.phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
    }
    EXPECT_EQ(core.state.turn.phase, sim::turn_phase::kMatchOver);
    EXPECT_FALSE(core.state.cpu.task.has_value());
}

TEST(CpuPhase, TickPacketsKeepTheRulesFields) {
    const sim::CpuAction target{12, 34, 110, 32, 1, 9};
    const auto packets = ai::tick_packets(target, 2, 3);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].code, 1042u);
    EXPECT_EQ(packets[0].value, 32u);
    EXPECT_EQ(packets[1].code, 1041u);
    EXPECT_EQ(packets[1].x, 12);
    EXPECT_EQ(packets[1].y, 34);
    EXPECT_EQ(packets[1].words[0], 9u);
    EXPECT_EQ(packets[1].trailing_byte, 5);
    const sim::CpuAction fuse{0, 0, 107, 5, 3, 0};
    EXPECT_EQ(ai::tick_packets(fuse, 2, 3)[0].value, 2u);
}

// A task that has finished its work while its turn still runs is kept: the
// computer phase of every tick of that turn needs it. It goes when the turn
// no longer runs.
TEST(CpuPhase, AFinishedTaskStaysWhileItsTurnRuns) {
    CpuMatch match;
    NoWalk no_walk;
    match.phases->set_cpu_terrain_probe(&no_walk);
    MatchCore& core = *match.core;
    const auto computer_turn = [&] {
        return core.state.turn.phase == sim::turn_phase::kActive && core.state.turn.active_team == 2;
    };
    int tick = 0;
    for (; tick < 400 && !(computer_turn() && core.state.cpu.task); ++tick)
        ASSERT_TRUE(tick_match(core, {}, 0, *match.phases)) << tick;
    ASSERT_TRUE(core.state.cpu.task.has_value());
    core.state.cpu.task->finished = true;
    int kept = 0;
    for (; tick < 800 && computer_turn(); ++tick) {
        auto outcome = tick_match(core, {}, 0, *match.phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        if (computer_turn()) {
            ASSERT_TRUE(core.state.cpu.task.has_value()) << tick;
            ++kept;
        }
    }
    EXPECT_GT(kept, 10);
    EXPECT_FALSE(computer_turn());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tick_match(core, {}, 0, *match.phases));
    EXPECT_FALSE(core.state.cpu.task.has_value());
}

// Records the tries of a task's weapon choice; the try numbered `plan_at`
// (from 0) yields a plan.
class RecordedTries : public ai::TaskWeaponTries {
public:
    RecordedTries(int plan_at, std::pair<std::int32_t, std::int32_t> dangers) : plan_at_(plan_at), dangers_(dangers) {}
    [[nodiscard]] std::expected<bool, std::string> try_weapons(std::span<const std::uint8_t> weapons) override {
        tries.emplace_back(weapons.begin(), weapons.end());
        return static_cast<int>(tries.size()) - 1 == plan_at_;
    }
    std::pair<std::int32_t, std::int32_t> safety() override {
        ++safety_calls;
        return dangers_;
    }
    std::vector<std::vector<std::uint8_t>> tries;
    int safety_calls = 0;

private:
    int plan_at_;
    std::pair<std::int32_t, std::int32_t> dangers_;
};

TEST(CpuPhase, TaskWeaponChoiceTriesInOrderAndDrawsOnlyAsFarAsItGoes) {
    using W = std::vector<std::uint8_t>;
    const W ordered{11, 9, 10, 12, 13, 1, 5, 37, 6, 7, 34, 38, 17, 18, 44, 36, 21, 40, 39, 24, 23};
    // A state whose advance has bit 16 set tries weapon 1 before weapon 5.
    std::uint32_t set = 0;
    while ((sim::lcg_advance(set) & 0x10000u) == 0) ++set;
    std::uint32_t clear = 0;
    while ((sim::lcg_advance(clear) & 0x10000u) != 0) ++clear;
    const std::uint32_t match0 = 0xABCDu;

    {  // Nothing yields a plan, outside sudden death: every try, two advances.
        std::uint32_t weapon = set;
        std::uint32_t match = match0;
        RecordedTries tries(-1, {0, 0});
        auto r = ai::run_task_weapon_choice(weapon, match, {}, tries);
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
        EXPECT_EQ(tries.tries, (std::vector<W>{{1}, {5}, {17, 18}, {9}, {13}, ordered}));
        EXPECT_EQ(weapon, sim::lcg_advance(sim::lcg_advance(set)));
        EXPECT_EQ(match, match0);
        EXPECT_EQ(tries.safety_calls, 0);
    }
    {  // The first try yields a plan: the choice state advanced once only.
        std::uint32_t weapon = clear;
        std::uint32_t match = match0;
        RecordedTries tries(0, {0, 0});
        ai::TaskWeaponInputs inputs;
        inputs.environment = true;
        auto r = ai::run_task_weapon_choice(weapon, match, inputs, tries);
        ASSERT_TRUE(r);
        EXPECT_TRUE(*r);
        EXPECT_EQ(tries.tries, (std::vector<W>{{5}}));
        EXPECT_EQ(weapon, sim::lcg_advance(clear));
        // The environment's draw of the match source comes after weapon 13.
        EXPECT_EQ(match, match0);
    }
    {  // The environment without the late flag: one match draw, then the list.
        std::uint32_t weapon = clear;
        std::uint32_t match = match0;
        RecordedTries tries(5, {0, 0});
        ai::TaskWeaponInputs inputs;
        inputs.environment = true;
        inputs.sudden_death_count = 3;
        ASSERT_TRUE(ai::run_task_weapon_choice(weapon, match, inputs, tries));
        EXPECT_EQ(tries.tries.size(), 6u);
        EXPECT_EQ(match, sim::lcg_advance(match0));
        EXPECT_EQ(weapon, sim::lcg_advance(sim::lcg_advance(clear)));
    }
    {  // The late phase: safe ground (1.0 in all) skips weapon 13 with one
        // match draw, the choice state advances once, and no list follows.
        std::uint32_t weapon = clear;
        std::uint32_t match = match0;
        RecordedTries tries(-1, {0x8000, 0x8000});
        ai::TaskWeaponInputs inputs;
        inputs.environment = true;
        inputs.late = true;
        auto r = ai::run_task_weapon_choice(weapon, match, inputs, tries);
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
        EXPECT_EQ(tries.tries, (std::vector<W>{{5}, {1}, {17, 18}, {9}}));
        EXPECT_EQ(tries.safety_calls, 1);
        EXPECT_EQ(match, sim::lcg_advance(match0));
        EXPECT_EQ(weapon, sim::lcg_advance(clear));
    }
    {  // Just above 1.0 the Duvi Zarir is tried, without a match draw.
        std::uint32_t weapon = clear;
        std::uint32_t match = match0;
        RecordedTries tries(-1, {0x8000, 0x8001});
        ai::TaskWeaponInputs inputs;
        inputs.environment = true;
        inputs.late = true;
        ASSERT_TRUE(ai::run_task_weapon_choice(weapon, match, inputs, tries));
        EXPECT_EQ(tries.tries.back(), W{13});
        EXPECT_EQ(tries.tries.size(), 5u);
        EXPECT_EQ(match, match0);
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
