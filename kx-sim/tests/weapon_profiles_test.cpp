/*
 * Checks two sets of weapon data: MeleeProfile::checked, which returns the profile or the first
 * error it meets, and mine_body, which works out a mine's starting values from its settings and
 * placement. The melee cases form one table, in which rows with two bad fields pin down the order
 * of the checks. The mine's figures are 16.16 fixed point with integer division, so the expected
 * values are built with the same cuts.
 */
#include "kx/sim/weapon_profiles.hpp"

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

MeleeProfile profile(std::uint32_t kind, std::array<std::uint32_t, 7> fields) { return {kind, fields}; }

struct MeleeCase {
    const char* what;
    MeleeProfile profile;
    std::uint32_t kind, subkind;
    std::optional<MeleeProfileError> error;
};

TEST(MeleeProfile, ChecksDescriptorThenWordsThenFixedThenBytes) {
    // These five pass as they stand. The rows that alter a field start from one of them, so an
    // error can come only from the altered field.
    const MeleeProfile punch = profile(0, {30, 30, 60, 100, 0, 0, 0});
    const MeleeProfile whip = profile(1, {66, 67, 503, 30, 60, 60, 500});
    const MeleeProfile kamikaze = profile(2, {500, 50, 63, 30, 120, 30, 0});
    const MeleeProfile prod = profile(3, {0, 5, 22, 0, 0, 0, 0});
    const MeleeProfile bat = profile(4, {30, 120, 0, 0, 0, 0, 0});
    // Takes the profile by value and counts fields from 1, so with(punch, 4, 255) sets field[3] in
    // a copy.
    auto with = [](MeleeProfile p, std::size_t n, std::uint32_t v) {
        p.field[n - 1] = v;
        return p;
    };
    // The tag must be 4, and the subkinds for profile kinds 0 to 4 are 1, 3, 4, 8 and 2. The
    // highest values accepted are 255 for a byte and 65535 for a word. With field 7 at 65536 and
    // field 1 no longer 66, the whip reports the lifetime; with field 2 at 68 and field 4 at 300,
    // it reports the fixed field.
    const MeleeCase cases[] = {
        {"punch", punch, 4, 1, std::nullopt},
        {"whip", whip, 4, 3, std::nullopt},
        {"kamikaze", kamikaze, 4, 4, std::nullopt},
        {"prod", prod, 4, 8, std::nullopt},
        {"bat", bat, 4, 2, std::nullopt},
        {"punch as bat", punch, 4, 2, MeleeProfileError::FactoryKind},
        {"wrong tag", bat, 1, 2, MeleeProfileError::FactoryKind},
        {"unknown kind", profile(5, {}), 4, 2, MeleeProfileError::FactoryKind},
        {"punch field 4 at 255", with(punch, 4, 255), 4, 1, std::nullopt},
        {"punch field 4 at 256", with(punch, 4, 256), 4, 1, MeleeProfileError::ByteSetting},
        {"punch negative field 2", with(punch, 2, 0xFFFFFFFF), 4, 1, MeleeProfileError::ByteSetting},
        {"punch field 5 is free", with(punch, 5, 1000), 4, 1, std::nullopt},
        {"whip lifetime 65535", with(whip, 7, 65535), 4, 3, std::nullopt},
        {"whip lifetime 65536", with(whip, 7, 65536), 4, 3, MeleeProfileError::Lifetime},
        {"whip lifetime before fixed", with(with(whip, 7, 65536), 1, 0), 4, 3, MeleeProfileError::Lifetime},
        {"whip fixed before bytes", with(with(whip, 2, 68), 4, 300), 4, 3, MeleeProfileError::FixedDescriptor},
        {"whip field 6 at 256", with(whip, 6, 256), 4, 3, MeleeProfileError::ByteSetting},
        {"kamikaze word 1 at 65536", with(kamikaze, 1, 65536), 4, 4, MeleeProfileError::Lifetime},
        {"kamikaze field 3 not 63", with(kamikaze, 3, 62), 4, 4, MeleeProfileError::FixedDescriptor},
        {"kamikaze field 2 at 256", with(kamikaze, 2, 256), 4, 4, MeleeProfileError::ByteSetting},
        {"prod field 3 at 256", with(prod, 3, 256), 4, 8, MeleeProfileError::ByteSetting},
        {"bat field 2 at 256", with(bat, 2, 256), 4, 2, MeleeProfileError::ByteSetting},
        {"bat field 3 is free", with(bat, 3, 70000), 4, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = c.profile.checked(c.kind, c.subkind);
        if (c.error) {
            // An ASSERT, because reading error() from a result that holds a value is undefined.
            ASSERT_FALSE(result.has_value()) << c.what;
            EXPECT_EQ(result.error(), *c.error) << c.what;
        } else {
            ASSERT_TRUE(result.has_value()) << c.what;
            // A passing profile comes back unchanged.
            EXPECT_EQ(*result, c.profile) << c.what;
        }
    }
}

TEST(MeleeProfile, CodesDisplayAsTheirNames) {
    EXPECT_EQ(to_string(MeleeProfileError::FactoryKind), "FactoryKind");
    EXPECT_EQ(fmt::format("{}", MeleeProfileError::ByteSetting), "ByteSetting");
    EXPECT_EQ(to_string(MeleeProfileError::Lifetime), "Lifetime");
    EXPECT_EQ(to_string(MeleeProfileError::FixedDescriptor), "FixedDescriptor");
}

TEST(MineBody, FixedValuesSpeedVelocityAndWobble) {
    const MineSettings settings{48, 5632, 7680, 3000, 0, 100, 50, 0};
    const MinePlacement placement{10 << 16, 20 << 16, 0x3000, 0x1000, false};

    const MineBody thrown = mine_body(settings, placement, 50, true);
    EXPECT_EQ(thrown.settings, settings);
    // 0.6 × 65536 cut to a whole number. The 52428 in the wobble is 0.8 in the same way.
    EXPECT_EQ(thrown.restitution, 39321);
    EXPECT_EQ(thrown.kind_word, 13u);
    EXPECT_EQ(thrown.x, 10 << 16);
    EXPECT_EQ(thrown.y, 20 << 16);
    EXPECT_EQ(thrown.vx, 0x3000);
    EXPECT_EQ(thrown.vy, 0x1000);
    EXPECT_EQ(thrown.start_speed, 32768);
    EXPECT_TRUE(thrown.moving);
    EXPECT_EQ(thrown.wobble, 0x4000u / 256u / 20u + 52428u);  // 64 / 20 = 3

    // The same velocity as the thrown mine, now with the placement's flag set and the last
    // argument false. It is replaced by 0 and -1024.0, yet the wobble is still worked out from
    // 0x3000 and 0x1000.
    const MineBody dropped = mine_body(settings, {0, 0, 0x3000, 0x1000, true}, 50, false);
    EXPECT_EQ(dropped.vx, 0);
    EXPECT_EQ(dropped.vy, -1024 * 65536);
    EXPECT_EQ(dropped.start_speed, 0);
    EXPECT_FALSE(dropped.moving);
    EXPECT_EQ(dropped.wobble, thrown.wobble);  // from the settings' velocity, used or not
}

TEST(MineBody, WobbleTakesTheLow16BitsOfANegativeSum) {
    // (-512) / 256 = -2, as u16 65534, / 20 = 3276.
    const MineBody body = mine_body({}, {0, 0, -256, -256, false}, 0, true);
    // The sum is 55704. Without the cut to 16 bits, -2 / 20 would be 0 and the wobble only 52428.
    EXPECT_EQ(body.wobble, 3276u + 52428u);
    // INT32_MAX + 1 must wrap to INT32_MIN, and since signed overflow is undefined in C++ the sum
    // needs wrapping arithmetic. INT32_MIN / 256 is -8388608, whose low 16 bits are 0, so the
    // wobble is just 52428.
    const MineBody wrapped = mine_body({}, {0, 0, INT32_MAX, 1, false}, 0, true);
    EXPECT_EQ(wrapped.wobble, static_cast<std::uint16_t>(INT32_MIN / 256) / 20u + 52428u);
}

}  // namespace
}  // namespace kx::sim
