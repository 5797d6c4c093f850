/*
 * Walks a search over small made-up landscapes and checks which columns it visits, which points it
 * records and what they cost. The search asks the host for ground steps and solid pixels, so each
 * landscape is just a function of x and y. Positions are passed in 16.16 form, while recorded
 * points are in whole pixels.
 */
#include "kx/sim/drop_points.hpp"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace kx::sim {
namespace {

constexpr std::int32_t kOnePixel = 0x10000;

// A landscape given by a solid-pixel function; the holder's body is one
// pixel, and the ground step follows the engine's rule.
struct TerrainPoints : CratePointHost {
    // Must be set before the first query, since calling an empty std::function throws. Tests
    // replace it to change the landscape between searches.
    std::function<bool(std::int32_t, std::int32_t)> solid;
    // Includes the probes made inside ground, which go through blocked. It isn't cleared between
    // searches, so a shared host keeps the probes of both.
    std::vector<WholePoint> asked;
    std::optional<std::string> failure;

    std::expected<bool, std::string> blocked(std::int32_t x, std::int32_t y) override {
        if (failure) return std::unexpected(*failure);
        asked.push_back({x >> 16, y >> 16});
        return solid(x >> 16, y >> 16);
    }
    // Answers 1 with the new position, 0 when the way is too steep, and 255 when no ground lies
    // within the limit.
    std::expected<GroundAnswer, std::string> ground(std::int32_t x, std::int32_t y, std::int32_t dx,
                                                    std::int32_t limit) override {
        const std::int32_t nx = x + dx;
        auto b = blocked(nx, y);
        if (!b) return std::unexpected(b.error());
        if (*b) {
            for (std::int32_t i = 1; i <= limit; ++i) {
                auto up = blocked(nx, y - i * kOnePixel);
                if (!up) return std::unexpected(up.error());
                if (!*up) return GroundAnswer{1, nx, y - i * kOnePixel};
            }
            // Returns the starting x, not nx, because the step wasn't made.
            return GroundAnswer{0, x, y};
        }
        for (std::int32_t i = 1; i <= limit; ++i) {
            auto down = blocked(nx, y + i * kOnePixel);
            if (!down) return std::unexpected(down.error());
            // Stops one pixel above the solid one. On ground starting at 100, a walker at 99 finds
            // it with i = 1 and stays at 99.
            if (*down) return GroundAnswer{1, nx, y + (i - 1) * kOnePixel};
        }
        // The column has advanced but y hasn't; finding the landing is left to the caller.
        return GroundAnswer{255, nx, y};
    }
};

DropPointLimits limits(std::int32_t bottom = 600) { return {bottom, 0x4000, 50}; }

TEST(DropPoints, FlatWalkRecordsEverySixteenthPointWithItsPathCost) {
    TerrainPoints host;
    host.solid = [](std::int32_t, std::int32_t y) { return y >= 100; };
    DropPointSearch search(limits(), {});
    ASSERT_TRUE(search.find_drop_points(host, 300 * kOnePixel, 99 * kOnePixel, 1));
    // The path stack ends the walk after 256 columns.
    EXPECT_EQ(search.visited_count(), 256u);
    ASSERT_EQ(search.points().size(), 16u);
    EXPECT_EQ(search.points()[0], (WholePoint{315, 99}));
    // Columns 300 to 555 make up the 256 visited, and every sixteenth is a point: 315 is the first
    // and 315 + 15 × 16 = 555 the last.
    EXPECT_EQ(search.points()[15], (WholePoint{555, 99}));
    // 10 per point, plus 5 for each cluster of 16 columns after the first.
    EXPECT_EQ(search.used_cost(), 16 * 10 + 5 * (15 * 16 / 2));
    // The own point of an empty path costs 5.
    search.record_drop_point(300 * kOnePixel, 99 * kOnePixel);
    // The walk cost 160 + 600 = 760, and the own point adds the last 5.
    EXPECT_EQ(search.used_cost(), 765);
}

TEST(DropPoints, EdgesFallToTheLandingAndWallsBackOff) {
    TerrainPoints host;
    host.solid = [](std::int32_t x, std::int32_t y) { return x < 320 ? y >= 100 : y >= 130; };
    DropPointSearch edge(limits(), {});
    ASSERT_TRUE(edge.find_drop_points(host, 300 * kOnePixel, 99 * kOnePixel, 1));
    ASSERT_GE(edge.points().size(), 2u);
    EXPECT_EQ(edge.points()[0], (WholePoint{315, 99}));
    // The ground drops 30 pixels at column 320, so y goes from 99 to 129. The spacing stays at 16
    // columns across the fall.
    EXPECT_EQ(edge.points()[1], (WholePoint{331, 129}));

    host.solid = [](std::int32_t x, std::int32_t y) { return x >= 340 || y >= 100; };
    DropPointSearch wall(limits(), {});
    ASSERT_TRUE(wall.find_drop_points(host, 300 * kOnePixel, 99 * kOnePixel, 1));
    // The wall starts at 340, which leaves columns 300 to 339.
    EXPECT_EQ(wall.visited_count(), 40u);
    // Sixteen columns back from the wall the search looks for ground to jump from.
    bool probed = false;
    for (const WholePoint& p : host.asked) probed = probed || p == WholePoint{324, 95};
    EXPECT_TRUE(probed);
}

TEST(DropPoints, StopsNearOtherKelboAndAboveTheWater) {
    TerrainPoints host;
    host.solid = [](std::int32_t, std::int32_t y) { return y >= 100; };
    const WholePoint other[] = {{340, 99}};
    DropPointSearch near(limits(), other);
    ASSERT_TRUE(near.find_drop_points(host, 300 * kOnePixel, 99 * kOnePixel, 1));
    EXPECT_EQ(near.visited_count(), 4u);  // the fourth step is within 57 pixels
    // The walk ends well before its sixteenth column, where the first point would be recorded.
    EXPECT_TRUE(near.points().empty());

    // The point must lie more than 16 pixels above the bottom limit.
    DropPointSearch low(limits(115), {});
    ASSERT_TRUE(low.find_drop_points(host, 300 * kOnePixel, 99 * kOnePixel, 1));
    // 99 + 16 is exactly 115, which isn't enough, whereas 116 leaves 17 pixels. The check comes
    // before the first column is counted.
    EXPECT_EQ(low.visited_count(), 0u);
    DropPointSearch high(limits(116), {});
    ASSERT_TRUE(high.find_drop_points(host, 300 * kOnePixel, 99 * kOnePixel, 1));
    EXPECT_GT(high.visited_count(), 0u);

    // Set last because it makes every later query on this host fail. Its text must reach the
    // caller unchanged.
    host.failure = "The query failed.";
    DropPointSearch failing(limits(), {});
    EXPECT_EQ(failing.find_drop_points(host, 300 * kOnePixel, 99 * kOnePixel, 1).error(), "The query failed.");
}

TEST(DropPoints, RecordingStopsAtTheBudget) {
    DropPointSearch search(limits(), {});
    // With no path each point costs 5, so 64 of them come to 320. That is below the 765 reached in
    // the flat walk, so the number of points is what fills the search.
    for (int i = 0; i < 64; ++i) search.record_drop_point(i * kOnePixel, 0);
    EXPECT_EQ(search.points().size(), 64u);
    EXPECT_TRUE(search.full());
    search.record_drop_point(0, 0);
    EXPECT_EQ(search.points().size(), 64u);
}

}  // namespace
}  // namespace kx::sim
