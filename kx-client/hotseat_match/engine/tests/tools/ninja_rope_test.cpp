#include "kx/client/hotseat_match/engine/tools/ninja_rope.hpp"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/tools/constraint_host.hpp"
#include "kx/client/hotseat_match/engine/weapons/special_weapons.hpp"
#include "kx/client/hotseat_match/engine/weapons/weapon_commands.hpp"
#include "kx/client/hotseat_match/engine/turns/world_hooks.hpp"
#include "kx/sim/vectors.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
namespace kind = command_kind;
using testing::command;
using testing::px;
constexpr std::int32_t kCeiling = 500;  // solid rows 500..509 over the floor at 600

// Records every launch instead of flying it.
struct RecordingRopeLaunch : AttachedLaunchServices {
    std::vector<LaunchRequest> requests;
    StepValue<std::size_t> launch_projectile(TickWork&, std::size_t, const LaunchRequest& request,
                                             std::string_view) override {
        requests.push_back(request);
        return requests.size() - 1;
    }
    StepResult explode_flagged_projectiles(TurnFlow&, std::string_view) override { return {}; }
};

// Refuses the first asks, admits the rest, and records what was asked.
struct CountedPlacement : ConstraintPlacement {
    std::size_t refuse_first = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    std::expected<bool, std::string> admit(sim::ActorTable& actors, std::size_t slot, std::int32_t x,
                                           std::int32_t y) override {
        asked.emplace_back(x, y);
        if (asked.size() <= refuse_first) return false;
        actors.slots[slot].movement.words[W::kX] = static_cast<std::uint32_t>(x);
        actors.slots[slot].movement.words[W::kY] = static_cast<std::uint32_t>(y);
        return true;
    }
};

PreparedWeaponRecord rope_record() {
    PreparedWeaponRecord r{kRopeWeapon, 0};
    r.tool_kind = 29;
    r.rope = RopeProfile{1500, 0};
    return r;
}

// Slot 0 (team 1) standing at (50, 594) below a ceiling, the active kelbo
// with the rope selected (in stock, in hand, its aim gate open); a second
// weapon, when given, is selected once the kelbo hangs.
struct Rope : testing::WorkingMatch<> {
    testing::NumberedPoses poses;
    RecordingRopeLaunch launch;
    sim::MovementTerrain view;
    std::optional<PreparedWeaponRecord> second;

    explicit Rope(std::optional<PreparedWeaponRecord> other = std::nullopt,
                  const PreparedWeaponRecord& selected = rope_record())
        : second(other) {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        for (std::int32_t y = kCeiling; y < kCeiling + 10; ++y)
            for (std::int32_t x = 0; x < 256; ++x) core->terrain.set_solid(x, y, true);
        core->weapons.push_back(selected);
        MatchState& s = core->state;
        s.turn.phase = sim::turn_phase::kActive;
        s.turn.set_active(sim::TurnOwner{1, 1});
        s.turn.config.retreat = 3;
        SlotControls& c = core->controls.slots[0];
        c.current_selection = true;
        c.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
        c.animal[0] = selected.weapon_number;
        c.animal[4] = 1;  // the use setting: one use
        c.animal[5] = 1;
        core->controls.teams[0].stock[core->weapons.size() - 1] = 2;
        if (second) {
            core->weapons.push_back(*second);
            core->controls.teams[0].stock[core->weapons.size() - 1] = 2;
        }
        auto& w = core->actors->slots[0].movement.words;
        w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
        w[W::kMode] = 101;
        w[W::kX] = static_cast<std::uint32_t>(px(50));
        w[W::kY] = static_cast<std::uint32_t>(px(594));
        w[W::kContinuationLock] = 1;
        reset();
        view.terrain = core->terrain.mask();
        view.footprint = m.foot.mask();
        view.class_mask = ~0u;
    }
    RopeWork rope() { return RopeWork{*flow, poses, &view, &launch}; }
    sim::PreparedControl& kelbo() { return actors->slots[0]; }
    std::uint32_t mode() { return kelbo().movement.words[W::kMode]; }
    SlotControls& ctl() { return controls.slots[0]; }
    std::expected<bool, std::string> dispatch(const MatchCommand& c) {
        RopeWork r = rope();
        return dispatch_rope_command(r, c, RopeCommandView{mode(), 0, true});
    }
    // Fires straight up and flies until the head strikes the ceiling.
    void hang() {
        ctl().aim = 0x10000;
        ASSERT_EQ(dispatch(command(kind::kFirePressed)), true);
        RopeWork r = rope();
        for (int t = 0; t < 10 && mode() != kRopeHangMode; ++t) ASSERT_TRUE(step_rope_flight(r, 0));
        ASSERT_EQ(mode(), kRopeHangMode);
        if (second) select(core->weapons.size() - 1);
    }
    void select(std::size_t record) {
        ctl().descriptor = static_cast<std::int32_t>(record);
        ctl().animal[0] = core->weapons[record].weapon_number;
    }
    std::vector<std::uint32_t> codes() const {
        std::vector<std::uint32_t> out;
        for (const auto& r : journal->requests)
            if (r.payload[0] >= 1000) out.push_back(r.payload[0]);
        return out;
    }
};

TEST(RopeFire, AimsFiresAndHangsFromTheCeiling) {
    Rope f;
    f.hang();
    // 88 pixels up the head meets row 506. The first neighbour, (-1, -1), is
    // free: the kelbo hangs from there, 87.006 pixels on 11 segments.
    const std::int32_t length = sim::normalize_vector(-px(1), px(87))->length;
    EXPECT_EQ(f.kelbo().rope_words,
              (std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(px(50)), static_cast<std::uint32_t>(px(506)),
                                            static_cast<std::uint32_t>(length), 11}));
    EXPECT_EQ(f.kelbo().rope_segments[1], static_cast<std::uint32_t>(*sim::vector_phase(-px(1), -px(87))));
    EXPECT_EQ(f.kelbo().movement.words[W::kRopeAttached], 1u);
    EXPECT_EQ(f.kelbo().movement.words[W::kEntryTail], 0u);  // no longer flying
    EXPECT_EQ(f.kelbo().movement.words[33], 1u);             // the use is committed
    EXPECT_EQ(f.kelbo().movement.words[34], 0u);             // repeat 0: its one shot taken
    EXPECT_EQ(f.kelbo().aux[3], 1u);                         // attached once
    EXPECT_EQ(f.ctl().animal[3], 1);
    EXPECT_EQ(f.ctl().pending_ammunition, 1);
    EXPECT_TRUE(f.context.rope_fired);
    ASSERT_EQ(f.context.rope_receipts.size(), 1u);
    EXPECT_EQ(f.context.rope_receipts[0].payload[7], kRopeWeapon);
    // The launch receipt, and the retreat of at least the scheme's 3 seconds.
    EXPECT_NE(std::find(f.codes().begin(), f.codes().end(), 1060u), f.codes().end());
    EXPECT_EQ(f.state.turn.retreat_bound, 3000);
}

TEST(RopeFire, RepeatCountsAndLaunchPhases) {
    struct Case {
        std::int8_t repeat;
        std::uint32_t shots;
    };
    for (const Case c : {Case{0, 1}, Case{2, 3}, Case{-1, static_cast<std::uint32_t>(-1)}}) {
        PreparedWeaponRecord r = rope_record();
        r.rope->repeat = c.repeat;
        Rope f(std::nullopt, r);
        ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
        EXPECT_EQ(f.mode(), kRopeAimMode);
        EXPECT_EQ(f.kelbo().movement.words[34], c.shots) << int{c.repeat};
    }
    EXPECT_EQ(rope_launch_phase(0x4000, -1), 0xE000u);
    EXPECT_EQ(rope_launch_phase(0x10000, 1), 0x8000u);
    EXPECT_EQ(rope_launch_phase(0x8000, 1), 0x4000u);
    // The next shot after a release leaves near straight up, toward the swing.
    EXPECT_EQ(refire_phase(0x2000), 0x9999u);
    EXPECT_EQ(refire_phase(0x0000), 0x8000u);
    EXPECT_EQ(refire_phase(0xE000), 0x6666u);
}

TEST(RopeFlight, MissesAtFullLengthAndFallsAway) {
    Rope f;
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    f.ctl().rope[0] = 90;
    f.ctl().rope[1] = 100;
    RopeWork r = f.rope();
    ASSERT_EQ(step_rope_flight(r, 0), false);
    EXPECT_EQ(f.kelbo().movement.words[W::kEntryTail], 0u);
    EXPECT_EQ(f.mode(), kRopeAimMode);
    EXPECT_EQ(f.kelbo().movement.words[W::kRopeAttached], 0u);
}

TEST(RopeFlight, AttachesAtTheFirstAcceptedNeighbourInOrder) {
    Rope f;
    f.ctl().aim = 0x10000;
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    f.ctl().rope[0] = 80;  // the next stretch reaches the ceiling
    // Each neighbour is tried, then the attachment tries the chain's end and
    // one pixel short of it: four neighbours refused in full, then (0, 0).
    CountedPlacement placement;
    placement.refuse_first = 12;
    RopeWork r = f.rope();
    r.placement = &placement;
    ASSERT_TRUE(step_rope_flight(r, 0));
    ASSERT_EQ(f.mode(), kRopeHangMode);
    ASSERT_EQ(placement.asked.size(), 14u);
    const std::vector<std::pair<std::int32_t, std::int32_t>> tried{
        placement.asked[0], placement.asked[3], placement.asked[6], placement.asked[9], placement.asked[12]};
    EXPECT_EQ(tried,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{
                  {px(49), px(593)}, {px(50), px(593)}, {px(51), px(593)}, {px(49), px(594)}, {px(50), px(594)}}));
    EXPECT_EQ(placement.asked[1], std::pair(px(50), px(594)));  // the chain's end
    EXPECT_EQ(placement.asked[2], std::pair(px(50), px(593)));  // one pixel short
}

TEST(RopeFlight, SeesACraterStagedEarlierInTheTick) {
    Rope f;
    f.ctl().aim = 0x10000;
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    f.ctl().rope[0] = 80;
    f.context.terrain_changes.queue_blast(MatchBlast{px(50), px(505), 40});
    RopeWork r = f.rope();
    ASSERT_TRUE(step_rope_flight(r, 0));
    EXPECT_NE(f.mode(), kRopeHangMode);  // the ceiling above is gone
    EXPECT_EQ(f.kelbo().movement.words[W::kEntryTail], 1u);
}

TEST(RopeFlight, ReceiptBudgetAndDescriptorAreChecked) {
    Rope f;
    RopeWork r = f.rope();
    std::array<std::uint32_t, 8> payload{1, 1, 1, 0, 0, 0, 0, 5};
    EXPECT_EQ(commit_rope_use(r, 0, payload).error(),
              "The current descriptor does not match the rope attachment424 payload.");
    payload[7] = kRopeWeapon;
    f.context.rope_receipts.resize(kMaxRopeUseReceipts);
    const std::size_t requests = f.journal->requests.size();
    EXPECT_EQ(commit_rope_use(r, 0, payload).error(), "The committed rope use receipt budget is full.");
    EXPECT_EQ(f.journal->requests.size(), requests);
    f.context.rope_receipts.resize(kMaxRopeUseReceipts - 1);
    EXPECT_TRUE(commit_rope_use(r, 0, payload));
}

TEST(RopeCommands, ReleaseMessagesWhileHanging) {
    Rope f;
    f.hang();
    ASSERT_EQ(f.dispatch(command(kind::kInput, 0, 1030)), true);
    EXPECT_EQ(f.mode(), kRopeHangMode);  // drained, still hanging
    // The input gate without its override keeps the kelbo on the rope.
    f.kelbo().walk_lock = 1;
    ASSERT_EQ(f.dispatch(command(kind::kInput, 0, 1029)), true);
    EXPECT_EQ(f.mode(), kRopeHangMode);
    f.kelbo().walk_lock = 0;
    f.actors->shared[sim::shared_word::kMatchFlags] = 0x55;
    f.kelbo().movement.words[W::kRotationPhase] = 0x12000;
    ASSERT_EQ(f.dispatch(command(kind::kInput, 0, 1029)), true);
    EXPECT_EQ(f.mode(), kRopeReleasedMode);
    EXPECT_EQ(f.kelbo().movement.words[W::kRopeAttached], 0u);
    EXPECT_EQ(f.kelbo().movement.words[W::kPendingValue], 0u);
    EXPECT_EQ(f.kelbo().movement.words[W::kAirFallDamage], 0x55u);
    EXPECT_EQ(f.ctl().rope[2], 0x9999);
    EXPECT_EQ(f.dispatch(command(kind::kInput, 0, 1030)), false);  // no longer hanging
}

TEST(RopeCommands, AimStepsWithinBoundsOnlyAtRest) {
    struct Case {
        std::uint32_t aim;
        bool up;
        std::uint32_t expected;
    };
    for (const Case c : {Case{0x10000, true, 0x10000}, Case{0x0100, false, 0}, Case{0x8000, true, 0x8200},
                         Case{0x8123, false, 0x7E00}}) {
        Rope f;
        f.ctl().aim = c.aim;
        ASSERT_EQ(f.dispatch(command(kind::kAim, 0, c.up, !c.up)), true);
        EXPECT_EQ(f.ctl().aim, c.expected) << c.aim;
        EXPECT_EQ(f.mode(), 103u);
    }
    // A locked aim does not move; it is still clamped and rounded.
    Rope locked;
    locked.ctl().aim = 0x8123;
    locked.ctl().aim_lock = 1;
    ASSERT_EQ(locked.dispatch(command(kind::kAim, 0, 1, 0)), true);
    EXPECT_EQ(locked.ctl().aim, 0x8000u);
    EXPECT_EQ(locked.mode(), 103u);
    Rope both;
    EXPECT_EQ(both.dispatch(command(kind::kAim, 0, 1, 1)), false);
    Rope sliding;
    sliding.kelbo().movement.words[W::kVy] = 1;
    sliding.ctl().aim = 0x8000;
    EXPECT_EQ(sliding.dispatch(command(kind::kAim, 0, 1, 0)), false);
    EXPECT_EQ(sliding.ctl().aim, 0x8000u);
}

TEST(RopeCommands, SteeringFlagsBecomeHangInputs) {
    Rope f;
    f.hang();
    f.kelbo().movement.words[W::kInput1023] = 1;  // left held
    ASSERT_EQ(f.dispatch(command(kind::kAim, 0, 1, 0)), true);
    EXPECT_EQ(f.kelbo().input_1025, 1u);
    EXPECT_EQ(f.kelbo().input_1026, 0u);
    EXPECT_EQ(f.kelbo().movement.words[W::kInput1023], 1u);
}

TEST(RopePoses, IdlePoseRefreshRelaxesAndFindsItsRest) {
    testing::NumberedPoses poses;
    sim::PreparedControl k{};
    k.movement.words[W::kMode] = 101;
    sim::set_current_pose(k.movement, sim::PoseRecord{0x9000, 369, 0, 0, 4});
    ASSERT_TRUE(refresh_idle_pose(k, false, poses));
    EXPECT_EQ(sim::current_pose(k.movement).phase, 0x9000u * 45875 / 65536 + 9830);
    sim::set_current_pose(k.movement, sim::PoseRecord{0x8000 + 1000, 369, 0, 0, 4});
    ASSERT_TRUE(refresh_idle_pose(k, false, poses));
    EXPECT_EQ(sim::current_pose(k.movement).phase, 0x8000u);

    EXPECT_EQ(idle_sprite_of(271, false), 274u);
    EXPECT_EQ(idle_sprite_of(271, true), std::nullopt);
    EXPECT_EQ(idle_sprite_of(100, false), 103u);
    EXPECT_TRUE(is_aiming_sprite(112));
    EXPECT_FALSE(is_aiming_sprite(109));
    const std::array<std::uint32_t, 6> flags{};
    k.movement.words[W::kIdentity1] = 7;
    EXPECT_EQ(sim::to_string(enter_idle_pose(k, flags, poses).error()), "movement session: invalid idle team identity");
}

// The engine's idle-pose hook: the held sprite's idle row, or, when that
// sprite is not prepared, the base idle poses by the teams' surrendered
// flags (the surrender sprite 271 through its transition 268 for a team
// that surrendered); the kelbo enters 101 with them. Without a row, or
// without prepared poses, nothing changes.
TEST(RopePoses, TheIdlePoseHookEntersTheIdleSprite) {
    struct Without97 : MatchPoses {
        [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
            if (number == 97) return std::unexpected("The match sprite has no pose 97.");
            return sim::PoseRecord{0, number, 1310, 0, 4};
        }
    };
    const auto provider_after = [](const MatchPoses* poses, std::uint32_t held, bool surrendered,
                                   std::uint32_t mode) -> std::vector<std::uint32_t> {
        Rope f;
        sim::ActorTable& table = *f.actors;
        table.slots[0].movement.words[W::kMode] = mode;
        sim::set_current_pose(table.slots[0].movement, sim::PoseRecord{0, held, 0, 0, 4});
        f.controls.teams[0].surrendered = surrendered ? 1 : 0;
        const WorldFootprints none{};
        WorldTurnFlowHooks hooks(none);
        hooks.set_poses(poses);
        const sim::PreparedControl before = table.slots[0];
        EXPECT_TRUE(hooks.enter_idle_pose(*f.work, table, 0));
        std::vector<std::uint32_t> out;
        if (std::memcmp(&before, &table.slots[0], sizeof before) == 0) return out;
        // The mode, then the poses queued after the held one.
        const auto& words = table.slots[0].movement;
        out.push_back(words.words[W::kMode]);
        for (std::uint32_t i = before.movement.words[W::kWriteIndex]; i != words.words[W::kWriteIndex];
             i = (i + 1) % 16)
            out.push_back(sim::ring_pose(words, i).provider);
        return out;
    };
    testing::NumberedPoses all;
    Without97 without;
    EXPECT_EQ(provider_after(&all, 94, false, 105), (std::vector<std::uint32_t>{101, 97}));
    EXPECT_EQ(provider_after(&without, 94, false, 105), (std::vector<std::uint32_t>{101, 40}));
    EXPECT_EQ(provider_after(&without, 94, true, 105), (std::vector<std::uint32_t>{101, 268, 271}));
    EXPECT_EQ(provider_after(&all, 40, true, 105), std::vector<std::uint32_t>{});  // no idle row
    EXPECT_EQ(provider_after(nullptr, 94, false, 105), std::vector<std::uint32_t>{});
    // An empty slot is the movement error.
    Rope f;
    const WorldFootprints none{};
    WorldTurnFlowHooks hooks(none);
    hooks.set_poses(&all);
    EXPECT_EQ(hooks.enter_idle_pose(*f.work, *f.actors, 5).error(), "movement session: invalid match actor slot");
}

TEST(RopeTether, PointsOfAOneSegmentRopeAndOfAFlight) {
    sim::PreparedControl k{};
    k.movement.words[W::kX] = static_cast<std::uint32_t>(px(20));
    k.movement.words[W::kY] = static_cast<std::uint32_t>(px(30));
    k.movement.words[W::kRopeAttached] = 1;
    k.movement.words[W::kPendingValue] = 1;
    k.rope_words = {static_cast<std::uint32_t>(px(20)), static_cast<std::uint32_t>(px(25)), 5 << 16, 1};
    EXPECT_EQ(rope_tether_points(k, 0, 0),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{px(20), px(25)}, {px(20), px(30)}}));
    k.rope_words[3] = 0;
    EXPECT_EQ(rope_tether_points(k, 0, 0).error(), "The committed rope has no bounded active segment storage.");
    k.movement.words[W::kRopeAttached] = 0;
    k.movement.words[W::kEntryTail] = 1;
    EXPECT_EQ(rope_tether_points(k, 40, 0x4000),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{px(20), px(30)}, {px(60), px(30)}}));
}

TEST(RopeSteering, ImpulseScaleAndTheNoImpulseWord) {
    Rope f;
    f.kelbo().movement.words[W::kMotionScale] = 0x8000;
    ASSERT_TRUE(rope_impulse(*f.actors, 0, -6553, 6553));
    EXPECT_EQ(static_cast<std::int32_t>(f.kelbo().movement.words[W::kVx]), -3277);
    EXPECT_EQ(static_cast<std::int32_t>(f.kelbo().movement.words[W::kVy]), 3276);
    f.kelbo().movement.words[W::kPhysicsSuspended] = 1;
    ASSERT_TRUE(rope_impulse(*f.actors, 0, 6553, 6553));
    EXPECT_EQ(static_cast<std::int32_t>(f.kelbo().movement.words[W::kVx]), -3277);
    EXPECT_EQ(rope_length(*f.actors, 48).error(), "The constraint binding has no rope physical slot.");
    EXPECT_EQ(rope_length_limit(*f.work, 48).error(), "The rope actor slot is unavailable.");
    EXPECT_EQ(rope_impulse(*f.actors, 4, 1, 1).error(), "movement session: invalid match actor slot");
}

TEST(RopeSteering, RefusedLengthChangeLeavesEverything) {
    Rope f;
    f.hang();
    const sim::PreparedControl before = f.kelbo();
    // Lengthened by 4 pixels the kelbo would stand in the floor's row 600.
    auto changed = update_rope_length(*f.work, 0, px(88 + 4), &f.view);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(*changed);
    EXPECT_EQ(std::memcmp(&before, &f.kelbo(), sizeof before), 0);
    changed = update_rope_length(*f.work, 0, px(88 - 4), &f.view);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(*changed);
    EXPECT_EQ(f.kelbo().rope_words[2], static_cast<std::uint32_t>(px(84)));
    EXPECT_NEAR(static_cast<std::int32_t>(f.kelbo().movement.words[W::kY]), px(590), 0x1000);
}

// The weapon used from the rope: a Grenade thrown and Dynamite dropped.
PreparedWeaponRecord grenade() {
    PreparedWeaponRecord r{5, 0};
    r.projectile = ProjectileDescriptor{};
    return r;
}
PreparedWeaponRecord dynamite() {
    PreparedWeaponRecord r{17, 0};
    r.commands.placed_state = 0;
    return r;
}

TEST(RopeAttached, DropPacketFacingFuseAndBounce) {
    Rope f(dynamite());
    f.select(f.core->weapons.size() - 1);
    f.ctl().charge = 0x10000;
    struct Case {
        std::int32_t facing;
        std::uint8_t fuse, bounce;
        std::uint32_t phase, fuse_ms, bounce_word;
    };
    for (const Case c :
         {Case{0, 4, 0, 0x6666, 5000, 30}, Case{-1, 5, 1, 0x999A, 0, 60}, Case{1, 0, 0, 0x6666, 1000, 30}}) {
        f.kelbo().movement.words[W::kFacing] = static_cast<std::uint32_t>(c.facing);
        f.ctl().fuse = c.fuse;
        f.ctl().bounce = c.bounce;
        auto packet = attached_drop_packet(*f.work, 0);
        ASSERT_TRUE(packet);
        const auto [ux, uy] = sim::phase_vector(c.phase);
        EXPECT_EQ(packet->vx, ((std::int64_t{0x10000} * ux) >> 16) * 24) << c.facing;
        EXPECT_EQ(packet->vy, ((std::int64_t{0x10000} * -uy) >> 16) * 24) << c.facing;
        EXPECT_EQ(packet->fuse_ms, c.fuse_ms);
        EXPECT_EQ(packet->bounce, c.bounce_word);
    }
}

TEST(RopeAttached, AKelboAtRestThrowsStraightDown) {
    Rope f(grenade());
    f.hang();
    f.kelbo().movement.words[W::kVx] = 0;
    f.kelbo().movement.words[W::kVy] = 0;
    f.ctl().animal[4] = f.ctl().animal[3] + 1;  // this use is the last the setting allows
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    ASSERT_EQ(f.launch.requests.size(), 1u);
    const LaunchRequest& thrown = f.launch.requests[0];
    EXPECT_EQ(thrown.vx, 0);
    EXPECT_EQ(thrown.vy, 0);
    EXPECT_EQ(thrown.x, static_cast<std::int32_t>(f.kelbo().movement.words[W::kX]));
    EXPECT_EQ(thrown.y, static_cast<std::int32_t>(f.kelbo().movement.words[W::kY]) + px(14));
    EXPECT_EQ(f.ctl().animal[0], 0);  // the use ended
    EXPECT_NE(std::find(f.codes().begin(), f.codes().end(), 1061u), f.codes().end());
    EXPECT_EQ(f.mode(), kRopeHangMode);
}

TEST(RopeAttached, DynamiteDropsFromTheRope) {
    Rope f(dynamite());
    f.hang();
    f.ctl().charge = 0;
    f.ctl().animal[4] = f.ctl().animal[3] + 1;
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    ASSERT_EQ(f.launch.requests.size(), 1u);
    EXPECT_EQ(f.launch.requests[0].vx, 0);
    EXPECT_EQ(f.launch.requests[0].vy, 0);
    EXPECT_EQ(f.mode(), kRopeHangMode);
}

TEST(RopeAttached, AThrowFromASwingLeavesAtTheKelbosSpeed) {
    Rope f(grenade());
    f.hang();
    f.kelbo().movement.words[W::kVx] = static_cast<std::uint32_t>(px(10));
    f.kelbo().movement.words[W::kVy] = 0;
    f.ctl().animal[4] = f.ctl().animal[3] + 1;
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    ASSERT_EQ(f.launch.requests.size(), 1u);
    // Strength 10.0 / 24 = 27306; the attached throw gives ((1.0 × 27306) >> 16) × 24.
    EXPECT_EQ(f.launch.requests[0].vx, 27306 * 24);
    EXPECT_EQ(f.launch.requests[0].vy, 0);
    EXPECT_EQ(f.launch.requests[0].x, static_cast<std::int32_t>(f.kelbo().movement.words[W::kX]) + px(14));
}

TEST(RopeAttached, DropSpeedsByExtraAndTheRepeatGate) {
    PreparedWeaponRecord sheep = dynamite();
    sheep.commands.animal_power = 50;  // a thrown drop: 50 % of 1.0
    PreparedWeaponRecord mine = dynamite();
    mine.commands.placed_body_kind = 1;  // a mine drops slowly
    struct Case {
        PreparedWeaponRecord record;
        std::int32_t speed;
    };
    for (const Case& c : {Case{sheep, 32768}, Case{mine, 3276}, Case{dynamite(), 32768 * 0}}) {
        Rope f(c.record);
        f.hang();
        f.ctl().animal[4] = f.ctl().animal[3] + 1;
        ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
        ASSERT_EQ(f.launch.requests.size(), 1u);
        EXPECT_EQ(f.ctl().charge, c.speed);
        const auto [ux, uy] = sim::phase_vector(0x6666);
        EXPECT_EQ(f.launch.requests[0].vx, ((std::int64_t{c.speed} * ux) >> 16) * 24) << c.speed;
        EXPECT_EQ(f.launch.requests[0].vy, ((std::int64_t{c.speed} * -uy) >> 16) * 24) << c.speed;
    }
    // A drop whose gate (animal word 1) stays set repeats: the use stays open.
    Rope f(sheep);
    f.hang();
    f.ctl().animal[1] = 3;
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    EXPECT_EQ(f.ctl().animal[0], 17);
    EXPECT_EQ(f.ctl().animal[7], 17);
    EXPECT_EQ(f.ctl().animal[2], 2);
    EXPECT_EQ(f.ctl().animal[6], 500);
    EXPECT_EQ(f.kelbo().movement.words[W::kEntryFlag], 1u);
}

TEST(RopeAttached, AStrikeFromTheRopeNeedsATargetAndItsCarrier) {
    PreparedWeaponRecord strike{15, 0};
    strike.commands.strike = WeaponCommandProfile::Strike{};
    Rope f(strike);
    f.hang();
    f.ctl().animal[4] = f.ctl().animal[3] + 1;
    EXPECT_EQ(f.dispatch(command(kind::kFirePressed)).error(),
              "Choose a world target and direction for the attached strike.");
    EXPECT_EQ(f.ctl().animal[8], 1);  // the class-3 words came first
    EXPECT_EQ(f.ctl().charge, 0);
    f.ctl().target = TargetChoice{true, px(100), px(300)};
    // This fixture flies no carriers.
    EXPECT_EQ(f.dispatch(command(kind::kFirePressed)).error(), "The rope launch constructor lost its fire owner.");
}

// The Drill used from the rope lets go of it and starts digging at once:
// the launch receipt, the drill's work pose and the tool's work phase.
TEST(RopeAttached, ATerrainToolFromTheRopeStartsItsWork) {
    PreparedWeaponRecord drill{26, 0};
    drill.commands.terrain_tool = 1;
    drill.terrain_tool = TerrainToolProfile{1, 10, 20, 45, 1000, 1, 2000, 0};
    Rope f(drill);
    f.hang();
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    EXPECT_EQ(f.mode(), 110u);
    EXPECT_EQ(f.kelbo().movement.words[W::kRopeAttached], 0u);
    EXPECT_EQ(f.ctl().terrain_tool.phase, 2);
    EXPECT_EQ(f.ctl().terrain_tool.remaining_ms250, 1000);
    EXPECT_EQ(f.ctl().pending_ammunition, 1);
    // The rope's own receipt came first.
    const auto receipt = std::find_if(f.journal->requests.rbegin(), f.journal->requests.rend(),
                                      [](const JournalRequest& r) { return r.payload[0] == 1060; });
    ASSERT_NE(receipt, f.journal->requests.rend());
    EXPECT_EQ(receipt->payload[3], 26u);

    // Without its terrain-tool parameters the Drill has nothing to start.
    Rope bare(PreparedWeaponRecord{26, 0});
    bare.hang();
    EXPECT_EQ(bare.dispatch(command(kind::kFirePressed)).error(), "The attached tool has no checked direct factory.");
}

// A kelbo that stands up from the rope sees the tick's terrain so far: the
// queued blast is staged before the kelbo enters 101.
TEST(RopePoses, StandingUpStagesTheTicksTerrain) {
    Rope f;
    f.hang();
    f.context.terrain_changes.queue_blast(MatchBlast{px(50), px(kCeiling + 5), 20});
    ASSERT_FALSE(f.context.staged_terrain);
    RopeWork r = f.rope();
    ASSERT_TRUE(enter_rope_pose(r, 0, 101));
    EXPECT_EQ(f.mode(), 101u);
    EXPECT_EQ(f.kelbo().movement.words[W::kRopeAttached], 0u);
    ASSERT_TRUE(f.context.staged_terrain);
    EXPECT_FALSE(f.context.staged_terrain->solid(50, kCeiling + 5));
    EXPECT_TRUE(f.work->core.terrain.solid(50, kCeiling + 5));
}

// The Teleport used from the rope needs its destination in the world.
TEST(RopeAttached, TheTeleportFromTheRopeNeedsADestination) {
    PreparedWeaponRecord teleport{32, 0};
    teleport.tool_kind = 32;
    Rope f(teleport);
    f.hang();
    EXPECT_EQ(f.dispatch(command(kind::kFirePressed)).error(),
              "Choose a world destination before using the attached Teleport.");
    f.ctl().target = TargetChoice{true, px(-1), px(300)};
    EXPECT_EQ(f.dispatch(command(kind::kFirePressed)).error(),
              "The attached Teleport target is outside the prepared world.");
    f.ctl().target = TargetChoice{true, px(100), px(300)};
    ASSERT_EQ(f.dispatch(command(kind::kFirePressed)), true);
    EXPECT_NE(f.mode(), kRopeHangMode);
}

TEST(RopePoses, ToolReadyNeedsAStillSelectedKelboAndNoHangingTool) {
    PreparedWeaponRecord bungee{30, 0};
    bungee.tool_kind = 30;
    Rope f;
    f.state.indicators[0].idle_ticks = 25;
    EXPECT_EQ(rope_tool_ready(*f.work, 0, 101, true), std::optional<std::size_t>(f.core->weapons.size() - 1));
    EXPECT_EQ(rope_tool_ready(*f.work, 0, 101, false), std::nullopt);
    EXPECT_EQ(rope_tool_ready(*f.work, 0, 103, true), std::nullopt);
    f.state.indicators[0].idle_ticks = 24;
    EXPECT_EQ(rope_tool_ready(*f.work, 0, 101, true), std::nullopt);
    f.state.indicators[0].idle_ticks = 25;
    f.ctl().animal[5] = 0;
    EXPECT_EQ(rope_tool_ready(*f.work, 0, 101, true), std::nullopt);
    Rope hanging_tool(std::nullopt, bungee);
    hanging_tool.state.indicators[0].idle_ticks = 25;
    EXPECT_EQ(rope_tool_ready(*hanging_tool.work, 0, 101, true), std::nullopt);
    EXPECT_EQ(rope_tool_ready(*f.work, 4, 101, true), std::nullopt);  // an empty slot
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// A word-by-word digest of a kelbo's record (FNV-1a over its 1130 words).
std::uint64_t record_digest(const sim::PreparedControl& k) {
    std::array<std::uint32_t, sim::kControlWords> words{};
    std::memcpy(words.data(), &k, sizeof k);
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const std::uint32_t w : words)
        for (int b = 0; b < 4; ++b) {
            h ^= (w >> (8 * b)) & 0xFFu;
            h *= 0x100000001B3ULL;
        }
    return h;
}

// The active kelbo (slot 0) of a match played through the tick, standing
// at (50, 594) below a ceiling with the rope in hand, aimed straight up; the
// weapons given beside the rope are in stock once each.
struct RopeTurn {
    testing::TurnMatch m;
    std::unique_ptr<MatchCore> core;
    std::int32_t rope = 0;
    testing::NumberedPoses poses;
    testing::Square square{4};
    sim::FootprintMask projectile = square.mask();
    std::unique_ptr<EngineTickPhases> phases;

    explicit RopeTurn(std::initializer_list<PreparedWeaponRecord> others) {
        auto start = m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 200}});
        start.configuration.turn_seconds = 60;
        start.configuration.retreat_seconds = 3;
        core = MatchCore::create(std::move(start));
        for (std::int32_t y = kCeiling; y < kCeiling + 10; ++y)
            for (std::int32_t x = 0; x < 256; ++x) core->terrain.set_solid(x, y, true);
        core->weapons.push_back(rope_record());
        rope = static_cast<std::int32_t>(core->weapons.size() - 1);
        for (const PreparedWeaponRecord& r : others) core->weapons.push_back(r);
        MatchState& s = core->state;
        SlotControls& c = testing::hold_weapon_in_active_turn(*core, rope);
        s.turn.config.retreat = 3;
        c.aim = 0x10000;
        c.animal[0] = kRopeWeapon;
        c.animal[5] = 1;
        core->controls.teams[0].selected_kelbo = 1;
        core->controls.teams[0].stock[static_cast<std::size_t>(rope)] = -1;
        for (std::size_t r = static_cast<std::size_t>(rope) + 1; r < core->weapons.size(); ++r)
            core->controls.teams[0].stock[r] = 1;
        auto& w = core->actors->slots[0].movement.words;
        w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
        w[W::kX] = static_cast<std::uint32_t>(px(50));
        w[W::kY] = static_cast<std::uint32_t>(px(594));
        w[W::kMode] = 101;
        phases = std::make_unique<EngineTickPhases>(m.footprints, m.captions);
        phases->set_actor_poses(ActorPoses{&poses, false});
        phases->set_projectile_footprint(projectile);
    }
    // The tick commits by exchanging tables: the kelbo is read afresh.
    const sim::PreparedControl& kelbo() const { return core->actors->slots[0]; }
    std::uint32_t mode() const { return kelbo().movement.words[W::kMode]; }
    SlotControls& ctl() { return core->controls.slots[0]; }
    void tick(std::vector<MatchCommand> commands = {}) {
        auto outcome = tick_match(*core, commands, 0, *phases);
        ASSERT_TRUE(outcome) << outcome.error();
    }
    // Fired: the head flies 20 pixels a tick and strikes the ceiling.
    void hang() {
        tick({command(kind::kFirePressed)});
        EXPECT_EQ(kelbo().movement.words[W::kEntryTail], 1u);
        for (int t = 0; t < 6 && mode() != kRopeHangMode; ++t) tick();
        ASSERT_EQ(mode(), kRopeHangMode);
    }
    // Takes the weapon `offset` records after the rope in hand, its use open.
    void hold(std::int32_t offset) {
        ctl().descriptor = rope + offset;
        ctl().animal[4] = ctl().animal[3] + 1;
    }
};

// A whole turn on the rope through the tick: the kelbo fires straight up,
// hangs from the ceiling, swings right, reels in, throws a Grenade from the
// rope and lets go. No tick fails; a hanging kelbo never reaches the walk.
TEST(RopeTick, AKelboUsesTheRopeForAWholeTurn) {
    RopeTurn t({grenade()});
    t.hang();
    EXPECT_EQ(t.kelbo().rope_words[0], static_cast<std::uint32_t>(px(50)));
    EXPECT_EQ(t.kelbo().rope_words[1], static_cast<std::uint32_t>(px(506)));
    const auto hung = static_cast<std::int32_t>(t.kelbo().rope_words[2]);

    // Swinging right: each tick adds (6553, 6553) and the swing carries it.
    for (int i = 0; i < 10; ++i) {
        t.tick({command(kind::kInput, 0, 1024)});
        ASSERT_EQ(t.mode(), kRopeHangMode) << i;
    }
    EXPECT_GT(static_cast<std::int32_t>(t.kelbo().movement.words[W::kX]), px(50));
    EXPECT_EQ(t.kelbo().aux[1], 1u);  // the steering word while steered
    // The rope host smooths the control value while the kelbo hangs: the
    // weight has moved a fifth of the way to 1.0 each tick.
    EXPECT_GT(t.ctl().rope_smoothing.weight, 0xC000);
    EXPECT_EQ(t.ctl().rope_smoothing.enable_a, 1u);

    // Reeling in: 4 pixels a tick.
    for (int i = 0; i < 5; ++i) t.tick({command(kind::kAim, 0, 1, 0)});
    EXPECT_EQ(static_cast<std::int32_t>(t.kelbo().rope_words[2]), hung - 5 * px(4));
    EXPECT_EQ(t.kelbo().rope_words[3], static_cast<std::uint32_t>((hung - 5 * px(4)) >> 19) + 1);

    // The Grenade thrown from the rope ends the weapon use: the turn retreats.
    t.hold(1);
    t.tick({command(kind::kFirePressed)});
    EXPECT_EQ(t.mode(), kRopeHangMode);
    EXPECT_EQ(t.ctl().animal[0], 0);
    EXPECT_EQ(t.core->state.turn.phase, sim::turn_phase::kRetreat);

    // Let go: mode 114, the rope released, the next shot near straight up.
    t.tick({command(kind::kInput, 0, 1029)});
    EXPECT_EQ(t.mode(), kRopeReleasedMode);
    EXPECT_EQ(t.kelbo().movement.words[W::kRopeAttached], 0u);
    EXPECT_GE(t.ctl().rope[2], 0x6666);
    EXPECT_LE(t.ctl().rope[2], 0x9999);
    // The kelbo falls to the floor over the following ticks.
    for (int i = 0; i < 100; ++i) t.tick();
    EXPECT_NE(t.mode(), kRopeHangMode);
    // Standing again, the kelbo's pose follows its empty hands: the base idle pose.
    EXPECT_EQ(t.mode(), 101u);
    EXPECT_EQ(sim::current_pose(t.kelbo().movement).provider, 40u);
    // The final record, pinned against regressions (a digest of the words
    // this code left, not a value the rules give).
    EXPECT_EQ(record_digest(t.kelbo()), 9982605935920790407u);
}

PreparedWeaponRecord sheep() {
    PreparedWeaponRecord r{19, 0};
    r.projectile = ProjectileDescriptor{};
    r.commands.animal = true;
    r.commands.animal_power = 50;
    r.animal = AnimalProfile{};
    return r;
}

// Through the tick: a Sheep dropped from the rope with its repeat armed
// (actor word 445) is visited by the rope step's hang phase, since the
// synchronous visits of a hanging kelbo stop at the rope stage. The repeat
// runs out after 500 ms and ends the use while the kelbo still hangs.
TEST(RopeTick, AnAnimalDroppedFromTheRopeEndsItsRepeatWhileHanging) {
    RopeTurn t({sheep()});
    t.hang();
    t.hold(1);
    t.ctl().animal[1] = 3;  // the drop's repeat gate
    // The drop of the dispatch arms the repeat; the same tick's rope step
    // counts it down first.
    t.tick({command(kind::kFirePressed)});
    ASSERT_EQ(t.mode(), kRopeHangMode);
    ASSERT_EQ(t.kelbo().movement.words[W::kEntryFlag], 1u);
    ASSERT_EQ(t.ctl().animal[6], 480);
    ASSERT_EQ(t.core->state.turn.phase, sim::turn_phase::kActive);
    for (int i = 0; i < 23; ++i) t.tick();
    EXPECT_EQ(t.ctl().animal[6], 20);
    EXPECT_EQ(t.kelbo().movement.words[W::kEntryFlag], 1u);
    t.tick();
    EXPECT_EQ(t.mode(), kRopeHangMode);
    EXPECT_EQ(t.kelbo().movement.words[W::kEntryFlag], 0u);
    EXPECT_EQ(t.ctl().animal[6], 500);
    // The use's end (request 1061) sends the turn into its retreat.
    EXPECT_EQ(t.core->state.turn.phase, sim::turn_phase::kRetreat);
}

// The hang phase visits only a hanging kelbo with its repeat armed whose
// weapon rides the rope; a failed visit ends the step with its text parked.
TEST(RopeHang, OnlyAnAnimalOnTheRopeIsVisited) {
    struct Case {
        const char* name;
        PreparedWeaponRecord record;
        std::uint32_t mode;
        std::uint32_t repeat;
        bool visited;
    };
    const Case cases[] = {
        {"a sheep", sheep(), kRopeHangMode, 1, true},
        {"no repeat armed", sheep(), kRopeHangMode, 0, false},
        {"not hanging", sheep(), kRopeReleasedMode, 1, false},
        {"no animal", dynamite(), kRopeHangMode, 1, false},
    };
    for (const Case& c : cases) {
        Rope f(c.record);
        f.hang();
        f.kelbo().movement.words[W::kMode] = c.mode;
        f.kelbo().movement.words[W::kEntryFlag] = c.repeat;
        f.ctl().animal[6] = 500;
        RopeWork r = f.rope();
        EXPECT_EQ(step_rope_flight(r, 0), false) << c.name;
        EXPECT_EQ(f.ctl().animal[6], c.visited ? 480 : 500) << c.name;
    }
    // A sheep record that lost its animal profile fails the visit.
    PreparedWeaponRecord broken = sheep();
    broken.animal.reset();
    Rope f(broken);
    f.hang();
    f.kelbo().movement.words[W::kEntryFlag] = 1;
    RopeWork r = f.rope();
    auto failed = step_rope_flight(r, 0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(sim::to_string(failed.error()), "movement session: invalid animal herd suffix");
    EXPECT_EQ(f.context.error_slot.take(), "The selected actor has no checked animal profile.");
}

// Through the tick: an Air Strike called from the rope launches its carrier
// at the slot's target; the carrier crosses the landscape and drops its
// payloads while the kelbo hangs on, and the use sends the turn into its
// retreat. When the retreat runs out the kelbo, no longer the turn's,
// lets go of its rope and lands. No tick fails.
TEST(RopeTick, AStrikeCalledFromTheRopeFlies) {
    PreparedWeaponRecord strike{21, 3, 0, 2000};
    strike.commands.strike = WeaponCommandProfile::Strike{0, 0, {500, 5, 32, 100, 20, false}};
    ProjectileDescriptor payload;
    payload.variant = 0;
    payload.primary.body = BodyProfile{100, 0, 0, 100, 0, 0, 0x400000, 0, 9000, 0, 0};
    payload.primary.blast = 20;
    strike.projectile = payload;
    strike.strike_contact = StrikeContactProfile{};  // as preparation gives every strike
    RopeTurn t({strike});
    t.core->terrain.roof = 0;
    t.hang();
    t.hold(1);
    t.ctl().target = TargetChoice{true, px(230), px(480)};
    t.ctl().strike_direction = 1;
    const std::uint64_t first_key = t.core->state.world.appearance;
    t.tick({command(kind::kFirePressed)});
    EXPECT_EQ(t.mode(), kRopeHangMode);
    EXPECT_EQ(t.core->state.turn.phase, sim::turn_phase::kRetreat);
    bool carrier_seen = false;
    for (int i = 0; i < 200; ++i) {
        t.tick();
        for (const MatchProjectile& r : t.core->state.projectiles)
            if (!r.empty() && r.carrier.has_value()) {
                carrier_seen = true;
                EXPECT_EQ(t.mode(), kRopeHangMode) << i;
            }
    }
    EXPECT_TRUE(carrier_seen);
    EXPECT_EQ(t.core->state.world.appearance, first_key + 6);  // the carrier and its five payloads
    EXPECT_NE(t.core->state.turn.phase, sim::turn_phase::kRetreat);
    EXPECT_EQ(t.kelbo().movement.words[W::kRopeAttached], 0u);
    EXPECT_EQ(t.mode(), 101u);
}

// Through the tick: the Nuclear Bomb used from the rope is lent the
// match's environment. The kelbo lets go of the rope, waits in the Nuclear
// action while the water of the whole match rises by the bomb's rows, and
// stands again once the rise is over; the use is paid for.
TEST(RopeTick, TheNuclearBombFromTheRopeRaisesTheWaterAndWaits) {
    testing::TurnMatch m;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 200}});
    start.configuration.turn_seconds = 60;
    start.configuration.retreat_seconds = 3;
    auto core = MatchCore::create(std::move(start));
    for (std::int32_t y = kCeiling; y < kCeiling + 10; ++y)
        for (std::int32_t x = 0; x < 256; ++x) core->terrain.set_solid(x, y, true);
    core->weapons.push_back(rope_record());
    core->weapons.push_back(PreparedWeaponRecord{47, 0, 0, -1});
    const auto rope = static_cast<std::int32_t>(core->weapons.size() - 2);
    const auto bomb = rope + 1;
    core->configuration.nuclear = {30, 1, -1};
    core->actors->shared[sim::shared_word::kWaterline] = 680;
    MatchState& s = core->state;
    SlotControls& c = testing::hold_weapon_in_active_turn(*core, rope);
    s.turn.config.retreat = 3;
    c.aim = 0x10000;
    c.animal[0] = kRopeWeapon;
    c.animal[5] = 1;
    core->controls.teams[0].selected_kelbo = 1;
    core->controls.teams[0].stock[static_cast<std::size_t>(rope)] = -1;
    core->controls.teams[0].stock[static_cast<std::size_t>(bomb)] = 1;
    auto& w = core->actors->slots[0].movement.words;
    w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
    w[W::kX] = static_cast<std::uint32_t>(px(50));
    w[W::kY] = static_cast<std::uint32_t>(px(594));
    w[W::kMode] = 101;
    testing::NumberedPoses poses;
    testing::Square square{4};
    const sim::FootprintMask projectile = square.mask();
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    phases.set_projectile_footprint(projectile);
    auto kelbo = [&]() -> const sim::PreparedControl& { return core->actors->slots[0]; };
    auto tick = [&](std::vector<MatchCommand> commands) {
        auto outcome = tick_match(*core, commands, 0, phases);
        ASSERT_TRUE(outcome) << outcome.error();
    };

    tick({command(kind::kFirePressed)});
    for (int t = 0; t < 6 && kelbo().movement.words[W::kMode] != kRopeHangMode; ++t) tick({});
    ASSERT_EQ(kelbo().movement.words[W::kMode], kRopeHangMode);

    // The bomb selected with its use words fresh, as a new selection leaves them.
    core->controls.slots[0].descriptor = bomb;
    core->controls.slots[0].animal[0] = 47;
    core->controls.slots[0].animal[3] = 0;
    core->controls.slots[0].animal[4] = 0;
    core->controls.teams[0].remembered_entry = 0;
    core->controls.entry_weapons[0] = static_cast<std::int16_t>(bomb);
    tick({command(kind::kFirePressed)});
    EXPECT_EQ(kelbo().movement.words[W::kMode], kNuclearActionState);
    EXPECT_EQ(kelbo().movement.words[W::kRopeAttached], 0u);
    const Environment& env = core->state.environment;
    EXPECT_EQ(env.mode, kNuclearRiseMode);
    EXPECT_EQ(env.water_start, 680 << 16);
    EXPECT_EQ(env.water_target, 650 << 16);
    EXPECT_EQ(core->controls.slots[0].pending_ammunition, 1);

    int waited = 0;
    for (; waited < 3000 && core->state.environment.mode != 0; ++waited) {
        tick({});
        if (core->state.environment.mode != 0) {
            ASSERT_EQ(kelbo().movement.words[W::kMode], kNuclearActionState);
        }
    }
    ASSERT_EQ(core->state.environment.mode, 0);
    EXPECT_GT(waited, 1);
    EXPECT_EQ(core->actors->shared[sim::shared_word::kWaterline], 650u);
    tick({});
    EXPECT_NE(kelbo().movement.words[W::kMode], kNuclearActionState);
    EXPECT_EQ(core->controls.slots[0].animal[0], 0);
    EXPECT_EQ(core->controls.slots[0].pending_ammunition, 0);
    EXPECT_EQ(core->controls.teams[0].stock[static_cast<std::size_t>(bomb)], 0);
}

// Through the tick: a kelbo standing still with the rope in hand draws it
// (mode 103, the aim pose at its aim), and another's aiming pose relaxes
// toward rest.
TEST(RopeTick, AStillKelboDrawsItsRopeAndAnAimingPoseRelaxes) {
    testing::TurnMatch m;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 200}});
    start.configuration.turn_seconds = 60;
    auto core = MatchCore::create(std::move(start));
    core->weapons.push_back(rope_record());
    const auto rope = static_cast<std::int32_t>(core->weapons.size() - 1);
    MatchState& s = core->state;
    s.turn.phase = sim::turn_phase::kActive;
    s.turn.set_active(sim::TurnOwner{1, 1});
    s.turn.remaining = 30000;
    s.indicators[0].idle_ticks = 30;
    SlotControls& c = core->controls.slots[0];
    c.current_selection = true;
    c.descriptor = rope;
    c.aim = 0x6000;
    c.animal[0] = kRopeWeapon;
    c.animal[5] = 1;
    core->controls.teams[0].stock[static_cast<std::size_t>(rope)] = 1;
    for (const std::size_t slot : {0u, 8u}) {
        auto& w = core->actors->slots[slot].movement.words;
        w[W::kVx] = w[W::kVy] = w[W::kInWater] = w[W::kFurtherMotion] = w[W::kGravityActing] = 0;
        w[W::kContinuationLock] = 1;
        w[W::kMode] = 101;
    }
    sim::set_current_pose(core->actors->slots[8].movement, sim::PoseRecord{0x9000, 369, 0, 0, 4});
    testing::NumberedPoses poses;
    EngineTickPhases phases(m.footprints, m.captions);
    phases.set_actor_poses(ActorPoses{&poses, false});
    auto outcome = tick_match(*core, {}, 0, phases);
    ASSERT_TRUE(outcome) << outcome.error();
    const sim::PreparedControl& drawn = core->actors->slots[0];
    EXPECT_EQ(drawn.movement.words[W::kMode], 103u);
    const sim::PreparedControl& relaxed = core->actors->slots[8];
    EXPECT_EQ(relaxed.movement.words[W::kMode], 101u);
    EXPECT_EQ(sim::current_pose(relaxed.movement).phase, 0x9000u * 45875 / 65536 + 9830);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
