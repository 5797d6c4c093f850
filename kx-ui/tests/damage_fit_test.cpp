/*
 * These tests compare InOrderMatcher and TileFit with short, plain versions of the same rules
 * written here. Both sides get the same input, some of it fixed and some from random generators
 * with fixed seeds, so a failing round comes up again on the next run. One matcher and one fit
 * object serve many rounds, which also checks that a call leaves nothing behind for the next.
 */
#include "gpu/damage_fit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace kx::ui::damage {
namespace {

// The result of one match: `was` marks the old items that were taken, `left` lists the new items
// without a partner, and `pairs` holds (new index, old index). The defaulted comparison covers all
// three.
struct Matched {
    std::vector<bool> was;
    std::vector<std::size_t> left;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    friend bool operator==(const Matched&, const Matched&) = default;
};

// The plain rule: each item takes the first equal item after the last taken.
Matched plain_match(const std::vector<std::uint64_t>& now, const std::vector<std::uint64_t>& was) {
    Matched out;
    out.was.assign(was.size(), false);
    // Old items before this index are taken or passed by, and no later item may go back to them.
    // With now {7, 5, 5} and was {5, 5, 7, 5}, the 7 takes index 2, the first 5 takes index 3, and
    // the last 5 is left over.
    std::size_t after = 0;
    for (std::size_t n = 0; n < now.size(); ++n) {
        std::size_t m = after;
        while (m < was.size() && was[m] != now[n]) ++m;
        if (m == was.size()) {
            out.left.push_back(n);
            // A miss doesn't move `after`. In {1, 9, 3} against {1, 2, 3} the 9 is left over and
            // the 3 still finds index 2.
            continue;
        }
        out.was[m] = true;
        out.pairs.push_back({n, m});
        after = m + 1;
    }
    return out;
}

Matched matcher_match(InOrderMatcher& matcher, const std::vector<std::uint64_t>& now,
                      const std::vector<std::uint64_t>& was) {
    Matched out;
    // `out.was` goes in empty, so the results can be equal only if the matcher sizes it to the old
    // list.
    matcher.match(now, was, out.was, [&](std::size_t n) { out.left.push_back(n); }, &out.pairs);
    return out;
}

TEST(DamageMatch, TakesTheFirstEqualItemAfterTheLastTaken) {
    using V = std::vector<std::uint64_t>;
    const struct {
        V now, was;
    } cases[] = {
        {{}, {}},
        {{1, 2, 3}, {}},
        {{}, {1, 2}},
        {{1, 2, 3}, {1, 2, 3}},
        {{1, 9, 3}, {1, 2, 3}},        // one changed in the middle
        {{3, 2, 1}, {1, 2, 3}},        // reversed: only one can keep its order
        {{5, 5, 5}, {5, 7, 5}},        // repeats take the next one along
        {{7, 5, 5}, {5, 5, 7, 5}},     // a late match passes the earlier repeats by
        {{1, 4, 1, 4}, {4, 1, 4, 1}},  // shifted by one
    };
    // One matcher for them all: what it keeps from a call must not leak into the next.
    InOrderMatcher matcher;
    for (const auto& c : cases) EXPECT_EQ(matcher_match(matcher, c.now, c.was), plain_match(c.now, c.was));
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 39 and values from 0 to 5, so empty lists can occur and longer
        // ones are full of repeats.
        V now(random() % 40), was(random() % 40);
        for (auto& v : now) v = random() % 6;
        for (auto& v : was) v = random() % 6;
        ASSERT_EQ(matcher_match(matcher, now, was), plain_match(now, was)) << "round " << round;
    }
}

std::optional<gpu::ScissorRect> plain_intersect(const gpu::ScissorRect& a, const gpu::ScissorRect& b) {
    const std::uint32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const std::uint32_t right = std::min(a.x + a.width, b.x + b.width);
    const std::uint32_t bottom = std::min(a.y + a.height, b.y + b.height);
    // Boxes that only touch share nothing. The test must come before the subtractions, which are
    // unsigned and would wrap.
    if (left >= right || top >= bottom) return std::nullopt;
    return gpu::ScissorRect{left, top, right - left, bottom - top};
}

TEST(DamageFit, ARunOfTilesFitsTheBoundsOfWhatReachesIt) {
    // A 100 x 70 screen in tiles of 32: the last column and row are narrow.
    constexpr std::uint32_t kW = 100, kH = 70, kSide = 32;
    std::mt19937 random(11);
    TileFit fit;
    for (int round = 0; round < 50; ++round) {
        // The fit object is reused, so the reset has to clear the boxes of the round before.
        fit.reset(kW, kH, kSide);
        std::vector<gpu::ScissorRect> boxes(random() % 6);
        for (auto& b : boxes) {
            b.x = random() % kW, b.y = random() % kH;
            // The size depends on the position just drawn: with x at 90 the width is 1 to 10, so a
            // box is never empty and never leaves the screen.
            b.width = 1 + random() % (kW - b.x), b.height = 1 + random() % (kH - b.y);
            fit.add(b);
        }
        // Three rows and four columns of 32 cover 70 and 100, and every run from tx0 up to but not
        // including tx1 is tried.
        for (std::uint32_t ty = 0; ty < 3; ++ty)
            for (std::uint32_t tx0 = 0; tx0 < 4; ++tx0)
                for (std::uint32_t tx1 = tx0 + 1; tx1 <= 4; ++tx1) {
                    // Runs are cut at the screen edge: column 3 goes from 96 to 100 and is 4 wide,
                    // row 2 goes from 64 to 70 and is 6 high.
                    const gpu::ScissorRect run{tx0 * kSide, ty * kSide, std::min(tx1 * kSide, kW) - tx0 * kSide,
                                               std::min((ty + 1) * kSide, kH) - ty * kSide};
                    // Each box is cut to the run first and the bounds are taken over the parts, so
                    // what a box covers outside the run can't widen the result. It stays empty
                    // when no box reaches the run.
                    std::optional<gpu::ScissorRect> expected;
                    for (const auto& b : boxes)
                        if (const auto part = plain_intersect(run, b)) {
                            if (!expected) {
                                expected = *part;
                                continue;
                            }
                            const std::uint32_t l = std::min(expected->x, part->x),
                                                t = std::min(expected->y, part->y);
                            const std::uint32_t r = std::max(expected->x + expected->width, part->x + part->width);
                            const std::uint32_t d = std::max(expected->y + expected->height, part->y + part->height);
                            expected = gpu::ScissorRect{l, t, r - l, d - t};
                        }
                    ASSERT_EQ(fit.within(ty, tx0, tx1), expected) << "round " << round << " row " << ty;
                }
    }
}

TEST(DamageFit, NothingAddedLeavesEveryRunUnfitted) {
    TileFit fit;
    fit.reset(64, 64, 32);
    // The box lies inside the first tile, but its width is 0.
    fit.add({10, 10, 0, 5});  // empty boxes reach nothing
    EXPECT_EQ(fit.within(0, 0, 2), std::nullopt);
    EXPECT_EQ(fit.within(1, 0, 2), std::nullopt);
}

}  // namespace
}  // namespace kx::ui::damage
