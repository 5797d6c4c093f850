/*
 * Checks the world services against small fakes that answer solidity queries and record what was
 * asked. The drop searches keep their random state in a shared word of the match, so those tests
 * seed the word and afterwards compare it with the generator's own steps, which shows how many
 * draws were spent. The entity numbering, rope probe and terrain commit tests need no match.
 */
#include "kx/client/hotseat_match/engine/core/world_services.hpp"

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_teams;

// A world whose solid rows and bodies are given by functions of whole pixels.
struct FakeDropWorld : DropPointWorld {
    std::function<bool(std::int32_t, std::int32_t)> solid = [](std::int32_t, std::int32_t) { return false; };
    std::optional<std::int32_t> nearest;
    std::optional<std::string> fail;
    // Counts failing calls too, since it rises before the error is returned.
    int queries = 0;
    [[nodiscard]] std::expected<bool, std::string> body_blocked(std::int32_t x, std::int32_t y) override {
        ++queries;
        if (fail) return std::unexpected(*fail);
        // Positions arrive in 16.16 fixed point; the shift drops the fraction, so 0x18000 asks
        // about pixel 1.
        return solid(x >> 16, y >> 16);
    }
    std::optional<std::int32_t> nearest_body_distance(std::int32_t x, std::int32_t y) override {
        clearance_at.emplace_back(x >> 16, y >> 16);
        return nearest;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> clearance_at;
};

TEST(WorldServices, DropSearchDrawsTwicePerAttemptWhenEveryAttemptFails) {
    auto core = MatchCore::create(make_teams({1, 1}));
    core->actors->shared[sim::shared_word::kMatchRandom] = 777;
    FakeDropWorld world;
    world.solid = [](std::int32_t, std::int32_t) { return true; };  // every start is blocked
    DropContext context{*core->actors, false, world};
    const auto point = find_drop_point(context, true);
    ASSERT_TRUE(point.has_value());
    EXPECT_FALSE(point->has_value());
    std::uint32_t expected = 777;
    // 75 attempts of two draws each; a blocked start costs a single body query, hence 75 queries
    // below.
    for (int i = 0; i < 150; ++i) expected = sim::lcg_advance(expected);
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], expected);
    EXPECT_EQ(world.queries, 75);
}

TEST(WorldServices, DropLandsOnTheGroundOrComesFromTheSky) {
    auto core = MatchCore::create(make_teams({1, 1}));
    core->actors->shared[sim::shared_word::kMatchRandom] = 1;
    const std::uint16_t first = sim::lcg_first_low16(1);
    const std::uint32_t second = sim::lcg_double_advance(1);
    // The same derivation as the search: the first draw gives a column from 32 to 1887, the second
    // a row from 0 to 479.
    const std::int32_t x = 32 + first % 1856;
    const std::int32_t y = static_cast<std::int32_t>((second & 0xFFFF) % 480);
    // Guards the chosen seed: the start must lie at least 64 rows above the ground, so that there
    // is a real descent to measure.
    ASSERT_LT(y, 500 - 64);
    FakeDropWorld world;
    world.solid = [](std::int32_t, std::int32_t row) { return row >= 500; };  // ground at row 500
    DropContext ground{*core->actors, false, world};
    const auto landed = find_drop_point(ground, true);
    ASSERT_TRUE(landed && *landed);
    EXPECT_EQ((*landed)->x, x);
    // With y = 100 this would be 100 + 399 / 8 * 8 = 492, as the next step, 500, is solid.
    EXPECT_EQ((*landed)->y, y + (500 - 1 - y) / 8 * 8);  // the last free row 8 pixels at a time
    // Exactly two draws were spent, so the first attempt succeeded.
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], second);

    // The same seed again, so the sky drop gets the same column and row as the ground drop.
    core->actors->shared[sim::shared_word::kMatchRandom] = 1;
    DropContext sky{*core->actors, false, world};
    const auto dropped = find_drop_point(sky, false);
    ASSERT_TRUE(dropped && *dropped);
    EXPECT_LT((*dropped)->y, -128);
    EXPECT_GE((*dropped)->y, -256);
    // The start is raised in whole steps of 8, so the fall meets the same rows as the ground
    // search.
    EXPECT_EQ(((*dropped)->y - y) % 8, 0);
    // A drop from the sky is cleared where it lands, not where it starts.
    ASSERT_FALSE(world.clearance_at.empty());
    // The ground search above recorded into the same list, so only the last entry belongs to this
    // drop.
    EXPECT_EQ(world.clearance_at.back(), std::pair(x, y + (500 - 1 - y) / 8 * 8));

    // A body within 64 pixels of the landing rejects every attempt.
    core->actors->shared[sim::shared_word::kMatchRandom] = 1;
    world.nearest = 63;
    DropContext crowded{*core->actors, false, world};
    EXPECT_FALSE(find_drop_point(crowded, true)->has_value());
    world.nearest = 64;
    // The rejected search used up its draws; reseeding repeats the start that is known to land.
    core->actors->shared[sim::shared_word::kMatchRandom] = 1;
    EXPECT_TRUE(find_drop_point(crowded, true)->has_value());
}

TEST(WorldServices, DropSearchErrorsStoreNothing) {
    auto core = MatchCore::create(make_teams({1, 1}));
    core->actors->shared[sim::shared_word::kMatchRandom] = 5;
    FakeDropWorld world;
    world.fail = "no bodies";
    DropContext context{*core->actors, true, world};
    EXPECT_EQ(find_drop_point(context, true).error(), "World-object construction query failed: no bodies");
    // Unlike a search that runs out of attempts, one that ends in an error leaves the random state
    // as it was.
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], 5u);

    // A waterline beyond the signed coordinates: the descent runs out of rows.
    world.fail.reset();
    // Row 65536 is past 32767, the last whole pixel a signed 16.16 value holds, and the default
    // world has no ground to stop the descent earlier.
    core->actors->shared[sim::shared_word::kWaterline] = 0x10000;
    EXPECT_EQ(find_drop_point(context, true).error(), "World-object ground search exceeds signed coordinates.");
    EXPECT_EQ(core->actors->shared[sim::shared_word::kMatchRandom], 5u);
}

TEST(WorldServices, EntityIdsAroundTheGap) {
    EXPECT_EQ(world_object_entity_id(0), 48u);
    EXPECT_EQ(world_object_entity_id(511), 559u);
    // Ids follow index + 48 up to 559, then jump to 609, so 560 to 608 belong to no object.
    EXPECT_EQ(world_object_entity_id(512), 609u);
    CommonRegistry registry;
    RequestJournal journal(registry);
    ASSERT_TRUE(queue_object_effect(journal, 511, 3, 4, {1, 2, 3, 4, 5}));
    ASSERT_TRUE(queue_object_effect(journal, 512, 3, 4, {1, 2, 3, 4, 5}));
    ASSERT_EQ(journal.entity_effects.size(), 2u);
    EXPECT_EQ(journal.entity_effects[0].entity, 559u);
    EXPECT_EQ(journal.entity_effects[1].entity, 609u);
    EXPECT_EQ(journal.requests[0].payload[0], 17u);
}

struct FakeProbeWorld : RopeProbeWorld {
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    std::int32_t solid_from_x = 1000;
    [[nodiscard]] std::expected<bool, std::string> solid(std::int32_t x, std::int32_t y) override {
        // Recorded before the range check, so a point that fails is listed as well.
        asked.emplace_back(x, y);
        if (y < 0) return std::unexpected("outside");
        return x >= solid_from_x;
    }
};

TEST(WorldServices, RopeLineProbe) {
    FakeProbeWorld world;
    EXPECT_FALSE(rope_line_probe({10, 10, 0x10000, 0, 0, true}, world)->has_value());  // an empty probe
    EXPECT_FALSE(rope_line_probe({10, 10, 0x10000, 0, 5, false}, world)->has_value());
    EXPECT_TRUE(world.asked.empty());
    world.solid_from_x = 13;
    EXPECT_EQ(*rope_line_probe({10, 10, 0x18000, 0x8000, 5, true}, world), std::optional<std::int32_t>(2));
    // Steps of 1.5 and 0.5 pixels from (10, 10) give (11.5, 10.5) and (13, 11); the third point is
    // solid, so the result is its index, 2.
    EXPECT_EQ(world.asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 10}, {11, 10}, {13, 11}}));
    // The start at row 0 is free; the error comes from the second point, at row -1, and is passed
    // on unchanged.
    EXPECT_EQ(rope_line_probe({10, 0, 0, -0x10000, 5, true}, world).error(), "outside");
}

TEST(WorldServices, CommitStagedRowsNeedsTheSameRowExtent) {
    TerrainPlanes target = TerrainPlanes::blank(3, 2);
    TerrainPlanes same = TerrainPlanes::blank(3, 2);
    same.set_solid(2, 1, true);
    ASSERT_TRUE(commit_staged_rows(target, std::move(same)));
    EXPECT_TRUE(target.solid(2, 1));
    // Also six cells, so comparing only the total size would not tell the two apart.
    TerrainPlanes other = TerrainPlanes::blank(2, 3);
    const auto mismatch = commit_staged_rows(target, std::move(other));
    ASSERT_FALSE(mismatch.has_value());
    // A refused commit leaves the target with its old size and pixels.
    EXPECT_EQ(target.width, 3);
    EXPECT_TRUE(target.solid(2, 1));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
