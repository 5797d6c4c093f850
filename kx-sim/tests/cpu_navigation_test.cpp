/*
 * Runs the path search against a small grid of solid pixels that answers its questions about the
 * world. The search walks column by column, tries jumps and falls, notes places in visited and
 * keeps the way to the current place on a stack; save_candidate compresses that stack into a
 * shared pool of path records. A navigation object keeps its results, so a test that searches
 * again after places were stored resets it first.
 */
#include "kx/sim/cpu_navigation.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/fixed_point.hpp"

namespace kx::sim {
namespace {

constexpr std::int32_t P = kFixedOne;

// A grid of solid pixels; a kelbo is one pixel.
class GridHost : public CpuNavigationHost {
public:
    GridHost(std::int32_t w, std::int32_t h) : width(w), height(h), solid(static_cast<std::size_t>(w * h)) {}
    // Fills a half-open rectangle: x1 and y1 stay free, and a floor filled from row 100 is stood
    // on at row 99.
    void fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) solid[static_cast<std::size_t>(y * width + x)] = true;
    }
    std::expected<bool, std::string> collision_probe(std::int32_t x, std::int32_t y, std::uint32_t flags) override {
        last_flags = flags;
        ++probes;
        const std::int32_t px = x >> 16;
        const std::int32_t py = y >> 16;
        // Everything outside the grid is solid, which bounds the search on all four sides. The
        // shift rounds down, so -0.5 becomes pixel -1 and is solid too.
        if (px < 0 || py < 0 || px >= width || py >= height) return true;
        return static_cast<bool>(solid[static_cast<std::size_t>(py * width + px)]);
    }
    bool hazard_near(std::int32_t x, std::int32_t y, std::int32_t radius) override {
        // The qualifier is needed because the member of the same name hides the free function.
        return sim::hazard_near(hazards, x, y, radius);
    }
    std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> coefficients(std::int32_t angle) override {
        // Makes the first request for a jump fail, so a test can tell that the search got as far
        // as trying one.
        if (unknown_angles) return std::unexpected(std::string(kUnrecoveredJumpAngle));
        return jump_coefficients(angle);
    }
    std::int32_t world_height() const override { return height; }
    std::int32_t fall_rows() const override { return 200; }
    // Bit 14 is set here beside bit 0, and the ground probe check depends on seeing it removed.
    std::uint32_t probe_flags() const override { return 0x4001; }
    std::int32_t acceleration() const override { return gravity; }

    std::int32_t width;
    std::int32_t height;
    std::vector<bool> solid;
    std::vector<HazardEntry> hazards;
    bool unknown_angles = false;
    std::int32_t gravity = 0x4000;  // lands the 60-degree jump of the tests on the floor
    std::uint32_t last_flags = 0;
    int probes = 0;
};

TEST(CpuNavigationProbes, WalkingProbeClimbLimitAndEdge) {
    struct Case {
        std::int32_t column_top;  // first solid row of the next column; -1 none
        CpuWalkKind kind;
        std::int32_t end_y;  // whole pixels
    };
    // The kelbo stands at (10, 50); the next column's ground decides.
    const Case cases[] = {
        {43, CpuWalkKind::Step, 42},     // a step up to the climb limit of 8
        {42, CpuWalkKind::Blocked, 50},  // nine rows up: a wall
        {51, CpuWalkKind::Step, 50},     // level
        {58, CpuWalkKind::Step, 57},     // first blocked row at y + 8 ends at y + 7
        {59, CpuWalkKind::Edge, 50},     // nothing within eight rows
    };
    for (const Case& c : cases) {
        GridHost host(40, 100);
        // The walk ends on the last free row above the ground: a top at 43 gives 42, which is 8 up
        // from 50, while a top at 42 would need 9.
        host.fill(11, c.column_top, 12, 100);
        auto walk = walking_probe(host, 10 * P, P, 50 * P, 7);
        ASSERT_TRUE(walk);
        EXPECT_EQ(walk->kind, c.kind) << c.column_top;
        EXPECT_EQ(walk->y, c.end_y * P) << c.column_top;
        // A blocked walk stays in column 10, while an edge already reports column 11 with the old
        // height.
        EXPECT_EQ(walk->x, (c.kind == CpuWalkKind::Blocked ? 10 : 11) * P);
        EXPECT_EQ(host.last_flags, 7u);
    }
}

TEST(CpuNavigationProbes, HazardRadiusAndCoefficients) {
    std::vector<HazardEntry> entries = {{100 * P, 100 * P, 13, 0}};
    // The distance is the sum of both axes: 50 + 6 = 56 is inside and 50 + 7 = 57 is not.
    EXPECT_TRUE(hazard_near(entries, 150 * P, 106 * P));   // 56
    EXPECT_FALSE(hazard_near(entries, 150 * P, 107 * P));  // 57
    // A negative fraction of a pixel counts as a whole one: −0.5 reads as 1.
    EXPECT_TRUE(hazard_near(entries, 100 * P - P / 2, 155 * P));
    EXPECT_FALSE(hazard_near(entries, 100 * P - P / 2, 156 * P));
    // A flag of 1 takes the entry out of the test even at its own position, and so does 14 in
    // place of 13 below.
    entries[0].flags = 1;
    EXPECT_FALSE(hazard_near(entries, 100 * P, 100 * P));
    entries[0] = {100 * P, 100 * P, 14, 0};
    EXPECT_FALSE(hazard_near(entries, 100 * P, 100 * P));

    // A full turn is 65536 units, so 0x2AAA is 60 degrees and the pair is its cosine and sine in
    // 16.16, about 0.50 and 0.866. Angles must match exactly: one unit more is refused, not
    // interpolated.
    EXPECT_EQ(jump_coefficients(0x2AAA).value(), (std::pair<std::uint32_t, std::uint32_t>{0x8003, 0xDDB1}));
    EXPECT_EQ(jump_coefficients(0x38E3).value(), (std::pair<std::uint32_t, std::uint32_t>{0x2C77, 0xFC1B}));
    EXPECT_EQ(jump_coefficients(0x2AAB).error(), "CPU navigation requested an unrecovered jump angle.");
}

TEST(CpuNavigationSearch, StartOffTheGroundOrNearTheBottom) {
    GridHost host(64, 100);
    host.fill(0, 90, 64, 100);
    auto navigation = std::make_unique<CpuNavigation>();
    // Row 81 is free below the start at row 80, so the search ends at once; finding nothing is a
    // success with empty results, not an error.
    ASSERT_TRUE(cpu_navigation_search(*navigation, host, 10 * P, 80 * P, 1));
    EXPECT_EQ(navigation->visited_count, 0u);
    EXPECT_EQ(navigation->candidates.count, 0u);
    // The probe at y + 1 passes the host's flags without bit 14.
    EXPECT_EQ(host.last_flags, 0x0001u);

    // Now the start stands on the floor, so only its closeness to the bottom ends the search, and
    // it does so before the first probe.
    host.fill(0, 85, 64, 100);
    host.probes = 0;
    ASSERT_TRUE(cpu_navigation_search(*navigation, host, 10 * P, 84 * P, 1));  // 84 ≥ 100 − 16
    EXPECT_EQ(host.probes, 0);
    EXPECT_EQ(navigation->visited_count, 0u);
}

TEST(CpuNavigationSearch, FlatGroundSavesEverySixteenthPoint) {
    GridHost host(400, 200);
    host.fill(0, 100, 400, 200);
    auto navigation = std::make_unique<CpuNavigation>();
    ASSERT_TRUE(cpu_navigation_search(*navigation, host, 10 * P, 99 * P, 1));
    ASSERT_GE(navigation->candidates.count, 2u);
    // Columns 10 to 25 are 16 points, so the first candidate lies at 25 and the next one 16
    // columns further on.
    EXPECT_EQ(navigation->candidates.entries[0].x, 25);
    EXPECT_EQ(navigation->candidates.entries[0].y, 99);
    EXPECT_EQ(navigation->candidates.entries[1].x, 41);
    // The first path: the start, then the end record.
    auto first = navigation_path_record(*navigation, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (CpuPathRecord{10, 99, 1}));
    // A record takes five pool values, so the second one starts at offset 5; mode 0 belongs to the
    // end record.
    EXPECT_EQ(navigation_path_record(*navigation, 5), (CpuPathRecord{25, 99, 0}));
    EXPECT_EQ(navigation->stack_count, 0u);
}

TEST(CpuNavigationSearch, PathCompression) {
    auto navigation = std::make_unique<CpuNavigation>();
    // Forty steps to the right in mode 1, each position packed with x in the low and y in the high
    // 16 bits.
    for (std::int32_t i = 0; i < 40; ++i)
        navigation->stack[static_cast<std::size_t>(i)] =
            CpuPathEntry{static_cast<std::uint32_t>(100 + i) | (50u << 16), 1};
    navigation->stack_count = 40;
    navigation->save_candidate(140 * P, 50 * P);
    ASSERT_EQ(navigation->candidates.count, 1u);
    // Of the equal entries one in sixteen is written, at 100, 116 and 132, then the end at 140:
    // four records of five values.
    EXPECT_EQ(navigation->pool_used, 20u);
    EXPECT_EQ(navigation_path_record(*navigation, 0), (CpuPathRecord{100, 50, 1}));
    EXPECT_EQ(navigation_path_record(*navigation, 5), (CpuPathRecord{116, 50, 1}));
    EXPECT_EQ(navigation_path_record(*navigation, 10), (CpuPathRecord{132, 50, 1}));
    EXPECT_EQ(navigation_path_record(*navigation, 15), (CpuPathRecord{140, 50, 0}));
    EXPECT_EQ(navigation_path_record(*navigation, 20), std::nullopt);
    // A mode change is always written.
    navigation->stack[3].mode = 4;
    // Saving leaves the stack as it was, so this path is appended behind the first one's 20
    // values. The count of sixteen restarts at each written entry, which is why 21 and 37 follow
    // 5.
    navigation->save_candidate(140 * P, 50 * P);
    EXPECT_EQ(navigation->pool_used, 20u + 30u);  // entries 1, 4, 5, 21, 37 and the end
}

TEST(CpuNavigationSearch, LongPathsAndFullPool) {
    auto navigation = std::make_unique<CpuNavigation>();
    // Alternating modes write every entry: 202 entries fit with the end record.
    const auto fill = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            navigation->stack[i] =
                CpuPathEntry{static_cast<std::uint32_t>(i), static_cast<std::int8_t>(i % 2 ? 1 : -1)};
        navigation->stack_count = n;
    };
    fill(202);
    navigation->save_candidate(0, 0);
    // (202 + 1) * 5 = 1015. One entry more would need 1020, and that path is dropped without
    // changing the pool or the list.
    EXPECT_EQ(navigation->pool_used, 1015u);
    fill(203);
    navigation->save_candidate(0, 0);
    EXPECT_EQ(navigation->candidates.count, 1u);
    EXPECT_EQ(navigation->pool_used, 1015u);
    // Pool room runs out: the pool is marked full and nothing is saved.
    fill(202);
    for (int i = 0; i < 7; ++i) navigation->save_candidate(0, 0);
    EXPECT_EQ(navigation->candidates.count, 8u);
    EXPECT_EQ(navigation->pool_used, 8120u);
    // After 8 * 1015 = 8120 only 72 of the 8192 values are left. Marking the pool full gives up
    // even that remainder, which could have held a shorter path.
    navigation->save_candidate(0, 0);
    EXPECT_EQ(navigation->candidates.count, 8u);
    EXPECT_EQ(navigation->pool_used, 8192u);
}

TEST(CpuNavigationSearch, WallLeadsToJumpsThatNeedKnownAngles) {
    // Flat ground with a wall: the walk backs off 16 levels and tries jumps
    // from level ground.
    GridHost host(200, 200);
    host.fill(0, 100, 200, 200);
    host.fill(60, 0, 70, 100);
    host.unknown_angles = true;
    auto navigation = std::make_unique<CpuNavigation>();
    // The error passes out of the search unchanged, which also proves that the wall led to a jump
    // attempt.
    auto result = cpu_navigation_search(*navigation, host, 10 * P, 99 * P, 1);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "CPU navigation requested an unrecovered jump angle.");

    host.unknown_angles = false;
    // Clears whatever the failed search stored, because the checks below count visited from its
    // first entry.
    navigation->reset();
    ASSERT_TRUE(cpu_navigation_search(*navigation, host, 10 * P, 99 * P, 1));
    // The wall is too tall to jump: every place found lies left of it.
    bool beyond = false;
    for (std::size_t i = 0; i < navigation->visited_count; ++i)
        beyond = beyond || static_cast<std::int16_t>(navigation->visited[i] & 0xFFFFu) >= 60;
    EXPECT_FALSE(beyond);
    // The walk adds one place per column: 10 + 49 = 59, the last free column before the wall.
    EXPECT_EQ(static_cast<std::int16_t>(navigation->visited[49] & 0xFFFFu), 59);
}

TEST(CpuNavigationSearch, JumpsOverALowWallAndDropsOffEdges) {
    GridHost host(300, 200);
    host.fill(0, 100, 300, 200);
    host.fill(60, 88, 64, 100);  // 12 pixels: too high to walk
    auto navigation = std::make_unique<CpuNavigation>();
    ASSERT_TRUE(cpu_navigation_search(*navigation, host, 10 * P, 99 * P, 1));
    bool beyond = false;
    for (std::size_t i = 0; i < navigation->visited_count; ++i)
        beyond = beyond || static_cast<std::int16_t>(navigation->visited[i] & 0xFFFFu) >= 64;
    EXPECT_TRUE(beyond);

    // A ledge: walking off its edge drops to the floor below.
    GridHost ledge(300, 200);
    // A floor top at row 150 means landing on row 149, 50 rows below the ledge's 99 and well
    // within fall_rows.
    ledge.fill(0, 150, 300, 200);
    ledge.fill(0, 100, 40, 150);
    navigation->reset();
    ASSERT_TRUE(cpu_navigation_search(*navigation, ledge, 10 * P, 99 * P, 1));
    bool floor = false;
    for (std::size_t i = 0; i < navigation->visited_count; ++i) floor = floor || (navigation->visited[i] >> 16) == 149u;
    EXPECT_TRUE(floor);
}

TEST(CpuNavigationSearch, HazardStopsTheWalkUnlessFlagged) {
    GridHost host(400, 200);
    host.fill(0, 100, 400, 200);
    host.fill(0, 0, 400, 80);  // a low ceiling stops every jump
    host.hazards.push_back({200 * P, 99 * P, 13, 0});
    auto navigation = std::make_unique<CpuNavigation>();
    ASSERT_TRUE(cpu_navigation_search(*navigation, host, 10 * P, 99 * P, 1));
    bool passed = false;
    for (std::size_t i = 0; i < navigation->visited_count; ++i)
        passed = passed || static_cast<std::int16_t>(navigation->visited[i] & 0xFFFFu) > 200;
    EXPECT_FALSE(passed);

    navigation->reset();
    navigation->near_hazard = true;
    // Column 150 is 50 from the hazard, within the 56 that the free hazard_near accepts by
    // default; with the flag set the walk passes it all the same.
    ASSERT_TRUE(cpu_navigation_search(*navigation, host, 150 * P, 99 * P, 1));
    passed = false;
    for (std::size_t i = 0; i < navigation->visited_count; ++i)
        passed = passed || static_cast<std::int16_t>(navigation->visited[i] & 0xFFFFu) > 200;
    EXPECT_TRUE(passed);
}

}  // namespace
}  // namespace kx::sim
