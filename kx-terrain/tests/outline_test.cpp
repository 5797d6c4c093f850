/*
 * Checks the making of the landscape shape, from the seed to the filled mask. A seed and roughness
 * become generation parameters, the outline is split recursively into displaced points, and the
 * result is drawn as a plane of zeros and ones. The helpers for normalizing, line drawing,
 * toggling and splines are tested first with values worked out by hand, then subdivision on single
 * edges, then whole masks. Two scales are in use: outline points have 65536 units to a pixel,
 * while the line drawing calls have 256.
 */
#include "kx/terrain/outline.hpp"

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "kx/terrain/math.hpp"

namespace kx::terrain {
namespace {

// Converts whole pixels to 16.16 fixed point. The result has to fit 32 bits, so 32767 is the
// largest usable argument.
constexpr std::int32_t px(std::int32_t pixels) { return pixels * 65536; }

TEST(GenerationParameters, FromTheSeedAndRoughness) {
    const auto zero = generation_parameters(0, 0, 0);
    // Three generator steps from seed 0, worked out by hand. The unsigned arithmetic wraps modulo
    // 2^32, and the third value is the state handed on.
    const std::uint32_t x1 = 1013904223u, x2 = x1 * 1664525u + 1013904223u, x3 = x2 * 1664525u + 1013904223u;
    EXPECT_EQ(zero.state, x3);
    EXPECT_EQ(zero.short_factor, 32768);
    EXPECT_EQ(zero.long_factor, 32768);
    EXPECT_EQ(zero.x_scale, static_cast<std::int32_t>(65536 + (x1 & 0xFFFF)));
    EXPECT_EQ(zero.flags, (x3 >> 16) & 7);

    const auto all = generation_parameters(4294967295u, 0, 0);
    EXPECT_EQ(all, (GenerationParameters{579071060u, 32768, 32768, 0x18D52, 0x16644, 11}));
    EXPECT_EQ(drawing_parameters(), all);

    // The factors are fixed point and linear in the roughness: 0 gives 32768 (0.5), 50 gives 98304
    // (1.5) and 100 gives 163840 (2.5).
    EXPECT_EQ(generation_parameters(2, 100, 50).short_factor, 163840);
    EXPECT_EQ(generation_parameters(2, 100, 50).long_factor, 98304);
}

TEST(Normalize, BinaryDoubleOnly) {
    // A 3-4-5 triangle: 0.6 × 65536 = 39321.6 and 0.8 × 65536 = 52428.8 are both cut down, and the
    // third value is the length. The zero vector below gives zeros instead of a division by zero.
    EXPECT_EQ(*math::normalize(px(3), px(4), 53), (math::Normalized{39321, 52428, px(5)}));
    EXPECT_EQ(*math::normalize(0, 0, 53), (math::Normalized{0, 0, 0}));
    EXPECT_EQ(*math::normalize(0, -px(2), 53), (math::Normalized{0, -65536, px(2)}));
    // The length would be 2^31 × √2, which does not fit 32 bits.
    EXPECT_EQ(math::normalize(INT32_MIN, INT32_MIN, 53).error(), TerrainError::CoordinateRange);
    EXPECT_EQ(math::normalize(px(3), px(4), 24).error(), TerrainError::CoordinateRange);
}

TEST(Geometry, CoarseDrawsUpToButExcludingTheLastPixel) {
    IndexedPlane plane = IndexedPlane::zeros(16, 4);
    // 2560 / 256 = 10, so columns 0 to 9 are drawn and column 10 is left out. With the flag false
    // the same walk draws nothing and returns how many set pixels it met, here 10.
    EXPECT_EQ(geometry::coarse(plane, {0, 0}, {2560, 0}, true, 1), 0u);
    for (std::uint32_t x = 0; x < 16; ++x) EXPECT_EQ(plane.at(x, 0), x < 10 ? 1 : 0) << x;
    EXPECT_EQ(geometry::coarse(plane, {0, 0}, {2560, 0}, false, 0), 10u);
    EXPECT_EQ(geometry::coarse(plane, {0, 512}, {2560, 512}, false, 0), 0u);
    // A vertical line is walked along y.
    EXPECT_EQ(geometry::coarse(plane, {3840, 0}, {3840, 768}, true, 1), 0u);
    EXPECT_EQ(plane.at(15, 0) + plane.at(15, 1) + plane.at(15, 2) + plane.at(15, 3), 3);
}

TEST(Geometry, ToggleAboveMarksRowZeroAndBelowNothing) {
    IndexedPlane plane = IndexedPlane::zeros(4, 3);
    // The line lies ten pixels above the plane, yet each column it spans is marked in row 0. The
    // same line below the plane changes nothing.
    geometry::toggle(plane, {1024, -2560}, {0, -2560});
    EXPECT_EQ(plane.pixels, (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    geometry::toggle(plane, {0, 2560}, {1024, 2560});
    EXPECT_EQ(plane.pixels, (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    geometry::toggle(plane, {512, 256}, {0, 0});  // column 0 at row 0, column 1 at row 1
    // This pixel was 1 from the first call and is flipped back to 0, while (1, 0) keeps its mark
    // because the line crosses column 1 at row 1.
    EXPECT_EQ(plane.at(0, 0), 0);
    EXPECT_EQ(plane.at(1, 0), 1);
    EXPECT_EQ(plane.at(1, 1), 1);
    geometry::toggle(plane, {512, 0}, {512, 512});  // no width: nothing
    EXPECT_EQ(plane.at(2, 0), 1);
}

TEST(Geometry, SplineWeights) {
    const Point p[4] = {{600, 60}, {1200, 120}, {1800, 180}, {99999, 99999}};
    // (600 + 4 × 1200 + 1800) / 6 = 1200. The large fourth point shows that its weight is zero at
    // t = 0. The second argument is the number of points that count: with 1, only 600 / 6 = 100
    // remains.
    EXPECT_EQ(geometry::spline(p, 4, 0), (Point{1200, 120}));  // (P0 + 4 P1 + P2) / 6
    EXPECT_EQ(geometry::spline(p, 0, 30000), (Point{0, 0}));
    EXPECT_EQ(geometry::spline(p, 1, 0), (Point{100, 10}));
    // t = 65535: weights (0, 65539, 262144, 65533).
    const Point q[4] = {{0, 0}, {65536, 0}, {0, 0}, {65536 * 6, 0}};
    // The weights add up to 6 × 65536, and the factor 65536 in the points cancels against it,
    // which leaves the division by 6.
    EXPECT_EQ(geometry::spline(q, 4, 65535).x, (65539 + 65533 * 6) / 6);
}

TEST(Geometry, PointListIsBoundedAt2048) {
    std::vector<Point> list(2047);
    // The 2048th point is still accepted. The next one is refused and the list keeps its size.
    EXPECT_TRUE(geometry::push(list, {}));
    const auto full = geometry::push(list, {});
    ASSERT_FALSE(full);
    EXPECT_EQ(terrain_error_text(full.error()),
              "Terrain shape exceeds the supported curve complexity. Choose another seed or roughness.");
    EXPECT_EQ(list.size(), 2048u);
}

struct Subdivision {
    IndexedPlane plane = IndexedPlane::zeros(1920, 696);
    std::vector<Point> points;
    // Both roughness factors are 1.5 and both scales 1.0, so the expected positions can be worked
    // out by hand.
    GenerationParameters parameters{0, 98304, 98304, 65536, 65536, 0};
    JobContext job;

    TerrainStatus run(Point a, Point b, std::uint32_t seed) {
        OutlineContext ctx{plane, points, parameters, 53, job};
        return subdivide_outline(ctx, a, b, seed, 0);
    }
};

TEST(SubdivideOutline, SplitsEdgesOf64PixelsAndLonger) {
    Subdivision at64;
    // The edge is exactly 64 pixels long and splits at 132. Its two halves of 32 pixels are not
    // split again, and each adds only its start point, so the end at 164 is missing from the list.
    // One unit less in length and there is no split.
    ASSERT_TRUE(at64.run({px(100), px(300)}, {px(164), px(300)}, 32768));  // r = 0: no push
    EXPECT_EQ(at64.points, (std::vector<Point>{{px(100), px(300)}, {px(132), px(300)}}));
    Subdivision shorter;
    ASSERT_TRUE(shorter.run({px(100), px(300)}, {px(164) - 1, px(300)}, 32768));
    EXPECT_EQ(shorter.points, (std::vector<Point>{{px(100), px(300)}}));
}

TEST(SubdivideOutline, DisplacedMidpointsStayInsideTheBounds) {
    // A vertical edge of 300 pixels with roughness factor 1.5 and seed 0
    // (r = -32768) pushes its midpoint 225 pixels to the right.
    struct Case {
        Point a, b, expected_midpoint;
    };
    const Case cases[] = {
        {{px(1000), px(100)}, {px(1000), px(400)}, {px(1225), px(250)}},  // displaced
        {{px(1678), px(100)}, {px(1678), px(400)}, {px(1903), px(250)}},  // still inside
        {{px(1679), px(100)}, {px(1679), px(400)}, {px(1679), px(250)}},  // candidate at 1904: refused
        {{px(1904), px(100)}, {px(1904), px(400)}, {px(1904), px(250)}},  // midpoint beyond 1903: not tried
        {{px(100), px(680)}, {px(400), px(680)}, {px(250), px(680)}},     // midpoint row 680: not tried
        {{px(-120), px(43)}, {px(-120), px(652)}, {px(-120), px(347) + 32768}},
    };
    // The push is 300 × 1.5 × 0.5 = 225, so 1678 lands on the last allowed column 1903 and 1679 is
    // refused. The last edge has its middle at row 347.5, hence the extra 32768. Further splitting
    // adds more points, so the midpoint is searched for.
    for (const Case& c : cases) {
        Subdivision s;
        ASSERT_TRUE(s.run(c.a, c.b, 0));
        EXPECT_NE(std::find(s.points.begin(), s.points.end(), c.expected_midpoint), s.points.end())
            << c.a.x / 65536 << "," << c.a.y / 65536;
    }
}

TEST(SubdivideOutline, CandidatesCrossingTheOutlineAreRefused) {
    Subdivision s;
    // A wall right of the edge blocks the push to the right.
    geometry::coarse(s.plane, {1100 * 256, 0}, {1100 * 256, 690 * 256}, true, 1);
    // The pushed midpoint would be at column 1225, beyond the wall at 1100, so the edge is split
    // at its plain midpoint instead.
    ASSERT_TRUE(s.run({px(1000), px(100)}, {px(1000), px(400)}, 0));
    EXPECT_NE(std::find(s.points.begin(), s.points.end(), Point{px(1000), px(250)}), s.points.end());
}

TEST(LandscapeMask, ThumbnailSamplesEveryTwelfthPixelOfTheFullShape) {
    for (std::uint32_t seed : {6u, 7u, 12345u}) {
        const auto parameters = generation_parameters(seed, 60, 40);
        IndexedPlane full = IndexedPlane::zeros(1920, 696);
        IndexedPlane thumb = IndexedPlane::zeros(1920, 696);
        JobContext job;
        auto a = generate_landscape_mask(full, parameters, 0, 53, job);
        auto b = generate_landscape_mask(thumb, parameters, kKindThumbnail, 53, job);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->cavern, static_cast<std::int32_t>(seed & 1));
        // The kind of mask must not affect the random draws or the outline; only the drawing
        // differs.
        EXPECT_EQ(a->state, b->state);
        EXPECT_EQ(a->outline, b->outline);
        // 1920 / 12 = 160 and 696 / 12 = 58, so the thumbnail fills just the upper left corner of
        // its full-size plane.
        for (std::uint32_t y = 0; y < 58; ++y)
            for (std::uint32_t x = 0; x < 160; ++x) ASSERT_EQ(thumb.at(x, y), full.at(12 * x, 12 * y)) << x << "," << y;
    }
}

TEST(LandscapeMask, EveryTemplateYieldsAFilledShape) {
    // Seeds whose parameters select each of the eight templates.
    std::vector<bool> seen(8, false);
    for (std::uint32_t seed = 0; seed < 64 && std::count(seen.begin(), seen.end(), true) < 8; ++seed) {
        const auto parameters = generation_parameters(seed, 50, 50);
        IndexedPlane plane = IndexedPlane::zeros(1920, 696);
        JobContext job;
        auto shape = generate_landscape_mask(plane, parameters, 2, 53, job);
        ASSERT_TRUE(shape) << seed;
        // The bits above the lowest flag bit give the template number, 0 to 7.
        seen[parameters.flags >> 1] = true;
        const auto solid = std::count(plane.pixels.begin(), plane.pixels.end(), 1);
        // The plane has 1,336,320 pixels; the two bounds rule out a nearly empty and a nearly full
        // result.
        EXPECT_GT(solid, 100'000) << seed;
        EXPECT_LT(solid, 1920 * 696 - 100'000) << seed;
        EXPECT_TRUE(std::all_of(plane.pixels.begin(), plane.pixels.end(), [](std::uint8_t v) { return v <= 1; }));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8);
}

TEST(LandscapeMask, CancelledFlagStopsSubdivision) {
    std::atomic<bool> flag{true};
    JobContext job(&flag);
    IndexedPlane plane = IndexedPlane::zeros(1920, 696);
    auto shape = generate_landscape_mask(plane, generation_parameters(4, 50, 50), 0, 53, job);
    ASSERT_FALSE(shape);
    EXPECT_EQ(shape.error(), TerrainError::Cancelled);
    // The job words a cancellation in its own way, unlike the general text in the error table.
    EXPECT_EQ(job.text_of(shape.error()), "Loading cancelled. Previous resources retained.");
}

}  // namespace
}  // namespace kx::terrain
