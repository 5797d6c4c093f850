// One tick as the runtime runs it: the inputs of the tick as engine
// commands beside the held keys, the owner generation at a turn change, the
// undo of a tick that fails after its presentation step, and the snapshot
// taken before the tick.
#include <cstring>
#include <limits>

#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/replay/match_state.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime::testing {
namespace {

using namespace input_kind;
namespace kind = engine::command_kind;

// A command as the test names it: its kind and its first three words.
struct Made {
    std::uint8_t kind;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t value = 0;
    bool operator==(const Made&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Made& m) {
    return out << "{" << int{m.kind} << ", " << m.a << ", " << m.b << ", " << m.value << "}";
}

std::vector<Made> made(const NormalHotseatRuntime& rt) {
    std::vector<Made> out;
    for (const engine::MatchCommand& c : rt.tick_commands())
        out.push_back({c.kind, c.payload[0], c.payload[1], c.payload[2]});
    return out;
}

// Submits `inputs` (kind, value) and runs one tick; the commands it made.
std::vector<Made> tick_with(Rig& r, std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> inputs) {
    for (const auto& [k, v] : inputs) EXPECT_TRUE(r.submit(action::Input{k, v})) << int{k} << " " << int{v};
    EXPECT_TRUE(r.rt().step_tick(false).value());
    return made(r.rt());
}

TEST(ClassicVisit, InputsBecomeEngineCommandsAndHeldKeysRepeat) {
    Rig r;
    r.until_turn();
    // Two presses of key 0 make one movement key; the held key walks on.
    EXPECT_EQ(tick_with(r, {{kKeyDown, key::kLeft}, {kKeyDown, key::kLeft}}),
              (std::vector<Made>{{kind::kInput, 1027}, {kind::kInput, 1023}}));
    EXPECT_EQ(tick_with(r, {}), (std::vector<Made>{{kind::kInput, 1023}}));
    EXPECT_EQ(tick_with(r, {{kKeyUp, key::kLeft}}), std::vector<Made>{});
    // A release of the fire key that was never pressed gives nothing.
    EXPECT_EQ(tick_with(r, {{kKeyUp, key::kFire}}), std::vector<Made>{});
    EXPECT_EQ(tick_with(r, {{kKeyDown, key::kAimUp}}), (std::vector<Made>{{kind::kAim, 1, 0}}));
    EXPECT_EQ(tick_with(r, {{kKeyDown, key::kAimDown}}), (std::vector<Made>{{kind::kAim, 1, 1}}));
    EXPECT_EQ(tick_with(r, {{kKeyUp, key::kAimUp}, {kKeyUp, key::kAimDown}}), std::vector<Made>{});
    EXPECT_EQ(tick_with(r, {{kPointerAim, 255}}), (std::vector<Made>{{kind::kAnalogueAim, 0, 1}}));
    EXPECT_EQ(tick_with(r, {{kPointerAim, 0}, {kKeyDown, key::kJump}, {kKeyDown, key::kFuse}}),
              (std::vector<Made>{{kind::kInput, 1029}, {kind::kFuseStep}}));
    EXPECT_EQ(tick_with(r, {{kKeyDown, key::kHighBounce}, {kKeyDown, key::kWeaponForward}}),
              (std::vector<Made>{{kind::kSettingFlag, 1}, {kind::kInventoryChange}}));
    // A release of everything drops the queued key press and cancels the aim.
    EXPECT_EQ(tick_with(r, {{kKeyDown, key::kRight}, {kReleaseAll, 0}}), (std::vector<Made>{{kind::kUtilityMarker}}));
    EXPECT_EQ(r.rt().held_keys(), HeldKeys{});
    const std::uint32_t girder =
        r.core()
            .controls.slots[(r.core().state.turn.active_team - 1u) * 8u + r.core().state.turn.active_kelbo - 1u]
            .girder_choice;
    EXPECT_EQ(tick_with(r, {{kShortcut, 19}, {kShortcut, 19}, {kShortcut, 20}}),
              (std::vector<Made>{{kind::kGirderVariant, (girder + 17) % 18},
                                 {kind::kGirderVariant, (girder + 16) % 18},
                                 {kind::kGirderVariant, (girder + 17) % 18}}));
}

TEST(ClassicVisit, TheFireButtonPressesAndReleasesOnce) {
    Rig r;
    r.until_turn();
    EXPECT_EQ(tick_with(r, {{kFireButton, 1}, {kFireButton, 1}}), (std::vector<Made>{{kind::kFirePressed}}));
    EXPECT_TRUE(r.rt().held_keys().fire_held);
    EXPECT_EQ(tick_with(r, {{kFireButton, 0}, {kFireButton, 0}}), (std::vector<Made>{{kind::kFireReleased}}));
}

TEST(ClassicVisit, CommandsBetweenTurnsAreReadButNotMade) {
    Rig r;
    ASSERT_FALSE(r.core().state.turn.active());
    EXPECT_EQ(tick_with(r, {{kKeyDown, key::kLeft}}), std::vector<Made>{});
    EXPECT_EQ(r.rt().held_keys().held[key::kLeft], 1);  // the key state is still tracked
}

TEST(ClassicVisit, ATurnChangeAdvancesTheOwnerAndVoidsItsKeys) {
    Rig r;
    r.until_turn();
    const auto first = r.core().state.turn.active();
    const std::uint64_t owner = r.rt().input_owner();
    ASSERT_TRUE(r.submit(action::Input{kKeyDown, key::kLeft}));
    ASSERT_TRUE(r.submit(action::SkipTurn{}));
    for (int i = 0; i < 3000 && r.core().state.turn.active() == first; ++i)
        ASSERT_TRUE(r.rt().step_tick(false).value());
    ASSERT_NE(r.core().state.turn.active(), first);
    EXPECT_EQ(r.rt().input_owner(), owner + 1);
    EXPECT_EQ(r.rt().held_keys(), HeldKeys{});
    EXPECT_TRUE(r.rt().turn_started() || !r.core().state.turn.active());
    EXPECT_FALSE(r.recorder->retained.empty());
    // An input for the old owner is stale now.
    EXPECT_EQ(r.rt().submit_input({r.tick(), owner, 1, kKeyDown, key::kLeft}).error(),
              "Match input has a stale tick, owner or order.");
}

TEST(ClassicVisit, AFailedEngineTickUndoesThePresentationStep) {
    Rig r;
    r.until_turn();
    ASSERT_TRUE(r.submit(action::Input{kKeyDown, key::kLeft}));
    r.rt().advance_presentation();
    r.clock->advance(20ms);
    r.rt().advance_presentation();
    ASSERT_EQ(r.rt().pending_presentation_steps(), 1u);
    const std::uint64_t tick = r.tick();
    const std::uint64_t receipt = r.rt().next_receipt();
    const std::uint64_t steps = r.rt().presentation().step_count;
    // The step leaves the match at its last tick, which the engine refuses.
    r.environment->before_engine = [](engine::MatchCore& core) {
        core.actors->set_tick_counter(std::numeric_limits<std::uint64_t>::max());
    };
    const auto ticked = r.rt().step_tick(false);
    ASSERT_FALSE(ticked);
    EXPECT_EQ(r.tick(), tick);  // the actor table is put back
    EXPECT_EQ(r.presentation->restores, 1);
    EXPECT_EQ(r.rt().next_receipt(), receipt);
    EXPECT_EQ(r.rt().queue().size(), 1u);
    EXPECT_EQ(r.rt().held_keys(), HeldKeys{});
    EXPECT_EQ(r.rt().pending_presentation_steps(), 1u);
    (void)steps;
}

// The program's step keeps what the engine's event changed in the actor
// table, the match state and the registry, as it found them, so the runtime
// copies none of them before it and can still put all back when the tick
// after it fails.
TEST(ClassicVisit, TheEnginesStepPutsBackTheActorTableItChanged) {
    preparation::EngineMatchRuntime match(sample_start());
    engine::MatchCore& core = match.core();
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(match.tick());  // the revivo idle: the event has work
    // A live scene child makes the event draw from the table's random carry.
    engine::SceneEmission emission;
    emission.kind = 2;
    engine::RequestJournal journal(core.common_registry);
    ASSERT_TRUE(engine::emit_scene_child(core.state.environment.scene_tasks, emission, 0, journal));
    ASSERT_TRUE(engine::attach_scene_task(core.state.draw_tasks, journal.task_events));
    auto before = std::make_unique<sim::ActorTable>();
    engine::copy_actor_table(*core.actors, *before);
    const auto canonical = [&] { return replay::project_match_state(replay::replay_match(match)).value().bytes(); };
    const std::vector<std::uint8_t> state_before = canonical();
    const std::vector<std::uint32_t> registry_before = core.common_registry.canonical_words();
    EngineEnvironmentStep step;
    PresentationState presentation;
    const auto stepped = step.step(presentation, core, true, std::nullopt);
    ASSERT_TRUE(stepped) << stepped.error();
    EXPECT_EQ(presentation.step_count, 1u);
    EXPECT_NE(std::memcmp(core.actors.get(), before.get(), sizeof(sim::ActorTable)), 0);
    // The tick after it fails at the last tick and leaves the table as it was.
    core.actors->set_tick_counter(std::numeric_limits<std::uint64_t>::max());
    ASSERT_FALSE(match.tick_engine({}, 0));
    step.restore_previous_actors(core);
    EXPECT_EQ(std::memcmp(core.actors.get(), before.get(), sizeof(sim::ActorTable)), 0);
    EXPECT_NE(canonical(), state_before);  // the step's own change to the state
    step.restore_previous_state(core);
    EXPECT_EQ(canonical(), state_before);
    EXPECT_EQ(core.common_registry.canonical_words(), registry_before);
}

TEST(ClassicVisit, AStepThatProducesACommandWithoutABaseVisitCommitsNothing) {
    Rig r;
    r.environment->produce_command = true;
    r.rt().advance_presentation();
    r.clock->advance(20ms);
    r.rt().advance_presentation();
    const std::uint64_t tick = r.tick();
    EXPECT_EQ(r.rt().step_tick(false).error(), "The base visit has no accepted command.");
    EXPECT_EQ(r.tick(), tick);
    EXPECT_EQ(r.rt().accepted_count(), 0u);
}

TEST(ClassicVisit, TheSnapshotCarriesTheMatchBeforeItsTick) {
    Rig r;
    while (r.tick() < 51) ASSERT_TRUE(r.rt().step_tick(false).value());
    ASSERT_EQ(r.recorder->snapshots.size(), 2u);
    EXPECT_EQ(r.recorder->snapshots[0], (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
    EXPECT_EQ(r.recorder->snapshots[1], (std::pair<std::uint64_t, std::uint64_t>{50, 50}));
}

TEST(ClassicVisit, OwnerAndSerialLimitsFailTheTickBeforeItRuns) {
    Rig r;
    r.core().actors->set_tick_counter(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(r.rt().step_tick(false).error(), "The work presentation serial is exhausted.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime::testing
