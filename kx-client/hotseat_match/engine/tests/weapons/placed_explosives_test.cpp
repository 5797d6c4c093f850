#include "kx/client/hotseat_match/engine/weapons/placed_explosives.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/sim/vectors.hpp"

#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::command;
using testing::NumberedPoses;
using testing::px;
using W = sim::KelboMovementWords;

// Records every launch made on a kelbo's behalf; `failure` refuses them.
struct RecordingPlacedLaunch : AttachedLaunchServices {
    std::vector<std::pair<std::size_t, LaunchRequest>> launched;
    std::optional<std::string> failure;
    [[nodiscard]] StepValue<std::size_t> launch_projectile(TickWork&, std::size_t weapon, const LaunchRequest& r,
                                                           std::string_view) override {
        if (failure) return std::unexpected(*failure);
        launched.emplace_back(weapon, r);
        return launched.size();
    }
    [[nodiscard]] StepResult explode_flagged_projectiles(TurnFlow&, std::string_view) override { return {}; }
};

PreparedWeaponRecord placed_weapon(std::uint8_t id, std::uint8_t kind, std::int32_t state, std::int32_t speed) {
    PreparedWeaponRecord r{id, 2, 0, 2000};
    r.commands.placed_state = state;
    r.commands.placed_speed = speed;
    r.commands.placed_body_kind = kind;
    return r;
}

// Kelbo 1 of team 1 at rest in mode 101 holds the placed weapon of record 1.
struct Placing : testing::WorkingMatch<> {
    NumberedPoses poses;
    RecordingPlacedLaunch launch;
    PlacedServices services{poses, launch};

    explicit Placing(PreparedWeaponRecord selected) {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        core->weapons.push_back(selected);
        SlotControls& c = core->controls.slots[0];
        c.current_selection = true;
        c.descriptor = 1;
        c.animal[0] = selected.weapon_number;
        c.animal[4] = 1;
        c.animal[5] = 1;
        c.fuse = 2;
        c.bounce = 1;
        core->controls.teams[0].stock[1] = 3;
        core->controls.teams[0].remembered_entry = 0;
        core->controls.entry_weapons[0] = 1;
        auto& w = core->actors->slots[0].movement.words;
        w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
        w[W::kMode] = 101;
        reset();
    }
    SlotControls& ctl() { return controls.slots[0]; }
    std::uint32_t mode() const { return actors->slots[0].movement.words[W::kMode]; }
    void facing(std::int32_t f) { actors->slots[0].movement.words[W::kFacing] = static_cast<std::uint32_t>(f); }
    std::size_t requests(std::uint32_t code) const {
        std::size_t n = 0;
        for (const JournalRequest& r : journal->requests) n += r.payload[0] == code ? 1 : 0;
        return n;
    }
};

TEST(PlacedDrop, SpeedAndDirection) {
    EXPECT_EQ(placed_drop_speed(50, 0), 32768);
    EXPECT_EQ(placed_drop_speed(33, 3), 21626);  // 33 × 65536 / 100, toward zero
    EXPECT_EQ(placed_drop_speed(50, 1), kMineDropSpeed);
    EXPECT_EQ(placed_drop_speed(0, 1), 3276);
    for (const std::int32_t facing : {1, -1}) {
        const auto [x, y] = sim::phase_vector(facing < 0 ? 0x999A : 0x6666);
        const auto [vx, vy] = placed_drop_velocity(32768, facing);
        EXPECT_EQ(vx, static_cast<std::int32_t>(((std::int64_t{32768} * x) >> 16) * 24)) << facing;
        EXPECT_EQ(vy, static_cast<std::int32_t>(((std::int64_t{32768} * -std::int64_t{y}) >> 16) * 24)) << facing;
        EXPECT_EQ(vx > 0, facing > 0);  // forward
        EXPECT_LT(vy, 0);               // and a little up
    }
    // Only the Voda Vizivud is thrown from an attachment.
    EXPECT_EQ(placed_class(0), (PlacedClass{2, 0, 2}));
    EXPECT_EQ(placed_class(1), (PlacedClass{2, 0, 1}));
    EXPECT_EQ(placed_class(2), (PlacedClass{1, 2, 2}));
    EXPECT_EQ(placed_class(3), (PlacedClass{2, 0, 2}));
}

TEST(PlacedDeployment, RefusalsAndTheThrownKind) {
    struct Case {
        PreparedWeaponRecord record;
        std::int32_t descriptor;
        std::string error;  // empty: not handled
    };
    const Case cases[] = {
        {placed_weapon(17, 0, 1, 50), 7, std::string(placed_text::kUnavailable)},
        {placed_weapon(17, 0, 2, 50), 1, std::string(placed_text::kNoProfile)},
        {placed_weapon(38, 1, 0, 0), 1, std::string(placed_text::kMismatch)},  // Vovu Didu as a Mine
        {placed_weapon(34, 2, 0, 0), 1, ""},                                   // thrown, not deployed
        {placed_weapon(17, 9, 0, 0), 1, std::string(placed_text::kAdmittedDeployment)},
    };
    for (const Case& c : cases) {
        Placing p(c.record);
        p.ctl().descriptor = c.descriptor;
        auto r = check_placed_deployment(*p.flow, p.services, 0, true);
        if (c.error.empty()) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_FALSE(*r);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.error);
        }
        EXPECT_TRUE(p.launch.launched.empty());
    }
    // The mismatch still names the body kind's weapon in hand.
    Placing mismatch(placed_weapon(38, 1, 0, 0));
    ASSERT_FALSE(check_placed_deployment(*mismatch.flow, mismatch.services, 0, true));
    EXPECT_EQ(mismatch.ctl().animal[0], 18);
}

// Deployed at once (from the air or an attachment) the drop goes with the
// packet's fuse and bounce, a single placement ends the use with request
// 1061, and a Mine drops at its fixed speed whatever the descriptor says.
TEST(PlacedDeployment, DeployNowDropsAndEndsTheUse) {
    for (const std::uint8_t kind : {0, 1}) {
        Placing p(placed_weapon(kind == 1 ? 18 : 17, kind, 1, 50));
        p.facing(-1);
        auto r = check_placed_deployment(*p.flow, p.services, 0, true);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(*r);
        ASSERT_EQ(p.launch.launched.size(), 1u);
        const LaunchRequest& q = p.launch.launched[0].second;
        const std::int32_t speed = kind == 1 ? 3276 : 32768;
        const auto [vx, vy] = placed_drop_velocity(speed, -1);
        EXPECT_EQ(q.vx, vx);
        EXPECT_EQ(q.vy, vy);
        EXPECT_LT(q.vx, 0);
        EXPECT_EQ(q.extra, (std::array<std::uint32_t, 2>{60, 3000}));  // bounce byte 1, fuse byte 2
        EXPECT_EQ(p.ctl().charge, speed);
        EXPECT_EQ(p.requests(1061), 1u);
        EXPECT_EQ(p.ctl().animal[0], 0);
        EXPECT_EQ(p.controls.teams[0].stock[1], 2);
    }
    // The fuse byte at its ends: 0 is a second, 5 no fuse.
    for (const auto& [fuse, ms] : {std::pair{0, 1000u}, std::pair{5, 0u}}) {
        Placing p(placed_weapon(17, 0, 0, 0));
        p.ctl().fuse = static_cast<std::uint8_t>(fuse);
        ASSERT_TRUE(check_placed_deployment(*p.flow, p.services, 0, true));
        ASSERT_EQ(p.launch.launched.size(), 1u);
        EXPECT_EQ(p.launch.launched[0].second.extra[1], ms) << fuse;
        EXPECT_EQ(p.launch.launched[0].second.vx, 0);  // no fixed speed: it just drops
    }
    // A launch that fails fails the deployment.
    Placing refused(placed_weapon(17, 0, 1, 50));
    refused.launch.failure = std::string(kPlacedRootRefusal);
    auto r = check_placed_deployment(*refused.flow, refused.services, 0, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kPlacedRootRefusal);
}

// From an attachment only body kind 2 reads as class 1 and goes to the
// throw; the others are deployed.
TEST(PlacedDeployment, AttachedUseByBodyKind) {
    for (const std::uint8_t kind : {0, 1, 3}) {
        Placing p(placed_weapon(kPlacedWeapons[kind], kind, 0, 0));
        auto used = use_attached_placed(*p.flow, p.services, 0);
        ASSERT_TRUE(used) << used.error();
        EXPECT_TRUE(*used) << int{kind};
        EXPECT_EQ(p.launch.launched.size(), 1u) << int{kind};
    }
    // The Voda Vizivud reads as (1, 2, 2) in the weapon table too, so the
    // rope's throw takes it: a kelbo at rest throws it straight down with
    // strength 0, 14 pixels below itself, and the use ends.
    Placing voda(placed_weapon(34, 2, 1, 0));
    EXPECT_EQ(weapon_class(voda.core->weapons[1]), (WeaponClass{1, 2, 2}));
    auto thrown = use_attached_placed(*voda.flow, voda.services, 0);
    ASSERT_TRUE(thrown) << thrown.error();
    EXPECT_TRUE(*thrown);
    ASSERT_EQ(voda.launch.launched.size(), 1u);
    const auto& [weapon, q] = voda.launch.launched[0];
    const auto& w = voda.actors->slots[0].movement.words;
    EXPECT_EQ(weapon, 1u);
    EXPECT_EQ((std::array{q.x, q.y, q.vx, q.vy}),
              (std::array{static_cast<std::int32_t>(w[W::kX]), static_cast<std::int32_t>(w[W::kY]) + px(14), 0, 0}));
    EXPECT_EQ(voda.requests(1061), 1u);
    EXPECT_EQ(voda.ctl().animal[0], 0);
}

// The placing stages on the ground: bending down (105), the drop, standing
// up (106 for five ticks), done (107) and back to 101 with the use ended. A
// Vovu Didu has no placing pose.
TEST(PlacedVisit, StagesFromBendingToDone) {
    Placing p(placed_weapon(17, 0, 1, 50));
    p.ctl().animal[4] = 0;  // no further use: the kelbo stands afterwards
    ASSERT_TRUE(start_placed_weapon(*p.flow, p.services, 0));
    EXPECT_EQ(p.mode(), 105u);
    EXPECT_EQ(p.ctl().shot_phase, 2);
    EXPECT_EQ(p.ctl().remaining, 1);
    auto step = visit_placed_actor(*p.flow, p.services, 0);
    ASSERT_TRUE(step) << step.error();
    EXPECT_EQ(*step, (PrincipalOutcome{false, true}));
    ASSERT_EQ(p.launch.launched.size(), 1u);
    EXPECT_EQ(p.mode(), 106u);
    EXPECT_EQ(p.ctl().shot_phase, 3);
    EXPECT_EQ(p.ctl().remaining, 5);
    for (int tick = 0; tick < 5; ++tick) ASSERT_TRUE(visit_placed_actor(*p.flow, p.services, 0));
    EXPECT_EQ(p.mode(), 107u);
    EXPECT_EQ(p.ctl().shot_phase, 4);
    step = visit_placed_actor(*p.flow, p.services, 0);
    ASSERT_TRUE(step) << step.error();
    EXPECT_TRUE(step->finished);
    EXPECT_EQ(p.mode(), 101u);
    EXPECT_EQ(p.ctl().shot_phase, 0);
    EXPECT_EQ(p.requests(1061), 1u);

    // With uses left the kelbo goes back to aiming.
    Placing again(placed_weapon(17, 0, 1, 50));
    ASSERT_TRUE(start_placed_weapon(*again.flow, again.services, 0));
    for (int tick = 0; tick < 7; ++tick) ASSERT_TRUE(visit_placed_actor(*again.flow, again.services, 0));
    EXPECT_EQ(again.mode(), 103u);
    EXPECT_EQ(again.ctl().shot_phase, 0);

    // A kelbo knocked out of its stage's mode ends the use.
    Placing knocked(placed_weapon(18, 1, 0, 0));
    ASSERT_TRUE(start_placed_weapon(*knocked.flow, knocked.services, 0));
    knocked.actors->slots[0].movement.words[W::kMode] = 101;
    step = visit_placed_actor(*knocked.flow, knocked.services, 0);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->finished);
    EXPECT_TRUE(knocked.launch.launched.empty());
    EXPECT_EQ(knocked.requests(1061), 1u);

    Placing didu(placed_weapon(38, 3, 0, 0));
    auto r = start_placed_weapon(*didu.flow, didu.services, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), placed_text::kNotPlaceable);
}

// Through the tick: the fire of the active kelbo starts the placing, the
// kelbo bends down, drops the Dynamite into the projectile table and stands
// up; the use ends with the stock taken.
TEST(PlacedVisit, DynamiteIsPlacedThroughTheTick) {
    testing::ProjectileMatch pm;
    auto& core = *pm.core;
    core.terrain.roof = 0;
    PreparedWeaponRecord dynamite = placed_weapon(17, 0, 1, 50);
    dynamite.projectile = ProjectileDescriptor{};
    dynamite.projectile->primary.body.primary_fuse = 3000;
    core.weapons.push_back(dynamite);
    const auto descriptor = static_cast<std::int32_t>(core.weapons.size() - 1);
    auto& words = core.actors->slots[0].movement.words;
    words[W::kVx] = words[W::kVy] = words[W::kInWater] = words[W::kFurtherMotion] = words[W::kGravityActing] = 0;
    words[W::kMode] = 101;
    SlotControls& c = testing::hold_weapon_in_active_turn(core, descriptor);
    c.animal[0] = 17;  // in hand
    c.animal[5] = 1;
    core.controls.teams[0].selected_kelbo = 1;
    core.controls.teams[0].stock[static_cast<std::size_t>(descriptor)] = 2;
    core.controls.teams[0].remembered_entry = 0;
    core.controls.entry_weapons[0] = static_cast<std::int16_t>(descriptor);
    NumberedPoses poses;
    EngineTickPhases phases(pm.m.footprints, pm.m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    phases.set_projectile_footprint(pm.projectile_foot);
    phases.set_object_footprint(pm.object_foot);
    const std::vector<MatchCommand> fire{command(command_kind::kFirePressed)};
    auto outcome = tick_match(core, fire, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    bool dropped = false;
    EXPECT_GE(core.controls.slots[0].shot_phase, 2);  // placing
    for (int tick = 0; tick < 20; ++tick) {
        outcome = tick_match(core, {}, 0, phases);
        ASSERT_TRUE(outcome) << tick << ": " << outcome.error();
        for (const MatchProjectile& r : core.state.projectiles)
            dropped = dropped || (!r.empty() && r.weapon == descriptor);
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(core.controls.slots[0].animal[0], 0);
    EXPECT_EQ(core.controls.slots[0].shot_phase, 0);
    EXPECT_EQ(core.controls.teams[0].stock[static_cast<std::size_t>(descriptor)], 1);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
