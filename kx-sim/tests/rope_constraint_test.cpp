/*
 * Checks the rope geometry and the limits of the girder cursor. attach_constraint works through an
 * abstract world: it reads the constraint words and the position, tries to place the kelbo below
 * the anchor, and writes words and segments once a placement is admitted. A recording fake keeps
 * these writes, so a test can also show that a refused attachment changed nothing.
 */
#include "kx/sim/rope_constraint.hpp"

#include <array>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "pixels.hpp"

namespace kx::sim {
namespace {

// A phase is a 16-bit fraction of a turn and the result is sine and cosine in 16.16: 0x2000 is 45
// degrees, giving 46340 twice. Fractions are cut toward zero, so 0xFFFF yields -6 and 65535. Bits
// above the low 16 do not count, which lets a negative phase wrap.
TEST(ConstraintCoefficients, MatchTheTableOfSinesAndCosines) {
    const std::pair<std::uint32_t, std::pair<std::int32_t, std::int32_t>> cases[] = {
        {0, {0, 65536}},
        {0x1000, {25079, 60547}},
        {0x2000, {46340, 46340}},
        {10922, {56753, 32771}},
        {0x8000, {0, -65536}},
        {static_cast<std::uint32_t>(-0x2000), {-46340, 46340}},
        {0xFFFF, {-6, 65535}},
        {0x4000, {65536, 0}},
        {0xC000, {-65536, 0}},
        // The jump angles of the computer player's navigation.
        {0x38E3, {0xFC1B, 0x2C77}},
    };
    for (const auto& [phase, expected] : cases) EXPECT_EQ(constraint_coefficients(phase), expected) << phase;
}

// The constraint words, segments and placements of one kelbo, recorded.
struct RecordingConstraintWorld : ConstraintWorld {
    std::array<std::int32_t, 8> words{};
    std::map<std::pair<std::uint32_t, int>, std::int32_t> segments;
    std::pair<std::int32_t, std::int32_t> at{px(100), px(150)};
    std::vector<std::pair<std::int32_t, std::int32_t>> tried;
    int refusals = 0;  // placements refused before one is admitted
    bool allocated = false;

    // An index above 7 is clamped to the last word, which keeps the access inside the array.
    std::expected<std::int32_t, std::string> read(std::uint32_t i) override { return words[std::min(i, 7u)]; }
    std::expected<void, std::string> write(std::uint32_t i, std::int32_t v) override {
        words[std::min(i, 7u)] = v;
        return {};
    }
    std::expected<std::pair<std::int32_t, std::int32_t>, std::string> position() override { return at; }
    std::expected<bool, std::string> try_position_fc(std::int32_t x, std::int32_t y) override {
        tried.emplace_back(x, y);
        // The count is compared before it drops, so refusals = 1 turns down the first try and
        // admits the second. The position itself is not moved.
        return refusals-- <= 0;
    }
    std::expected<void, std::string> allocate_segments_130() override {
        allocated = true;
        return {};
    }
    std::expected<void, std::string> release_segments_130() override { return {}; }
    std::expected<std::int32_t, std::string> read_segment(std::uint32_t s, SegmentHalf h) override {
        // Reading a segment that was never written creates it with the value 0, so the size of the
        // map counts reads as well as writes.
        return segments[{s, static_cast<int>(h)}];
    }
    std::expected<void, std::string> write_segment(std::uint32_t s, SegmentHalf h, std::int32_t v) override {
        segments[{s, static_cast<int>(h)}] = v;
        return {};
    }
};

TEST(AttachConstraint, HangsTheKelboStraightBelowTheAnchor) {
    RecordingConstraintWorld world;  // 50 pixels below the anchor
    ASSERT_EQ(attach_constraint(world, px(100), px(100)), true);
    EXPECT_EQ(world.tried, (std::vector<std::pair<std::int32_t, std::int32_t>>{{px(100), px(150)}}));
    // Attached, the anchor, 50 pixels in 50 / 8 + 1 = 7 segments, hanging
    // down (phase 0x8000), the reverse phase 0.
    EXPECT_EQ(world.words, (std::array<std::int32_t, 8>{1, px(100), px(100), px(50), 7, 0, 0, 0}));
    EXPECT_TRUE(world.allocated);
    EXPECT_EQ((world.segments[{0, 1}]), 0x8000);
    EXPECT_EQ((world.segments[{6, 1}]), 0);
    // Seven segments with two halves each make 14 entries.
    EXPECT_EQ(world.segments.size(), 14u);
}

TEST(AttachConstraint, TriesOnePixelShortThenGivesUp) {
    RecordingConstraintWorld once;
    once.refusals = 1;
    ASSERT_EQ(attach_constraint(once, px(100), px(100)), true);
    EXPECT_EQ(once.tried.back(), std::pair(px(100), px(149)));
    // The length follows the admitted position: 149 - 100 = 49 pixels.
    EXPECT_EQ(once.words[3], px(49));

    RecordingConstraintWorld twice;
    // A third try would be admitted by the fake, so the false result shows that there are just
    // two. The words stay zero because nothing is written before a placement succeeds.
    twice.refusals = 2;
    EXPECT_EQ(attach_constraint(twice, px(100), px(100)), false);
    EXPECT_EQ(twice.words, (std::array<std::int32_t, 8>{}));
}

TEST(AttachConstraint, RefusesNearTheAnchorAndWhenAttached) {
    RecordingConstraintWorld near;
    // The kelbo is too close to the anchor, and the refusal comes before a placement is tried or
    // segments are allocated.
    near.at = {px(100), px(100) + 0x9E666};  // 9.9 pixels below
    EXPECT_EQ(attach_constraint(near, px(100), px(100)), false);
    EXPECT_TRUE(near.tried.empty());
    EXPECT_EQ(near.words, (std::array<std::int32_t, 8>{}));
    EXPECT_FALSE(near.allocated);

    RecordingConstraintWorld attached;
    // A nonzero word 0 marks an existing attachment, which is not replaced.
    attached.words[0] = 1;
    EXPECT_EQ(attach_constraint(attached, px(100), px(100)), false);
    EXPECT_TRUE(attached.tried.empty());
}

TEST(ConstraintErrors, NameTheirCountAndSegment) {
    // The buffer holds 256 segments with indices 0 to 255, so a count of 257 and an index of 256
    // are the first values out of range.
    EXPECT_EQ(to_string(ConstraintError{ConstraintError::Count{257}}),
              "constraint count 257 exceeds the bounded256-segment domain");
    EXPECT_EQ(to_string(ConstraintError{ConstraintError::Segment{256}}),
              "constraint segment 256 is outside the bounded buffer");
    EXPECT_EQ(to_string(ConstraintError{
                  ConstraintError::Division{FixedDivisionError{FixedDivisionError::Kind::DivideByZero}}}),
              "fixed division denominator is zero");
}

TEST(GirderCursor, StaysInsideTheWorldAtBothEdges) {
    struct Case {
        std::pair<std::int32_t, std::int32_t> cursor, girder, expected;
    };
    const Case cases[] = {
        {{px(500), px(10) + 0x8000}, {60, 40}, {px(500), px(20) + 0x8000}},  // top
        {{px(500), px(690)}, {60, 40}, {px(500), px(676)}},                  // bottom
        {{px(10) + 0x4000, px(300)}, {60, 40}, {px(30) + 0x4000, px(300)}},  // left
        {{px(1910), px(300)}, {60, 40}, {px(1890), px(300)}},                // right
        {{px(500), px(300)}, {60, 40}, {px(500), px(300)}},                  // inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(clamp_girder_cursor(c.cursor.first, c.cursor.second, c.girder.first, c.girder.second), c.expected);
}

}  // namespace
}  // namespace kx::sim
