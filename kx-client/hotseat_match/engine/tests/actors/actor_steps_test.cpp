/*
 * Exercises the per-actor step of a match tick: the prefix, the ordinary step, the weapon control
 * step and the question whether a selection is plain. Most tests build a StepFlow, which copies a
 * new match's actors, state and controls and binds a TickWork to them, then write movement words
 * or state directly, run one step and check the copies and the journal. The steps change these
 * copies in place, so a second call in the same test starts from what the first one left. Two
 * tests run whole ticks through tick_match instead and read the results from the core itself.
 */
#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/random.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace sw = sim::shared_word;
using testing::px;

// Every pose prepared, numbered by its provider.
struct EveryPose : MatchPoses {
    // Succeeds for any number, so a test using this provider can't be refused for want of a pose.
    // The camera request test swaps in a null provider to get exactly that refusal.
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
        return sim::PoseRecord{0, number, 0x400, 0, 1};
    }
};
// Kept at namespace scope because ActorPoses is given its address and has to find it alive through
// every step.
const EveryPose kEveryPose;

// One team of two on a floor, the tick's working copies made by hand.
struct StepFlow {
    testing::TurnMatch m;
    std::unique_ptr<MatchCore> core;
    std::unique_ptr<sim::ActorTable> actors = std::make_unique<sim::ActorTable>();
    MatchState state;
    MatchControls controls;
    std::unique_ptr<RequestJournal> journal;
    TickContext context;
    std::unique_ptr<TickWork> work;
    testkit::TestLandscape land{testing::kTerrainWidth, testing::kTerrainHeight};
    sim::MovementTerrain terrain;
    ActorPoses poses{&kEveryPose, true};
    ActorStepContext step;
    ActorStepServices services;

    // Slots 0 and 8 are the occupied ones, at x 50 and 150 on a floor at row 600. Later tests rely
    // on these two indices.
    StepFlow() {
        core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
        copy_actor_table(*core->actors, *actors);
        state = core->state;
        controls = core->controls;
        journal = std::make_unique<RequestJournal>(core->common_registry);
        // TickWork refers to this object's own state and controls, which is why tests can edit
        // them after this line and still have the steps see the change. Core, actors and journal
        // must exist first since they are dereferenced here, and a StepFlow must stay where it was
        // built.
        work = std::make_unique<TickWork>(TickWork{*core, controls, *actors, state, *journal, context});
        // Repeats the floor passed to start, because steps called by hand get this terrain as an
        // argument. If one floor moves, the other has to move with it, or the actors no longer
        // stand on solid ground.
        land.solid(0, 600, 256, testing::kTerrainHeight);
        terrain.terrain = land.view();
        terrain.footprint = m.foot.mask();
        terrain.class_mask = ~0u;
    }
    sim::PreparedControl& slot(std::size_t s) { return actors->slots[s]; }
    auto prefix(std::size_t s) { return step_actor_prefix(*work, *actors, s, terrain, poses, step); }
    auto ordinary(std::size_t s) { return step_actor_ordinary(*work, *actors, s, terrain, poses, step, services); }
};

// Checks the order inside the prefix: the team is checked before anything is written, and only a
// valid team has its surrender flag copied into the slot.
TEST(ActorPrefix, RefusesATeamOutsideTheMatchAndCopiesTheSurrender) {
    StepFlow f;
    f.slot(0).movement.words[W::kIdentity1] = 7;
    const auto before = f.slot(0);
    auto r = f.prefix(0);
    ASSERT_FALSE(r);
    EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid idle surrender team identity");
    // The whole record is compared byte for byte, so a stray write to any field before the refusal
    // would show, not just one to the identity word.
    EXPECT_EQ(std::memcmp(&f.slot(0), &before, sizeof before), 0);
    f.controls.teams[1].surrendered = 1;
    ASSERT_TRUE(f.prefix(8));
    EXPECT_EQ(f.slot(8).provider_word, 1u);
}

TEST(ActorPrefix, AnswersTheSlotsCameraRequestOnce) {
    StepFlow f;
    // One bit per slot: with slots 0 and 8 asking, the mask is 0x101, and stepping slot 0 must
    // leave 0x100.
    f.state.camera.requests = (1ull << 0) | (1ull << 8);
    ASSERT_TRUE(f.prefix(0));
    EXPECT_EQ(f.state.camera.requests, 1ull << 8);  // only the stepped slot's bit
    // Standing still inside the view: region class 4, around its position.
    const CameraBox& box = f.state.camera.boxes[3];
    ASSERT_TRUE(box.present);
    // The box edge equals the raw position word, so boxes hold positions in the same fixed-point
    // form as the movement words and not in whole pixels.
    EXPECT_EQ(box.min_x, static_cast<std::int32_t>(f.slot(0).movement.words[W::kX]));
    // Slot 0's bit is already used up, so after wiping the boxes a second prefix has no reason to
    // fill one. A box present here would mean the request was answered twice.
    f.state.camera.boxes = {};
    ASSERT_TRUE(f.prefix(0));
    EXPECT_FALSE(f.state.camera.boxes[3].present);
    // A prefix failing after the request (a fidget without its poses) leaves
    // the request and the boxes for the next attempt.
    f.state.camera.requests = 1ull << 0;
    sim::PoseRecord pose = sim::current_pose(f.slot(0).movement);
    pose.provider = kRestingPose;
    pose.rate = 0;
    // Phase 60000 lies past the point where a resting pose fidgets (see the test of 58982 and
    // 58983), so the prefix has to look up a fidget pose and the null provider makes it fail.
    pose.phase = 60000;
    sim::set_current_pose(f.slot(0).movement, pose);
    f.poses = ActorPoses{nullptr, true};
    auto failed = f.prefix(0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(sim::to_string(failed.error()), "movement session: invalid idle fidget resource");
    EXPECT_EQ(f.state.camera.requests, 1ull << 0);
    EXPECT_FALSE(f.state.camera.boxes[3].present);
}

TEST(ActorPrefix, ClearsTheControlByteOutsideAWeaponOrToolUse) {
    struct Case {
        std::uint32_t mode;
        bool kept;
    };
    // 101 to 103 lose the byte while 104, 110, 113 and 115 keep it. 102 and 103 lie directly below
    // 104, so a check that began its range too low would fail here.
    for (const Case c : {Case{101, false}, Case{103, false}, Case{104, true}, Case{110, true}, Case{113, true},
                         Case{115, true}, Case{102, false}}) {
        StepFlow f;
        f.slot(0).movement.words[W::kMode] = c.mode;
        f.controls.slots[0].control_byte = 0x5A;
        f.controls.slots[8].control_byte = 0x5A;
        ASSERT_TRUE(f.prefix(0)) << c.mode;
        EXPECT_EQ(f.controls.slots[0].control_byte, c.kept ? 0x5A : 0) << c.mode;
        EXPECT_EQ(f.controls.slots[8].control_byte, 0x5A) << c.mode;  // not stepped
    }
}

// Through the tick: every occupied slot's prefix answers its request and
// clears its byte; an empty slot's request waits.
TEST(ActorPrefix, TheTickAnswersCameraRequestsAndClearsControlBytes) {
    testing::TurnMatch m;
    auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
    EngineTickPhases phases(m.footprints, m.captions);
    // Slot 20 holds no actor, so its bit is the one that must survive: 0x100101 becomes 0x100000.
    core->state.camera.requests = (1ull << 0) | (1ull << 8) | (1ull << 20);
    core->controls.slots[0].control_byte = 9;
    core->controls.slots[8].control_byte = 9;
    ASSERT_TRUE(tick_match(*core, {}, 0, phases));
    EXPECT_EQ(core->state.camera.requests, 1ull << 20);
    EXPECT_EQ(core->controls.slots[0].control_byte, 0);
    EXPECT_EQ(core->controls.slots[8].control_byte, 0);
    // Any framed box will do, since which region class the two kelbos fall into is not what this
    // test is about.
    bool framed = false;
    for (const CameraBox& box : core->state.camera.boxes) framed = framed || box.present;
    EXPECT_TRUE(framed);
}

// A bubble costs one draw from the effects random word and adds one scene child. Checking both on
// each tick catches a draw made on a tick without a bubble, which would shift every later effect.
TEST(ActorPrefix, DrowningBubblesEveryFourthTick) {
    StepFlow f;
    f.slot(0).movement.words[W::kMode] = 130;
    std::uint32_t effects = f.actors->shared[sw::kEffectsRandom];
    const auto children = [&] {
        std::size_t n = 0;
        // A child with state 255 counts as an unused entry, so the number of bubbles is the number
        // of entries with another state.
        for (const SceneChild& c : f.state.environment.scene_tasks.children) n += c.state != 255 ? 1 : 0;
        return n;
    };
    for (int tick = 1; tick <= 8; ++tick) {
        // Set again before each prefix, so the count of four doesn't depend on what the previous
        // prefix did to the mode.
        f.slot(0).movement.words[W::kMode] = 130;
        ASSERT_TRUE(f.prefix(0)) << tick;
        if (tick % 4 == 0) effects = sim::lcg_advance(effects);
        EXPECT_EQ(f.actors->shared[sw::kEffectsRandom], effects) << tick;
        // Integer division gives the steps: ticks 1 to 3 expect 0 children, 4 to 7 expect 1, and
        // tick 8 expects 2.
        EXPECT_EQ(children(), static_cast<std::size_t>(tick / 4)) << tick;
    }
    EXPECT_EQ(f.state.actor_steps.bubble_accumulator[0], 0);
}

TEST(ActorPrefix, FidgetsPastNineTenthsOfTheRestingPose) {
    // A full pose is 65536, and nine tenths of it is 58982.4. Phase 58982 is thus the last value
    // that does nothing and 58983 the first that fidgets.
    for (const std::uint32_t phase : {58982u, 58983u}) {
        StepFlow f;
        auto& c = f.slot(8);
        sim::PoseRecord pose = sim::current_pose(c.movement);
        pose.provider = kRestingPose;
        pose.rate = 0;
        pose.phase = phase;
        sim::set_current_pose(c.movement, pose);
        const std::uint32_t random = f.actors->shared[sw::kMatchRandom];
        ASSERT_TRUE(f.prefix(8));
        if (phase == 58982) {
            // Below the threshold the match random word must not move at all, as an extra draw
            // would change every later result taken from it.
            EXPECT_EQ(f.actors->shared[sw::kMatchRandom], random);
            EXPECT_EQ(f.state.actor_steps.fidget_countdown[8], 0);
            continue;
        }
        const std::uint32_t first = sim::lcg_advance(random);
        EXPECT_EQ(f.actors->shared[sw::kMatchRandom], sim::lcg_advance(first));  // two draws without a request
        // The first draw sets the wait: its low 16 bits modulo 100, plus 200, so 200 to 299. Low
        // bits of 12345 give 45 + 200 = 245.
        EXPECT_EQ(f.state.actor_steps.fidget_countdown[8], static_cast<std::int32_t>((first & 0xFFFF) % 100 + 200));
        ASSERT_FALSE(f.journal->registry_events.empty());
        // While the countdown runs, a resting kelbo only counts it down.
        sim::set_current_pose(c.movement, pose);
        // The pose was just put back past the threshold, so the running countdown is the only
        // thing holding off another fidget. It goes from 3 to 2 with no draw.
        f.state.actor_steps.fidget_countdown[8] = 3;
        const std::uint32_t before = f.actors->shared[sw::kMatchRandom];
        ASSERT_TRUE(f.prefix(8));
        EXPECT_EQ(f.state.actor_steps.fidget_countdown[8], 2);
        EXPECT_EQ(f.actors->shared[sw::kMatchRandom], before);
    }
}

// Follows a death over two calls: the first takes the pending death, enters mode 129 and makes
// slot 0 the animation owner; the second finds the animation finished and passes all remaining
// stages at once.
TEST(ActorOrdinary, DeathStagesPassedInOneTick) {
    StepFlow f;
    f.state.actor_steps.pending_death = {true, 0};
    auto started = f.ordinary(0);
    ASSERT_TRUE(started);
    EXPECT_FALSE(*started);
    EXPECT_EQ(f.slot(0).movement.words[W::kMode], 129u);
    EXPECT_TRUE(f.state.actor_steps.animation_owner.is(0));
    // Taken before the second call, so that the messages it posts can be found by their offset
    // from this count.
    const std::uint64_t posted = f.slot(0).message_count();
    sim::PoseRecord pose = sim::current_pose(f.slot(0).movement);
    // 65536 is the end of the pose, so the stages don't have to be played through tick by tick.
    pose.phase = 65536;
    sim::set_current_pose(f.slot(0).movement, pose);
    ASSERT_TRUE(f.ordinary(0));
    ASSERT_EQ(f.slot(0).message_count(), posted + 5);
    for (std::uint32_t i = 0; i < 5; ++i) {
        const auto& m = f.slot(0).messages[posted + i];
        EXPECT_EQ(m.kind, 20u);
        // The five stages are posted in order as 6, 7, 8, 9 and 10.
        EXPECT_EQ(m.values[0], 6 + i);
    }
    EXPECT_TRUE(f.state.actor_steps.effects_owner.is(0));
    // Another slot claiming the animation is refused.
    f.slot(8).movement.words[W::kMode] = 129;
    auto wrong = f.ordinary(8);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(sim::to_string(wrong.error()), "movement session: invalid ordinary death animation owner");
}

// Stands in for the engine's services and answers every control call with the preset use, so a
// test picks the weapon use without any input or weapon list.
struct RecordingServices : ActorStepServices {
    std::optional<WeaponUse> use;
    [[nodiscard]] std::expected<std::optional<WeaponUse>, std::string> control(TickWork&, std::size_t) override {
        return use;
    }
};

TEST(ActorControl, RequestsRetreatTimeAndBudget) {
    StepFlow f;
    RecordingServices services;
    services.use = WeaponUse{0, {11, 22}, true, 5, 3000, false, std::nullopt};
    // Five seconds become 5000 ms. The use itself carries 3000, so the bound checked below shows
    // which of the two was taken.
    f.state.turn.config.retreat = 5;
    f.state.turn.set_active(sim::TurnOwner{1, 1});
    // The control step gets this copy of the slot and its own random word, apart from the actor
    // table in the work.
    sim::PreparedControl record = f.slot(0);
    std::uint32_t random = 0;
    ASSERT_TRUE(actor_control_step(*f.work, 0, record, f.terrain, random, f.step, services));
    ASSERT_EQ(f.journal->requests.size(), 2u);
    EXPECT_EQ(f.journal->requests[0].payload, (std::array<std::uint32_t, 4>{1060, 11, 22, 5}));
    EXPECT_EQ(f.journal->requests[1].payload, (std::array<std::uint32_t, 4>{1061, 1, 1, 5}));
    EXPECT_EQ(f.state.turn.attacked, 1);
    EXPECT_EQ(f.state.turn.retreat_bound, 5000);  // the active kelbo's retreat seconds win
    EXPECT_TRUE(f.step.weapon_used);
    ASSERT_EQ(f.step.weapon_uses.size(), 1u);

    // A tool (the Girder, 27) makes no attack; a negative retreat time gives 0.
    services.use = WeaponUse{0, {0, 0}, false, 27, -1, false, std::nullopt};
    // A fresh turn state clears the attack mark and the 5000 bound of the first call, which would
    // otherwise hide what the tool does. It also drops the active owner and the configured
    // retreat, leaving the use's own -1 to be raised to 0.
    f.state.turn = sim::TurnState{};
    ASSERT_TRUE(actor_control_step(*f.work, 8, record, f.terrain, random, f.step, services));
    EXPECT_EQ(f.state.turn.attacked, 0);
    EXPECT_EQ(f.state.turn.retreat_bound, 0);

    // A full journal refuses the launch receipt.
    while (f.journal->requests.size() < RequestJournal::kMaxRequests) f.journal->requests.push_back({});
    auto full = actor_control_step(*f.work, 0, record, f.terrain, random, f.step, services);
    ASSERT_FALSE(full);
    EXPECT_EQ(sim::to_string(full.error()), "movement session: invalid match detached request budget");
}

// The engine's answer to whether a slot's selection is a plain weapon, the
// one the ordinary step runs the control step for.
TEST(EngineActorStepServices, APlainWeaponIsNoUtilityAndHasNoSpecialPart) {
    StepFlow f;
    // An empty set of poses is enough, because this answer depends on the selection and the weapon
    // record alone.
    const ActorPoses none;
    EngineActorStepServices services(none);
    using Commands = WeaponCommandProfile;
    struct Case {
        const char* name;
        std::uint8_t number;
        void (*part)(Commands&);
        bool plain;
    };
    // Numbers 44 and 45 mark the border to the utilities. For the terrain tool and the placed
    // explosive the value 0 already counts as set, so it is the part's presence that matters and
    // not its value. The last case is the exception: a placed state together with body kind 2 is
    // plain again.
    const Case cases[] = {
        {"a plain projectile", 1, [](Commands&) {}, true},
        {"the last number below the utilities", 44, [](Commands&) {}, true},
        {"Skip Go", 45, [](Commands&) {}, false},
        {"Surrender", 46, [](Commands&) {}, false},
        {"the Nuclear Bomb", 47, [](Commands&) {}, false},
        {"a terrain tool", 25, [](Commands& c) { c.terrain_tool = 0; }, false},
        {"a melee weapon", 20, [](Commands& c) { c.melee_kind = 1; }, false},
        {"an animal", 9, [](Commands& c) { c.animal = true; }, false},
        {"a strike", 14, [](Commands& c) { c.strike = Commands::Strike{}; }, false},
        {"a placed explosive", 15, [](Commands& c) { c.placed_state = 0; }, false},
        {"the Voda Vizivud", 22, [](Commands& c) { c.placed_state = 0, c.placed_body_kind = 2; }, true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a part set by one case can't make the next one look
        // special.
        PreparedWeaponRecord record;
        record.weapon_number = c.number;
        c.part(record.commands);
        // The list holds this single record, which is why descriptor 0 selects it and descriptor 3
        // further down selects nothing.
        f.core->weapons = {record};
        f.controls.slots[0].current_selection = true;
        f.controls.slots[0].descriptor = 0;
        EXPECT_EQ(services.plain_weapon_selected(*f.work, 0), c.plain) << c.name;
    }
    // Without a selection the kelbo's own step still runs.
    f.controls.slots[0].current_selection = false;
    EXPECT_TRUE(services.plain_weapon_selected(*f.work, 0));
    f.controls.slots[0] = SlotControls{};
    f.controls.slots[0].current_selection = true;
    f.controls.slots[0].descriptor = 3;  // beyond the weapon list: no record
    EXPECT_TRUE(services.plain_weapon_selected(*f.work, 0));
}

// The active kelbo holds the continuation lock during its turn: walking off
// an edge and falling fast enter the fall instead of failing the tick.
TEST(ActiveKelbo, WalksOffAnEdgeAndFallsFastThroughTheTick) {
    testing::TurnMatch m;
    // A high ledge at the left (row 200) and the ground far below (row 650).
    auto start = m.start(2, {{0, 40, 200}, {0, 256, 650}}, {{0, 30}, {8, 200}}, 0x1234);
    // A long turn leaves time for the walk, the fall and the landing before the turn can run out.
    start.configuration.turn_seconds = 60;
    start.configuration.selection_pause_seconds = 0;
    auto core = MatchCore::create(std::move(start));
    EngineTickPhases phases(m.footprints, m.captions);
    int tick = 0;
    // Ticks without commands until the turn becomes active, since walking input is meant for the
    // active kelbo. The limit of 400 turns a match that never gets there into a failed assertion
    // instead of an endless loop.
    for (; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << tick;
    ASSERT_EQ(core->state.turn.phase, sim::turn_phase::kActive);
    ASSERT_EQ(core->state.turn.active_team, 1);
    // Walk right off the ledge.
    MatchCommand walk;
    walk.kind = kMovementInputCommand;
    walk.payload[0] = sim::input_code::kWalkRight;
    walk.slot = 0;
    bool fell = false;
    bool locked_fall = false;  // fell while holding the lock
    bool fast = false;         // fast enough for the fast-fall entry
    for (int i = 0; i < 400; ++i) {
        std::vector<MatchCommand> commands;
        // The walk is sent again on each tick until the kelbo has dropped, then input stops and
        // the fall goes on by itself.
        if (!fell) commands.push_back(walk);
        auto outcome = tick_match(*core, commands, 0, phases);
        ASSERT_TRUE(outcome) << i << ": " << outcome.error();
        const auto& w = core->actors->slots[0].movement.words;
        // The high 16 bits are the pixel row. The ledge is at row 200, so a row past 220 can only
        // be reached by leaving it.
        if ((static_cast<std::int32_t>(w[W::kY]) >> 16) > 220) fell = true;
        // The flags are kept once set, because each condition may hold for only a few ticks of the
        // fall and they are checked after the loop.
        locked_fall = locked_fall || (w[W::kContinuationLock] != 0 && (w[W::kMode] == 118 || w[W::kMode] == 123));
        // 0x80000 is 8 pixels a tick, so anything above 0x7FFFF is a fall of at least that speed.
        // Mode 125 counts as well, in case the speed has changed by the time the tick ends.
        fast = fast || static_cast<std::int32_t>(w[W::kVy]) > 0x7FFFF || w[W::kMode] == 125;
        // Leaves the loop only when the kelbo is back in mode 101, without vertical speed and
        // below row 600, so a moment of zero speed higher up doesn't count as the landing.
        if (fell && w[W::kMode] == 101 && w[W::kVy] == 0 && (static_cast<std::int32_t>(w[W::kY]) >> 16) > 600) break;
    }
    const auto& w = core->actors->slots[0].movement.words;
    EXPECT_TRUE(fell);
    EXPECT_TRUE(locked_fall);
    EXPECT_TRUE(fast);
    EXPECT_GT(static_cast<std::int32_t>(w[W::kY]) >> 16, 600);  // landed on the ground
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
