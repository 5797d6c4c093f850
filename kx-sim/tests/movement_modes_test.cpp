/*
 * Checks how a prepared kelbo control moves through its pose queue and its modes, and the order in
 * which a mobility tool is started. Poses wait in a ring behind a current pose; entering a mode
 * rewrites movement words, may pick another pose and appends messages, so the tests read these
 * results back together. Many cases overwrite single words of a spawned kelbo to reach a state
 * directly, without passing through earlier modes. Failures are returned as values and compared by
 * their exact text. The last part drives enter_mobility_mode against a recording fake.
 */
#include "kx/sim/movement_modes.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "kx/testkit/kelbo.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// Reads message_count() entries, so whatever lies in the slots beyond the count stays out of a
// comparison. The result keeps the posting order.
std::vector<std::uint32_t> kinds(const PreparedControl& c) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < c.message_count(); ++i) out.push_back(c.messages[i].kind);
    return out;
}

// The ring has sixteen slots but accepts fifteen waiting poses. The current pose is held apart
// from them and still shows provider 48 after the fifteenth.
TEST(PoseQueue, FifteenWaitingPosesFillTheRing) {
    PreparedControl c = testkit::spawned_kelbo(10, 10);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(provider_phase_enqueue(c.movement, PoseRecord{0, 100u + i, 1, 0, 1}), true);
    EXPECT_EQ(current_pose(c.movement).provider, 48u);
    // Here a full ring is a plain false, not an error; enqueue_match_pose turns the same condition
    // into an error.
    EXPECT_EQ(provider_phase_enqueue(c.movement, PoseRecord{0, 200, 1, 0, 1}), false);
    auto full = enqueue_match_pose(c, PoseRecord{0, 200, 1, 0, 1});
    ASSERT_FALSE(full);
    EXPECT_EQ(to_string(full.error()), "unavailable prepared movement profile: ordinary match provider queue full");
    // Provider 0 is reported as bad metadata although the ring is still full, so the record is
    // checked before the room for it.
    EXPECT_EQ(to_string(enqueue_match_pose(c, PoseRecord{0, 0, 1, 0, 1}).error()),
              "unavailable prepared movement profile: ordinary match provider metadata");
    const PoseRecord two[3]{};
    EXPECT_EQ(to_string(set_match_provider(c, true, two).error()),
              "unavailable prepared movement profile: match provider append count");
    // The write index must stay within 0..15. Sixteen, one past the last slot, is an error and
    // does not wrap to slot 0.
    c.movement.words[W::kWriteIndex] = 16;
    EXPECT_EQ(to_string(provider_phase_enqueue(c.movement, PoseRecord{}).error()),
              "provider cursor +0x1c is outside its sixteen slots: 0x10");
}

TEST(PoseQueue, PhaseCrossingAWholeCycleHandsOver) {
    PreparedControl c{};
    set_current_pose(c.movement, PoseRecord{0xFFF0, 5, 0x10000, 1, 1});
    // With nothing waiting, the pose stays and its phase runs past the cycle length: 0xFFF0 + 0x20
    // = 0x10010.
    ASSERT_TRUE(provider_phase_step(c.movement, 0x20));
    EXPECT_EQ(current_pose(c.movement).phase, 0x10010u);
    set_current_pose(c.movement, PoseRecord{0xFFF0, 5, 0x10000, 1, 1});
    ASSERT_TRUE(provider_phase_enqueue(c.movement, PoseRecord{0, 6, 0x10000, 1, 1}));
    // The next pose starts at the whole delta of 0x20, not at the 0x10 by which the old phase
    // passed 0x10000.
    ASSERT_TRUE(provider_phase_step(c.movement, 0x20));
    // The carried delta (0x20) runs on in the next pose.
    EXPECT_EQ(current_pose(c.movement), (PoseRecord{0x20, 6, 0x10000, 1, 1}));
    set_current_pose(c.movement, PoseRecord{0, 5, 0x10000, 0, 0});
    ASSERT_TRUE(provider_phase_enqueue(c.movement, PoseRecord{0, 6, 1, 1, 1}));
    EXPECT_EQ(to_string(provider_phase_step(c.movement, 0x20).error()), "provider phase divisor is zero");
    // A rate of 0 gives way at once with no carried delta.
    set_current_pose(c.movement, PoseRecord{7, 5, 0, 1, 1});
    // The failed step left the queue alone and set_current_pose does not clear it, so the pose
    // taken up here is the one queued before the error.
    ASSERT_TRUE(provider_phase_step(c.movement, 0x20));
    EXPECT_EQ(current_pose(c.movement), (PoseRecord{0, 6, 1, 1, 1}));
}

TEST(MovementModes, TransitionTable) {
    struct Edge {
        std::uint32_t from, to;
        bool allowed;
    };
    // A row covers one direction from one source: 116 can be entered from 124 but not from 125.
    const Edge edges[] = {
        {101, 102, true}, {101, 117, true},  {102, 117, true},  {117, 118, true}, {118, 119, true},  {123, 119, true},
        {119, 123, true}, {101, 118, false}, {102, 118, false}, {116, 123, true}, {101, 123, true},  {118, 123, false},
        {124, 116, true}, {125, 116, false}, {101, 125, true},  {110, 126, true}, {113, 125, true},  {113, 102, false},
        {122, 119, true}, {131, 126, true},  {131, 125, false}, {111, 124, true}, {120, 102, false}, {127, 126, false},
    };
    for (const auto& e : edges) {
        PreparedControl c = testkit::spawned_kelbo(10, 10);
        // Writing the mode word directly puts the kelbo in the source mode without that mode's
        // entry effects, so each row tests its edge alone.
        c.movement.words[W::kMode] = e.from;
        auto r = enter(c, e.to);
        EXPECT_EQ(r.has_value(), e.allowed) << e.from << "->" << e.to;
        if (e.allowed) {
            EXPECT_EQ(c.movement.words[W::kMode], e.to);
        } else if (!r) {
            // Modes print in hex, so 101 to 118 reads 0x65->0x76. The check of r above keeps
            // error() from being called on a success when the expectation has already failed.
            EXPECT_EQ(to_string(r.error()), fmt::format("unavailable prepared entry {:#x}->{:#x}", e.from, e.to));
        }
    }
}

TEST(MovementModes, EnteringAMovePostsAndResets) {
    PreparedControl c = testkit::spawned_kelbo(10, 10);
    c.movement.words[W::kJumpKind] = 1;
    ASSERT_TRUE(enter(c, mode::kWindUp));
    ASSERT_TRUE(enter(c, mode::kAirborne));
    EXPECT_EQ(c.movement.words[W::kFootprintClass], 11u);
    EXPECT_EQ(c.movement.words[W::kNotAirborne], 0u);
    EXPECT_EQ(current_pose(c.movement).provider, 27u);
    // 117: left, cleared, queued, entered, flag; 118: left, footprint ×2, cleared, queued, voice, entered, flag.
    EXPECT_EQ(kinds(c), (std::vector<std::uint32_t>{1, 2, 3, 7, 8, 1, 4, 5, 2, 3, 9, 7, 8}));
    // Index 10 is the voice of the second entry: the first entry posts five messages (0 to 4), the
    // second eight (5 to 12).
    EXPECT_EQ(c.messages[10].values, (std::array<std::uint32_t, 3>{1, 25, 1}));
    c.movement.words[W::kEntryTail] = 5;
    EXPECT_EQ(to_string(enter(c, mode::kLanding).error()), "unavailable prepared entry tail +0x22c=0x5");
    EXPECT_TRUE(enter(c, mode::kFastFall));  // skips the tail check
}

TEST(MovementModes, StandingPlaysTheTransitionPose) {
    PreparedControl c = testkit::spawned_kelbo(10, 10);
    // Leaving pose 265 for standing calls for pose 297, which is looked up among the supplied
    // resources. It goes into index 17, so the count is raised to 18 to take it in.
    c.resources[17] = PoseEntry{1, 297, 0x10000, 0, 1};
    c.resource_count_low = 18;
    set_current_pose(c.movement, PoseRecord{0, 265, 0x10000, 0, 1});
    c.movement.words[W::kMode] = 119;
    ASSERT_TRUE(enter(c, mode::kStanding));
    EXPECT_EQ(current_pose(c.movement).provider, 297u);
    EXPECT_EQ(kinds(c), (std::vector<std::uint32_t>{1, 10, 2, 3, 7, 8}));
    // With the provider word set, 271 plays nothing.
    PreparedControl d = testkit::spawned_kelbo(10, 10);
    d.provider_word = 1;
    set_current_pose(d.movement, PoseRecord{0, 271, 0x10000, 0, 1});
    ASSERT_TRUE(enter(d, mode::kStanding));
    EXPECT_EQ(current_pose(d.movement).provider, 271u);
    // A missing pose fails the entry.
    PreparedControl e = testkit::spawned_kelbo(10, 10);
    // Pose 94 calls for pose 97 (0x61), which this control does not hold. A needed transition pose
    // is reported, not skipped.
    set_current_pose(e.movement, PoseRecord{0, 94, 0x10000, 0, 1});
    EXPECT_EQ(to_string(enter(e, mode::kStanding).error()), "movement metadata resource 0x61 is not supplied");
}

TEST(MovementModes, GettingUpDrawsAVoice) {
    PreparedControl c = testkit::spawned_kelbo(10, 10);
    c.movement.words[W::kMode] = 125;
    c.movement.words[W::kSpeechPending] = 1;
    std::uint32_t random = 0;
    // One draw is made and the advanced state is written back to the caller: 0 becomes 1013904223,
    // the same value as lcg_advance(0).
    ASSERT_TRUE(enter_fall(c, mode::kGettingUp, &random));
    EXPECT_EQ(random, 1013904223u);
    EXPECT_EQ(current_pose(c.movement).provider, 438u);
    const auto& voice = c.messages[c.message_count() - 3];
    EXPECT_EQ(voice.kind, 9u);
    // The low byte of the draw is 95; 95 % 6 = 5, plus 11 gives 16. The formula can yield 11 to
    // 16.
    EXPECT_EQ(voice.values[1], (1013904223u & 255u) % 6 + 11);
}

// The speed 0x48000 is 4.5 pixels per tick in 16.16 fixed point, split by the sine and cosine of
// the launch angle; a negative vy goes up. The first row gives about 4.5 × 0.5 = 2.25 across and
// 4.5 × 0.87 = 3.9 up.
TEST(MovementModes, JumpLaunchVelocities) {
    struct Case {
        std::int32_t kind;
        std::uint32_t boost, flag;
        std::int32_t vx, vy;
    };
    // The flag raises the speed by half. The second row scales the speed before fixed_mul, while
    // the boosted last row applies 3 / 2 to the product, and rounding makes that order matter in
    // an exact comparison.
    const Case cases[] = {
        {1, 0, 0, fixed_mul(0x48000, 0x8003), -fixed_mul(0x48000, 0xDDB1)},
        {1, 0, 1, fixed_mul(0x6C000, 0x8003), -fixed_mul(0x6C000, 0xDDB1)},
        {-1, 0, 0, -fixed_mul(0x48000, 0x2C77), -fixed_mul(0x48000, 0xFC1B)},
        {0, 0, 0, 0, -0x48000},
        {0, 1, 1, -(fixed_mul(0x48000, 0x1017) * 3 / 2), -(fixed_mul(0x48000, 0xFF7E) * 3 / 2)},
    };
    for (const auto& k : cases) {
        PreparedControl c = testkit::spawned_kelbo(10, 10);
        c.jump_flag = k.flag;
        c.movement.words[W::kJumpKind] = static_cast<std::uint32_t>(k.kind);
        c.movement.words[W::kJumpBoost] = k.boost;
        c.movement.words[W::kMode] = mode::kWindUp;
        // Phase 0x10000 is one whole cycle, so the wind-up is already complete and a single
        // apply_mode_rule call launches the kelbo.
        set_current_pose(c.movement, PoseRecord{0x10000, 24, 1, 0, 1});
        ASSERT_TRUE(apply_mode_rule(c));
        EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kVx]), k.vx) << k.kind << k.boost;
        EXPECT_EQ(static_cast<std::int32_t>(c.movement.words[W::kVy]), k.vy) << k.kind << k.boost;
        EXPECT_EQ(c.movement.words[W::kMode], mode::kAirborne);
    }
}

TEST(MovementModes, EngineDrivenEntry) {
    PreparedControl c = testkit::spawned_kelbo(10, 10);
    const PoseRecord pose{0, 500, 1, 0, 1};
    // The pose brought by the caller becomes the current one at once, replacing the spawned
    // provider 48.
    ASSERT_TRUE(enter_match_pose_inner(c, 109, true, std::span(&pose, 1), std::nullopt));
    EXPECT_EQ(c.movement.words[W::kMotionFlags], 0x400000u);
    EXPECT_EQ(c.movement.words[W::kFootprintClass], 10u);
    EXPECT_EQ(current_pose(c.movement).provider, 500u);
    EXPECT_EQ(c.aux[0], 1u);
    ASSERT_TRUE(enter_match_pose_inner(c, 101, false, {}, std::nullopt));
    EXPECT_EQ(c.movement.words[W::kMotionFlags], 0xE46200u);
    // Mode 120 is refused with the same arguments that let 101 through just above.
    EXPECT_EQ(to_string(enter_match_pose_inner(c, 120, false, {}, std::nullopt).error()),
              "unavailable prepared movement profile: ordinary match mode/provider");
    ASSERT_TRUE(enter_match_pose_inner(c, 122, false, {}, MatchPoseContext{50, true, 9}));
    // As 16.16 fractions, 0x8000 is one half and 52428 is just under 0.8.
    EXPECT_EQ(c.movement.words[W::kWindShare], 0x8000u);
    EXPECT_EQ(c.movement.words[W::kVelocityRetention], 52428u);
    EXPECT_EQ(c.optional_words[1].value, 9u);
    // A pending value of 1 blocks even mode 101, which was accepted earlier in this test.
    c.movement.words[W::kPendingValue] = 1;
    EXPECT_EQ(to_string(enter_match_pose_inner(c, 101, false, {}, std::nullopt).error()),
              "unavailable prepared movement profile: ordinary match entry tail");
}

// Pairs of neighbouring draws pin the exact edge between two fidgets: 10081 still gives 48 and
// 10082 already gives 51. A draw wider than 16 bits must also land on a fidget.
TEST(MovementModes, WeightedFidgetBoundaries) {
    EXPECT_EQ(weighted_fidget(0), 48u);
    EXPECT_EQ(weighted_fidget(10081), 48u);
    EXPECT_EQ(weighted_fidget(10082), 51u);
    EXPECT_EQ(weighted_fidget(63518), 84u);
    EXPECT_EQ(weighted_fidget(63519), 87u);
    EXPECT_EQ(weighted_fidget(0x1FFFF), 90u);
}

}  // namespace
}  // namespace kx::sim

namespace kx::sim {
namespace {

// Stands in for the match: it logs each step by name so that a test can compare the whole order,
// and slot 4 holds the one kelbo. The table member is built before the constructor body runs, so
// it can be cleared and filled there.
class RecordingWorld : public MobilityWorld {
public:
    RecordingWorld() {
        ActorTable::clear(*table);
        table->slots[4] = testkit::spawned_kelbo(10, 10, 1, 5);
    }
    ActorTable& actors() override { return *table; }
    std::expected<void, std::string> check_tool_start(std::size_t, std::uint32_t tool) override {
        calls.push_back("check");
        if (tool == 99) return std::unexpected(std::string("The tool cannot start here."));
        return {};
    }
    // Notes the first message kind at the moment of draining, which proves that the message was
    // posted before the drain. The queue is not emptied, so the test can still read the message
    // values afterwards.
    std::expected<void, std::string> drain_slot(std::size_t slot) override {
        calls.push_back("drain");
        drained_kind = table->slots[slot].messages[0].kind;
        return {};
    }
    void mark_mobility_tool(std::size_t) override { calls.push_back("mark"); }
    std::expected<void, std::string> enter(std::size_t, std::uint32_t target) override {
        calls.push_back("enter " + std::to_string(target));
        return {};
    }
    std::unique_ptr<ActorTable> table = std::make_unique<ActorTable>();
    std::vector<std::string> calls;
    std::uint32_t drained_kind = 0;
};

TEST(MobilityMode, StartsThroughTheWorldInOrder) {
    RecordingWorld world;
    ASSERT_TRUE(enter_mobility_mode(world, 4, 1));
    EXPECT_EQ(world.calls, (std::vector<std::string>{"check", "drain", "mark", "enter 111"}));
    EXPECT_EQ(world.drained_kind, message_kind::kEffectSound);
    EXPECT_EQ(world.table->slots[4].messages[0].values, (std::array<std::uint32_t, 3>{1, 35, 3}));
    RecordingWorld refused;
    // Tool 99 fails the check, and the log shows that nothing was drained, marked or entered after
    // that.
    EXPECT_EQ(enter_mobility_mode(refused, 4, 99).error(), "The tool cannot start here.");
    EXPECT_EQ(refused.calls, std::vector<std::string>{"check"});
    RecordingWorld empty;
    // Slot 5 was cleared and never filled, so it is rejected as a match actor.
    EXPECT_EQ(enter_mobility_mode(empty, 5, 1).error(), "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace kx::sim
