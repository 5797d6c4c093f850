// The tools used by command and from a hanging tool: the Parachute and
// Teleport commands, the attached Teleport's world rules, and the throw, aim
// and strike of a kelbo on the bungee or under the parachute.
#include "kx/client/hotseat_match/engine/tools/attached_tools.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/weapons/attached_launch.hpp"
#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_launch.hpp"
#include "kx/client/hotseat_match/engine/weapons/projectile_visit.hpp"
#include "kx/client/hotseat_match/engine/weapons/strike_host.hpp"

#include "mobility_match.hpp"
#include "projectile_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using Mobility = testing::MobilityMatch;
using testing::px;

TEST(AttachedTools, TheParachuteCommandOnlyInTheAir) {
    for (const auto& [mode, opens] : {std::pair{101u, false}, std::pair{118u, true}, std::pair{123u, true}}) {
        Mobility t(mobility_kind::kParachute);
        t.w(W::kMode) = mode;
        t.controls.slots[0].animal[5] = 1;
        NormalMobilityContext c = t.host(mobility_kind::kParachute);
        auto r = mobility_command(c);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, opens) << mode;
        EXPECT_EQ(t.mode() == 122, opens) << mode;
    }
}

// A Teleport refused while the kelbo moves leaves its destination and stock
// alone; at rest it arms the tool, and the visits carry it out.
TEST(AttachedTools, TheTeleportCommandWaitsForAKelboAtRest) {
    Mobility t;
    t.controls.slots[0].animal[5] = 1;
    t.controls.slots[0].target = TargetChoice{true, px(200), t.floor_y};
    t.w(W::kVx) = 1;
    NormalMobilityContext moving = t.host();
    auto r = mobility_command(moving);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(*r);
    EXPECT_EQ(t.record().phase, 0u);
    EXPECT_EQ(t.controls.slots[0].target, (TargetChoice{true, px(200), t.floor_y}));
    EXPECT_EQ(t.controls.teams[0].stock[static_cast<std::size_t>(t.controls.slots[0].descriptor)], 3);

    t.w(W::kVx) = 0;
    NormalMobilityContext still = t.host();
    r = mobility_command(still);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(*r);
    EXPECT_EQ(t.mode(), 105u);
    EXPECT_EQ(t.record().phase, 1u);
    EXPECT_EQ(t.record().before278, 1);
    // The use animation has run: two visits later the kelbo teleports.
    sim::PoseRecord done = sim::current_pose(t.kelbo().movement);
    done.phase = 0x10000;
    done.rate = 0;
    sim::set_current_pose(t.kelbo().movement, done);
    for (int i = 0; i < 2; ++i) {
        auto v = t.visit();
        ASSERT_TRUE(v) << sim::to_string(v.error()) << " " << t.detail();
        sim::set_current_pose(t.kelbo().movement, done);
    }
    EXPECT_EQ(t.mode(), 111u);
    EXPECT_EQ(t.record().phase, 2u);

    // Without a destination the command fails.
    Mobility lost;
    lost.controls.slots[0].animal[5] = 1;
    NormalMobilityContext c = lost.host();
    EXPECT_EQ(mobility_command(c).error(), "Choose a world destination before using Teleport.");
}

// The attached Teleport's world check: inside the landscape in 16.16, or on
// whole pixels up to 8 columns short of the right edge and, over an open
// landscape, 287 rows above the top.
TEST(AttachedTools, BothWorldRulesAtTheirEdges) {
    struct Case {
        bool roof;
        std::int32_t x, y;
        bool admitted;
    };
    const std::int32_t w = testing::kTerrainWidth;
    const Case cases[] = {
        {true, px(w) - 1, 0, true},         {false, px(w - 8), px(-1), true}, {false, px(w - 7), px(-1), false},
        {false, px(10), px(-287), true},    {false, px(10), px(-288), false}, {true, px(10), px(-1), false},
        {false, px(10) + 1, px(-1), false},
    };
    for (const Case& k : cases) {
        Mobility t;
        t.core->terrain.roof = k.roof ? 1 : 0;
        t.w(W::kMode) = 121;
        t.controls.slots[0].target = TargetChoice{true, k.x, k.y};
        NormalMobilityContext c = t.host();
        auto r = use_attached_teleport(c);
        EXPECT_EQ(r.has_value(), k.admitted) << k.x << " " << k.y;
        if (k.admitted) {
            EXPECT_EQ(t.mode(), 111u);
        } else {
            EXPECT_EQ(r.error(), "The attached Teleport target is outside the prepared world.");
        }
    }
}

// Launches recorded instead of flown.
struct RecordingLaunch : AttachedLaunchServices {
    std::vector<LaunchRequest> launched;
    [[nodiscard]] StepValue<std::size_t> launch_projectile(TickWork&, std::size_t, const LaunchRequest& request,
                                                           std::string_view) override {
        launched.push_back(request);
        return launched.size() - 1;
    }
    [[nodiscard]] StepResult explode_flagged_projectiles(TurnFlow&, std::string_view) override { return {}; }
};

// Under the parachute a slow fall drops a thrown weapon straight down; a
// fast one throws it along the fall, a 24th of its speed.
TEST(AttachedTools, SlowFallDropsAndFastFallThrowsAlongTheVelocity) {
    struct Case {
        std::int32_t vx, vy;
        std::int32_t launch_vx, launch_vy;
    };
    for (const Case& k : {Case{0, 10000, 0, 10000 / 24}, Case{0, 0x20000, 0, 0x20000 / 24}}) {
        Mobility t(mobility_kind::kParachute);
        PreparedWeaponRecord grenade{5, 1, 0, 3000};
        grenade.projectile = ProjectileDescriptor{};
        t.core->weapons.push_back(grenade);
        t.controls.slots[0].descriptor = static_cast<std::int32_t>(t.core->weapons.size() - 1);
        t.controls.slots[0].animal = {5, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        t.w(W::kMode) = 122;
        t.w(W::kVx) = static_cast<std::uint32_t>(k.vx);
        t.w(W::kVy) = static_cast<std::uint32_t>(k.vy);
        RecordingLaunch launch;
        AttachedToolHosts tools;
        NormalMobilityContext c = t.host(mobility_kind::kParachute);
        auto code = dispatch_hanging_fire(c, AttachedUseServices{&launch, nullptr}, tools);
        ASSERT_TRUE(code) << code.error();
        EXPECT_EQ(*code, 1);
        ASSERT_EQ(launch.launched.size(), 1u);
        EXPECT_EQ(launch.launched[0].vx, k.launch_vx);
        EXPECT_EQ(launch.launched[0].vy, k.launch_vy) << k.vy;
        EXPECT_EQ(t.controls.slots[0].animal[0], 0);  // the use retired
    }
}

// A placed explosive used under the parachute is deployed at once: its
// drop is launched and the use ends; without the launch it is refused.
TEST(AttachedTools, APlacedExplosiveIsDeployedFromTheParachute) {
    for (const bool lent : {true, false}) {
        Mobility t(mobility_kind::kParachute);
        PreparedWeaponRecord dynamite{17, 2, 0, 2000};
        dynamite.commands.placed_state = 1;
        dynamite.commands.placed_speed = 50;
        dynamite.commands.placed_body_kind = 0;
        t.core->weapons.push_back(dynamite);
        t.controls.slots[0].descriptor = static_cast<std::int32_t>(t.core->weapons.size() - 1);
        t.controls.slots[0].animal = {17, 0, 0, 0, 1, 1, 0, 0, 0, 0};
        t.w(W::kMode) = 122;
        RecordingLaunch launch;
        AttachedToolHosts tools;
        NormalMobilityContext c = t.host(mobility_kind::kParachute);
        auto code = dispatch_hanging_fire(c, AttachedUseServices{lent ? &launch : nullptr, nullptr}, tools);
        if (!lent) {
            ASSERT_FALSE(code);
            EXPECT_TRUE(launch.launched.empty());
            continue;
        }
        ASSERT_TRUE(code) << code.error();
        EXPECT_EQ(*code, 2);
        ASSERT_EQ(launch.launched.size(), 1u);
        EXPECT_EQ(t.controls.slots[0].animal[0], 0);  // the use retired
    }
}

TEST(AttachedTools, TheAimEntryRoundsItsAim) {
    struct Case {
        std::uint32_t mode, aim, kind, stored;
    };
    for (const Case& k : {Case{101, 0, 0, 0x3200}, Case{101, 0x12345, 0, 0x10000}, Case{101, 0x12345, 3, 0xFC00},
                          Case{103, 0x4321, 0, 0x4200}, Case{107, 0x4321, 0, 0x4321}}) {
        Mobility t;
        auto r = enter_aim_pose(*t.flow, t.poses, 0, k.mode, k.aim, k.kind);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, k.stored) << k.mode << " " << k.aim;
    }
}

struct NoProfiles : ProjectileProfiles {
    bool names_terrain_tool(const TickWork&, std::size_t) const override { return false; }
    [[nodiscard]] std::expected<ProjectileProfile, std::string> construct_child_projectiles(const TickWork&,
                                                                                            std::size_t,
                                                                                            bool) const override {
        return std::unexpected(std::string("no profile"));
    }
};

// A strike from the bungee needs a carrier, lent owners, a target and a
// direction.
TEST(AttachedTools, AStrikeWithoutTargetOrDirection) {
    Mobility t(mobility_kind::kBungee);
    PreparedWeaponRecord strike{21, 0, 0, 2000};
    strike.commands.strike = WeaponCommandProfile::Strike{};
    t.core->weapons.push_back(strike);
    t.controls.slots[0].descriptor = static_cast<std::int32_t>(t.core->weapons.size() - 1);
    t.controls.slots[0].animal = {21, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    t.w(W::kMode) = 121;
    BlastHooks hooks;
    NoProfiles profiles;
    ProjectileFootprints footprints;
    ProjectileKindVisits kinds;
    const ProjectileServices services{hooks, profiles, footprints, kinds};
    AttachedToolHosts tools;
    NormalMobilityContext c = t.host(mobility_kind::kBungee);
    EXPECT_EQ(dispatch_hanging_fire(c, AttachedUseServices{nullptr, nullptr}, tools).error(),
              "The attached class3 factory owners were not lent by this transaction.");
    t.controls.slots[0].animal = {21, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(dispatch_hanging_fire(c, AttachedUseServices{nullptr, &services}, tools).error(),
              "Choose a world target and direction for the attached strike.");
    t.controls.slots[0].animal = {21, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    t.controls.slots[0].target = TargetChoice{true, px(100), px(100)};
    EXPECT_EQ(dispatch_hanging_fire(c, AttachedUseServices{nullptr, &services}, tools).error(),
              "Choose a world target and direction for the attached strike.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
