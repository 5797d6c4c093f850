/*
 * Checks how settings for the projectile weapons 1 to 8, 33 and 37 are accepted or refused, and
 * what flight, action, homing, child and fire data they produce. A shared fixture supplies the
 * minimum that passes for a slot, and the tables spoil it row by row to fix limits and the order
 * of refusals. The value tests then rely on the fixture's distinct numbers to show which setting
 * lands in which field. Most go through check_weapon_settings, while the cluster and petrol bomb
 * checks are also called directly, partly to give them a weapon they must reject.
 */
#include <gtest/gtest.h>

#include "family_cases.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace testing;

// What a slot needs beyond defaults to pass.
FakeSettings passing_projectile(std::uint8_t slot) {
    FakeSettings s;
    // Slots 1 and 5 need nothing more than this pair; 0x58 = 1000 comes back as the last entry of
    // the action block.
    s.delay(slot).set(slot, 0x58, 1000);
    // These two become the second and third values of the homing part: {1, 10, 20} for slot 2 and
    // {2, 10, 20} for slot 4.
    if (slot == 2 || slot == 4) s.set(slot, 0xfc, 10).set(slot, 0x100, 20);
    // Child settings of slot 3: 0x13c becomes the blast power, 0x11c the count, 0x120 the speed
    // and 0x12c the angle spread.
    if (slot == 3) s.set(3, 0x13c, 50).set(3, 0x11c, 4).set(3, 0x120, 60).set(3, 0x12c, 70);
    if (slot == 6 || slot == 7 || slot == 8 || slot == 33) {
        s.set(slot, 0x88, 40).set(slot, 0x84, 90).set(slot, 0x80, 5).set(slot, 0x13c, 30).set(slot, 0x11c, 5);
        s.set(slot, 0x120, 50).set(slot, 0x12c, 45);
        // Slot 33 is left without 0xc0 on purpose of the value test below, which expects its fuse
        // to fall back to 10000; the other three are refused without it.
        if (slot != 33) s.set(slot, 0xc0, 3000);
        // Only slot 8 steers its children, and these two end up in their homing part as {1, 11,
        // 12}.
        if (slot == 8) s.set(8, 0x1b0, 11).set(8, 0x1b4, 12);
    }
    if (slot == 37) {
        // Ends up as the fire part {2000, 100, 6, 3}, that is 0x124, 0x120, 0x11c, 0x48, which is
        // not the order in which they are set here.
        s.set(37, 0x11c, 6).set(37, 0x120, 100).set(37, 0x124, 2000).set(37, 0x48, 3);
        s.set(37, 0x88, 30).set(37, 0x84, 80).set(37, 0x80, 10);
    }
    return s;
}

TEST(ProjectileCheck, PlainAndHomingRefusalsInOrder) {
    // The double-defect rows fix the sequence for slot 1: inventory delay, descriptor, contact
    // settings, blast, then 0x58. The contact setting named in a message follows the check's own
    // order and not the order of assignment, so 0xfc is reported although 0x104 was set first. A
    // contact value need not be zero: 0xec is refused at 7 and passes at 8. The blast passes with
    // 0x88 up to 255 and 0x8c at zero, and both may be absent.
    run_cases(passing_projectile(1), weapon_check(1),
              {
                  {"base", [](auto&) {}, "passed"},
                  {"no delay",
                   [](auto& s) {
                       // Both the delay and the descriptor are wrong here; the delay message must
                       // win.
                       s.no_delay(1).descriptor(1, {1, 2, 2});
                   },
                   "Zivirod is missing its initial inventory delay setting."},
                  {"subkind",
                   [](auto& s) {
                       s.descriptor(1, {1, 2, 2});
                   },
                   "Zivirod uses an unsupported projectile profile."},
                  {"mode",
                   [](auto& s) {
                       s.descriptor(1, {1, 3, 3});
                   },
                   "Zivirod uses an unsupported projectile profile."},
                  {"contact 0xec", [](auto& s) { s.set(1, 0xec, 7); },
                   "Weapon 1 requires an unavailable mode3 contact setting 0xec; previous setup retained."},
                  {"contact 0xec at 8", [](auto& s) { s.set(1, 0xec, 8); }, "passed"},
                  {"contact first offender", [](auto& s) { s.set(1, 0x104, 1).set(1, 0xfc, 1); },
                   "Weapon 1 requires an unavailable mode3 contact setting 0xfc; previous setup retained."},
                  {"set B is not the Zivirod's", [](auto& s) { s.set(1, 0x1a0, 1); }, "passed"},
                  {"contact before blast", [](auto& s) { s.set(1, 0xf0, 1).set(1, 0x8c, 1); },
                   "Weapon 1 requires an unavailable mode3 contact setting 0xf0; previous setup retained."},
                  {"blast 255", [](auto& s) { s.set(1, 0x88, 255); }, "passed"},
                  {"blast 256", [](auto& s) { s.set(1, 0x88, 256); },
                   "Zivirod requires a blast profile that is not available yet."},
                  {"blast negative", [](auto& s) { s.set(1, 0x88, -1); },
                   "Zivirod requires a blast profile that is not available yet."},
                  {"0x8c non-zero", [](auto& s) { s.set(1, 0x88, 10).set(1, 0x8c, 1); },
                   "Zivirod requires a blast profile that is not available yet."},
                  {"0x8c zero", [](auto& s) { s.set(1, 0x8c, 0); }, "passed"},
                  {"blast before retreat", [](auto& s) { s.set(1, 0x88, 256).drop(1, 0x58); },
                   "Zivirod requires a blast profile that is not available yet."},
                  {"no retreat", [](auto& s) { s.drop(1, 0x58); }, "Zivirod is missing a required projectile setting."},
              });
    // Slot 4 skips the contact settings that stop slot 1. Both 0xfc and 0x100 must be present
    // before the steering is judged, so a missing one hides a bad 0xf8. Steering accepts modes 1
    // and 2, the latter being what the fixture gets by leaving 0xf8 out, and refuses negative
    // values ahead of any blast problem.
    run_cases(
        passing_projectile(4), weapon_check(4),
        {
            {"base", [](auto&) {}, "passed"},
            {"contacts unchecked", [](auto& s) { s.set(4, 0xec, 1); }, "passed"},
            {"no 0xfc", [](auto& s) { s.drop(4, 0xfc); }, "Zazedu Zoridu is missing a required projectile setting."},
            {"no 0x100", [](auto& s) { s.drop(4, 0x100); }, "Zazedu Zoridu is missing a required projectile setting."},
            {"missing before steering", [](auto& s) { s.drop(4, 0x100).set(4, 0xf8, 3); },
             "Zazedu Zoridu is missing a required projectile setting."},
            {"mode 1", [](auto& s) { s.set(4, 0xf8, 1); }, "passed"},
            {"mode 3", [](auto& s) { s.set(4, 0xf8, 3); }, "Zazedu Zoridu has an unsupported target steering profile."},
            {"mode 0", [](auto& s) { s.set(4, 0xf8, 0); }, "Zazedu Zoridu has an unsupported target steering profile."},
            {"negative 0xfc", [](auto& s) { s.set(4, 0xfc, -1); },
             "Zazedu Zoridu has an unsupported target steering profile."},
            {"steering before blast", [](auto& s) { s.set(4, 0x100, -1).set(4, 0x88, 300); },
             "Zazedu Zoridu has an unsupported target steering profile."},
        });
}

TEST(ProjectileCheck, FlightWordsAndActionBlockByColumn) {
    struct Expect {
        std::uint8_t slot;
        FlightProfile flight;
        std::array<std::int32_t, 7> action;
        std::optional<HomingPart> homing;
    };
    // Apart from 0x58 and the homing pairs, the fixture sets nothing that shows up in these rows,
    // so they list the fallback values per weapon. The fifth action entry differs by slot (100 for
    // 3, 33 for 4, otherwise 0), and the sixth is 2 for the homing slots 2 and 4 and 3 for the
    // rest. A change to one weapon's defaults should touch one row only.
    const Expect cases[] = {
        {1, {100, 0, 0, 100, 1, 0, 0xe45e00, 0xa45e00, 9000, 0, false}, {50, 0, 100, 0, 0, 3, 1000}, std::nullopt},
        {2,
         {100, 100, 0, 100, 1, 0, 0xa45e00, 0xa45e00, 10000, 0, true},
         {50, 0, 100, 0, 0, 2, 1000},
         HomingPart{1, 10, 20}},
        {3, {100, 0, 0, 100, 1, 0, 0xe45e00, 0xa45e00, 9000, 0, false}, {50, 0, 100, 0, 100, 3, 1000}, std::nullopt},
        {4,
         {100, 100, 0, 100, 1, 0, 0xe45e00, 0xe45e00, 10000, 0, true},
         {50, 0, 100, 0, 33, 2, 1000},
         HomingPart{2, 10, 20}},
        {5, {100, 0, 0, 100, 0, 100, 0xe44e00, 0, 5000, 0, true}, {50, 0, 100, 0, 0, 3, 1000}, std::nullopt},
    };
    for (const Expect& e : cases) {
        const auto w = check_weapon_settings(passing_projectile(e.slot), e.slot, {});
        // A failed ASSERT leaves the whole test, so the slots after the failing one are not tried;
        // w.error() is evaluated only in that case.
        ASSERT_TRUE(w.has_value()) << int(e.slot) << w.error();
        EXPECT_EQ(w->ballistic, BallisticPart(e.flight)) << int(e.slot);
        EXPECT_EQ(w->action, e.action) << int(e.slot);
        EXPECT_EQ(w->homing, e.homing) << int(e.slot);
        EXPECT_EQ(w->remote, 0);
        // Slot 3 is the only one of the five that carries children; their contents are checked in
        // the Mortar test.
        EXPECT_EQ(w->children.has_value(), e.slot == 3);
    }
    FakeSettings s = passing_projectile(5);
    // Replaces fallback values with numbers that can be told apart: 0xc0 becomes the fuse, 0xe4
    // the friction, and 0x88, 0x84, 0x80 and 0x74 fill action entries one, three, four and five as
    // 60, 70, 8 and 9.
    s.set(5, 0xc0, 4000).set(5, 0xe4, 7).set(5, 0x88, 60).set(5, 0x84, 70).set(5, 0x80, 8).set(5, 0x74, 9);
    const auto grenade = check_weapon_settings(s, 5, {});
    ASSERT_TRUE(grenade.has_value());
    EXPECT_EQ(std::get<FlightProfile>(*grenade->ballistic).primary_fuse, 4000);
    EXPECT_EQ(std::get<FlightProfile>(*grenade->ballistic).friction, 7);
    EXPECT_EQ(grenade->action, (std::array<std::int32_t, 7>{60, 0, 70, 8, 9, 3, 1000}));
}

TEST(ProjectileCheck, MortarChildren) {
    // Slot 3 is also held to the second set of contact settings, here 0x1a4, which slot 1 ignores.
    // Both 0x114 and 0x18c are refused at 2. The children's blast must have 0x13c within 255 and
    // 0x140 at zero, and this is settled before the count is looked at, so a bad 0x140 hides a
    // missing 0x11c.
    run_cases(
        passing_projectile(3), weapon_check(3),
        {
            {"base", [](auto&) {}, "passed"},
            {"set B", [](auto& s) { s.set(3, 0x1a4, 1); },
             "Weapon 3 requires an unavailable mode3 contact setting 0x1a4; previous setup retained."},
            {"0x114 at 1", [](auto& s) { s.set(3, 0x114, 1); }, "passed"},
            {"0x114 at 2", [](auto& s) { s.set(3, 0x114, 2); }, "Mortar requires the supported impact-child profile."},
            {"0x18c at 2", [](auto& s) { s.set(3, 0x18c, 2); }, "Mortar requires the supported impact-child profile."},
            {"no 0x13c", [](auto& s) { s.drop(3, 0x13c); }, "Mortar is missing a required child setting."},
            {"0x13c at 255", [](auto& s) { s.set(3, 0x13c, 255); }, "passed"},
            {"0x13c at 256", [](auto& s) { s.set(3, 0x13c, 256); },
             "Mortar children require an unavailable terrain blast profile."},
            {"0x140 non-zero", [](auto& s) { s.set(3, 0x140, 1); },
             "Mortar children require an unavailable terrain blast profile."},
            {"terrain blast before count", [](auto& s) { s.set(3, 0x140, 1).drop(3, 0x11c); },
             "Mortar children require an unavailable terrain blast profile."},
            {"no count", [](auto& s) { s.drop(3, 0x11c); }, "Mortar is missing a required child setting."},
            {"no 0x120", [](auto& s) { s.drop(3, 0x120); }, "Mortar is missing a required child setting."},
            {"no 0x12c", [](auto& s) { s.drop(3, 0x12c); }, "Mortar is missing a required child setting."},
        });
    const auto mortar = check_weapon_settings(passing_projectile(3), 3, {});
    ASSERT_TRUE(mortar.has_value());
    ChildrenPart c;
    c.flight = {100, 0, 0, 100, 1, 0, 0xc45e00, 0x845e00, 9000, 0, false};
    // Speed 60, angle spread 70 and count 4 come from the fixture; the speed spread of 30 and the
    // angle of -1 are fallbacks.
    c.speed = 60, c.speed_spread = 30, c.angle = -1, c.angle_spread = 70, c.count = 4, c.body_mode = 3;
    // This 50 is the fixture's 0x13c. The parent's action block also starts with 50, but that one
    // is the fallback for the absent 0x88, so the two can change independently.
    c.blast_power = 50, c.blast_extra = 0, c.blast_variation = 100, c.impulse = 0;
    EXPECT_EQ(mortar->children, c);
}

TEST(ProjectileCheck, ClusterRefusalsInOrder) {
    // Slot 6 is held to both sets of contact settings. The fuse setting 0xc0 is demanded before
    // the blast settings. The fragment count is judged as soon as it has been read: 256 is refused
    // even when 0x120, which is needed later, is missing too.
    run_cases(passing_projectile(6), weapon_check(6),
              {
                  {"base", [](auto&) {}, "passed"},
                  {"set A", [](auto& s) { s.set(6, 0x104, 1); },
                   "Weapon 6 requires an unavailable mode3 contact setting 0x104; previous setup retained."},
                  {"set B", [](auto& s) { s.set(6, 0x1a0, 9); },
                   "Weapon 6 requires an unavailable mode3 contact setting 0x1a0; previous setup retained."},
                  {"set B 0x1b8", [](auto& s) { s.set(6, 0x1b8, 1); },
                   "Weapon 6 requires an unavailable mode3 contact setting 0x1b8; previous setup retained."},
                  {"no 0xc0", [](auto& s) { s.drop(6, 0xc0); }, "Cluster Bomb is missing setting 0xc0."},
                  {"0xc0 before blast", [](auto& s) { s.drop(6, 0xc0).drop(6, 0x88); },
                   "Cluster Bomb is missing setting 0xc0."},
                  {"no 0x88", [](auto& s) { s.drop(6, 0x88); }, "Cluster Bomb is missing setting 0x88."},
                  {"no 0x84", [](auto& s) { s.drop(6, 0x84); }, "Cluster Bomb is missing setting 0x84."},
                  {"no 0x80", [](auto& s) { s.drop(6, 0x80); }, "Cluster Bomb is missing setting 0x80."},
                  {"no 0x13c", [](auto& s) { s.drop(6, 0x13c); }, "Cluster Bomb is missing setting 0x13c."},
                  {"no 0x11c", [](auto& s) { s.drop(6, 0x11c); }, "Cluster Bomb is missing setting 0x11c."},
                  {"count 255", [](auto& s) { s.set(6, 0x11c, 255); }, "passed"},
                  {"count 256", [](auto& s) { s.set(6, 0x11c, 256); }, "Cluster Bomb has an invalid fragment count."},
                  {"count before 0x120", [](auto& s) { s.set(6, 0x11c, 256).drop(6, 0x120); },
                   "Cluster Bomb has an invalid fragment count."},
                  {"no 0x120", [](auto& s) { s.drop(6, 0x120); }, "Cluster Bomb is missing setting 0x120."},
                  {"no 0x12c", [](auto& s) { s.drop(6, 0x12c); }, "Cluster Bomb is missing setting 0x12c."},
              });
    // Slot 8 demands its child steering pair before the settings common to the cluster weapons, so
    // a missing 0x1b4 is reported ahead of a missing 0xc0. The steering selector 0x1ac may be 1
    // but not 2, and a negative 0x1b4 is refused. The second contact set does not apply here,
    // unlike for slot 6.
    run_cases(passing_projectile(8), weapon_check(8),
              {
                  {"base", [](auto&) {}, "passed"},
                  {"no 0x1b0", [](auto& s) { s.drop(8, 0x1b0); }, "Homing Cluster is missing setting 0x1b0."},
                  {"no 0x1b4 before 0xc0", [](auto& s) { s.drop(8, 0x1b4).drop(8, 0xc0); },
                   "Homing Cluster is missing setting 0x1b4."},
                  {"0x1ac at 1", [](auto& s) { s.set(8, 0x1ac, 1); }, "passed"},
                  {"0x1ac at 2", [](auto& s) { s.set(8, 0x1ac, 2); },
                   "Homing Cluster uses an unsupported child steering profile."},
                  {"negative 0x1b4", [](auto& s) { s.set(8, 0x1b4, -1); },
                   "Homing Cluster uses an unsupported child steering profile."},
                  {"set B is not the Homing Cluster's", [](auto& s) { s.set(8, 0x1a0, 1); }, "passed"},
              });
    FakeSettings super = passing_projectile(33);
    EXPECT_EQ(outcome(check_weapon_settings(super, 33, {})), "passed");
    // The same settings passed for 33 a line earlier; only the weapon argument makes this call
    // fail.
    EXPECT_EQ(outcome(check_cluster_settings(super, 5)), "The selected weapon is not a cluster-family projectile.");
    // Changes the shared object in place, so the checks that need a valid descriptor have to come
    // before it.
    super.descriptor(33, {1, 2, 3});
    EXPECT_EQ(outcome(check_cluster_settings(super, 33)), "Zorud Evirod uses an unsupported projectile dispatch.");
}

TEST(ProjectileCheck, ClusterDefaultsPerWeapon) {
    // Calls the cluster check directly because its result exposes the parent flight and the
    // children side by side.
    const auto bomb = check_cluster_settings(passing_projectile(6), 6);
    ASSERT_TRUE(bomb.has_value());
    // The 3000 is the fixture's 0xc0, while the children below get 9000 without any setting for
    // it.
    EXPECT_EQ(bomb->flight, (FlightProfile{100, 100, 0, 100, 0, 100, 0xe44e00, 0, 3000, 0, false}));
    // The mask works out as 0x845e00 | 0xe44e00 = 0xe45e00, so the children collide with
    // everything in their impact mask and more.
    EXPECT_EQ(bomb->children.flight,
              (FlightProfile{100, 0, 0, 100, 0, 100, 0x845e00 | 0xe44e00, 0x845e00, 9000, 0, false}));
    EXPECT_EQ(bomb->children.body_mode, 3);
    EXPECT_FALSE(bomb->children.homing);
    EXPECT_EQ(bomb->action, (std::array<std::int32_t, 7>{40, 0, 90, 5, 0, 3, 1000}));
    EXPECT_EQ(bomb->remote, 0);

    const auto vero = check_cluster_settings(passing_projectile(7), 7);
    // Slot 7 gets a bounce of 60 for the parent and for its children, with no bounce setting in
    // the fixture.
    EXPECT_EQ(vero->flight.bounce, 60);
    EXPECT_EQ(vero->children.flight.bounce, 60);

    const auto homing = check_cluster_settings(passing_projectile(8), 8);
    ASSERT_TRUE(homing.has_value());
    // Slot 8 differs from slot 6 in its children: a narrower collision mask, body mode 2 instead
    // of 3, and a homing part that slot 6 must not have.
    EXPECT_EQ(homing->flight.wind, 0);
    EXPECT_EQ(homing->children.flight.collision_mask, 0x845e00);  // 0x130 alone
    EXPECT_EQ(homing->children.flight.bounce, 0);
    EXPECT_EQ(homing->children.flight.friction, 0);
    EXPECT_EQ(homing->children.body_mode, 2);
    EXPECT_EQ(homing->children.homing, (HomingPart{1, 11, 12}));

    const auto super = check_cluster_settings(passing_projectile(33), 33);
    ASSERT_TRUE(super.has_value());
    EXPECT_EQ(super->flight.primary_fuse, 10000);  // the Zorud Evirod's 0xc0 is optional
    EXPECT_EQ(super->flight.collision_mask, 0xe45e00);
    // For slot 33 parent and children share one collision mask, but the children's impact mask is
    // 0.
    EXPECT_EQ(super->children.flight.collision_mask, 0xe45e00);
    EXPECT_EQ(super->children.flight.impact_mask, 0);
    EXPECT_EQ(super->remote, 1);
    EXPECT_EQ(super->children.remote, 1);
    // Repeats the remote value through the general entry point, to show that it survives from the
    // cluster result; slots 1 to 5 report 0 there.
    const auto weapon = check_weapon_settings(passing_projectile(33), 33, {});
    EXPECT_EQ(weapon->remote, 1);
}

TEST(ProjectileCheck, ZuvoruRiduFire) {
    // Slot 37 needs 0x114 at 2, the very value that slot 3 refuses, and does not accept 0xd8 at 2.
    // Zero is treated differently per setting: no flames at all is valid, but a zero 0x120 or
    // 0x124 is refused. The flame count and the 0x48 selection must each fit in a byte, so 255
    // flames pass and 256 do not.
    run_cases(passing_projectile(37), weapon_check(37),
              {
                  {"base", [](auto&) {}, "passed"},
                  {"contacts unchecked", [](auto& s) { s.set(37, 0xec, 1); }, "passed"},
                  {"projectile descriptor first",
                   [](auto& s) {
                       s.descriptor(37, {1, 3, 2});
                   },
                   "Zuvoru Ridu uses an unsupported projectile profile."},
                  {"0x114 at 2", [](auto& s) { s.set(37, 0x114, 2); }, "passed"},
                  {"0x114 at 1", [](auto& s) { s.set(37, 0x114, 1); },
                   "Zuvoru Ridu requires its retained fire-emission/body-mode profile."},
                  {"0xd8 at 2", [](auto& s) { s.set(37, 0xd8, 2); },
                   "Zuvoru Ridu requires its retained fire-emission/body-mode profile."},
                  {"no flames", [](auto& s) { s.drop(37, 0x11c); }, "Zuvoru Ridu is missing checked setting 0x11c."},
                  {"flames 0", [](auto& s) { s.set(37, 0x11c, 0); }, "passed"},
                  {"flames 255", [](auto& s) { s.set(37, 0x11c, 255); }, "passed"},
                  {"flames 256", [](auto& s) { s.set(37, 0x11c, 256); },
                   "Zuvoru Ridu flame count exceeds its original byte profile."},
                  {"no 0x120", [](auto& s) { s.drop(37, 0x120); }, "Zuvoru Ridu is missing checked setting 0x120."},
                  {"no 0x124", [](auto& s) { s.drop(37, 0x124); }, "Zuvoru Ridu is missing checked setting 0x124."},
                  {"0x124 zero", [](auto& s) { s.set(37, 0x124, 0); },
                   "Zuvoru Ridu has an unavailable zero fire-spread/lifetime profile."},
                  {"0x120 zero", [](auto& s) { s.set(37, 0x120, 0); },
                   "Zuvoru Ridu has an unavailable zero fire-spread/lifetime profile."},
                  {"no selection", [](auto& s) { s.drop(37, 0x48); }, "Zuvoru Ridu is missing checked setting 0x48."},
                  {"selection 256", [](auto& s) { s.set(37, 0x48, 256); },
                   "Zuvoru Ridu selection exceeds its original byte profile."},
                  {"no retreat", [](auto& s) { s.drop(37, 0x58); }, "Zuvoru Ridu is missing checked setting 0x58."},
                  {"no 0x88", [](auto& s) { s.drop(37, 0x88); }, "Zuvoru Ridu is missing checked setting 0x88."},
                  {"no 0x80", [](auto& s) { s.drop(37, 0x80); }, "Zuvoru Ridu is missing checked setting 0x80."},
              });
    const auto w = check_weapon_settings(passing_projectile(37), 37, {});
    ASSERT_TRUE(w.has_value());
    // In order these are 0x124, 0x120, 0x11c and 0x48 from the fixture.
    EXPECT_EQ(w->fire, (FirePart{2000, 100, 6, 3}));
    // The mask works out as 0x845e00 | 0x600000 = 0xe45e00.
    EXPECT_EQ(w->ballistic,
              BallisticPart(FlightProfile{100, 0, 0, 100, 1, 100, 0x845e00 | 0x600000, 0x845e00, 9000, 0, true}));
    EXPECT_EQ(w->action, (std::array<std::int32_t, 7>{30, 0, 80, 10, 0, 3, 1000}));
    FakeSettings off = passing_projectile(37);
    // The late notice is on when 0x78 is absent, as the final true in the profile above shows; an
    // explicit 0 turns it off.
    off.set(37, 0x78, 0);
    EXPECT_FALSE(std::get<FlightProfile>(*check_weapon_settings(off, 37, {})->ballistic).late_notice);
    // The settings are complete for 37, so the refusal rests on the weapon argument alone.
    EXPECT_EQ(outcome(check_petrol_bomb_settings(passing_projectile(37), 5)),
              "This fire profile requires the physical Zuvoru Ridu dispatch.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
