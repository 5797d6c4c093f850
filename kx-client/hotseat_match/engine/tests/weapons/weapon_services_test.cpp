/*
 * Checks the helper functions behind the weapon code by calling them on hand-built data, without
 * running a tick: actor and projectile queries, settings looked up by key, option equality, label
 * fading and the fitting of a camera plane. The tests share no state. Lookups that can fail return
 * an expected, and the error texts are compared in full, so their wording is part of what is fixed
 * here. The settings tests fill the values with consecutive numbers, so that a returned value
 * tells which index was read.
 */
#include "kx/client/hotseat_match/engine/weapons/weapon_services.hpp"

#include <array>
#include <numeric>

#include <gtest/gtest.h>

#include "kx/formats/game_weapon_settings.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_teams;
using Words = sim::KelboMovementWords;

TEST(WeaponServices, ActorPositionOfPresentKelboOnly) {
    auto core = MatchCore::create(make_teams({2, 1}));
    auto& words = core->actors->slots[1].movement.words;
    // Positions are stored in unsigned words but read back as signed: -0x30000 is held as
    // 0xFFFD0000 and must come out negative again.
    words[Words::kX] = static_cast<std::uint32_t>(-0x30000);
    words[Words::kY] = 0x1234'5678u;
    EXPECT_EQ(actor_position(*core->actors, 1), (ActorPoint{-0x30000, 0x1234'5678}));
    // Slot 2 is the first that a team of two leaves without a kelbo. Both slots must give the same
    // error instead of a position.
    for (std::uint64_t slot : {2ull, 48ull}) {
        const auto bad = actor_position(*core->actors, slot);
        ASSERT_FALSE(bad.has_value());
        EXPECT_EQ(bad.error(), "movement session: invalid match actor slot");
    }
}

// A record counts when its first message word is not the empty marker and its health is not 0.
// What it adds is binding_present as a number, not 1.
TEST(WeaponServices, CountLivingActorsSumsWord564OfLivingRecords) {
    std::array<sim::PreparedControl, 4> actors{};
    // Value initialisation leaves this word at 0, which reads as an occupied record, so emptiness
    // has to be written explicitly.
    for (auto& a : actors) a.messages[0].present = sim::kEmptySlotWord;
    EXPECT_EQ(count_living_actors(std::span<const sim::PreparedControl>{}), 0u);
    // An empty record and records with word 565 at 0 count nothing, whatever 564 holds.
    actors[0].binding_present = 7;
    // Non-zero health, so only the empty marker can keep this record out of the sum.
    actors[0].binding.health = 9;
    actors[1].messages[0].present = 0;
    actors[1].binding_present = 0xFFFF'FFFFu;
    actors[1].binding.health = 0;
    EXPECT_EQ(count_living_actors(actors), 0u);
    actors[2].messages[0].present = 0;
    actors[2].binding_present = 0xFFFF'FFFFu;
    actors[2].binding.health = 1;
    actors[3].messages[0].present = 0;
    actors[3].binding_present = 3;
    actors[3].binding.health = 100;
    // The sum is 0x100000002. Added up in 32 bits it would wrap to 2, so the total must be 64 bits
    // wide.
    EXPECT_EQ(count_living_actors(actors), 0xFFFF'FFFFull + 3u);
}

TEST(WeaponServices, ProjectileWeaponFlagByWeaponId) {
    // The ids sit at the edges of accepted runs, next to refused neighbours in the list below: 15
    // passes, 16 does not and 17 passes again, while 28 and 48 each stand alone.
    for (std::uint32_t id : {1u, 15u, 17u, 24u, 28u, 33u, 44u, 48u}) EXPECT_TRUE(is_projectile_weapon(id)) << id;
    for (std::uint32_t id : {0u, 16u, 25u, 27u, 29u, 32u, 45u, 47u, 49u, 0xFFFF'FFFFu})
        EXPECT_FALSE(is_projectile_weapon(id)) << id;
}

TEST(WeaponServices, WeaponSettingByKeyReadsGameWordsOnly) {
    std::array<std::int32_t, kWeaponSettingCount> values{};
    std::iota(values.begin(), values.end(), 1000);
    const auto table = formats::game_weapon_setting_table();
    // Every GAME-word entry is found at its own index unless an earlier one has the same key.
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The low byte of a key is its tag, and 0 marks a GAME word. The offset is in the upper 16
        // bits, so a key of 0x00AB0000 has offset 0xAB.
        if ((table[i].key & 0xFFu) != 0) continue;
        const auto offset = static_cast<std::uint16_t>(table[i].key >> 16);
        const auto got = weapon_setting_by_key(values, table[i].slot(), offset);
        ASSERT_TRUE(got.has_value()) << i;
        // The first match wins and the values rise with the index. If entries 5 and 9 had the same
        // key, both lookups would give 1005, hence "at most" and not "equal".
        EXPECT_LE(*got, values[i]);
    }
    // A per-weapon setting (tags 1 to 3) carries offset 0 in its key and is never matched.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if ((table[i].key & 0xFFu) == 0) continue;
        // Offset 0 may still find a real GAME word, so success is allowed. The values are all
        // different, so inequality proves that the tagged entry itself was not the one read.
        const auto got = weapon_setting_by_key(values, table[i].slot(), 0);
        if (got) {
            EXPECT_NE(*got, values[i]) << i;
        }
    }
    // The slot is printed in decimal and the offset in bare lower-case hex.
    const auto missing = weapon_setting_by_key(values, 7, 0xAB);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "Strike 7 is missing checked GAME word ab.");
}

TEST(WeaponServices, PetrolBombSettingsAmongItsOwnEntries) {
    std::array<std::int32_t, kWeaponSettingCount> values{};
    std::iota(values.begin(), values.end(), 0);
    const auto table = formats::game_weapon_setting_table();
    // Here each value equals its index. The lower bound of 322 shows that the search does not pick
    // up the same offset from an earlier weapon, and the upper bound allows for an earlier
    // duplicate within the range.
    for (std::size_t i = 322; i <= 332; ++i) {
        if ((table[i].key & 0xFFu) != 0) continue;
        const auto got = petrol_bomb_missing_setting(values, static_cast<std::uint16_t>(table[i].key >> 16));
        ASSERT_TRUE(got.has_value()) << i;
        EXPECT_GE(*got, 322);
        EXPECT_LE(*got, static_cast<std::int32_t>(i));
    }
    const auto missing = petrol_bomb_missing_setting(values, 0xFFF);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "Zuvoru Ridu is missing checked setting 0xfff.");
    EXPECT_EQ(petrol_bomb_profile_error(), "Zuvoru Ridu selection exceeds its original byte profile.");
}

TEST(WeaponServices, PreparationOptionsCompareTheirPresentValues) {
    // `first` is left absent so that setting it to 0 later shows that absent and zero are
    // different. Each check starts again from b = a, so the options differ in one field at a time.
    PreparationOption a{std::nullopt, 5, 0x1234'5678'9ABCull, 1, 2};
    PreparationOption b = a;
    EXPECT_TRUE(same_preparation_option(a, b));
    b.second = 6;
    EXPECT_FALSE(same_preparation_option(a, b));
    b = a;
    b.first = 0;
    EXPECT_FALSE(same_preparation_option(a, b));
    b = a;
    b.byte_b = 3;
    EXPECT_FALSE(same_preparation_option(a, b));
    b = a;
    // Flips bit 47, which a comparison of the low 32 bits alone would miss.
    b.value ^= 0x8000'0000'0000ull;
    EXPECT_FALSE(same_preparation_option(a, b));
}

TEST(WeaponServices, FadeLabelColourAtItsEnds) {
    struct Case {
        std::int32_t level;
        std::uint32_t colour, faded;
    };
    // Each colour channel is scaled by (65536 - level) / 65536 and cut down, and the top byte is
    // cleared. At 32768, 0xFF becomes 0x7F and 0x80 becomes 0x40; at level 1, 0xFF already drops
    // to 0xFE. Levels below 0 act as 0, and those above 65536 give black.
    const Case cases[] = {
        {32768, 0xAAFF'8001u, 0x007F'4000u}, {0, 0xAAFF'8001u, 0x00FF'8001u}, {-5, 0xFF12'3456u, 0x0012'3456u},
        {65536, 0xFFFF'FFFFu, 0u},           {0x7FFF'FFFF, 0x00FF'FFFFu, 0u}, {1, 0x00FF'FFFFu, 0x00FE'FEFEu},
    };
    for (const auto& c : cases) EXPECT_EQ(fade_label_colour(c.level, c.colour), c.faded) << c.level;
}

TEST(WeaponServices, FitCameraPlane) {
    // One pixel in fixed point with 16 fraction bits.
    constexpr std::int32_t px = 0x10000;
    struct Case {
        const char* what;
        CameraPlane plane;
        std::uint64_t margins;
        CameraTargetBox box;
        std::expected<bool, FixedDivisionError> result;
        CameraPlane after;
    };
    const CameraPlane unit{100 * px, 50 * px, 0, px};
    // Depth is the fourth plane field minus the third. In "zoom", 20 / 100 is a fifth and 20 / 40
    // a half; the smaller wins, and 0x10000 / 5 is cut to 0x3333. In "centre", the half margin of
    // 10 narrows the box from 10..40 to 20..30, so x moves from 0 up to 20. In "depth below one",
    // 0x100 / 300 is cut to 0, and the fit is given up.
    const Case cases[] = {
        // A 20-pixel box under a 100-pixel margin: the depth becomes a fifth, 0x3333, and the box stays framed.
        {"zoom",
         unit,
         camera_margins(100, 40),
         {90 * px, 40 * px, 110 * px, 60 * px},
         true,
         {100 * px, 50 * px, px - 0x3333, px}},
        // Wide enough: the box is moved inside the half margins, (10 + 10) pixels.
        {"centre", {0, 0, 0, px}, camera_margins(20, 0), {10 * px, 0, 40 * px, 0}, true, {20 * px, 0, 0, px}},
        {"centre high", {0, 0, 0, px}, camera_margins(20, 0), {-40 * px, 0, -10 * px, 0}, true, {-20 * px, 0, 0, px}},
        {"far at near", {1, 2, px, px}, camera_margins(100, 100), {0, 0, 0, 0}, false, {1, 2, px, px}},
        {"far below near", {1, 2, px, 0}, camera_margins(100, 100), {0, 0, 0, 0}, false, {1, 2, px, 0}},
        {"far zero",
         {1, 2, -px, 0},
         camera_margins(0, 0),
         {0, 0, 0, 0},
         std::unexpected(FixedDivisionError::DenominatorZero),
         {1, 2, -px, 0}},
        {"flat box",
         unit,
         camera_margins(10, 0),
         {5 * px, 0, 5 * px, 0},
         std::unexpected(FixedDivisionError::DenominatorZero),
         unit},
        {"tiny box",
         {0, 0, 0, 1},
         camera_margins(100, 0),
         {0, 0, 1, 0},
         std::unexpected(FixedDivisionError::QuotientOverflow),
         {0, 0, 0, 1}},
        // Depth 0x100 and a one-pixel box under 300 pixels: the new depth would be 0.
        {"depth below one", {0, 0, 0, 0x100}, camera_margins(300, 0), {0, 0, px, 0}, false, {0, 0, 0, 0x100}},
        // The vertical extent zooms when only it is short (10 pixels under 50: a fifth).
        {"vertical zoom",
         unit,
         camera_margins(0, 50),
         {100 * px, 45 * px, 100 * px, 55 * px},
         true,
         {100 * px, 50 * px, px - 0x3333, px}},
    };
    for (const auto& c : cases) {
        // The fit edits the plane in place, so each case works on a copy. The plane is compared
        // after failures too: with false or an error it must be left exactly as it was.
        CameraPlane plane = c.plane;
        EXPECT_EQ(fit_camera_plane(plane, c.margins, c.box), c.result) << c.what;
        EXPECT_EQ(plane, c.after) << c.what;
    }
    EXPECT_EQ(to_string(FixedDivisionError::DenominatorZero), "fixed division denominator is zero");
    EXPECT_EQ(to_string(FixedDivisionError::QuotientOverflow), "fixed division quotient exceeds a signed word");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
