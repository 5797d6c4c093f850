/*
 * Builds the computer-player profile from six signed difficulty bytes, one per team, and checks
 * both what it refuses and what it returns. A zero byte is a human, a negative one a computer
 * team, and a positive one is refused. The result has two layers: an error or a success, and
 * inside the success an optional that is empty when all teams are human. Once there is a computer
 * team, the profile also carries weapon descriptors whose cells start from defaults and take
 * scheme keys where those exist.
 */
#include "kx/client/hotseat_match/configuration/cpu_profile.hpp"

#include <gtest/gtest.h>

#include "settings_fixture.hpp"

namespace kx::client::hotseat_match::configuration {
namespace {

using testing::FakeSettings;

TEST(CpuProfile, HumansAndRefusedBytes) {
    const FakeSettings none;
    const auto humans = build_cpu_profile({0, 0, 0, 0, 0, 0}, none);
    ASSERT_TRUE(humans.has_value());
    EXPECT_FALSE(humans->has_value());
    // For team 0 the 1 replaces the -3; for the others a valid computer team stands in front, so
    // the positive byte must be found wherever it is and whatever came before it.
    for (std::size_t team = 0; team < 6; ++team) {
        std::array<std::int8_t, 6> bytes{-3, 0, 0, 0, 0, 0};
        bytes[team] = 1;
        const auto r = build_cpu_profile(bytes, none);
        ASSERT_FALSE(r.has_value()) << team;
        EXPECT_EQ(r.error(), "The selected CPU team has an unsupported signed GAME difficulty byte.");
    }
    EXPECT_FALSE(build_cpu_profile({127, 0, 0, 0, 0, 0}, none).has_value());
}

TEST(CpuProfile, DifficultiesFromTheBytes) {
    // The difficulty is the byte's magnitude, capped at 100: -1 gives 1, -100 gives 100, and -101
    // and -128 are cut to 100. The raw bytes are kept uncapped beside it.
    const auto profile = build_cpu_profile({-128, 0, -100, -101, -1, 0}, FakeSettings{});
    ASSERT_TRUE(profile.has_value() && profile->has_value());
    const CpuTeamProfile& p = **profile;
    EXPECT_EQ(p.team[0], (CpuTeam{true, 100, 0}));
    EXPECT_EQ(p.team[1], (CpuTeam{false, 0, 0}));
    EXPECT_EQ(p.team[2], (CpuTeam{true, 100, 0}));
    EXPECT_EQ(p.team[3], (CpuTeam{true, 100, 0}));
    EXPECT_EQ(p.team[4], (CpuTeam{true, 1, 0}));
    EXPECT_EQ(p.raw, (std::array<std::int8_t, 6>{-128, 0, -100, -101, -1, 0}));
}

TEST(CpuProfile, CellsWithAndWithoutAKey) {
    const auto real = testing::uniform_settings(7);
    const auto profile = build_cpu_profile({-50, 0, 0, 0, 0, 0}, GameSettingsView(real));
    ASSERT_TRUE(profile.has_value() && profile->has_value());
    // Cell numbers in the comments here count from 1 and the array from 0, so cell 6 is cell[5]
    // and cell 10 is cell[9].
    const auto& d = (*profile)->descriptor;
    EXPECT_EQ(d[0].physical, 1);
    // The Zivirod's cells 6 (0x88) and 10 (0xb0) come from the scheme; cell 9 has no key.
    EXPECT_EQ(d[0].cell, (std::array<std::int32_t, 20>{1,   3,    2, 0, 10771968, 7, 0, 2, 629, 7,
                                                       100, 9000, 0, 0, 0,        0, 0, 0, 100, 100}));
    // The Teleport (slot 32) and Donkey (slot 44) keep their defaults.
    EXPECT_EQ(d[14].physical, 32);
    EXPECT_EQ(d[14].cell,
              (std::array<std::int32_t, 20>{4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0}));
    EXPECT_EQ(d[22].physical, 44);
    EXPECT_EQ(d[22].cell[4], 69);
    // The Zuvoru Ridu's cells 6 (0x88), 14 (0x11c) and 15 (0x124) are overridden: 7, 7 and 7 × 50.
    EXPECT_EQ(d[18].physical, 37);
    EXPECT_EQ(d[18].cell[5], 7);
    EXPECT_EQ(d[18].cell[13], 7);
    EXPECT_EQ(d[18].cell[14], 350);
    // The next cell stays 0, so the scaled 350 went into its own cell only.
    EXPECT_EQ(d[18].cell[15], 0);

    // Cell 17 (0x13c) has no default; a scheme key sets it.
    FakeSettings fake;
    fake.set(38, 0x13c, 77).set(1, 0x64, 9);
    // The one negative byte is needed: with six zeros there would be no profile and no descriptors
    // to look at.
    const auto overridden = build_cpu_profile({-1, 0, 0, 0, 0, 0}, fake);
    EXPECT_EQ((**overridden).descriptor[19].physical, 38);
    EXPECT_EQ((**overridden).descriptor[19].cell[16], 77);
    EXPECT_EQ((**overridden).descriptor[19].cell[17], 5);
    EXPECT_EQ((**overridden).descriptor[0].cell[0], 9);
    // Another weapon's cell 17 stays 0, so the key set for slot 38 reaches that slot alone.
    EXPECT_EQ((**overridden).descriptor[1].cell[16], 0);
}

}  // namespace
}  // namespace kx::client::hotseat_match::configuration
