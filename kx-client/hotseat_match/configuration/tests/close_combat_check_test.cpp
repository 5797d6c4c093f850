/*
 * Pins down which melee and firearm settings pass, which are refused, and the exact text of each
 * refusal. Two tests hand run_cases a base that passes; it copies the base for each case, edits
 * only the copy and compares the outcome, so one edit never reaches the next case. Cases that
 * carry two faults at once fix the order in which faults are reported. The other two tests compare
 * the finished profiles, built from defaults or from keys that override them.
 */
#include <gtest/gtest.h>

#include "family_cases.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace testing;

// Gives a slot the two values a melee weapon needs to get through check_weapon_settings: its
// initial delay, and key 0x58, which comes back as melee_retreat_ms. The profile test below reads
// the same 1000 back.
FakeSettings with_keys(std::uint8_t slot) {
    FakeSettings s;
    s.delay(slot).set(slot, 0x58, 1000);
    return s;
}

// Two cases pin the order by breaking two things. With 0x78 at 256 and 0x84 at 65536 the Lifetime
// text wins; with 0x58 dropped and 0x78 at 256 the ByteSetting text wins. So lifetimes come first,
// then byte values, then the retreat key. The limit on 0x84 is inclusive: 65535 passes and 65536
// is refused.
TEST(MeleeCheck, RefusalsInOrder) {
    run_cases(with_keys(14), weapon_check(14),
              {
                  {"defaults", [](auto&) {}, "passed"},
                  {"no delay",
                   [](auto& s) {
                       s.no_delay(14).descriptor(14, {4, 2, 0});
                   },
                   "Zuvure Zuda is missing its initial inventory delay setting."},
                  {"descriptor",
                   [](auto& s) {
                       s.descriptor(14, {4, 2, 66});
                   },
                   "Zuvure Zuda has an unsupported melee setting: FactoryKind. Previous setup retained."},
                  {"mode not compared",
                   [](auto& s) {
                       // A second number of 3 is accepted, while the case above is refused as
                       // FactoryKind with 66 in third place.
                       s.descriptor(14, {4, 3, 0});
                   },
                   "passed"},
                  {"0x84 at 65535", [](auto& s) { s.set(14, 0x84, 65535); }, "passed"},
                  {"0x84 at 65536", [](auto& s) { s.set(14, 0x84, 65536); },
                   "Zuvure Zuda has an unsupported melee setting: Lifetime. Previous setup retained."},
                  {"0x78 at 256", [](auto& s) { s.set(14, 0x78, 256); },
                   "Zuvure Zuda has an unsupported melee setting: ByteSetting. Previous setup retained."},
                  {"lifetime before bytes", [](auto& s) { s.set(14, 0x78, 256).set(14, 0x84, 65536); },
                   "Zuvure Zuda has an unsupported melee setting: Lifetime. Previous setup retained."},
                  {"no retreat", [](auto& s) { s.drop(14, 0x58); },
                   "Zuvure Zuda is missing an action or retirement setting."},
                  {"profile before retreat", [](auto& s) { s.drop(14, 0x58).set(14, 0x78, 256); },
                   "Zuvure Zuda has an unsupported melee setting: ByteSetting. Previous setup retained."},
              });
    // What a key may hold depends on the slot. For slot 28 the byte limit is on 0x70, with 255 as
    // the last value that passes, whereas slot 14 has it on 0x78.
    run_cases(with_keys(28), weapon_check(28),
              {{"0x70 at 255", [](auto& s) { s.set(28, 0x70, 255); }, "passed"},
               {"0x70 at 256", [](auto& s) { s.set(28, 0x70, 256); },
                "Baseball Bat has an unsupported melee setting: ByteSetting. Previous setup retained."}});
    // Slot 15 has its 16-bit limit on 0x6c and a byte limit on 0x80, so limits found for one melee
    // slot can't be carried over to another.
    run_cases(with_keys(15), weapon_check(15),
              {{"0x6c at 65536", [](auto& s) { s.set(15, 0x6c, 65536); },
                "Kamikaze has an unsupported melee setting: Lifetime. Previous setup retained."},
               {"0x80 at 256", [](auto& s) { s.set(15, 0x80, 256); },
                "Kamikaze has an unsupported melee setting: ByteSetting. Previous setup retained."}});
    // These settings have a delay but no 0x58. The melee check passes on its own and
    // check_weapon_settings refuses the same input, so the retreat key is demanded by the outer
    // check and not by the profile.
    FakeSettings punch;
    punch.delay(13);
    EXPECT_EQ(outcome(check_melee_settings(punch, 13)), "passed");
    EXPECT_EQ(outcome(check_weapon_settings(punch, 13, {})), "Duvi Zarir is missing an action or retirement setting.");
    // Slot 12 has no delay in these settings either, yet the answer is about the physical ID: a
    // slot of the wrong family is turned away before missing settings count.
    EXPECT_EQ(outcome(check_melee_settings(punch, 12)), "The selected physical ID is not a melee weapon.");
}

TEST(MeleeCheck, ProfilesFromDefaultsAndFixedWords) {
    struct Expect {
        std::uint8_t slot;
        sim::MeleeProfile profile;
    };
    // Only the delay and 0x58 are set, so all these numbers are defaults or fixed words. The
    // leading number runs from 0 to 4 over slots 13, 14, 15, 16 and 28.
    const Expect cases[] = {
        {13, {0, {30, 30, 60, 100, 0, 0, 0}}},    {14, {1, {66, 67, 503, 30, 60, 60, 500}}},
        {15, {2, {500, 50, 63, 30, 120, 30, 0}}}, {16, {3, {0, 5, 22, 0, 0, 0, 0}}},
        {28, {4, {30, 120, 0, 0, 0, 0, 0}}},
    };
    for (const Expect& e : cases) {
        const auto w = check_weapon_settings(with_keys(e.slot), e.slot, {});
        // The streamed error is evaluated only when the assertion fails, so it is not read from a
        // good result. The slot is cast to int because a uint8_t would print as a character.
        ASSERT_TRUE(w.has_value()) << int(e.slot) << w.error();
        EXPECT_EQ(w->melee, e.profile) << int(e.slot);
        EXPECT_EQ(w->melee_actions, 1);
        EXPECT_EQ(w->melee_retreat_ms, 1000);
        // A melee weapon leaves the general action words at zero; its numbers travel in the melee
        // profile instead.
        EXPECT_EQ(w->action, (std::array<std::int32_t, 7>{}));
    }
    // Four keys, four bytes apart, replace the first four words in order: 30, 30, 60, 100 become
    // 1, 2, 3, 4. The values differ so that two swapped keys would show.
    FakeSettings s = with_keys(13);
    s.set(13, 0x6c, 1).set(13, 0x70, 2).set(13, 0x74, 3).set(13, 0x78, 4);
    EXPECT_EQ(check_melee_settings(s, 13), (sim::MeleeProfile{0, {1, 2, 3, 4, 0, 0, 0}}));
}

// The retreat is given in milliseconds but must be whole seconds that fit a signed byte: 127000
// and -128000 pass, 128000 and -129000 are out of range, and 1500 is refused for its half second.
// The last case sets the bad effect before the bad shot count and still gets ShotCount, so the
// order of the checks decides, not the order of the keys.
TEST(FirearmCheck, CodesInOrderWithBounds) {
    run_cases(
        with_keys(12), weapon_check(12),
        {
            {"defaults", [](auto&) {}, "passed"},
            {"no delay", [](auto& s) { s.no_delay(12); }, "Minigun is missing its initial inventory delay setting."},
            {"descriptor",
             [](auto& s) {
                 s.descriptor(12, {1, 4, 2});
             },
             "Minigun has an unsupported firearm setting: Discriminators. Previous setup retained."},
            {"actions 0", [](auto& s) { s.set(12, 0x50, 0); },
             "Minigun has an unsupported firearm setting: ActionCount. Previous setup retained."},
            {"actions 255", [](auto& s) { s.set(12, 0x50, 255); }, "passed"},
            {"actions 256", [](auto& s) { s.set(12, 0x50, 256); },
             "Minigun has an unsupported firearm setting: ActionCount. Previous setup retained."},
            {"shots 0", [](auto& s) { s.set(12, 0x70, 0); },
             "Minigun has an unsupported firearm setting: ShotCount. Previous setup retained."},
            {"shots 255", [](auto& s) { s.set(12, 0x70, 255); }, "passed"},
            {"shots 256", [](auto& s) { s.set(12, 0x70, 256); },
             "Minigun has an unsupported firearm setting: ShotCount. Previous setup retained."},
            {"rays 256", [](auto& s) { s.set(12, 0x7c, 256); },
             "Minigun has an unsupported firearm setting: RayCount. Previous setup retained."},
            {"repeat 255000", [](auto& s) { s.set(12, 0x74, 255000); }, "passed"},
            {"repeat 255001", [](auto& s) { s.set(12, 0x74, 255001); },
             "Minigun has an unsupported firearm setting: RepeatDelay. Previous setup retained."},
            {"retreat 127000", [](auto& s) { s.set(12, 0x58, 127000); }, "passed"},
            {"retreat 128000", [](auto& s) { s.set(12, 0x58, 128000); },
             "Minigun has an unsupported firearm setting: Retreat. Previous setup retained."},
            {"retreat -128000", [](auto& s) { s.set(12, 0x58, -128000); }, "passed"},
            {"retreat -129000", [](auto& s) { s.set(12, 0x58, -129000); },
             "Minigun has an unsupported firearm setting: Retreat. Previous setup retained."},
            {"retreat 1500", [](auto& s) { s.set(12, 0x58, 1500); },
             "Minigun has an unsupported firearm setting: Retreat. Previous setup retained."},
            {"trigger spread 256", [](auto& s) { s.set(12, 0x78, 256); },
             "Minigun has an unsupported firearm setting: Spread. Previous setup retained."},
            {"ray spread negative", [](auto& s) { s.set(12, 0x80, -1); },
             "Minigun has an unsupported firearm setting: Spread. Previous setup retained."},
            {"damage 200", [](auto& s) { s.set(12, 0x90, 200); }, "passed"},
            {"damage 201", [](auto& s) { s.set(12, 0x90, 201); },
             "Minigun has an unsupported firearm setting: Damage. Previous setup retained."},
            {"second damage 101", [](auto& s) { s.set(12, 0x94, 101); },
             "Minigun has an unsupported firearm setting: Damage. Previous setup retained."},
            {"impulse 256", [](auto& s) { s.set(12, 0x8c, 256); },
             "Minigun has an unsupported firearm setting: Impulse. Previous setup retained."},
            {"range 1920", [](auto& s) { s.set(12, 0x9c, 1920); }, "passed"},
            {"range 1921", [](auto& s) { s.set(12, 0x9c, 1921); },
             "Minigun has an unsupported firearm setting: Range. Previous setup retained."},
            {"effect 5", [](auto& s) { s.set(12, 0x98, 5); }, "passed"},
            {"effect 6", [](auto& s) { s.set(12, 0x98, 6); },
             "Minigun has an unsupported firearm setting: Effect. Previous setup retained."},
            {"first code wins", [](auto& s) { s.set(12, 0x98, 6).set(12, 0x70, 0); },
             "Minigun has an unsupported firearm setting: ShotCount. Previous setup retained."},
        });
    EXPECT_EQ(outcome(check_firearm_settings(with_keys(12), 13)), "The selected physical ID is not a firearm.");
}

TEST(FirearmCheck, DefaultsPerFirearm) {
    // A delay alone is enough for a firearm. Unlike the melee slots, it passes
    // check_weapon_settings without a key at 0x58.
    const auto shotgun = check_weapon_settings(FakeSettings{}.delay(9), 9, {});
    ASSERT_TRUE(shotgun.has_value());
    EXPECT_EQ(shotgun->firearm, (FirearmPart{9, 2, 0, 1, 500, 0, 1, 0, 0xe47e00, 100, 25, 0, 2, 1920}));
    EXPECT_EQ(shotgun->action, (std::array<std::int32_t, 7>{}));
    // The result is compared directly with a part, which also covers a refusal: a result that
    // holds an error equals no part. The first number repeats the slot.
    EXPECT_EQ(check_firearm_settings(FakeSettings{}.delay(10), 10),
              (FirearmPart{10, 1, 0, 3, 500, 5, 1, 0, 0xe47e00, 100, 5, 0, 4, 1920}));
    EXPECT_EQ(check_firearm_settings(FakeSettings{}.delay(11), 11),
              (FirearmPart{11, 1, 0, 10, 0, 5, 1, 0, 0xe47e00, 200, 5, 0, 5, 1920}));
    EXPECT_EQ(check_firearm_settings(FakeSettings{}.delay(12), 12),
              (FirearmPart{12, 1, 0, 20, 0, 20, 1, 0, 0xe47e00, 200, 5, 0, 3, 1920}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
