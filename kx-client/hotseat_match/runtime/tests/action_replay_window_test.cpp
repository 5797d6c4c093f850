// The action-replay window over tick reports: its states, the hits it folds
// with the positions among them, the qualification by the policy, the
// bounded capture of a completed action, and a computer match whose
// qualifying action is captured, stops the clock and re-simulates.
#include "kx/client/hotseat_match/runtime/action_replay_window.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"

#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

using State = ActionReplayWindow::State;
using engine::TickHit;
using engine::TickOutcome;

TickOutcome hits(std::initializer_list<std::int32_t> values) {
    TickOutcome r;
    for (const std::int32_t v : values) r.hits.push_back(TickHit{0, v, true, false});
    return r;
}
TickOutcome new_turn(std::uint8_t team, std::uint8_t kelbo) {
    TickOutcome r;
    r.turn_event = 1;
    r.turn_team = team;
    r.turn_kelbo = kelbo;
    return r;
}
TickOutcome completion(std::uint8_t kind = 0) {
    TickOutcome r;
    r.completion = 0;
    r.kind = kind;
    return r;
}
ReplayPolicy automatic(std::uint16_t sum, std::uint8_t count, bool extra = false) {
    return ReplayPolicy{1, sum, count, extra};
}

// A window and the tick it stands at.
struct Stepper {
    ActionReplayWindow window;
    ReplayPolicy policy = automatic(100, 3);
    std::uint64_t serial = 10;
    bool busy = false;
    std::uint8_t phase = 1;
    bool step(const TickOutcome& r) { return window.step(r, WindowTick{++serial, busy, phase}, policy); }
};

TEST(ActionReplayWindow, OpensOnTheOwnedTurnsHitsCountsOnEvidenceAndClosesAgain) {
    Stepper w;
    EXPECT_EQ(w.window.state(), State::Idle);
    w.step(hits({5}));  // nobody owns the window yet
    EXPECT_EQ(w.window.state(), State::Idle);
    w.step(new_turn(1, 2));
    EXPECT_EQ(w.window.owner_team(), 1);
    EXPECT_EQ(w.window.owner_kelbo(), 2);
    EXPECT_EQ(w.window.state(), State::Idle);

    // Hits open it a tick back; without evidence or a busy kelbo it stays open.
    w.step(hits({5}));
    EXPECT_EQ(w.window.state(), State::Open);
    EXPECT_EQ(w.window.first_tick(), w.serial - 1);
    EXPECT_TRUE(w.window.marked());
    EXPECT_EQ(w.window.sum(), 5);
    EXPECT_EQ(w.window.count(), 1u);
    // A marker starts the count from this tick.
    TickOutcome marker;
    marker.markers = {3};
    w.step(marker);
    EXPECT_EQ(w.window.state(), State::Counting);
    const std::uint64_t marked_at = w.serial;
    EXPECT_EQ(w.window.marker_tick(), marked_at);
    // Counting for 1000 ticks keeps it; the 1001st closes it.
    w.serial = marked_at + 999;
    w.step({});
    EXPECT_EQ(w.window.state(), State::Counting);
    w.step({});
    EXPECT_EQ(w.window.state(), State::Idle);
    EXPECT_FALSE(w.window.marked());

    // Hits while the kelbo is busy, or with event 1060, count at once; so
    // does event 1061 alone once open.
    for (const auto& [busy, event] : {std::pair{true, 0u}, std::pair{false, 1060u}}) {
        Stepper b;
        b.step(new_turn(2, 1));
        b.busy = busy;
        TickOutcome r = hits({7});
        if (event != 0) r.events = {event};
        b.step(r);
        EXPECT_EQ(b.window.state(), State::Counting) << busy << " " << event;
    }
    Stepper e;
    e.step(new_turn(2, 1));
    e.step(hits({7}));
    TickOutcome event_1061;
    event_1061.events = {1061};
    e.step(event_1061);
    EXPECT_EQ(e.window.state(), State::Counting);

    // A new turn closes it and clears the count; so does the frozen end.
    e.step(new_turn(3, 1));
    EXPECT_EQ(e.window.state(), State::Idle);
    EXPECT_EQ(e.window.sum(), 0);
    EXPECT_EQ(e.window.owner_team(), 3);
    e.step(hits({4}));
    ASSERT_EQ(e.window.state(), State::Open);
    e.phase = sim::turn_phase::kMatchOver;
    e.step({});
    EXPECT_EQ(e.window.state(), State::Idle);

    // The base visit of a replayed command: a fire opens an idle window at
    // its tick; a release closes it only while nothing is marked.
    ActionReplayWindow v;
    v.base_visit_fire(40);
    EXPECT_EQ(v.state(), State::Open);
    EXPECT_EQ(v.first_tick(), 40u);
    v.base_visit_fire(50);
    EXPECT_EQ(v.first_tick(), 40u);
    v.base_visit_release();
    EXPECT_EQ(v.state(), State::Idle);
    Stepper m;
    m.step(new_turn(1, 1));
    m.step(hits({2}));
    m.window.base_visit_release();
    EXPECT_EQ(m.window.state(), State::Open);  // marked by its hit
}

TEST(ActionReplayWindow, PositionsTakeEffectBeforeTheHitAtThem) {
    Stepper w;
    w.policy = ReplayPolicy{2, 0, 0, false};
    w.step(new_turn(1, 1));
    // Hits 10, 20 (excluded from the count), 30 (not counted), 40: the reset
    // before the second drops the first; the completion before the fourth
    // records what came before it; the owner cleared before the fourth
    // leaves it unfolded, and the new turn at the end owns what follows.
    TickOutcome r = hits({10, 20, 30, 40});
    r.hits[1].excluded = true;
    r.hits[2].counted = false;
    r.reset = 1;
    r.completion = 3;
    r.owner_clear = 3;
    r.new_turns = {engine::TickTurnStart{4, 2, 5}};
    EXPECT_TRUE(w.step(r));
    ASSERT_TRUE(w.window.completed().has_value());
    EXPECT_EQ(*w.window.completed(), (CompletedCount{0, 20}));
    EXPECT_EQ(w.window.sum(), 20);
    EXPECT_EQ(w.window.owner_team(), 2);
    EXPECT_EQ(w.window.owner_kelbo(), 5);
    EXPECT_EQ(w.window.state(), State::Idle);  // mode 2 closes at every completion
}

TEST(ActionReplayWindow, QualificationFollowsTheModeTheLimitsTheKindAndTheExtraFlag) {
    struct Case {
        const char* name;
        ReplayPolicy policy;
        std::initializer_list<std::int32_t> values;
        std::uint8_t kind;
        bool qualifies;
        bool idle_after;
    };
    const Case cases[] = {
        {"sum reaches its limit", automatic(100, 3), {40, 70}, 2, true, true},
        {"small sum of a strike", automatic(100, 3), {10, 20}, 2, false, false},
        {"small sum with the extra flag", automatic(100, 3, true), {10, 20}, 2, true, true},
        {"small sum of a projectile", automatic(100, 3), {10, 20}, 1, true, true},
        {"small sum unarmed", automatic(100, 3), {10, 20}, 0, true, true},
        {"count reaches its limit", automatic(100, 3), {1, 1, 1}, 3, true, true},
        {"no damage of a projectile", automatic(100, 3), {0}, 1, false, false},
        {"automatic replays off", ReplayPolicy{0, 100, 3, false}, {40, 70}, 2, false, true},
        {"off, rule unmet", ReplayPolicy{0, 100, 3, false}, {10, 20}, 2, false, false},
        {"off until preparation", ReplayPolicy{2, 100, 3, false}, {40, 70}, 1, false, true},
        {"off until preparation, rule unmet", ReplayPolicy{2, 100, 3, false}, {10}, 2, false, true},
    };
    for (const Case& c : cases) {
        Stepper w;
        w.policy = c.policy;
        w.step(new_turn(1, 1));
        w.step(hits(c.values));
        EXPECT_TRUE(w.step(completion(c.kind))) << c.name;
        EXPECT_EQ(w.window.qualified(), c.qualifies) << c.name;
        EXPECT_EQ(w.window.state() == State::Idle, c.idle_after) << c.name;
    }

    // An unmarked window, or none open, completes nothing.
    Stepper idle;
    idle.step(new_turn(1, 1));
    EXPECT_FALSE(idle.step(completion()));
    EXPECT_FALSE(idle.window.completed().has_value());
    EXPECT_EQ(ReplayPolicy::from_options(250u | 3u << 16 | 1u << 24), automatic(250, 3));
    EXPECT_EQ(ReplayPolicy::from_options(250u | 3u << 16), (ReplayPolicy{0, 250, 3, false}));
}

// A recorded sample runtime whose window the test feeds reports at chosen ticks.
struct Captured {
    std::unique_ptr<NormalHotseatRuntime> runtime;
    explicit Captured(kx::replay::ReplayLimits limits = kx::replay::ReplayLimits::caps()) {
        const auto start = testing::sample_start();
        auto match = std::make_unique<preparation::EngineMatchRuntime>(start);
        RuntimeServices services;
        services.clock = std::make_shared<testing::FakeClock>();
        services.recorder = std::move(LogRecorder::create(*match, limits).value());
        runtime = NormalHotseatRuntime::new_reusing(std::move(match), start->resources, std::move(services)).value();
        runtime->set_replay_policy(automatic(1, 1));
        (void)runtime->step_action_window(new_turn(1, 1));
    }
    NormalHotseatRuntime& rt() { return *runtime; }
    // The window opens at `first`; the action completes `length` ticks later.
    bool act(std::uint64_t first, std::uint64_t length) {
        runtime->core().actors->set_tick_counter(first + 1);
        (void)runtime->step_action_window(hits({30}));
        runtime->core().actors->set_tick_counter(first + length);
        return runtime->step_action_window(completion());
    }
};

TEST(ActionReplayWindow, ACompletedActionIsCapturedOnlyInsideTheBoundedWindow) {
    Captured c;
    ASSERT_TRUE(c.act(1'000, 3'000));
    const auto kept = c.rt().completed_action();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->first_tick, 1'000u);
    EXPECT_EQ(kept->last_tick, 4'000u);
    EXPECT_EQ(kept->anchor_log.lock(), kept->log);
    ASSERT_FALSE(kept->log->snapshots.empty());
    EXPECT_EQ(kept->log->snapshots.back().tick, 4'000u);
    EXPECT_EQ(kept->log->snapshots.back().bytes, c.rt().encode_snapshot(nullptr).value().bytes);
    EXPECT_TRUE(c.rt().action_qualified());
    EXPECT_EQ(c.rt().completed_action_error(), std::nullopt);

    // One tick longer is refused, the kept action dropped and its
    // qualification cleared; so is one ending past tick 1,000,000.
    for (const auto& [first, length] : {std::pair<std::uint64_t, std::uint64_t>{5'000, 3'001}, {998'000, 2'001}}) {
        Captured refused;
        ASSERT_TRUE(refused.act(1'000, 100));
        ASSERT_NE(refused.rt().completed_action(), nullptr);
        EXPECT_FALSE(refused.act(first, length));
        EXPECT_EQ(refused.rt().completed_action(), nullptr);
        EXPECT_FALSE(refused.rt().action_qualified());
        EXPECT_EQ(refused.rt().completed_action_error(), std::string(kOutsideReplayWindow));
        // The next action inside the window is kept again.
        Captured again;
        EXPECT_TRUE(again.act(998'000, 2'000));
    }

    // A recorder that failed gives its text instead.
    kx::replay::ReplayLimits no_command = kx::replay::ReplayLimits::caps();
    no_command.max_commands = 0;
    Captured failing(no_command);
    (void)failing.rt().submit_classic_command(action::Pause{1}, std::nullopt);
    ASSERT_TRUE(failing.rt().replay_error().has_value());
    EXPECT_FALSE(failing.act(1'000, 50));
    EXPECT_EQ(failing.rt().completed_action(), nullptr);
    EXPECT_EQ(failing.rt().completed_action_error(), failing.rt().replay_error());
}

// Two computer teams under automatic replays, played by the frame clock:
// the first qualifying action stops the ticks right after it, and its log
// re-simulates from the match's start, and from its anchor, to the end.
TEST(ActionReplayWindow, AComputerMatchsQualifyingActionStopsTheClockAndReSimulates) {
    // The sample's weapons blast too little to hurt anyone; these reach.
    auto blasting = std::make_shared<preparation::PreparedHotseatStart>(*testing::prepare_sample_start(std::nullopt, true));
    for (auto& w : blasting->setup.weapons) w.action[0] = 120;
    const std::shared_ptr<const preparation::PreparedHotseatStart> start = blasting;
    auto match = std::make_unique<preparation::EngineMatchRuntime>(start);
    auto clock = std::make_shared<testing::FakeClock>();
    RuntimeServices services;
    services.clock = clock;
    services.recorder = std::move(LogRecorder::create(*match).value());
    auto rt = NormalHotseatRuntime::new_reusing(std::move(match), start->resources, std::move(services)).value();
    rt->store_replay_options(250u | 3u << 16 | 1u << 24);
    rt->set_replay_stop(true);
    ui::Context ctx;
    rt->activated(1);
    std::uint64_t before_last_frame = 0;
    for (int pass = 0; pass < 4'000 && !rt->action_qualified(); ++pass) {
        before_last_frame = rt->committed_tick();
        clock->advance(std::chrono::milliseconds(100));
        ui::RawInput raw;
        (void)ctx.run_ui(std::move(raw), [&](const ui::Context& c) { rt->logic(c); }, [](ui::Ui&) {});
        ASSERT_EQ(rt->failure(), std::nullopt);
        ASSERT_LT(rt->committed_tick(), 20'000u) << "no action qualified";
    }
    ASSERT_TRUE(rt->action_qualified()) << rt->completed_action_error().value_or("");
    const auto action = rt->completed_action();
    ASSERT_NE(action, nullptr);
    // The clock stopped right after the action's tick: the frame's ticks
    // after it stay banked.
    EXPECT_EQ(action->last_tick, rt->committed_tick());
    EXPECT_TRUE(rt->last_tick().qualified);
    const std::uint64_t ran = rt->committed_tick() - before_last_frame;
    ASSERT_GE(ran, 1u);
    ASSERT_LE(ran, 5u);
    EXPECT_EQ(rt->tick_bank(), std::chrono::milliseconds(100 - 20 * static_cast<int>(ran)));
    EXPECT_LT(action->first_tick, action->last_tick);

    auto fresh = std::make_unique<preparation::EngineMatchRuntime>(start);
    auto replayed = NormalHotseatRuntime::new_reusing(std::move(fresh), start->resources).value();
    ReplayExecution replay = check_replay_identity(std::move(replayed), *action->log).value();
    while (replay.running()) ASSERT_TRUE(run_replay_range(replay, replay.final_tick));
    ASSERT_TRUE(replay.matched.has_value());
    EXPECT_EQ(replay.matched->tick, action->last_tick);

    ActionReplayPreparation job;
    job.log = action->log;
    job.start = start;
    job.anchor = action->anchor;
    job.anchor_log = action->anchor_log;
    job.target_tick = action->first_tick;
    auto prepared = action_replay_preparer(job);
    ASSERT_TRUE(prepared && prepared->has_value()) << (prepared ? prepared->error() : "cancelled");
    EXPECT_EQ((*prepared)->runtime->committed_tick(), action->first_tick);
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
