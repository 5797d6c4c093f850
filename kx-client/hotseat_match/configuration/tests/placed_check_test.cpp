/*
 * Checks how settings for the placed weapons 17, 18, 34 and 38, and for weapon 48, are accepted or
 * refused and what profile comes out. Refusal tables start from settings that pass, spoil one or
 * two of them and compare the exact message, so they fix the order of the checks as well as their
 * limits. Further tests read the accepted result field by field, which shows which numbers come
 * from the fixture and which are filled in.
 */
#include <gtest/gtest.h>

#include "family_cases.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace testing;

// Gives a slot just enough to pass. Slot 18 needs 0x74 where the others need 0xc0, and slot 34
// also needs 0xb0. The numbers differ from one another so that they can be traced in the results:
// 0x88 = 40, 0x84 = 90, 0x80 = 6 and 0x58 = 2000 reappear in the action block as {40, 0, 90, 6,
// ..., 2000}.
FakeSettings passing_placed(std::uint8_t slot) {
    FakeSettings s;
    s.delay(slot).set(slot, 0x58, 2000).set(slot, 0x88, 40).set(slot, 0x84, 90).set(slot, 0x80, 6);
    if (slot == 18)
        s.set(18, 0x74, 3000);
    else
        s.set(slot, 0xc0, 5000);
    if (slot == 34) s.set(34, 0xb0, 7);
    return s;
}

TEST(PlacedCheck, RefusalsInOrder) {
    // Rows are independent: "no 0x88" expects the 0x88 message although an earlier row dropped
    // 0x74, which is reported first. A row with two defects fixes precedence, since only the
    // message of the earlier check comes back. Here the GAME settings are checked before the
    // inventory delay.
    run_cases(
        passing_placed(18), weapon_check(18),
        {
            {"base", [](auto&) {}, "passed"},
            {"descriptor",
             [](auto& s) {
                 s.descriptor(18, {2, 0, 2});
             },
             "The placed explosive uses an unsupported descriptor dispatch."},
            {"no 0x74", [](auto& s) { s.drop(18, 0x74); }, "The placed explosive is missing GAME setting 0x74."},
            {"0x74 before 0x80", [](auto& s) { s.drop(18, 0x74).drop(18, 0x80); },
             "The placed explosive is missing GAME setting 0x74."},
            {"no 0x88", [](auto& s) { s.drop(18, 0x88); }, "The placed explosive is missing GAME setting 0x88."},
            {"no retirement", [](auto& s) { s.drop(18, 0x58); }, "The placed explosive is missing GAME setting 0x58."},
            {"no delay", [](auto& s) { s.no_delay(18); },
             "The selected placed explosive is missing its initial inventory delay setting."},
            {"settings before delay", [](auto& s) { s.no_delay(18).drop(18, 0x58); },
             "The placed explosive is missing GAME setting 0x58."},
        });
    // Slot 17 passes without 0x74 and 0xb0 but insists on 0xc0, and reports it ahead of 0x88.
    run_cases(passing_placed(17), weapon_check(17),
              {
                  {"base", [](auto&) {}, "passed"},
                  {"no 0x74", [](auto& s) { s.drop(17, 0x74); }, "passed"},
                  {"no 0xb0", [](auto& s) { s.drop(17, 0xb0); }, "passed"},
                  {"no 0xc0", [](auto& s) { s.drop(17, 0xc0); }, "The placed explosive is missing GAME setting 0xc0."},
                  {"0xc0 before 0x88", [](auto& s) { s.drop(17, 0xc0).drop(17, 0x88); },
                   "The placed explosive is missing GAME setting 0xc0."},
                  {"no 0x84", [](auto& s) { s.drop(17, 0x84); }, "The placed explosive is missing GAME setting 0x84."},
              });
    run_cases(passing_placed(34), weapon_check(34),
              {{"base", [](auto&) {}, "passed"},
               {"no 0xb0", [](auto& s) { s.drop(34, 0xb0); }, "The placed explosive is missing GAME setting 0xb0."}});
    // The settings are valid for 17, so the refusal comes from the weapon argument alone.
    EXPECT_EQ(outcome(check_placed_explosive_settings(passing_placed(17), 19)),
              "The selected physical descriptor is not a placed explosive.");
}

TEST(PlacedCheck, ProfilesAndBodies) {
    const auto dynamite = check_weapon_settings(passing_placed(17), 17, {});
    ASSERT_TRUE(dynamite.has_value());
    EXPECT_EQ(dynamite->placed->id, 0);
    EXPECT_EQ(dynamite->placed->fixed, 5);
    EXPECT_EQ(dynamite->placed->body_kind, 1);
    EXPECT_EQ(dynamite->placed->actions, 1);
    EXPECT_EQ(dynamite->placed->retirement, 2000);
    // The fixture gives slot 17 no 0xb0, yet the word is still present in the result, as 0.
    EXPECT_EQ(dynamite->placed->words.at(0xb0), 0);
    EXPECT_EQ(dynamite->action, (std::array<std::int32_t, 7>{40, 0, 90, 6, 5, 3, 2000}));
    // The 5000 is the fixture's 0xc0. The bit 0x200000 is already contained in 0xe44e00, so the OR
    // leaves the collision mask at 0xe44e00.
    EXPECT_EQ(dynamite->ballistic,
              BallisticPart(FlightProfile{100, 0, 0, 100, 30, 0, 0x200000 | 0xe44e00, 0x200000, 5000, 0, true}));

    FakeSettings quiet = passing_placed(17);
    // Overrides settings that the base leaves out. In the action block 0x74 replaces the fifth
    // entry (5 becomes 4) and 0xd8 the sixth (3 becomes 2), while the rest stays as above.
    quiet.set(17, 0x78, 0).set(17, 0xd8, 2).set(17, 0x74, 4);
    const auto still = check_weapon_settings(quiet, 17, {});
    EXPECT_EQ(still->placed->body_kind, 0);
    EXPECT_EQ(still->action, (std::array<std::int32_t, 7>{40, 0, 90, 6, 4, 2, 2000}));

    const auto voda = check_weapon_settings(passing_placed(34), 34, {});
    ASSERT_TRUE(voda.has_value());
    EXPECT_EQ(voda->placed->id, 2);
    EXPECT_EQ(voda->placed->fixed, 0);
    // The fixture sets none of these four words, so the numbers are the ones used when a setting
    // is absent.
    EXPECT_EQ(voda->placed->words.at(0xdc), 0x1e44e00);
    EXPECT_EQ(voda->placed->words.at(0xd0), 1800);
    EXPECT_EQ(voda->placed->words.at(0xc8), 1);
    EXPECT_EQ(voda->placed->words.at(0xe4), 100);

    const auto mine = check_weapon_settings(passing_placed(18), 18, {});
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(mine->placed->id, 1);
    EXPECT_FALSE(mine->placed->fixed);
    EXPECT_EQ(mine->placed->body_kind, 2);
    // Unlike slot 17, the action block keeps 100 and 0 in the third and fourth entries. The
    // fixture's 0x84 = 90 and 0x80 = 6 go into the mine settings below instead.
    EXPECT_EQ(mine->action, (std::array<std::int32_t, 7>{40, 0, 100, 0, 0, 2, 2000}));
    // std::get throws if the variant holds another alternative, so this line also checks that slot
    // 18 yields a mine body and not a flight profile.
    const auto& body = std::get<sim::MineBody>(*mine->ballistic);
    EXPECT_EQ(body.settings, (sim::MineSettings{48, 3000, 7680, 3000, 6, 90, 40, 0}));
    EXPECT_EQ(body.start_speed, 0);
    EXPECT_EQ(body.kind_word, 13u);
}

TEST(VovuDidu, RefusalsInOrderAndFragments) {
    // Slot 38 adds its own conditions to the shared placed check, whose message for a missing 0xc0
    // comes through unchanged. The fragment count may be at most 255, and it is judged before the
    // action count.
    run_cases(
        passing_placed(38), weapon_check(38),
        {
            {"base", [](auto&) {}, "passed"},
            {"descriptor",
             [](auto& s) {
                 s.descriptor(38, {2, 0, 1});
             },
             "Vovu Didu requires its complete class2/mode2 dispatch."},
            {"placed refusal", [](auto& s) { s.drop(38, 0xc0); }, "The placed explosive is missing GAME setting 0xc0."},
            {"0x114 at 2", [](auto& s) { s.set(38, 0x114, 2); },
             "Vovu Didu has an unsupported secondary body selector."},
            {"0x18c at 1", [](auto& s) { s.set(38, 0x18c, 1); },
             "Vovu Didu has an unsupported secondary body selector."},
            {"fragments 255", [](auto& s) { s.set(38, 0x11c, 255); }, "passed"},
            {"fragments 256", [](auto& s) { s.set(38, 0x11c, 256); }, "Vovu Didu has an unsupported fragment count."},
            {"actions 2", [](auto& s) { s.set(38, 0x50, 2); },
             "The selected special action count is outside the recovered one-action profile."},
            {"fragments before actions", [](auto& s) { s.set(38, 0x50, 2).set(38, 0x11c, 256); },
             "Vovu Didu has an unsupported fragment count."},
        });
    const auto w = check_weapon_settings(passing_placed(38), 38, {});
    ASSERT_TRUE(w.has_value());
    // The fixture has no fragment settings for slot 38, so speed 45, count 3 and the rest are
    // fallback values. The collision mask works out as 0x845e00 | 0xe44e00 = 0xe45e00.
    ChildrenPart c;
    c.flight = {100, 0, 0, 100, 30, 0, 0x845e00 | 0xe44e00, 0x845e00, 9000, 0, false};
    c.speed = 45, c.speed_spread = 30, c.angle = 0, c.angle_spread = 30, c.count = 3, c.body_mode = 3;
    c.blast_power = 75, c.blast_extra = 0, c.blast_variation = 100, c.impulse = 20;
    EXPECT_EQ(w->children, c);
    EXPECT_EQ(w->placed->id, 3);
    // The placed part must be identical to what the shared check returns on its own, so the extra
    // conditions of slot 38 may not alter it.
    EXPECT_EQ(w->placed, check_placed_explosive_settings(passing_placed(38), 38));
    EXPECT_EQ(w->action, (std::array<std::int32_t, 7>{40, 0, 90, 6, 5, 3, 2000}));
}

TEST(DuzazOzudaz, DefaultsPassAndRefusalsInOrder) {
    // Empty settings pass here, so slot 48 needs neither an inventory delay nor a 0x58 value.
    // Steering accepts 1 as well as its default 2, and is judged before the body mode.
    run_cases(
        FakeSettings{}, weapon_check(48),
        {
            {"defaults", [](auto&) {}, "passed"},
            {"descriptor",
             [](auto& s) {
                 s.descriptor(48, {1, 7, 1});
             },
             "Duzaz Ozudaz requires its complete kind1/subkind7/mode2 descriptor."},
            {"steering 0", [](auto& s) { s.set(48, 0xf8, 0); }, "Duzaz Ozudaz has an unsupported steering profile."},
            {"steering 1", [](auto& s) { s.set(48, 0xf8, 1); }, "passed"},
            {"negative 0x100", [](auto& s) { s.set(48, 0x100, -1); },
             "Duzaz Ozudaz has an unsupported steering profile."},
            {"body mode 3", [](auto& s) { s.set(48, 0xd8, 3); }, "Duzaz Ozudaz has an unsupported body mode."},
            {"steering before body", [](auto& s) { s.set(48, 0xd8, 3).set(48, 0xf8, 0); },
             "Duzaz Ozudaz has an unsupported steering profile."},
            {"remote 2", [](auto& s) { s.set(48, 0xd4, 2); }, "passed"},
            {"remote 3", [](auto& s) { s.set(48, 0xd4, 3); }, "Duzaz Ozudaz has an unsupported remote selector."},
            {"actions 1", [](auto& s) { s.set(48, 0x50, 1); }, "passed"},
            {"actions 0", [](auto& s) { s.set(48, 0x50, 0); },
             "The selected special action count is outside the recovered one-action profile."},
        });
    const auto w = check_weapon_settings(FakeSettings{}, 48, {});
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->homing, (HomingPart{2, 100, 9900}));
    EXPECT_EQ(w->ballistic, BallisticPart(FlightProfile{100, 0, 0, 100, 0, 0, 0xa45e00, 0xa45e00, 10000, 0, false}));
    // The last entry is 0 because 0x58 is absent; the fixtures with 0x58 = 2000 carry that number
    // here.
    EXPECT_EQ(w->action, (std::array<std::int32_t, 7>{100, 0, 100, 0, 66, 2, 0}));
    EXPECT_EQ(w->remote, 0);
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
