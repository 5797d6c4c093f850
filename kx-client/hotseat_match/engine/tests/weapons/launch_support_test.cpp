/*
 * Checks the launch helpers that turn a slot's weapon settings and aim into launch records, sounds
 * and warnings. The simplest test feeds bare numbers in. The others read a match built by
 * make_teams, or push effects into a request journal and compare what was recorded. Slots are
 * grouped by eight per team, so slot 8 is the first kelbo of team 2, and positions and velocities
 * are 16.16 fixed point.
 */
#include "kx/client/hotseat_match/engine/weapons/launch_support.hpp"

#include <gtest/gtest.h>

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_teams;
using Words = sim::KelboMovementWords;

// A fuse setting n from 0 to 4 gives (n + 1) seconds, so 4 gives 5000 ms, and 5 or more gives 0
// instead of a longer fuse. Bounce has two values: 0 gives 30, while 1 and 7 both give 60.
TEST(LaunchSupport, FuseAndBounceSettingsAtTheirEnds) {
    EXPECT_EQ(fuse_milliseconds(0), 1000);
    EXPECT_EQ(fuse_milliseconds(4), 5000);
    EXPECT_EQ(fuse_milliseconds(5), 0);
    EXPECT_EQ(fuse_milliseconds(255), 0);
    EXPECT_EQ(bounce_value(0), 30);
    EXPECT_EQ(bounce_value(1), 60);
    EXPECT_EQ(bounce_value(7), 60);
}

TEST(LaunchSupport, AttachedThrowVelocityByLaunchKind) {
    auto core = MatchCore::create(make_teams({2, 1}));
    // Settings 4 and 1 must come out below as 5000 ms and 60, which shows that the record carries
    // converted values and not the raw settings.
    core->controls.slots[1].fuse = 4;
    core->controls.slots[1].bounce = 1;
    core->controls.slots[1].launch_pending = true;
    const std::int32_t ax = 0x8000, ay = -0x4000;
    // The product needs 64 bits: 0x8000 * 0x20000 is 2^32. Divided by 65536 it is 0x10000, and
    // times 24 it makes 0x180000, or 24 pixels. The same steps turn ay into -0xC0000.
    const std::int32_t sx = static_cast<std::int32_t>((static_cast<std::int64_t>(ax) * 0x20000 / 65536) * 24);
    const std::int32_t sy = static_cast<std::int32_t>((static_cast<std::int64_t>(ay) * 0x20000 / 65536) * 24);
    struct Case {
        LaunchProfile profile;
        std::int32_t vx, vy;
    };
    // Kind 4 passes the aim through for sub kinds 1, 8, 10 and 16 but gives zero at 9 and 17. Kind
    // 1 goes by aim mode: 1 passes the aim through, 2 scales it and 3 gives zero. Kind 2 scales
    // even with aim mode 0.
    const Case cases[] = {
        {{3, 0, 0, 0}, ax, ay},     {{4, 1, 0, 0}, ax, ay},       {{4, 8, 0, 0}, ax, ay},
        {{4, 9, 0, 0}, 0, 0},       {{4, 10, 0, 0}, ax, ay},      {{4, 16, 0, 0}, ax, ay},
        {{4, 17, 0, 0}, 0, 0},      {{1, 0, 1, 0x20000}, ax, ay}, {{1, 0, 2, 0x20000}, sx, sy},
        {{1, 0, 3, 0x20000}, 0, 0}, {{2, 0, 0, 0x20000}, sx, sy}, {{5, 0, 1, 0x20000}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto record = attached_throw_actor(1, *core->actors, core->controls, 10, 20, ax, ay, c.profile);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->vx, c.vx) << c.profile.kind << "/" << c.profile.sub_kind << "/" << c.profile.aim_mode;
        EXPECT_EQ(record->vy, c.vy);
        // Slot 1 is the second kelbo of the first team; the record counts both from one.
        EXPECT_EQ(record->team, 1u);
        EXPECT_EQ(record->kelbo, 2u);
        EXPECT_EQ(record->x, 10);
        EXPECT_EQ(record->y, 20);
        EXPECT_EQ(record->pending, std::optional<std::uint32_t>(1));
        EXPECT_EQ(record->bounce, 60);
        EXPECT_EQ(record->fuse_ms, 5000);
    }
    // Slot 2 lies inside the table but is empty, as team 1 has two kelbos; 48 is one past the last
    // slot. Both give the same error.
    for (std::uint64_t slot : {2ull, 48ull}) {
        const auto bad = attached_throw_actor(slot, *core->actors, core->controls, 0, 0, 0, 0, {3, 0, 0, 0});
        ASSERT_FALSE(bad.has_value());
        EXPECT_EQ(to_string(bad.error()), "movement session: invalid match actor slot");
    }
}

TEST(LaunchSupport, LaunchSoundsByWeapon) {
    // Record indices below 512 are offset by 48 and those from 512 on by 97, so 511 becomes 559
    // and 512 becomes 609. The numbers between are skipped.
    EXPECT_EQ(entity_effect_identity(511), 559u);
    EXPECT_EQ(entity_effect_identity(512), 609u);
    CommonRegistry registry;
    struct Case {
        std::uint32_t weapon;
        LaunchSound sound;
        std::uint64_t word_a;  // the effect kind; 0 when nothing is pushed
    };
    // Weapon 4 pushes an effect of kind 21 yet returns no sound, and weapon 5 does neither, so an
    // empty LaunchSound does not mean that nothing was pushed.
    const Case cases[] = {{17, {true, 65570}, 17}, {35, {true, 65565}, 17}, {42, {true, 65569}, 17},
                          {48, {true, 65566}, 17}, {4, {false, 0}, 21},     {5, {false, 0}, 0}};
    for (const auto& c : cases) {
        // A fresh journal for each case keeps the size check below from counting earlier effects.
        RequestJournal journal(registry);
        const auto sound = launch_sound_effect(journal, 512, c.weapon, false);
        ASSERT_TRUE(sound.has_value());
        EXPECT_EQ(*sound, c.sound) << c.weapon;
        if (c.word_a == 0) {
            EXPECT_TRUE(journal.entity_effects.empty());
            continue;
        }
        ASSERT_EQ(journal.entity_effects.size(), 1u);
        const EntityEffect& effect = journal.entity_effects[0];
        EXPECT_EQ(effect.entity, 609u);
        EXPECT_EQ(effect.word_a, c.word_a);
        const std::uint32_t first = c.weapon == 4 ? 19 : c.sound.sound;
        const std::uint32_t second = c.weapon == 4 ? 5 : 4;
        EXPECT_EQ(effect.payload, (std::array<std::uint32_t, 5>{first, second, 65536, 65536, 0}));
    }
    RequestJournal silent(registry);
    // The last argument silences the launch: weapon 17, which returned a sound above, now returns
    // an empty one and pushes nothing.
    EXPECT_EQ(*launch_sound_effect(silent, 3, 17, true), LaunchSound{});
    EXPECT_TRUE(silent.entity_effects.empty());
}

TEST(LaunchSupport, LateFuseWarningPicksTheNearestKelboInControl) {
    auto core = MatchCore::create(make_teams({2, 2}));
    auto& slots = core->actors->slots;
    const auto place = [&](std::size_t s, std::int32_t x, std::int32_t y, std::uint32_t mode) {
        slots[s].movement.words[Words::kX] = static_cast<std::uint32_t>(x << 16);
        slots[s].movement.words[Words::kY] = static_cast<std::uint32_t>(y << 16);
        slots[s].movement.words[Words::kFootprintClass] = mode;
    };
    place(0, 100, 100, 9);
    place(1, 50, 50, 11);   // not in control: skipped although nearest
    // Distance is the sum of both axes: |125 - 120| + |95 - 90| = 10 here, and 25 + 5 = 30 for
    // slot 0. Both are within the limit of 40, so the nearer one must win; a limit of 9 shuts out
    // both.
    place(8, 120, 90, 10);  // 10 pixels from the point; slot 0 is 30 away
    place(9, 300, 300, 9);
    const auto cue = late_fuse_warning(2, 125 << 16, 95 << 16, 40, core->common_registry, *core->actors);
    ASSERT_TRUE(cue.has_value());
    // The result has two layers: the outer one reports an error, the inner one is empty when no
    // kelbo is close enough.
    ASSERT_TRUE(cue->has_value());
    EXPECT_EQ((*cue)->team, 2u);
    EXPECT_EQ((*cue)->cue, 53u);
    EXPECT_EQ((*cue)->bank, 3u);
    EXPECT_EQ((*cue)->pitch, 65536);
    EXPECT_EQ((*cue)->volume, 65536);
    // Beyond the maximum nobody speaks.
    const auto none = late_fuse_warning(0, 125 << 16, 95 << 16, 9, core->common_registry, *core->actors);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    // The selector bound.
    EXPECT_TRUE(late_fuse_warning(2, 0, 0, 0, core->common_registry, *core->actors).has_value());
    const auto bad = late_fuse_warning(3, 0, 0, 0, core->common_registry, *core->actors);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "The late-fuse warning selector is outside437cc0's three cases.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
