#include "kx/client/hotseat_match/engine/weapons/special_weapons.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"
#include "kx/client/hotseat_match/engine/turns/round_environment.hpp"
#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"
#include "kx/sim/actor_messages.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::NumberedPoses;

// Kelbo 1 of team 1, the active kelbo, holds the Nuclear Bomb (weapon record
// 1) in its use state 105 with its countdown run out.
struct Nuclear : testing::WorkingMatch<> {
    NumberedPoses poses;
    SynchronousPrincipals principals;
    ActorStepServices services;
    sim::MovementTerrain terrain;

    explicit Nuclear(std::int32_t stock = -1) {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        core->weapons.push_back(PreparedWeaponRecord{47, 0, 0, -1});
        core->configuration.nuclear = {64, 1, -1};
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        s.turn.config.retreat = 5;
        SlotControls& c = core->controls.slots[0];
        c.current_selection = true;
        c.descriptor = 1;
        c.animal[0] = 47;
        c.animal[3] = 1;
        c.animal[4] = 1;
        c.animal[5] = 1;
        TeamControls& team = core->controls.teams[0];
        team.remembered_entry = 0;
        core->controls.entry_weapons[0] = 47;
        team.stock[47] = stock;
        core->actors->shared[sim::shared_word::kWaterline] = 500;
        core->actors->slots[0].movement.words[W::kMode] = 105;
        reset();
    }
    SlotControls& ctl() { return controls.slots[0]; }
    std::uint32_t mode() const { return actors->slots[0].movement.words[W::kMode]; }
    std::expected<bool, std::string> principal() {
        const SynchronousVisit v{poses, principals, services, terrain, false, false, false};
        return visit_nuclear_principal(*flow, v, 0);
    }
    std::vector<std::array<std::uint32_t, 4>> requests(std::uint32_t code) const {
        std::vector<std::array<std::uint32_t, 4>> out;
        for (const JournalRequest& r : journal->requests)
            if (r.payload[0] == code) out.push_back(r.payload);
        return out;
    }
};

// The use raises the water 64 rows over the following ticks and the kelbo
// waits in the Nuclear action until the rise is over; leaving it ends the
// action, and an unlimited stock stays unlimited.
TEST(NuclearBomb, UseRaisesTheWaterAndTheKelboWaitsForIt) {
    Nuclear n;
    auto used = n.principal();
    ASSERT_TRUE(used) << used.error();
    EXPECT_FALSE(*used);
    EXPECT_EQ(n.requests(1060), (std::vector<std::array<std::uint32_t, 4>>{{1060, 1, 1, 47}}));
    EXPECT_EQ(n.mode(), kNuclearActionState);
    const Environment& env = n.state.environment;
    EXPECT_EQ(env.water_start, 500 << 16);
    EXPECT_EQ(env.water_target, 436 << 16);
    EXPECT_EQ(env.water_progress, 0);
    EXPECT_EQ(env.water_coefficient, 10);
    EXPECT_EQ(env.environmental_progress, 0);
    EXPECT_EQ(env.environmental_value, 10);
    EXPECT_EQ(env.mode, kNuclearRiseMode);
    EXPECT_TRUE(n.journal->nuclear);
    const std::int32_t x = static_cast<std::int32_t>(n.actors->slots[0].movement.words[W::kX]);
    EXPECT_EQ(env.nuclear, (std::array<std::int32_t, 5>{1, x, 500 << 16, x, 500 << 16}));
    EXPECT_EQ(n.ctl().pending_ammunition, 1);
    EXPECT_EQ(n.actors->slots[0].movement.words[W::kPhysicsOn], 1u);
    // The retreat time: none of its own (negative), then the scheme's.
    EXPECT_EQ(n.state.turn.retreat_bound, 5000);
    // The sound went out as message 12 (team, sound 5, kind 3) and was drained.
    EXPECT_FALSE(n.requests(sim::message_kind::kEffectSound).empty());

    // The kelbo waits while the rise runs ...
    for (int tick = 0; tick < 3; ++tick) {
        auto waiting = n.principal();
        ASSERT_TRUE(waiting);
        EXPECT_FALSE(*waiting);
        EXPECT_EQ(n.mode(), kNuclearActionState);
    }
    EXPECT_TRUE(n.requests(request_kind::kWeaponUse).empty());
    // ... and stands on the first tick that finds it over.
    n.state.environment.mode = 0;
    auto finished = n.principal();
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_TRUE(*finished);
    EXPECT_EQ(n.mode(), 101u);
    EXPECT_EQ(n.requests(request_kind::kWeaponUse),
              (std::vector<std::array<std::uint32_t, 4>>{{request_kind::kWeaponUse, 1, 1, 47}}));
    EXPECT_EQ(n.controls.teams[0].stock[47], -1);
    EXPECT_EQ(n.ctl().pending_ammunition, 0);
    EXPECT_EQ(n.ctl().animal[0], 0);
}

// With its release override set the kelbo raises the water and plays the
// sound without entering the Nuclear action, then finishes through 106 and
// 107; a limited stock loses the bomb.
TEST(NuclearBomb, ReleaseOverrideFinishesThroughItsHoldStates) {
    Nuclear n(2);
    n.actors->slots[0].further[0] = 1;
    ASSERT_TRUE(n.principal());
    EXPECT_EQ(n.mode(), 106u);
    EXPECT_EQ(n.ctl().remaining, 0);
    EXPECT_EQ(n.state.environment.mode, kNuclearRiseMode);
    EXPECT_FALSE(n.journal->nuclear);
    auto r = n.principal();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(n.mode(), 107u);
    r = n.principal();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(*r);
    EXPECT_EQ(n.mode(), 101u);
    EXPECT_EQ(n.controls.teams[0].stock[47], 1);
    EXPECT_EQ(n.requests(request_kind::kWeaponUse).size(), 1u);
}

// A waterline of 100 rows raised by 150 rows has its target at 0, not below.
TEST(NuclearBomb, WaterTargetStopsAtTheTop) {
    Nuclear n;
    n.actors->shared[sim::shared_word::kWaterline] = 100;
    raise_nuclear_water(*n.work, 150);
    EXPECT_EQ(n.state.environment.water_target, 0);
    EXPECT_EQ(n.state.environment.water_start, 100 << 16);
}

// The environment's progress ends the Nuclear rise: the mode word goes back
// to 0 once the water has reached its target.
TEST(NuclearBomb, RiseEndsWithTheEnvironmentProgress) {
    Nuclear n;
    raise_nuclear_water(*n.work, 64);
    int ticks = 0;
    while (n.state.environment.mode != 0 && ticks < 1000) {
        ASSERT_TRUE(water_rise_step(*n.flow));
        ++ticks;
    }
    EXPECT_EQ(n.actors->shared[sim::shared_word::kWaterline], 436u);
    EXPECT_GE(ticks, 499);
    EXPECT_LE(ticks, 501);
}

TEST(NuclearBomb, BookkeepingAndRefusals) {
    // Actions left: the turn's controls end; all used: they stay as they were.
    for (const std::int32_t allowed : {1, 2}) {
        Nuclear n;
        ASSERT_TRUE(visit_nuclear_actor(*n.flow, n.poses, 0, 1, allowed));
        EXPECT_EQ(n.state.turn.controls_ended, allowed == 2 ? 1 : 0) << allowed;
    }
    // A positive retreat time of the bomb counts beside the scheme's.
    {
        Nuclear n;
        n.core->configuration.nuclear.retirement_ms = 7000;
        ASSERT_TRUE(visit_nuclear_actor(*n.flow, n.poses, 0, 1, 1));
        EXPECT_EQ(n.state.turn.retreat_bound, 7000);
    }
    // Entering the action with another weapon selected.
    {
        Nuclear n;
        n.ctl().descriptor = 0;
        auto r = visit_nuclear_actor(*n.flow, n.poses, 0, 1, 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "The retained Nuclear action lost its checked physical selection.");
    }
    // The entry clears the pose countdown it waited on.
    {
        Nuclear n;
        n.ctl().remaining = 4;
        ASSERT_TRUE(visit_nuclear_actor(*n.flow, n.poses, 0, 1, 1));
        EXPECT_EQ(n.mode(), kNuclearActionState);
        EXPECT_EQ(n.ctl().remaining, 0);
    }
    // A kelbo whose queue holds 64 messages: the drain before the sound
    // takes them into the journal first, so the sound still finds room and
    // follows them.
    {
        Nuclear n;
        sim::PreparedControl& kelbo = n.actors->slots[0];
        while (sim::post_message(kelbo, 1, 0, 0, 0)) {}
        ASSERT_EQ(kelbo.message_count(), 64u);
        NormalNuclearActor actor(*n.flow, n.poses, 0);
        ASSERT_TRUE(actor.effect(kNuclearSound));
        EXPECT_EQ(n.actors->slots[0].message_count(), 0u);
        ASSERT_FALSE(n.journal->requests.empty());
        EXPECT_EQ(n.journal->requests.back().payload[0], sim::message_kind::kEffectSound);
        EXPECT_GE(n.journal->requests.size(), 65u);
    }
    // Request 1061 that does not fit the journal ends the action with its text.
    {
        Nuclear n;
        n.ctl().pending_ammunition = 1;
        n.journal->requests.resize(RequestJournal::kMaxRequests);
        auto r = end_special_action(*n.flow, 0);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "movement session: invalid match detached request budget");
    }
    // An empty slot.
    {
        Nuclear n;
        auto r = visit_nuclear_actor(*n.flow, n.poses, 3, 1, 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "movement session: invalid match actor slot");
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
