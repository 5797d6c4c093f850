// The Parachute, the Bungee and the Teleport: the mobility host's guards,
// the per-tick visit through the synchronous visits, and the Teleport's
// transfer.
#include "kx/client/hotseat_match/engine/tools/mobility_tools.hpp"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/actor_messages.hpp"

#include "mobility_match.hpp"
#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using Mobility = testing::MobilityMatch;
using testing::px;
constexpr std::string_view kInvalidSlot = "movement session: invalid match actor slot";

TEST(MobilityHost, GuardsOfTheBorrowedSlotAndTheActor) {
    Mobility t;
    NormalMobilityContext c = t.host();
    // The slot guard comes first for the record's words, the actor guard for
    // the actor's words; `try_position` has only the actor's.
    EXPECT_EQ(c.spring_1d8(1).error(), kMobilityNotBorrowed);
    EXPECT_EQ(c.set_rest_1d4(1, 5).error(), kMobilityNotBorrowed);
    EXPECT_EQ(c.value_d0(1).error(), kConstraintNotBorrowed);
    EXPECT_EQ(c.attach_c8(1, 0, 0).error(), kConstraintNotBorrowed);
    EXPECT_EQ(c.collision_mask(1, 7).error(), kInvalidSlot);
    EXPECT_EQ(c.try_position(1, px(20), px(20)).error(), kInvalidSlot);
    EXPECT_EQ(c.bank_voice(48, 5).error(), kInvalidSlot);
    ASSERT_TRUE(c.set_spring_1d8(0, 77));
    EXPECT_EQ(*c.spring_1d8(0), 77);

    // The view needs the registry-force clearance (word 1110).
    ASSERT_TRUE(c.view(0));
    t.kelbo().rope_reach_cache().flag = 0;
    EXPECT_EQ(c.view(0).error(), "The actual registry-force constructor clearance is unavailable.");

    // A held pose keeps its phase; word 460 turns the impulse off.
    sim::PoseRecord held = sim::current_pose(t.kelbo().movement);
    held.rate = 5;
    held.phase = 9;
    sim::set_current_pose(t.kelbo().movement, held);
    ASSERT_TRUE(c.provider_phase(0, 0x4000));
    EXPECT_EQ(sim::current_pose(t.kelbo().movement).phase, 9u);
    t.w(W::kMotionScale) = 0x10000;
    t.w(W::kVx) = 0;
    t.w(W::kPhysicsSuspended) = 1;
    ASSERT_TRUE(c.detach_impulse_114(0, 3276, 0));
    EXPECT_EQ(t.w(W::kVx), 0u);
    t.w(W::kPhysicsSuspended) = 0;
    ASSERT_TRUE(c.detach_impulse_114(0, 3276, 0));
    EXPECT_EQ(t.w(W::kVx), 3276u);
}

TEST(MobilityHost, AFullQueueIsLeftAsItWas) {
    Mobility t;
    NormalMobilityContext c = t.host();
    for (std::size_t i = 0; i < sim::kMessageCapacity; ++i) ASSERT_TRUE(sim::post_message(t.kelbo(), 9, 0, 0, 0));
    const sim::PreparedControl before = t.kelbo();
    auto r = c.bank_voice(0, 5);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "movement actor slot 0: movement request capacity exceeded");
    EXPECT_EQ(std::memcmp(&before, &t.kelbo(), sizeof before), 0);
}

// The Parachute opens at a fall of 8 pixels a tick, not at 7.99; its use is
// paid for at once and the kelbo glides in state 122.
TEST(MobilityVisit, ParachuteOpensAtEightPixelsATick) {
    for (const auto& [vy, opens] : {std::pair{0x80000u, true}, std::pair{0x7FFFFu, false}}) {
        Mobility t(mobility_kind::kParachute);
        t.w(W::kY) = static_cast<std::uint32_t>(px(300));
        t.w(W::kMode) = sim::mode::kAirborne;
        t.w(W::kVy) = vy;
        auto r = t.visit(true);
        ASSERT_TRUE(r) << sim::to_string(r.error()) << " " << t.detail();
        EXPECT_EQ(t.mode() == 122, opens) << vy;
        if (!opens) continue;
        EXPECT_EQ(t.record().phase, 4u);
        EXPECT_EQ(t.controls.slots[0].animal[0], 0);  // the use is over
        EXPECT_EQ(t.controls.teams[0].stock[static_cast<std::size_t>(t.controls.slots[0].descriptor)], 2);
        EXPECT_EQ(t.codes(), (std::vector<std::uint32_t>{1060, 1061}));
        EXPECT_EQ(t.state.turn.retreat_bound, 1500);
    }
}

// The Bungee's drop scan as the kelbo walks off the floor's edge: over open
// ground all 70 probes are free and the drop is 420 pixels; a probe that
// reaches the waterline ends the scan unadmitted. With a fall distance of 12
// a drop of 6 pixels is just enough to engage (rest length 5.25 − 50
// pixels); one of 0 is not.
TEST(MobilityVisit, BungeeScanAndItsEngagementThreshold) {
    struct Case {
        std::int32_t waterline;  // rows below the kelbo's, or none
        std::int32_t rest;
        bool engaged;
    };
    for (const Case& k :
         {Case{2000, (px(420) * 7 >> 3) - px(50), true}, Case{9, (px(6) * 7 >> 3) - px(50), true}, Case{3, 0, false}}) {
        Mobility t(mobility_kind::kBungee, {{0, 100, 600}}, 90);
        t.kelbo().rope_reach_cache().value = k.waterline == 2000 ? 40 : 12;
        t.actors->shared[sim::shared_word::kWaterline] =
            static_cast<std::uint32_t>(k.waterline == 2000 ? 2000 : (t.floor_y >> 16) + k.waterline);
        for (int i = 0; i < 60 && (t.mode() == 101 || t.mode() == 102); ++i) {
            t.kelbo().input_1024 = 1;
            auto r = t.visit();
            ASSERT_TRUE(r) << sim::to_string(r.error()) << " " << t.detail();
        }
        EXPECT_EQ(t.record().rest1d4, k.rest) << k.waterline;
        EXPECT_EQ(t.mode() == 121, k.engaged) << k.waterline << " " << t.mode();
        if (k.engaged) {
            EXPECT_EQ(t.record().phase, 3u);
        }
    }
}

// On the Bungee left and right together cancel: no impulse and both inputs
// cleared. One alone pushes by a twentieth of a pixel.
TEST(MobilityVisit, LeftAndRightCancelOnTheBungee) {
    for (const auto& [left, right, vx] : {std::tuple{1u, 1u, 0u}, std::tuple{0u, 1u, 3276u}}) {
        Mobility t(mobility_kind::kBungee);
        t.w(W::kY) = static_cast<std::uint32_t>(px(300));
        t.w(W::kMode) = 121;
        t.record().phase = 3;
        t.w(W::kMotionScale) = 0x10000;
        t.w(W::kVx) = 0;
        t.w(W::kInput1023) = left;
        t.kelbo().input_1024 = right;
        t.w(W::kPhysicsSuspended) = 0;
        NormalMobilityContext c = t.host(mobility_kind::kBungee);
        bool teleported = false;
        auto r = visit_mobility_actor(c, false, teleported);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(*r);
        EXPECT_EQ(t.w(W::kVx), vx);
        EXPECT_EQ(t.w(W::kInput1023), 0u);
        EXPECT_EQ(t.kelbo().input_1024, 0u);
        EXPECT_EQ(t.kelbo().aux[1], vx != 0 ? 1u : 0u);
    }
}

// Through the tick: the turn's kelbo finishing its teleport ends its action,
// on the tick whose clock reaches 0x10000 and not on the one before.
TEST(MobilityTick, TheTurnKelboFinishingATeleportCompletesTheAction) {
    // Two teams, as the turn controller's selection pause needs.
    Mobility t;
    t.begin(2, {{0, 256, 600}}, {{0, 100}, {8, 200}});
    MatchCore& core = *t.core;
    core.state.turn.phase = sim::turn_phase::kActive;
    core.state.turn.set_active(sim::TurnOwner{1, 1});
    core.state.turn.remaining = 30000;
    core.state.controller.controller_position = RetainedPosition{true, 100 << 16, 594 << 16};
    core.controls.teams[0].selected_kelbo = 1;
    PreparedWeaponRecord tool{static_cast<std::uint8_t>(mobility_kind::kTeleport), 14, 0, 1500};
    tool.tool_kind = static_cast<std::int32_t>(mobility_kind::kTeleport);
    core.weapons.push_back(tool);
    SlotControls& s = core.controls.slots[0];
    s.current_selection = true;
    s.descriptor = static_cast<std::int32_t>(core.weapons.size() - 1);
    s.animal[0] = static_cast<std::int32_t>(mobility_kind::kTeleport);
    core.controls.teams[0].stock[static_cast<std::size_t>(s.descriptor)] = 3;
    core.actors->slots[0].rope_reach_cache() = sim::OptionalWord{1, 40};
    core.actors->slots[0].movement.words[W::kMode] = 111;
    MobilityRecord& record = core.controls.slots[0].mobility;
    record.phase = 2;
    record.clock180 = 0xFE36 - 458;
    core.controls.slots[0].target = TargetChoice{true, px(200), t.floor_y};
    EngineTickPhases phases(t.m.footprints, t.m.captions);
    auto outcome = tick_match(core, {}, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_FALSE(outcome->action_complete);
    EXPECT_EQ(core.actors->slots[0].movement.words[W::kMode], 111u);
    EXPECT_EQ(core.controls.slots[0].mobility.clock180, 0xFE36);
    outcome = tick_match(core, {}, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->action_complete);
    EXPECT_EQ(core.actors->slots[0].movement.words[W::kMode], 101u);
    EXPECT_EQ(core.controls.slots[0].mobility.phase, 0u);
}

// A Teleport moves its kelbo on the visit whose clock passes 0x8000 and ends
// on the visit that reaches 0x10000, 144 visits in all; the kelbo's movement
// control is stepped after each.
TEST(MobilityVisit, TeleportMovesAtTheHalfAndEndsAtTheFullClock) {
    Mobility t;
    t.w(W::kMode) = 111;
    t.record().phase = 2;
    t.controls.slots[0].pending_ammunition = 1;
    t.controls.slots[0].target = TargetChoice{true, px(200), t.floor_y};
    const std::int32_t x0 = static_cast<std::int32_t>(t.w(W::kX));
    int moved_at = -1;
    for (int i = 1; i <= 144; ++i) {
        auto r = t.visit();
        ASSERT_TRUE(r) << i << " " << sim::to_string(r.error()) << " " << t.detail();
        if (moved_at < 0 && static_cast<std::int32_t>(t.w(W::kX)) != x0) moved_at = i;
        if (i < 144) {
            EXPECT_EQ(t.mode(), 111u) << i;
        }
    }
    EXPECT_EQ(moved_at, 72);  // 72 × 458 = 32976 passes 0x8000
    EXPECT_EQ(static_cast<std::int32_t>(t.w(W::kX)), px(200));
    EXPECT_EQ(t.mode(), 101u);
    EXPECT_EQ(t.record().phase, 0u);
    EXPECT_EQ(t.controls.slots[0].pending_ammunition, 0);
    EXPECT_TRUE(t.context.actor_steps.teleport_finished);
    EXPECT_EQ(t.services.steps, 144);

    // Without a destination the visit fails.
    Mobility lost;
    lost.w(W::kMode) = 111;
    auto r = lost.visit();
    ASSERT_FALSE(r);
    EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid mobility synchronous actor visit");
    EXPECT_EQ(lost.detail(), "The admitted Teleport actor has no retained world destination.");
}

TEST(TeleportTransfer, TheClockPassesTheHalfAndFinishes) {
    Mobility t;
    t.w(W::kMode) = 111;
    NormalMobilityContext c = t.host();
    t.record().clock180 = 0x7E35;
    auto before = step_teleport_transfer(c, 0, {px(200), t.floor_y});
    ASSERT_TRUE(before);
    EXPECT_EQ(*before, TeleportStep{});
    EXPECT_EQ(t.record().clock180, 0x7FFF);
    const std::uint32_t mask = t.w(W::kMotionFlags);
    t.record().clock180 = 0x7E36;
    auto half = step_teleport_transfer(c, 0, {px(200), t.floor_y});
    ASSERT_TRUE(half) << half.error();
    EXPECT_EQ(*half, (TeleportStep{true, true, true, false}));
    EXPECT_EQ(t.w(W::kMotionFlags), mask);  // the kelbo's own mask is back
    EXPECT_EQ(static_cast<std::int32_t>(t.w(W::kX)), px(200));
    t.record().clock180 = 0xFE35;
    ASSERT_TRUE(step_teleport_transfer(c, 0, {px(200), t.floor_y}));
    EXPECT_EQ(t.mode(), 111u);
    t.record().clock180 = 0xFE36;
    auto done = step_teleport_transfer(c, 0, {px(200), t.floor_y});
    ASSERT_TRUE(done) << done.error();
    EXPECT_TRUE(done->finished);
    EXPECT_EQ(t.mode(), 101u);
    EXPECT_EQ(step_teleport_transfer(c, 1, {0, 0}).error(), kMobilityNotBorrowed);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
