// The mission detail card's measurements: the fixed blocks and fact rows in
// units, the description wrapped at the text width, and the unit shrunk to
// fit, at most by half; and the missions page drawing its card inside a
// short panel.
#include "kx/client/missions/mission_detail_metrics.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::client::missions {
namespace {

// Every fact is identical, since the card's height here depends on how many facts there are.
std::vector<MissionFact> rows(std::size_t n) { return std::vector<MissionFact>(n, MissionFact{"Turn time", "30 s"}); }

TEST(MissionDetailMetrics, FixedBlocksAndOneRowPerFactWithoutADescription) {
    struct Case {
        float u;
        std::size_t facts;
        float height;
    };
    const ui::Context ctx;
    // The heights are 15.1 units for the fixed blocks plus 1.55 units per fact. At a unit of 10,
    // four facts give 151 + 62 = 213 and five give 228.5; at a unit of 20, no facts give 302.
    for (const Case& c : {Case{10, 4, 213.0f}, Case{20, 0, 302.0f}, Case{10, 5, 228.5f}}) {
        SCOPED_TRACE(c.facts);
        const auto facts = rows(c.facts);
        const MissionDetailMetrics m = mission_detail_metrics(ctx, c.u, {{0, 0}, {300, 900}}, std::nullopt, facts);
        EXPECT_NEAR(m.height, c.height, 1e-3);
        EXPECT_FLOAT_EQ(m.horizontal_padding, 1.4f * c.u);
        EXPECT_FLOAT_EQ(m.vertical_padding, 1.3f * c.u);
        EXPECT_FLOAT_EQ(m.gap, 0.6f * c.u);
        // The text width is what remains after the horizontal padding on both sides: 300 - 2 * 14
        // = 272 at a unit of 10.
        EXPECT_FLOAT_EQ(m.text_width, 300.0f - 2.8f * c.u);
        EXPECT_EQ(m.description, nullptr);
    }
}

TEST(MissionDetailMetrics, ADescriptionAddsAGapAndItsWrappedText) {
    const ui::Context ctx;
    const auto facts = rows(4);
    const std::string text = "Hold the ridge against three computer teams until the wind turns in your favour.";
    // The narrow 150-wide card leaves 150 - 28 = 122 for text, so this sentence has to wrap.
    const MissionDetailMetrics m = mission_detail_metrics(ctx, 10, {{0, 0}, {150, 900}}, text, facts);
    ASSERT_NE(m.description, nullptr);
    EXPECT_LE(m.description->rect.width(), m.text_width + 0.5f);
    EXPECT_NEAR(m.height, 213.0f + 6.0f + m.description->rect.height(), 1e-3);
    const MissionDetailMetrics one_line = mission_detail_metrics(ctx, 10, {{0, 0}, {150, 900}}, "Hold", facts);
    EXPECT_GT(m.description->rect.height(), one_line.description->rect.height());  // it wrapped
}

TEST(MissionDetailMetrics, ATooTallCardShrinksItsUnitAtMostByHalf) {
    struct Case {
        float available;
        float unit;
    };
    const ui::Context ctx;
    const auto facts = rows(4);
    // A card of four facts is 21.3 units tall. With 300 available the unit stays at 10 rather than
    // growing, and 213 fits exactly. 159.75 / 21.3 gives 7.5. 50 would need about 2.35, so the
    // unit stops at 5 and the card, 106.5 tall, exceeds the space.
    for (const Case& c : {Case{300, 10}, Case{213, 10}, Case{159.75f, 7.5f}, Case{50, 5}}) {
        SCOPED_TRACE(c.available);
        // The call changes the unit in place, so it starts again from 10 for each case.
        float u = 10;
        const MissionDetailMetrics m =
            fitted_mission_detail(ctx, u, {{0, 0}, {300, 900}}, c.available, std::nullopt, facts);
        EXPECT_NEAR(u, c.unit, 1e-4);
        EXPECT_NEAR(m.height, 21.3f * c.unit, 1e-3);
    }
}

}  // namespace
}  // namespace kx::client::missions
