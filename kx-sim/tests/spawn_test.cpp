/*
 * Checks how start placements become a table of movement controllers. initialize_movement lets
 * each placed kelbo fall onto the terrain, chooses a pose by health and fills its slot and the
 * table's shared words; a failure returns a code and the placement concerned. The fixture holds a
 * small landscape and the parameters, which tests alter before calling run(). The remaining tests
 * cover the pose table that spawning depends on: its rules, and how mobility profiles add to it.
 */
#include "kx/sim/spawn.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/provider_phase.hpp"
#include "kx/testkit/kelbo.hpp"

#include "pixels.hpp"

namespace kx::sim {
namespace {

using W = KelboMovementWords;

// Pose 40 is the one for health of 30 and above, pose 43 the one below that. Both must be present
// for the spawn tests to succeed.
PoseTable spawn_poses() {
    const std::vector<PoseEntry> entries{{1, 40, 0x10000, 1, 1}, {1, 43, 0x20000, 0, 3}, {1, 120, 0x10000, 0, 1}};
    return *build_pose_table(entries);
}

struct SpawnFixture : ::testing::Test {
    SpawnFixture() : land(64, 696) {
        land.solid(0, 600, 32, 696);  // ground under x 0..31, nothing under 32..63
        // The view refers to the landscape and footprint kept in the fixture, so ground must be
        // drawn before a test calls run().
        view.terrain = land.view();
        view.footprint = foot.mask();
        view.class_mask = ~0u;
        parameters.poses = spawn_poses();
        parameters.wind = -1234;
        parameters.gravity = 0x1999;
        parameters.fall_damage_factor = 3;
        // These three bytes share one word with the fall damage factor, which sits lowest: 3 and
        // {0x11, 0x22, 0x33} pack to 0x33221103.
        parameters.flag_bytes = {0x11, 0x22, 0x33};
        parameters.jump_flag = 1;
        parameters.walk_lock = 1;
        parameters.contact_percent = 70;
    }
    // Takes whole pixels and stores fixed point. Team and kelbo follow from the slot: slot 9 gives
    // 9 / 8 + 1 = 2 and 9 % 8 + 1 = 2.
    void place(std::size_t slot, std::int32_t x, std::int32_t y, std::int32_t health = 100) {
        placements[slot] = spawn::StartPlacement{px(x),
                                                 px(y),
                                                 health,
                                                 7,
                                                 -1,
                                                 static_cast<std::uint8_t>(slot / 8 + 1),
                                                 static_cast<std::uint8_t>(slot % 8 + 1),
                                                 0};
    }
    auto run() { return spawn::initialize_movement(placements, {0xA, 0xB, 0xC}, view, parameters); }

    testkit::TestLandscape land;
    testkit::KelboFootprint foot;
    MovementTerrain view;
    spawn::SpawnParameters parameters;
    // Value-initialized entries count as unused, so only slots passed to place() get a controller.
    std::array<spawn::StartPlacement, kActorSlots> placements{};
};

TEST_F(SpawnFixture, DropsOntoTheGroundAndFillsTheController) {
    place(9, 10, 100);
    auto table = run();
    ASSERT_TRUE(table.has_value());
    const PreparedControl& c = (*table)->slots[9];
    ASSERT_FALSE(c.empty());
    // The footprint covers rows y - 6 .. y + 5; the last free row above the ground is 599.
    EXPECT_EQ(c.movement.words[W::kY], static_cast<std::uint32_t>(px(594)));
    EXPECT_EQ(c.movement.words[W::kX], static_cast<std::uint32_t>(px(10)));
    // The walk start has to match the spawn position, not the zero of a fresh controller.
    EXPECT_EQ(c.movement.words[W::kWalkStartX], static_cast<std::uint32_t>(px(10)));
    EXPECT_EQ(c.movement.words[W::kMode], 101u);
    EXPECT_EQ(c.movement.words[W::kFootprintClass], 9u);
    EXPECT_EQ(c.movement.words[W::kJumpKind], 1u);
    EXPECT_EQ(c.movement.words[W::kSideRestitution], 39321u);
    // A percentage becomes a 16.16 fraction with the remainder dropped: 70 * 65536 / 100 = 45875.
    EXPECT_EQ(c.movement.words[W::kContactRetention], 70u * 65536u / 100u);
    EXPECT_EQ(c.movement.words[W::kFacing], static_cast<std::uint32_t>(-1));
    EXPECT_EQ(c.movement.words[W::kSpinRadius], static_cast<std::uint32_t>(px(16)));
    EXPECT_EQ(c.movement.words[W::kMotionFlags], 0xE46200u);
    EXPECT_EQ(c.movement.words[W::kIdentity1], 2u);
    EXPECT_EQ(c.movement.words[W::kIdentity2], 2u);
    // The record repeats the table entry for pose 40 except for its first word, which is 0 here
    // and 1 in the entry.
    EXPECT_EQ(current_pose(c.movement), (PoseRecord{0, 40, 0x10000, 1, 1}));
    EXPECT_EQ(ring_pose(c.movement, 0), (PoseRecord{0, 40, 0x10000, 1, 1}));
    // The first pose is already in ring place 0, so both indices stand at 1 and nothing is waiting
    // to be read.
    EXPECT_EQ(c.movement.words[W::kWriteIndex], 1u);
    EXPECT_EQ(c.movement.words[W::kReadIndex], 1u);
    // The controller gets the whole pose table, not just the pose in use, in the table's order.
    EXPECT_EQ(c.resource_count_low, 3u);
    EXPECT_EQ(c.resources[1].provider, 43u);
    EXPECT_EQ(c.binding_present, 1u);
    EXPECT_EQ(c.binding.health, 100u);
    EXPECT_EQ(c.binding.damage_total, 7u);
    EXPECT_EQ(c.fall_damage_factor, 3u);
    EXPECT_EQ(c.jump_flag, 1u);
    EXPECT_EQ(c.walk_lock, 1u);
    EXPECT_EQ(c.message_count(), 0u);
    for (std::size_t s = 0; s < kActorSlots; ++s) EXPECT_EQ((*table)->slots[s].empty(), s != 9) << s;
}

TEST_F(SpawnFixture, BottomlessColumnStopsAtTheLastRowAndPoseFollowsHealth) {
    // There is no ground under x = 50, so the fall ends at row 695, the last of the 696 rows. The
    // two healths, 29 and 30, lie on either side of the pose limit.
    place(0, 50, 100, 29);
    place(1, 10, 100, 30);
    auto table = run();
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ((*table)->slots[0].movement.words[W::kY], static_cast<std::uint32_t>(px(695)));
    EXPECT_EQ(current_pose((*table)->slots[0].movement).provider, 43u);
    EXPECT_EQ(current_pose((*table)->slots[1].movement).provider, 40u);
}

TEST_F(SpawnFixture, SharedWordsAfterTheSlots) {
    place(0, 10, 100);
    auto table = run();
    ASSERT_TRUE(table.has_value());
    // Word 6 is the water level, left at its default by the fixture. Wind and gravity follow, then
    // the packed flag word and the three values handed over by run().
    const std::array<std::uint32_t, 16> expected{
        0, 0, 0, 0, 18, 18, 696, static_cast<std::uint32_t>(-1234), 0x1999, 0x33221103, 0xA, 0xB, 0xC, 0, 0, 0};
    EXPECT_EQ((*table)->shared, expected);
}

TEST_F(SpawnFixture, ResultCodesNameThePlacement) {
    struct Case {
        const char* name;
        std::int32_t water;
        bool terrain;
        bool wounded_pose;
        std::int32_t y;  // of placement 5
        spawn::SpawnFailure expected;
    };
    // The water level is checked before any placement, so its failure names 0 although slot 0 is
    // unused. At y = 598 the footprint reaches row 603 and overlaps the ground that starts at 600.
    // In the last case placement 2 has health 100 and finds pose 40, while placement 5 has health
    // 20 and needs the absent 43.
    const Case cases[] = {
        {"water level", 695, true, true, 100, {0, 0}},
        {"touching footprint", 696, true, true, 598, {1, 5}},
        {"failing query", 696, false, true, 100, {2, 2}},  // the first placement asks first
        {"missing spawn pose", 696, true, false, 100, {3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parameters.water_level = c.water;
        if (!c.terrain) view.terrain.reset();
        if (!c.wounded_pose) parameters.poses = *build_pose_table(std::vector<PoseEntry>{{1, 40, 0x10000, 1, 1}});
        placements = {};
        place(2, 10, 100);
        place(5, 12, c.y, 20);
        auto table = run();
        ASSERT_FALSE(table.has_value());
        EXPECT_EQ(table.error(), c.expected);
        // The cases share one fixture, so terrain and poses are put back before the next one.
        view.terrain = land.view();
        parameters.poses = spawn_poses();
    }
}

TEST(PoseTable, RulesWithTheirErrors) {
    // Resource numbers 0 and 1024 are both refused, and the message gives the record's index,
    // counted from 0, and the number in hex.
    EXPECT_EQ(to_string(build_pose_table(std::vector<PoseEntry>{{1, 0, 0, 0, 0}}).error()),
              "movement metadata record 0 has unsupported resource 0x0");
    EXPECT_EQ(to_string(build_pose_table(std::vector<PoseEntry>{{1, 5, 0, 0, 0}, {1, 1024, 0, 0, 0}}).error()),
              "movement metadata record 1 has unsupported resource 0x400");
    // The loop word acts as a flag and must be 0 or 1.
    EXPECT_EQ(to_string(build_pose_table(std::vector<PoseEntry>{{1, 5, 0, 2, 0}}).error()),
              "movement metadata record 0 has non-normalized loop word 0x2");
    EXPECT_EQ(
        to_string(build_pose_table(std::vector<PoseEntry>{{1, 5, 0, 0, 0}, {1, 6, 0, 1, 0}, {1, 5, 0, 0, 0}}).error()),
        "movement metadata resource 0x5 repeats record 2 at 0");
    std::vector<PoseEntry> twenty;
    for (std::uint32_t p = 1; p <= 20; ++p) twenty.push_back({1, p, 0, 0, 0});
    EXPECT_EQ(to_string(build_pose_table(twenty).error()), "movement metadata has 20 records; maximum is 19");
    // Dropping one record gives exactly the maximum of 19, which must still be accepted.
    twenty.pop_back();
    auto full = build_pose_table(twenty);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->count, 19u);
    EXPECT_EQ(full->entries[18].provider, 19u);
}

// Succeeds for any profile or pose and records each request, so errors seen in the test come from
// read_mobility_resources itself.
class FakeMobility : public MobilityResources {
public:
    std::vector<std::uint32_t> prepared;
    std::vector<std::uint32_t> decoded;
    std::expected<void, std::string> prepare_base(std::uint32_t profile) override {
        prepared.push_back(profile);
        return {};
    }
    std::expected<PoseEntry, std::string> decode_pose(std::uint32_t provider) override {
        decoded.push_back(provider);
        return PoseEntry{1, provider, 0x8000, 0, 2};
    }
};

TEST(MobilityResources, ProfilesAddTheirPoseOnce) {
    FakeMobility source;
    PoseTable table = *build_pose_table(std::vector<PoseEntry>{{1, 40, 0, 0, 0}, {1, 120, 0, 0, 0}});
    // Neither of these profiles needs a new pose, so nothing is decoded; decoding again would try
    // to add a duplicate.
    ASSERT_TRUE(read_mobility_resources(source, 30, table).has_value());
    ASSERT_TRUE(read_mobility_resources(source, 31, table).has_value());  // 120 is there already
    EXPECT_TRUE(source.decoded.empty());
    ASSERT_TRUE(read_mobility_resources(source, 32, table).has_value());
    EXPECT_EQ(source.decoded, std::vector<std::uint32_t>{315});
    EXPECT_EQ(table.count, 3u);
    EXPECT_EQ(table.entries[2].provider, 315u);
    EXPECT_EQ(table.entries[2].rate, 0x8000u);
    // Profile 33 is refused only after prepare_base has run for it, which is why 33 appears in the
    // prepared list below.
    EXPECT_EQ(read_mobility_resources(source, 33, table).error(),
              "The selected mobility resource profile is unsupported.");
    EXPECT_EQ(source.prepared, (std::vector<std::uint32_t>{30, 31, 32, 33}));

    std::vector<PoseEntry> nineteen;
    for (std::uint32_t p = 1; p <= 19; ++p) nineteen.push_back({1, p, 0, 0, 0});
    PoseTable full = *build_pose_table(nineteen);
    const PoseTable before = full;
    // Pose 315 would be record 20, so the call fails and the table keeps its 19 records.
    EXPECT_EQ(read_mobility_resources(source, 32, full).error(), "movement metadata has 20 records; maximum is 19");
    EXPECT_EQ(full.count, before.count);
}

}  // namespace
}  // namespace kx::sim
