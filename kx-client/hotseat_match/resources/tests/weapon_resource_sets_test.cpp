// Weapon resource sets over the sample's loaded resources: strikes sharing
// their poses and footprint, the special weapons and placed explosives, and
// the back poses of the weapon poses a match holds.
#include "kx/client/hotseat_match/resources/weapon_resource_sets.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/resources/match_resource_reads.hpp"
#include "kx/client/hotseat_match/resources/request_tables.hpp"
#include "kx/testkit/sprite.hpp"

#include "loaded_sample.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

WeaponResourceContext context(PreparedMatchResources& r, const SampleFolder& folder) {
    return {r, folder, kSampleGfx, kSampleLand, std::nullopt};
}

TEST(WeaponResourceSets, StrikesShareTheirPosesAndFootprint) {
    const SampleFolder folder;
    PreparedMatchResources r = loaded_sample();
    const auto c = context(r, folder);
    const StrikeResourceProfile air{0, 0, kStrikeFootprintPayload, 0};
    const StrikeResourceProfile napalm{2, 0, kStrikeFootprintPayload, 10};
    ASSERT_TRUE(read_strike_resources(c, air).has_value());
    ASSERT_TRUE(r.strike_footprint.has_value());
    EXPECT_EQ(r.strike_footprint->footprint.width, 101);
    EXPECT_EQ(r.strike_footprint->footprint.height, 18);
    EXPECT_EQ(r.strike_footprint->dx, -47);
    EXPECT_EQ(r.strike_footprint->dy, 6);
    EXPECT_FALSE(r.footprints.flame.has_value());
    // The Napalm Strike burns: its flames and their footprints come with it.
    ASSERT_TRUE(read_strike_resources(c, napalm).has_value());
    EXPECT_TRUE(r.footprints.flame.has_value());
    for (std::uint32_t id : {300u, 303u, 629u, 478u, 500u, 501u, 550u, 597u, 600u})
        EXPECT_EQ(count_of(r, id), 1u) << id;
    // Everything held: a third strike with the footprint payload reads nothing.
    folder.asked.clear();
    ASSERT_TRUE(read_strike_resources(c, napalm).has_value());
    EXPECT_TRUE(folder.asked.empty());
    // The Confused Sheep carrier never burns, whatever its fire word.
    PreparedMatchResources h = loaded_sample();
    ASSERT_TRUE(read_strike_resources(context(h, folder), {5, 2, 0, 7}).has_value());
    EXPECT_FALSE(h.footprints.flame || h.strike_footprint);
    EXPECT_EQ(count_of(h, 508), 1u);
    EXPECT_EQ(count_of(h, 574), 1u);
}

TEST(WeaponResourceSets, SpecialWeapons) {
    SampleFolder folder;
    PreparedMatchResources r = loaded_sample();
    folder.asked.clear();
    ASSERT_TRUE(read_special_weapon_resources(context(r, folder), 5).has_value());
    EXPECT_TRUE(folder.asked.empty());
    ASSERT_TRUE(read_special_weapon_resources(context(r, folder), 38).has_value());
    for (std::uint32_t id : {223u, 495u, 498u, 630u, 567u, 568u}) EXPECT_EQ(count_of(r, id), 1u) << id;
    // A frameless bullet fails while it is read, before the pose check.
    auto spec = testkit::packed_sprite(std::vector<testkit::SpriteFramePixels>{}, 1);
    folder.replace_member(kSampleGfx, "data\\spr\\bullet.spr", testkit::write_sprite(spec));
    PreparedMatchResources fresh = loaded_sample();
    EXPECT_EQ(read_special_weapon_resources(context(fresh, folder), 48).error(),
              "The selected weapon sprite data\\spr\\bullet.spr has no frames.");
}

TEST(WeaponResourceSets, PlacedExplosives) {
    const SampleFolder folder;
    PreparedMatchResources r = loaded_sample();
    EXPECT_EQ(check_placed_action_poses(r, 5).error(), "The placed action resource profile 5 is unsupported.");
    ASSERT_TRUE(read_match_resource(r, folder, kSampleGfx, std::span(kLaunch34).subspan(1, 1)).has_value());  // 211
    const auto missing = check_placed_action_poses(r, 34);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().starts_with("Placed weapon 34 action resource 0xd0: ")) << missing.error();
    ASSERT_TRUE(read_match_resource(r, folder, kSampleGfx, kLaunch34).has_value());
    EXPECT_TRUE(check_placed_action_poses(r, 34).has_value());
    ASSERT_TRUE(read_placed_explosive_theme_sprites(context(r, folder), 18).has_value());
    EXPECT_EQ(count_of(r, 543), 1u);
    EXPECT_EQ(count_of(r, 544), 1u);
    folder.asked.clear();
    ASSERT_TRUE(read_placed_explosive_theme_sprites(context(r, folder), 9).has_value());
    EXPECT_TRUE(folder.asked.empty());
}

TEST(WeaponResourceSets, BackPosesOfHeldWeaponPoses) {
    SampleFolder folder;
    folder.remove_member(kSampleGfx, "data\\spr\\wprdbk2.spr");  // a missing back file is skipped
    PreparedMatchResources r = loaded_sample();
    // The load's own weapon poses bring no back pose it lacks.
    folder.asked.clear();
    ASSERT_TRUE(read_back_pose_sprites(context(r, folder)).has_value());
    EXPECT_TRUE(folder.asked.empty());
    ASSERT_TRUE(read_match_resource(r, folder, kSampleGfx, kMelee).has_value());
    const std::size_t before = r.sprites.size();
    ASSERT_TRUE(read_back_pose_sprites(context(r, folder)).has_value());
    // 265 → 297, 321/327/339 → 342, 157 → 160, 154 → 163; 291 → 294 has no file.
    for (std::uint32_t id : {297u, 342u, 160u, 163u}) EXPECT_EQ(count_of(r, id), 1u) << id;
    EXPECT_EQ(count_of(r, 294), 0u);
    EXPECT_EQ(count_of(r, 148), 0u);  // no drill pose held
    EXPECT_EQ(r.sprites.size(), before + 4);
    folder.asked.clear();
    ASSERT_TRUE(read_back_pose_sprites(context(r, folder)).has_value());
    EXPECT_EQ(r.sprites.size(), before + 4);
}

}  // namespace
}  // namespace kx::client::hotseat_match::resources
