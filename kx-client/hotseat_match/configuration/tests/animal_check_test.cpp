/*
 * Pins down how animal weapon slots are accepted or refused, and which values an accepted weapon
 * carries. One test starts from settings that pass, removes or spoils one or two of them, and
 * compares the exact refusal text, which also fixes the order of the checks. The other two compare
 * the finished weapon, first for slots that need no settings and then for slots built from the
 * shared fixture. Most calls go through check_weapon_settings, so the slot dispatch is exercised
 * as well.
 */
#include <gtest/gtest.h>

#include "family_cases.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace testing;

// Builds the smallest settings the tests treat as complete for a slot. 0xc0 is added for slots 19,
// 20 and 42, while slot 41 has to pass without it. The numbers differ from one another so that a
// swapped field shows up in the comparisons below.
FakeSettings passing(std::uint8_t slot) {
    FakeSettings s;
    s.delay(slot).set(slot, 0x58, 2000).set(slot, 0x88, 40).set(slot, 0x84, 90).set(slot, 0x80, 6);
    if (slot == 19 || slot == 20 || slot == 42) s.set(slot, 0xc0, 7000);
    return s;
}

// Cases that break two settings at once fix the priority between checks: 0x80 is reported before
// 0xc0, the remote selector before the delay, and the delay before the retreat setting 0x58.
// Reordering the checks fails these cases even though each single refusal still works.
TEST(AnimalCheck, RefusalsInOrder) {
    run_cases(passing(19), weapon_check(19),
              {
                  {"base", [](auto&) {}, "passed"},
                  {"descriptor",
                   [](auto& s) {
                       s.descriptor(19, {2, 1, 2});
                   },
                   "The animal dispatch discriminators are unsupported."},
                  {"no 0x88", [](auto& s) { s.drop(19, 0x88); }, "The selected animal is missing setting 0x88."},
                  {"no 0x84", [](auto& s) { s.drop(19, 0x84); }, "The selected animal is missing setting 0x84."},
                  {"no 0x80", [](auto& s) { s.drop(19, 0x80); }, "The selected animal is missing setting 0x80."},
                  {"no 0xc0", [](auto& s) { s.drop(19, 0xc0); }, "The selected animal is missing setting 0xc0."},
                  {"blast before fuse", [](auto& s) { s.drop(19, 0xc0).drop(19, 0x80); },
                   "The selected animal is missing setting 0x80."},
                  {"remote 2", [](auto& s) { s.set(19, 0xd4, 2); }, "passed"},
                  {"remote 3", [](auto& s) { s.set(19, 0xd4, 3); }, "The animal remote selector is unsupported."},
                  {"no delay", [](auto& s) { s.no_delay(19); },
                   "The selected animal is missing its initial inventory delay setting."},
                  {"remote before delay", [](auto& s) { s.no_delay(19).set(19, 0xd4, 3); },
                   "The animal remote selector is unsupported."},
                  {"no retreat", [](auto& s) { s.drop(19, 0x58); }, "The animal retirement setting is missing."},
                  {"delay before retreat", [](auto& s) { s.no_delay(19).drop(19, 0x58); },
                   "The selected animal is missing its initial inventory delay setting."},
              });
    run_cases(passing(41), weapon_check(41),
              {{"no 0xc0 needed", [](auto&) {}, "passed"},
               {"remote 3", [](auto& s) { s.set(41, 0xd4, 3); }, "The animal remote selector is unsupported."}});
    // With nothing set, 0x88 is the first missing setting reported for slot 42.
    run_cases(FakeSettings{}, weapon_check(42),
              {{"no blast", [](auto&) {}, "The selected animal is missing setting 0x88."}});
    FakeSettings ziz = passing(42);
    ziz.drop(42, 0x58);
    EXPECT_EQ(outcome(check_weapon_settings(ziz, 42, {})), "The animal retirement setting is missing.");

    FakeSettings none;
    // Called directly because the dispatch sends slots 39 and 21 to check_strike_weapon, so these
    // refusals cannot be reached through check_weapon_settings.
    EXPECT_EQ(outcome(check_animal_settings(none, 39, {})),
              "Dizoduri Razez Ovoruv must be admitted through the shared strike carrier.");
    // The last descriptor word is 509 here, not the 508 the strike table expects for slot 39, so
    // the slot gets the general refusal and not the one about the strike carrier.
    none.descriptor(39, {3, 0, 509});
    EXPECT_EQ(outcome(check_animal_settings(none, 39, {})), "The selected weapon is not an animal-family entry.");
    EXPECT_EQ(outcome(check_animal_settings(none, 21, {})), "The selected weapon is not an animal-family entry.");
}

// Slots 43 and 35 are accepted with no settings at all, so every value compared here is a default.
TEST(AnimalCheck, DefaultsOnlyAnimals) {
    const auto vurizo = check_weapon_settings(FakeSettings{}, 43, {});
    ASSERT_TRUE(vurizo.has_value());
    // The last action value comes from 0x58. It is 0 here because the setting is absent, which
    // slots 19 and 42 would refuse.
    EXPECT_EQ(vurizo->action, (std::array<std::int32_t, 7>{75, 0, 100, 0, 5, 4, 0}));
    EXPECT_EQ(vurizo->remote, 2);
    EXPECT_EQ(std::get<FlightProfile>(*vurizo->ballistic).primary_fuse, 20000);
    EXPECT_EQ(vurizo->animal->kind, 6);
    EXPECT_EQ(vurizo->animal->resource, 461);
    EXPECT_EQ(vurizo->animal->movement, (std::array<std::int32_t, 9>{100, 4, 0, 0, 0, 25, 100, 18, -10}));
    EXPECT_EQ(vurizo->animal->fixed[25], 2);
    // Slot 43 carries no child part, while slot 35 below does.
    EXPECT_FALSE(vurizo->children);

    const auto orid = check_weapon_settings(FakeSettings{}, 35, {});
    ASSERT_TRUE(orid.has_value());
    EXPECT_EQ(orid->remote, 1);
    EXPECT_EQ(std::get<FlightProfile>(*orid->ballistic).primary_fuse, 10000);
    EXPECT_EQ(orid->animal->movement, (std::array<std::int32_t, 9>{33, 4, 45, 25, 0, 0, 100, 18, -8}));
    EXPECT_EQ(orid->animal->fixed[25], 0);
    ASSERT_TRUE(orid->children.has_value());
    // The two masks differ by one bit: 0x845e00 | 0x400000 gives 0xc45e00. The 10000 equals the
    // primary fuse of the parent weapon checked above.
    EXPECT_EQ(orid->children->flight, (FlightProfile{100, 0, 0, 100, 1, 0, 0xc45e00, 0x845e00, 10000, 1800, false}));
    EXPECT_EQ(orid->children->count, 5);
    EXPECT_EQ(orid->children->blast_power, 60);
    EXPECT_EQ(orid->children->angle_spread, 60);
}

TEST(AnimalCheck, PartsOfTheWalkingAnimals) {
    const auto sheep = check_weapon_settings(passing(20), 20, {});
    ASSERT_TRUE(sheep.has_value());
    const AnimalPart& a = *sheep->animal;
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.flight, (std::array<std::int32_t, 4>{0x1d2, 0x1d3, 0x2c, 0x1002d}));
    // Traces the fixture: 40 comes from 0x88, 90 from 0x84 and 6 from 0x80. The 0 between them has
    // no setting in the fixture.
    EXPECT_EQ(a.blast, (std::array<std::int32_t, 4>{40, 0, 90, 6}));
    EXPECT_EQ(a.remote, 1);
    EXPECT_FALSE(a.flag_c8);
    EXPECT_EQ(a.a8, 50);
    EXPECT_EQ(a.bc, 5000);
    EXPECT_EQ(a.fuse, 5);
    EXPECT_EQ(a.constant, 3);
    EXPECT_EQ(a.resource, 460);
    EXPECT_EQ(a.fixed[0], 6);
    EXPECT_EQ(a.fixed[21], 0xc45e00);
    // The 7000 is the fixture's 0xc0. The collision mask is written as a union with the impact
    // mask; 0xe45e00 already contains 0x200000, so the result stays 0xe45e00.
    const FlightProfile flight{100, 0, 0, 100, 0, 0, 0x200000 | 0xe45e00, 0x200000, 7000, 0, false};
    EXPECT_EQ(sheep->ballistic, BallisticPart(flight));
    EXPECT_EQ(a.flight_copy, flight);
    // The first four values repeat the blast part, and the last is the fixture's 0x58 of 2000.
    EXPECT_EQ(sheep->action, (std::array<std::int32_t, 7>{40, 0, 90, 6, 5, 4, 2000}));

    // The four extra flight values belong to slot 20; these slots must leave them zero. The slot
    // is cast to int because a std::uint8_t would be printed as a character.
    for (std::uint8_t slot : {19, 41, 42}) {
        const auto other = check_weapon_settings(passing(slot), slot, {});
        ASSERT_TRUE(other.has_value()) << int(slot);
        EXPECT_EQ(other->animal->flight, (std::array<std::int32_t, 4>{})) << int(slot);
    }
    const auto zav = check_weapon_settings(passing(41), 41, {});
    EXPECT_EQ(zav->remote, 0);
    EXPECT_EQ(zav->animal->movement, (std::array<std::int32_t, 9>{100, 4, 45, 25, 17, -1, 100, 18, -10}));
    FakeSettings flagged = passing(42);
    // A stored 3 shows that any nonzero value sets the flag, not just 1. Slot 20 above leaves 0xc8
    // out and gets false.
    flagged.set(42, 0xc8, 3);
    EXPECT_TRUE(check_weapon_settings(flagged, 42, {})->animal->flag_c8);
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
