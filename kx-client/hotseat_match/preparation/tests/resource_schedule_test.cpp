// The read schedule over the sample's loaded resources, through the
// preparation's recording reads: which sprites each pass adds and in which
// order, every file read from the folder at most once.
#include "kx/client/hotseat_match/preparation/resource_schedule.hpp"

#include <gtest/gtest.h>

#include "kx/assets/preparation_reads.hpp"

#include "full_weapon_list.hpp"
#include "loaded_sample.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

using configuration::MatchWeapon;
using resources::PreparedMatchResources;
using resources::SampleFolder;

// The sprite ids a pass appended, in order.
std::vector<std::uint32_t> added_since(const PreparedMatchResources& r, std::size_t from) {
    // `from` is the sprite count noted before the pass, so the result keeps the append order; a
    // count equal to the current size gives an empty vector.
    std::vector<std::uint32_t> out;
    for (std::size_t i = from; i < r.sprites.size(); ++i) out.push_back(r.sprites[i].id);
    return out;
}

// One fresh run with its own folder, reads and loaded sample, so no state carries over from
// another Pass. The member order matters: reads points at folder, which therefore has to be built
// first and destroyed last.
struct Pass {
    SampleFolder folder;
    // The deleter does nothing because folder is a member of this struct and not a heap object;
    // the default deleter would destroy it a second time.
    assets::PreparationReads reads{std::shared_ptr<const assets::AssetSource>(&folder, [](const auto*) {})};
    PreparedMatchResources r = resources::loaded_sample();
    // The pass writes into this Pass's own r, so a second call to inputs() goes on from what an
    // earlier pass added. Several tests read the common scene first and then the weapons on top of
    // it.
    ScheduleInputs inputs() { return {r, reads, resources::kSampleLand, resources::kSampleGfx, std::nullopt}; }
    // Every file the folder was asked for, once.
    void expect_each_file_once() const {
        // The folder counts over the whole life of the Pass, so a file read by the common scene
        // and again by the weapon pass fails here.
        for (const std::string& path : folder.asked) EXPECT_EQ(folder.reads_of(path), 1u) << path;
    }
};

// Sets the id and leaves the other members at their defaults; a test that needs a part such as
// firearm or placed fills it in afterwards.
MatchWeapon weapon(std::uint8_t id) {
    MatchWeapon w;
    w.id = id;
    return w;
}

TEST(CommonScene, TeamCrossesBubblesAndTheClusterLandscape) {
    // Returns the cross ids for one team count, after checking the fixed start and end of the
    // sprite list. The checks are EXPECT because ASSERT leaves with a plain return, which a lambda
    // returning a vector cannot do.
    const auto crosses_of = [](std::size_t teams) {
        Pass run;
        // The sample comes loaded and a held sprite is not read again, so the held data is emptied
        // to make the pass add it itself. This is also why added_since can start from 0 below.
        run.r.sprites.clear();
        run.r.companions.clear();
        run.r.cluster_terrain.reset();
        const auto done = read_common_scene(run.inputs(), teams);
        // The streamed text is evaluated when the check fails, so error() is not called on a
        // result that holds a value.
        EXPECT_TRUE(done.has_value()) << done.error();
        EXPECT_TRUE(run.r.cluster_terrain.has_value());
        run.expect_each_file_once();
        std::vector<std::uint32_t> crosses;
        // The range is three runs of six, starting at 575, 581 and 587, and n teams take the first
        // n of each run. Going from two teams to three adds 577, 583 and 589.
        for (std::uint32_t id : added_since(run.r, 0))
            if (id >= 575 && id <= 592) crosses.push_back(id);
        const auto all = added_since(run.r, 0);
        EXPECT_EQ(std::vector<std::uint32_t>(all.begin(), all.begin() + 3),
                  (std::vector<std::uint32_t>{471, 482, 593}));
        EXPECT_EQ(std::vector<std::uint32_t>(all.end() - 7, all.end()),
                  (std::vector<std::uint32_t>{17, 545, 554, 666, 667, 668, 669}));
        return crosses;
    };
    EXPECT_EQ(crosses_of(2), (std::vector<std::uint32_t>{575, 576, 581, 582, 587, 588}));
    EXPECT_EQ(crosses_of(3), (std::vector<std::uint32_t>{575, 576, 577, 581, 582, 583, 587, 588, 589}));
    // Six teams take all three runs whole, 3 * 6 = 18.
    EXPECT_EQ(crosses_of(6).size(), 18u);
    for (std::size_t teams : {std::size_t{1}, std::size_t{7}}) {
        Pass run;
        EXPECT_EQ(read_common_scene(run.inputs(), teams).error(),
                  "Common scene preparation requires the admitted team count.");
    }
}

TEST(WeaponResources, ZivirodAndGrenadeReadOnlySurrenderSkipAndPutAway) {
    Pass run;
    ASSERT_TRUE(read_common_scene(run.inputs(), 2).has_value());
    // Noted after the common scene, so that its sprites stay out of the comparison.
    const std::size_t before = run.r.sprites.size();
    const MatchWeapon list[] = {weapon(1), weapon(5)};
    const auto done = read_weapon_resources(run.inputs(), list, false);
    ASSERT_TRUE(done.has_value()) << done.error();
    // The four surrender and skip sprites, then the back poses of 285 and 271.
    EXPECT_EQ(added_since(run.r, before), (std::vector<std::uint32_t>{268, 271, 282, 285, 288, 274}));
    run.expect_each_file_once();
}

TEST(WeaponResources, AMixedListInItsFixedOrder) {
    Pass run;
    ASSERT_TRUE(read_common_scene(run.inputs(), 2).has_value());
    const std::size_t before = run.r.sprites.size();
    std::vector<MatchWeapon> list;
    list.push_back(weapon(2));  // Homing Missile: the second bazooka and its projectile
    MatchWeapon girder = weapon(27);
    // The part is an empty optional until it is assigned, so this has to come before the id is set
    // through the arrow.
    girder.terrain_tool = configuration::TerrainToolPart{};
    girder.terrain_tool->id = 2;
    list.push_back(girder);
    MatchWeapon mine = weapon(18);
    mine.placed = configuration::PlacedPart{};
    mine.placed->id = 1;
    list.push_back(mine);
    MatchWeapon shotgun = weapon(9);
    shotgun.firearm = configuration::FirearmPart{};
    shotgun.firearm->slot = 9;
    list.push_back(shotgun);
    list.push_back(weapon(6));  // Cluster Bomb: its throw list and fragments
    list.push_back(weapon(3));  // Mortar: its clustlet is already held
    const auto done = read_weapon_resources(run.inputs(), list, true);
    ASSERT_TRUE(done.has_value()) << done.error();
    // The whole vector is compared, so two swapped reads fail as surely as a missing one. The last
    // four ids each lie three above an id earlier in the list: 288 after 285, 274 after 271, 232
    // after 229 and 402 after 399.
    EXPECT_EQ(
        added_since(run.r, before),
        (std::vector<std::uint32_t>{354, 357, 360, 94,  97,  268, 271, 282, 285, 477, 549, 229, 469, 470, 543, 544, 390,
                                    393, 396, 399, 175, 172, 178, 488, 487, 560, 559, 486, 558, 288, 274, 232, 402}));
    // The Girder prepared end to end: its images in the terrain's colours.
    ASSERT_TRUE(run.r.girders.has_value());
    EXPECT_FALSE(run.r.terrain_tools.has_value());  // no blowtorch or drill
    for (const resources::GirderImage& g : *run.r.girders) {
        EXPECT_EQ(g.pixels.size(), std::size_t{g.width} * g.height);
        // Zero passes without a palette lookup; any other value must index a slot in use.
        for (std::uint8_t v : g.pixels) EXPECT_TRUE(v == 0 || run.r.terrain_palette->slots()[v].used);
    }
    run.expect_each_file_once();
}

TEST(WeaponResources, TheNuclearPoseCheck) {
    Pass run;
    run.r.sprites.push_back({100, {1, 2, 3}});  // held, so not read again, but not a sprite
    const MatchWeapon list[] = {weapon(47)};
    const auto done = read_weapon_resources(run.inputs(), list, false);
    ASSERT_FALSE(done.has_value());
    // Just the start of the message is compared, which leaves the decoder's own wording after the
    // colon free to change.
    EXPECT_TRUE(done.error().starts_with("Nuclear selected action resource100: ")) << done.error();
    // The same list without the planted entry succeeds, which ties the failure above to those
    // three bytes.
    Pass clean;
    ASSERT_TRUE(read_weapon_resources(clean.inputs(), list, false).has_value());
    EXPECT_EQ(resources::count_of(clean.r, 100), 1u);
    EXPECT_EQ(resources::count_of(clean.r, 103), 1u);  // its back pose
}

TEST(WeaponResources, MobilityToolsAddTheirPoseToTheMovementTable) {
    Pass run;
    std::vector<MatchWeapon> list{weapon(31), weapon(32), weapon(30)};
    for (MatchWeapon& w : list) {
        const auto slot = formats::GameWeaponId::from_raw(w.id);
        w.mobility = configuration::AttachedToolPart{{*slot, false, 0, std::nullopt, std::nullopt, 0, {}}};
    }
    // Taken before the pass, so it is also the index of the first new row. Three tools add two
    // rows, so one of them brings no row of its own.
    const std::uint64_t count = run.r.movement.count;
    ASSERT_TRUE(read_weapon_resources(run.inputs(), list, false).has_value());
    EXPECT_EQ(run.r.movement.count, count + 2);
    EXPECT_EQ(run.r.movement.entries[count].provider, 120u);
    EXPECT_EQ(run.r.movement.entries[count + 1].provider, 315u);
}

// Every family at once over the sample: each file is still read once, and
// every weapon's poses and fragments are held afterwards.
TEST(WeaponResources, TheFullWeaponList) {
    Pass run;
    ASSERT_TRUE(read_common_scene(run.inputs(), 6).has_value());
    const auto list = full_weapon_list();
    const auto done = read_weapon_resources(run.inputs(), list, false);
    ASSERT_TRUE(done.has_value()) << done.error();
    // A count of exactly one catches both a missed sprite and one that two weapons share and add
    // twice.
    for (std::uint32_t id : {100u, 120u, 315u, 22u, 223u, 472u, 456u, 597u, 510u, 473u, 390u, 420u, 112u, 147u})
        EXPECT_EQ(resources::count_of(run.r, id), 1u) << id;
    EXPECT_TRUE(run.r.strike_footprint && run.r.terrain_tools && run.r.girders && run.r.footprints.melee &&
                run.r.footprints.flame);
    run.expect_each_file_once();
}

TEST(WeaponResources, StrikeProfilesChooseTheirPayloadWord) {
    configuration::StrikeProfile ordinary;
    ordinary.kind = 3;
    ordinary.words.push(0xa8, 5);
    ordinary.words.push(0x12c, 0);
    EXPECT_EQ(strike_resource_profile(ordinary).payload, 5);
    EXPECT_EQ(strike_resource_profile(ordinary).fire, 0);
    configuration::StrikeProfile special;
    special.carrier_variant = 3;
    special.words.push(0x80, 5);
    // The two candidate words differ, so a payload taken from 0xa8 would show up as 2. The
    // ordinary profile has no 0x80 word and gets its 5 from 0xa8.
    special.words.push(0xa8, 2);
    // Nonzero on purpose of the check below: a fire value copied straight from this word would be
    // 9.
    special.words.push(0x12c, 9);
    EXPECT_EQ(strike_resource_profile(special).payload, 5);
    EXPECT_EQ(strike_resource_profile(special).fire, 0);  // only the ordinary and homing carriers burn
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
