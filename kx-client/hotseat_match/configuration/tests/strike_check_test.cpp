/*
 * Pins down which strike settings are accepted, which text each refusal carries and which values
 * fill in for absent settings. Slots 21 to 24 need a set of words to be present, so their cases
 * start from a passing set and spoil one or two of them. Slots 36, 39, 40 and 44 pass with nothing
 * set and start from an empty view. The last tests compare the finished strike record, then the
 * weapon that the general check builds around it.
 */
#include <gtest/gtest.h>

#include "family_cases.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using namespace testing;

// Gives the least that slots 21 to 24 need to pass, with slot 22 adding its steering words and
// slot 23 its fire words. For another slot the result is empty, which the test of slot 20 uses.
// The values are picked to be recognizable later: 30, 100 and 3000 turn up again in the weapon's
// action array.
FakeSettings passing_strike(std::uint8_t slot) {
    FakeSettings s;
    if (slot >= 21 && slot <= 24) {
        s.delay(slot).set(slot, 0x70, 5).set(slot, 0x48, 2).set(slot, 0x98, 30).set(slot, 0x94, 100);
        s.set(slot, 0x90, 0).set(slot, 0x58, 3000);
    }
    if (slot == 22) s.set(22, 0x10c, 40).set(22, 0x110, 50);
    if (slot == 23) s.set(23, 0x12c, 8).set(23, 0x130, 100).set(23, 0x134, 1000);
    return s;
}

auto strike(std::uint8_t slot) {
    // The slot is captured by value because the returned lambda outlives this call.
    return [slot](const FakeSettings& s) { return check_strike_settings(s, slot); };
}

TEST(StrikeCheck, OrdinaryStrikeRefusalsInOrder) {
    // Each case has to start from a fresh copy of the base: after "no count" has dropped 0x70,
    // "count 255" and the cases behind it could not give their results otherwise. Cases that spoil
    // two settings fix the order of the checks. An unsupported 0xe8 is reported before a missing
    // 0x98, and an unsupported 0xe4 before a missing 0x58. The base sets neither 0xe8 nor 0xe4, so
    // both may be absent, unlike the words whose removal is refused.
    run_cases(
        passing_strike(21), strike(21),
        {
            {"base", [](auto&) {}, "passed"},
            {"descriptor",
             [](auto& s) {
                 s.descriptor(21, {3, 0, 499});
             },
             "The strike's complete dispatch words are unsupported."},
            {"no count", [](auto& s) { s.drop(21, 0x70); }, "Strike 21 is missing checked GAME word 0x70."},
            {"no selection", [](auto& s) { s.drop(21, 0x48); }, "Strike 21 is missing checked GAME word 0x48."},
            {"count 255", [](auto& s) { s.set(21, 0x70, 255); }, "passed"},
            {"count 256", [](auto& s) { s.set(21, 0x70, 256); }, "Strike count exceeds its original byte profile."},
            {"selection 256", [](auto& s) { s.set(21, 0x48, 256); },
             "Strike selection exceeds its original byte profile."},
            {"mode 3", [](auto& s) { s.set(21, 0xe8, 3); }, "passed"},
            {"mode 2", [](auto& s) { s.set(21, 0xe8, 2); }, "Strike payload has an unsupported retained physics mode."},
            {"no 0x98", [](auto& s) { s.drop(21, 0x98); }, "Strike 21 is missing checked GAME word 0x98."},
            {"no 0x94", [](auto& s) { s.drop(21, 0x94); }, "Strike 21 is missing checked GAME word 0x94."},
            {"no 0x90", [](auto& s) { s.drop(21, 0x90); }, "Strike 21 is missing checked GAME word 0x90."},
            {"mode before words", [](auto& s) { s.set(21, 0xe8, 1).drop(21, 0x98); },
             "Strike payload has an unsupported retained physics mode."},
            {"remote 2", [](auto& s) { s.set(21, 0xe4, 2); }, "passed"},
            {"remote 3", [](auto& s) { s.set(21, 0xe4, 3); }, "Unsupported strike remote selector."},
            {"remote before retreat", [](auto& s) { s.set(21, 0xe4, 3).drop(21, 0x58); },
             "Unsupported strike remote selector."},
            {"no retreat", [](auto& s) { s.drop(21, 0x58); }, "Strike 21 is missing checked GAME word 0x58."},
        });
    // Slot 22 refuses mode 3, which slot 21 accepts, so the allowed modes depend on the slot. Both
    // steering words must be present, while 0x108 may be absent and passes at 1 but not at 2.
    run_cases(
        passing_strike(22), strike(22),
        {
            {"base", [](auto&) {}, "passed"},
            {"mode 3", [](auto& s) { s.set(22, 0xe8, 3); }, "Strike payload has an unsupported retained physics mode."},
            {"no 0x10c", [](auto& s) { s.drop(22, 0x10c); }, "Strike 22 is missing checked GAME word 0x10c."},
            {"no 0x110", [](auto& s) { s.drop(22, 0x110); }, "Strike 22 is missing checked GAME word 0x110."},
            {"0x108 at 1", [](auto& s) { s.set(22, 0x108, 1); }, "passed"},
            {"0x108 at 2", [](auto& s) { s.set(22, 0x108, 2); }, "Homing Strike steering settings are unsupported."},
            {"negative 0x110", [](auto& s) { s.set(22, 0x110, -1); },
             "Homing Strike steering settings are unsupported."},
        });
    // The selector at 0x124 may be absent or 2. The flame count has to fit a byte, so 255 passes
    // and 256 does not. The last case spoils a fire word and a blast word together and expects the
    // fire text, so the fire words are checked before 0x98.
    run_cases(passing_strike(23), strike(23),
              {
                  {"base", [](auto&) {}, "passed"},
                  {"selector 2", [](auto& s) { s.set(23, 0x124, 2); }, "passed"},
                  {"selector 1", [](auto& s) { s.set(23, 0x124, 1); },
                   "Napalm requires the retained fire-emission selector."},
                  {"no flames", [](auto& s) { s.drop(23, 0x12c); }, "Strike 23 is missing checked GAME word 0x12c."},
                  {"flames 255", [](auto& s) { s.set(23, 0x12c, 255); }, "passed"},
                  {"flames 256", [](auto& s) { s.set(23, 0x12c, 256); },
                   "Napalm flame count exceeds its original byte profile."},
                  {"no 0x130", [](auto& s) { s.drop(23, 0x130); }, "Strike 23 is missing checked GAME word 0x130."},
                  {"0x134 zero", [](auto& s) { s.set(23, 0x134, 0); },
                   "Napalm has an unavailable zero fire-spread/lifetime profile."},
                  {"fire before blast", [](auto& s) { s.set(23, 0x134, 0).drop(23, 0x98); },
                   "Napalm has an unavailable zero fire-spread/lifetime profile."},
              });
    // The settings are valid for slot 21, but slot 20 is turned away because it is no strike at
    // all.
    EXPECT_EQ(outcome(check_strike_settings(passing_strike(21), 20)),
              "The selected descriptor is not a verified strike.");
}

TEST(StrikeCheck, CarriersAndSpecialPayloads) {
    // One empty view serves as the base of all the cases below, so whatever passes here does so on
    // defaults alone.
    FakeSettings none;
    for (std::uint8_t slot : {36, 39, 40, 44})
        EXPECT_EQ(outcome(check_strike_settings(none, slot)), "passed") << int(slot);
    // Slot 36 has its own texts for the body mode and the remote selector but shares the count
    // text with the ordinary strikes. Its body mode may be absent or 3.
    run_cases(
        none, strike(36),
        {
            {"descriptor",
             [](auto& s) {
                 s.descriptor(36, {3, 260, 1});
             },
             "The strike's complete dispatch words are unsupported."},
            {"body mode 3", [](auto& s) { s.set(36, 0xe8, 3); }, "passed"},
            {"body mode 2", [](auto& s) { s.set(36, 0xe8, 2); },
             "The special strike payload requires its checked mode3 body."},
            {"remote 2", [](auto& s) { s.set(36, 0xe4, 2); }, "passed"},
            {"remote 3", [](auto& s) { s.set(36, 0xe4, 3); },
             "The special strike payload has an unsupported remote selector."},
            {"count 256", [](auto& s) { s.set(36, 0x70, 256); }, "Strike count exceeds its original byte profile."},
        });
    // Slot 44 words its remote refusal as slot 36 does.
    run_cases(none, strike(44),
              {{"remote 3", [](auto& s) { s.set(44, 0xe4, 3); },
                "The special strike payload has an unsupported remote selector."}});
    run_cases(none, strike(39),
              {{"descriptor",
                [](auto& s) {
                    s.descriptor(39, {3, 0, 509});
                },
                "The strike's complete dispatch words are unsupported."}});
    // Slot 40 also passes on an empty view, yet it answers with the ordinary strike texts rather
    // than the special ones.
    run_cases(
        none, strike(40),
        {{"remote 3", [](auto& s) { s.set(40, 0xe4, 3); }, "Unsupported strike remote selector."},
         {"mode 2", [](auto& s) { s.set(40, 0xe8, 2); }, "Strike payload has an unsupported retained physics mode."}});
}

TEST(StrikeCheck, DefaultsOfEachKind) {
    FakeSettings none;
    // With nothing set, every value compared for slot 40 is a default. A change to a default in
    // the check therefore shows up here first.
    const auto zevidu = check_strike_settings(none, 40);
    ASSERT_TRUE(zevidu.has_value());
    EXPECT_EQ(zevidu->kind, 6);
    EXPECT_EQ(zevidu->carrier_variant, 0u);
    EXPECT_EQ(zevidu->count, 5);
    EXPECT_EQ(zevidu->selection, 0);
    EXPECT_EQ(zevidu->retreat, 0);
    EXPECT_FALSE(zevidu->fixed_radius);
    const std::pair<std::uint16_t, std::int32_t> zevidu_words[] = {
        {0x74, 32},  {0x78, 100}, {0x7c, 20},  {0x98, 30},       {0x94, 100}, {0x90, 0},   {0xa4, 512},
        {0xf0, 70},  {0xf4, 30},  {0x8c, 0},   {0xec, 0x441e00}, {0xa8, 6},   {0x100, 50}, {0x108, 100},
        {0x10c, 30}, {0x114, 5},  {0xac, 629}, {0xb0, 0},        {0xe4, 0},
    };
    // The offset is printed in hex on failure, so it can be matched with the table above.
    for (const auto& [offset, value] : zevidu_words) EXPECT_EQ(zevidu->words.at(offset), value) << std::hex << offset;

    const auto air = check_strike_settings(passing_strike(21), 21);
    ASSERT_TRUE(air.has_value());
    // The two constants share no bits, so the OR adds them: 0xa45e00 | 0x400000 is 0xe45e00. Slot
    // 36 gets the same value below.
    EXPECT_EQ(air->words.at(0xec), 0xa45e00 | 0x400000);
    EXPECT_EQ(air->words.at(0xd0), 9000);
    EXPECT_EQ(air->words.at(0xb0), 10);
    EXPECT_EQ(air->retreat, 3000);
    const auto napalm = check_strike_settings(passing_strike(23), 23);
    EXPECT_EQ(napalm->words.at(0xd0), 1000);
    EXPECT_EQ(napalm->words.at(0x74), 48);
    // Slot 24 differs from slot 21 in having a fixed radius and in its default at 0xd0, 20000
    // instead of 9000.
    const auto zizu = check_strike_settings(passing_strike(24), 24);
    EXPECT_TRUE(zizu->fixed_radius);
    EXPECT_EQ(zizu->words.at(0xd0), 20000);
    const auto homing = check_strike_settings(passing_strike(22), 22);
    EXPECT_EQ(homing->carrier_variant, 1u);
    EXPECT_FALSE(homing->words.at(0xa4));
    EXPECT_FALSE(homing->words.at(0xec));
    // Slot 22 carries 0xa45e00 at 0x8c without the extra 0x400000 bit that slot 21 has at 0xec.
    EXPECT_EQ(homing->words.at(0x8c), 0xa45e00);
    EXPECT_EQ(homing->words.at(0xf8), 629);
    EXPECT_EQ(homing->words.at(0x104), 50);
    EXPECT_EQ(homing->body_mode, 2);

    const auto re_vudi = check_strike_settings(none, 36);
    EXPECT_EQ(re_vudi->count, 1);
    EXPECT_EQ(re_vudi->carrier_variant, 3u);
    EXPECT_TRUE(re_vudi->fixed_radius);
    EXPECT_EQ(re_vudi->words.at(0xec), 0xa45e00 | 0x400000);
    EXPECT_EQ(re_vudi->words.at(0x88), 1);
    EXPECT_EQ(re_vudi->words.at(0x7c), 0);
    const auto donkey = check_strike_settings(none, 44);
    // Slots 44 and 36 share the special checks but not the defaults: 0xec, 0x7c and 0x88 all
    // differ between them.
    EXPECT_EQ(donkey->words.at(0xec), 0x41a00);
    EXPECT_EQ(donkey->words.at(0x7c), 69);
    EXPECT_EQ(donkey->words.at(0xd0), 16000);
    EXPECT_EQ(donkey->words.at(0x88), 0);

    const auto sheep = check_strike_settings(none, 39);
    EXPECT_EQ(sheep->carrier_variant, 2u);
    EXPECT_EQ(sheep->count, 5);
    EXPECT_EQ(sheep->carrier_constants.size(), 25u);
    EXPECT_EQ(sheep->carrier_constants[22], 0x441e00);
}

TEST(StrikeCheck, WeaponCopiesThePayloadWords) {
    FakeSettings s = passing_strike(22);
    // The values 77 and 88 appear nowhere else in the settings, so finding them in the flight
    // profile proves which words were copied.
    s.set(22, 0xe4, 2).set(22, 0xbc, 77).set(22, 0xc8, 88);
    const auto w = check_weapon_settings(s, 22, {});
    ASSERT_TRUE(w.has_value());
    // The 40 and 50 come from 0x10c and 0x110; the 1 is filled in, since 0x108 is not set.
    EXPECT_EQ(w->homing, (HomingPart{1, 40, 50}));
    EXPECT_EQ(w->ballistic, BallisticPart(FlightProfile{77, 0, 0, 88, 479, 2, 0xa45e00, 0xa45e00, 9000, 0, false}));
    // 30 is the word at 0x98, 100 the one at 0x94, and the closing 3000 the one at 0x58.
    EXPECT_EQ(w->action, (std::array<std::int32_t, 7>{30, 0, 100, 0, 0, 2, 3000}));
    EXPECT_EQ(w->remote, 2);
    // The weapon holds the same strike record that the strike check returns on its own, so the two
    // paths cannot drift apart unnoticed.
    EXPECT_EQ(w->strike, check_strike_settings(s, 22));

    const auto sheep = check_weapon_settings(FakeSettings{}, 39, {});
    ASSERT_TRUE(sheep.has_value());
    // Slot 39 gets no flight profile, and its absent 0x58 becomes 0 in the last action value, not
    // the -1 that the utilities use.
    EXPECT_FALSE(sheep->ballistic);
    EXPECT_EQ(sheep->action, (std::array<std::int32_t, 7>{0, 0, 0, 0, 0, 3, 0}));

    // The delay is required for slot 21 but not for slot 39, which has just passed without one.
    FakeSettings no_delay = passing_strike(21);
    no_delay.no_delay(21);
    EXPECT_EQ(outcome(check_weapon_settings(no_delay, 21, {})),
              "The selected strike is missing its initial inventory delay setting.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
