#include "kx/client/hotseat_match/engine/cpu/cpu_terrain_probe.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "kx/testkit/kelbo.hpp"

namespace kx::client::hotseat_match::engine::ai::world {
namespace {

constexpr std::int32_t P = 65536;

// An enclosed floor (x 44..56 between walls up to the top) and, right of it,
// open air down to the lower limit.
struct Pit {
    testkit::TestLandscape land{200, 120};
    std::vector<DangerRecord> dangers;
    Pit() {
        land.solid(0, 100, 60, 120);
        land.solid(0, 0, 44, 100);
        land.solid(56, 0, 60, 100);
    }
    ProbeHost host(std::int64_t limit = 110, std::int32_t sx = 50, std::int32_t sy = 99) const {
        return ProbeHost{land.view(), dangers, limit, sx * P, sy * P};
    }
};

sim::CpuCandidate at(std::int16_t x, std::int16_t y) { return sim::CpuCandidate{0, x, y}; }

TEST(CpuTerrainProbe, LowerLimitAndEmptyList) {
    Pit pit;
    const std::vector<sim::CpuCandidate> one{at(50, 99)};
    EXPECT_EQ(cpu_terrain_probe(pit.host(65535), one, 0, 0, 0).value(), std::optional<std::size_t>(0));
    EXPECT_EQ(cpu_terrain_probe(pit.host(65536), one, 0, 0, 0).error(),
              "CPU terrain lower limit is outside its checked normal domain.");
    EXPECT_EQ(cpu_terrain_probe(pit.host(-1), one, 0, 0, 0).error(),
              "CPU terrain lower limit is outside its checked normal domain.");
    EXPECT_EQ(cpu_terrain_probe(pit.host(), {}, 0, 0, 0).value(), std::nullopt);
}

// The side filter by where the start lies against the limit point, counting
// skipped candidates in the index; without dangers and without the distance
// bonus every score is 0, so the first candidate that passes wins.
TEST(CpuTerrainProbe, SideFilterAndFirstCandidateWins) {
    Pit pit;
    const std::vector<sim::CpuCandidate> list{at(120, 99), at(30, 50), at(90, 10)};
    struct Case {
        std::int32_t start_x;
        std::int32_t limit_x;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {10, 100, 1},                           // start left of the limit: candidates right of it are skipped
        {10, 20, std::nullopt},                 // every candidate right of the limit
        {150, 100, 0},                          // start right of it: candidates left of it are skipped
        {150, 95, 0},           {100, 100, 0},  // start at the limit: none skipped
    };
    for (const Case& c : cases) {
        const ProbeHost host{pit.land.view(), pit.dangers, 110, c.start_x * P, 99 * P};
        EXPECT_EQ(cpu_terrain_probe(host, list, c.limit_x * P, 0, kProbeSideFilter).value(), c.chosen)
            << c.start_x << " " << c.limit_x;
    }
    // Without the filter bit nothing is skipped.
    const ProbeHost host{pit.land.view(), pit.dangers, 110, 10 * P, 99 * P};
    EXPECT_EQ(cpu_terrain_probe(host, list, 20 * P, 0, 0).value(), std::optional<std::size_t>(0));
}

// Weights by kind, 10.5 pixels from the candidate: closeness C = 256 − 10.5
// pixels, C >> 16 = 245, (10 × C) >> 16 = 2455, C >> 13 = 1964, C >> 15 = 491.
TEST(CpuTerrainProbe, DangerWeightsByKind) {
    struct Case {
        DangerRecord danger;
        std::int64_t weight;
    };
    const auto d = [](std::uint8_t kind, std::int32_t word = 0, bool first = false, bool passable = false,
                      bool third = false, bool fourth = false) {
        return DangerRecord{50 * P + 10 * P + P / 2, 99 * P, word, kind, first, passable, third, fourth};
    };
    const Case cases[] = {
        {d(20), 2450},
        {d(23), 980},
        {d(9, 0), 1964},
        {d(9, 1, true), 491},
        {d(9, 1), 245},
        {d(13, 0, false, false, true), 0},
        {d(13, 0, false, false, false, true), 7365},
        {d(13), 735},
        {d(21), 0},
        {d(20, 0, false, true), 0},  // passable
    };
    Pit pit;
    // A passable record alone keeps the drop terms on and weighs nothing.
    pit.dangers = {d(20, 0, false, true)};
    const std::int32_t base = cpu_candidate_score(pit.host(), 50 * P, 99 * P, 0, 0, 0);
    EXPECT_EQ(base, 0);  // both walks blocked by the walls, no height gained
    for (const Case& c : cases) {
        pit.dangers = {pit.dangers[0], c.danger};
        EXPECT_EQ(base - cpu_candidate_score(pit.host(), 50 * P, 99 * P, 0, 0, 0), c.weight)
            << int{c.danger.kind} << " " << c.danger.word;
    }
    // The cut-off: 255 pixels away still counts (C >> 16 = 1), 256 do not.
    pit.dangers = {DangerRecord{50 * P + 200 * P, 99 * P - 55 * P, 0, 20}};
    EXPECT_EQ(cpu_candidate_score(pit.host(), 50 * P, 99 * P, 0, 0, 0), -10);
    pit.dangers = {DangerRecord{50 * P + 200 * P, 99 * P - 56 * P, 0, 20}};
    EXPECT_EQ(cpu_candidate_score(pit.host(), 50 * P, 99 * P, 0, 0, 0), 0);
}

TEST(CpuTerrainProbe, HeightDropAndDistanceTerms) {
    Pit pit;
    pit.dangers = {DangerRecord{0, 0, 0, 21}};
    // Blocked both ways: 0; open air down to the limit: 2 × 78,643 / 100.
    EXPECT_EQ(cpu_candidate_score(pit.host(), 50 * P, 99 * P, 0, 0, 0), 0);
    EXPECT_EQ(cpu_candidate_score(pit.host(), 150 * P, 99 * P, 0, 0, 0), -1572);
    // A limit above the candidate leaves the scan empty: no ground either.
    EXPECT_EQ(cpu_candidate_score(pit.host(90), 50 * P, 99 * P, 0, 0, 0), -1572);
    // 20 per pixel gained over the start point (and lost below it).
    EXPECT_EQ(cpu_candidate_score(pit.host(110, 50, 102), 50 * P, 99 * P, 0, 0, 0), 60);
    EXPECT_EQ(cpu_candidate_score(pit.host(110, 50, 98), 50 * P, 99 * P, 0, 0, 0), -20);
    // The distance bonus: 131,072 per pixel from the limit point, dangers or not.
    EXPECT_EQ(cpu_candidate_score(pit.host(), 50 * P, 99 * P, 47 * P, 98 * P, kProbeDistanceBonus), 8 * P);
    pit.dangers.clear();
    EXPECT_EQ(cpu_candidate_score(pit.host(), 150 * P, 99 * P, 149 * P, 99 * P, kProbeDistanceBonus), 2 * P);
    // Far beyond 32 bits the score is clamped.
    EXPECT_EQ(
        cpu_candidate_score(pit.host(), 32767 * P, 0, std::numeric_limits<std::int32_t>::min(), 0, kProbeDistanceBonus),
        std::numeric_limits<std::int32_t>::max());

    // A fall to the lower limit after s safe steps costs 78,643 − 256 × s: a
    // candidate 25 steps further from the edge (a wall blocks the other way)
    // scores 25 × 256 / 100 = 64 more.
    testkit::TestLandscape edge(200, 120);
    edge.solid(0, 100, 100, 120);
    edge.solid(0, 0, 10, 100);
    const std::vector<DangerRecord> inert{DangerRecord{0, 0, 0, 21}};
    const ProbeHost edge_host{edge.view(), inert, 110, 0, 99 * P};
    const std::int32_t near = cpu_candidate_score(edge_host, 90 * P, 99 * P, 0, 0, 0);
    EXPECT_EQ(cpu_candidate_score(edge_host, 65 * P, 99 * P, 0, 0, 0) - near, 64);
    EXPECT_LT(near, 0);
    EXPECT_GT(near, -786);  // less than a fall from the first step

    // 256 safe steps each way on a long floor: 2 × 13,107 / 100.
    testkit::TestLandscape flat(700, 120);
    flat.solid(0, 100, 700, 120);
    const std::vector<DangerRecord> dangers{DangerRecord{0, 0, 0, 21}};
    EXPECT_EQ(cpu_candidate_score(ProbeHost{flat.view(), dangers, 110, 350 * P, 99 * P}, 350 * P, 99 * P, 0, 0, 0),
              -262);
}

TEST(CpuTerrainProbe, BestScoreWinsAndTiesKeepTheEarlier) {
    Pit pit;
    pit.dangers = {DangerRecord{0, 0, 0, 21}};
    // The open-air candidates score −1572, the enclosed ones 0.
    const std::vector<sim::CpuCandidate> list{at(150, 99), at(50, 99), at(48, 99), at(160, 99)};
    EXPECT_EQ(cpu_terrain_probe(pit.host(), list, 0, 0, 0).value(), std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine::ai::world
