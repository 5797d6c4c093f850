// The turn clock: its seconds, its font rule, the box, the failures in
// their order and its node.
#include <gtest/gtest.h>

#include "hud_fixture.hpp"
#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

using testing::clock_model;
using testing::HudFixture;

// Index 3 passes on a nonzero value and the others pass on 0, so an array of zeros would not be a
// passing set.
constexpr ControllerOperands kPassed{0u, 0u, 0u, 1u, 0u, 0u};

TEST(TurnClock, SecondsAndFontRule) {
    struct Case {
        std::int32_t time;
        ControllerOperands operands;
        bool reduce_flashing;
        std::string_view seconds;
        std::uint32_t role;
        // An empty text means that a role is expected. With a text set, the role is not compared.
        std::string_view failure;
    };
    ControllerOperands fourth_zero = kPassed;
    fourth_zero[3] = 0u;  // operand 4 fails at 0, the others pass at 0
    ControllerOperands first_set = kPassed;
    first_set[0] = 1u;
    ControllerOperands absent = kPassed;
    absent[5].reset();
    // Index 5 is absent and index 1 fails. The failed operand decides, so a role is still chosen
    // instead of the operand text.
    ControllerOperands absent_and_failed = absent;
    absent_and_failed[1] = 3u;
    // In the flashing rows p is the time divided by 250, rounded down: 4001 gives 16, which is
    // even and picks role 25, while 4250 gives 17 and picks 24. A failed operand moves these to 27
    // and 26. Seconds round up, so 4001 shows "5".
    const Case cases[] = {
        {0, absent, false, "0", 24, {}},  // no operand is looked at
        {1, kPassed, false, "1", 25, {}},  // p = 0 is even
        {5000, kPassed, false, "5", 25, {}},
        {5001, kPassed, false, "6", 25, {}},
        {4001, kPassed, false, "5", 25, {}},  // p = 16
        {4250, kPassed, false, "5", 24, {}},  // p = 17
        {3000, kPassed, true, "3", 25, {}},
        {6000, fourth_zero, false, "6", 27, {}},
        {4250, fourth_zero, false, "5", 26, {}},
        {4000, first_set, false, "4", 27, {}},
        {6000, absent, false, "6", 0, kClockOperandText},
        {4250, absent_and_failed, false, "5", 26, {}},
        {-1500, kPassed, false, "0", 24, {}},  // past the end: shown as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(clock_seconds(c.time), c.seconds);
        const ClockFont f = clock_font_role(c.time, c.operands, c.reduce_flashing);
        EXPECT_EQ(f.failure, c.failure);
        if (c.failure.empty()) {
            EXPECT_EQ(f.role, c.role);
        }
    }
}

TEST(TurnClock, BoxDigitsAndNode) {
    HudFixture f;
    // 4250 / 250 = 17 is odd, which is why the digit below is expected in role 24.
    const testing::Painted p = f.paint(clock_model(4250));
    // 42 rows: one run on rows 0 and 41, three on the others.
    ASSERT_GE(p.rects.size(), 122u);
    const ui::Shape::Rect& top = p.rects[0];
    // The box starts at (10, 429) and is 56 by 42 pixels. Its first row leaves out both corner
    // columns and so runs from 11 to 65.
    EXPECT_EQ(top.rect, (ui::Rect{{11, 429}, {65, 430}}));
    EXPECT_EQ(top.fill, ui::Color32::from_rgb(255, 128, 128));
    // The second row starts with two border pixels to round the corner, and its black inside is
    // the next run.
    EXPECT_EQ(p.rects[1].rect, (ui::Rect{{10, 430}, {12, 431}}));
    EXPECT_EQ(p.rects[2].fill, ui::Color32::kBlack);
    EXPECT_EQ(p.rects[121].rect, (ui::Rect{{11, 470}, {65, 471}}));
    // Role 24 (a glyph 24 wide), centred on (38, 451): the font is 12 high.
    const auto glyphs = f.glyphs();
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_FLOAT_EQ(glyphs[0].width(), 24.0f);
    // 451 is the box's top, 429, plus 22. Half the font's height of 12 is taken off to centre the
    // line.
    EXPECT_FLOAT_EQ(glyphs[0].min.y, 451.0f - 6.0f);
    const ui::AccessNode* node = p.node(p.id("turn-clock"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->label, "Turn time remaining: 4250 milliseconds");
    EXPECT_EQ(node->value, "5");
    EXPECT_FALSE(node->description);
    ASSERT_TRUE(node->bounds);

    // Darkened by the fade: the border 255 becomes 127 at half fade.
    f.shade.fade = 32768;
    EXPECT_EQ(f.paint(clock_model(4250)).rects[0].fill, ui::Color32::from_rgb(127, 64, 64));
}

TEST(TurnClock, OwnersRoundClockShiftRaiseAndEmptyHud) {
    HudFixture f;
    HudBaselineModel m = clock_model(9000);
    // Team 7 has no box colour. The two owners are set separately, so this shows that the digits
    // do not depend on the box.
    m.box_owner_team = 7;  // no box, still digits
    m.clock_owner = 7;
    testing::Painted p = f.paint(m);
    for (const auto& r : p.rects) EXPECT_NE(r.fill, ui::Color32::from_rgb(255, 128, 128));
    // The wind box has one run on each of its two outer rows and five on each of the other 15: 2 +
    // 75 = 77.
    EXPECT_EQ(p.rects.size(), 77u);  // the wind box alone
    ASSERT_EQ(f.glyphs().size(), 1u);
    EXPECT_FLOAT_EQ(f.glyphs()[0].min.y, 451.0f - 6.0f);

    m = clock_model(9000);
    m.round_clock_in_box = 1;  // digits move from box y + 22 to box y + 16
    f.paint(m);
    ASSERT_FALSE(f.glyphs().empty());
    EXPECT_FLOAT_EQ(f.glyphs()[0].min.y, 445.0f - 6.0f);

    // At raise level 0 the box lies below the HUD: the widget takes the HUD.
    f.shade.raise = 0;
    p = f.paint(clock_model(9000));
    ASSERT_NE(p.node(p.id("turn-clock")), nullptr);
    // Raise 0 puts the box 60 pixels lower than the 429 seen at 65536, and so below the HUD's
    // bottom edge at 480.
    EXPECT_EQ(p.rects[0].rect.min.y, 489.0f);
    f.shade.raise = 65536;

    // A HUD without width paints no rectangles and leaves neither the clock nor the wind bar a
    // node.
    f.hud = ui::Rect{{0, 0}, {0, 480}};
    p = f.paint(clock_model(9000));
    EXPECT_TRUE(p.rects.empty());
    EXPECT_EQ(p.labels_starting("Turn time"), 0u);
    EXPECT_EQ(p.labels_starting("Wind"), 0u);
}

TEST(TurnClock, FailuresInTheirOrderBecomeTheDescription) {
    struct Case {
        std::int32_t time;
        bool owner;
        bool absent_operand;
        // Font roles to remove, each with the note its slot should hold. Without a note the slot
        // is left empty and the general text is expected.
        std::vector<std::pair<std::uint32_t, std::optional<std::string>>> dropped;
        std::string failure;
    };
    // Each case pairs faults to fix their order: a missing owner comes before an absent operand,
    // and that before a missing font. At time 0 the operands are not looked at, role 24 is looked
    // up first, and role 25 is still needed as the initial font.
    const Case cases[] = {
        {5000, false, true, {}, std::string(kNoClockOwnerText)},
        {6000, true, true, {{25, std::nullopt}}, std::string(kClockOperandText)},
        {6000, true, false, {{25, "lnumwht1 is missing"}}, "lnumwht1 is missing"},
        {6000, true, false, {{25, std::nullopt}}, std::string(kClockFontText)},
        {0, true, false, {{24, "red note"}, {25, "white note"}}, "red note"},
        {0, true, false, {{25, std::nullopt}}, std::string(kClockInitialFontText)},
        {0, true, false, {{25, "white note"}}, "white note"},
        {0, true, true, {{24, std::nullopt}}, std::string(kClockFontText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        HudFixture f;
        for (const auto& [role, note] : c.dropped) f.drop_font(role, note);
        HudBaselineModel m = clock_model(c.time);
        if (!c.owner) m.clock_owner_present = 0;
        if (c.absent_operand) m.operands[2].reset();
        const testing::Painted p = f.paint(m);
        EXPECT_TRUE(f.glyphs().empty());
        const ui::AccessNode* node = p.node(p.id("turn-clock"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->description, c.failure);
        EXPECT_EQ(p.rects[0].fill, ui::Color32::from_rgb(255, 128, 128));  // the box is still painted
    }
}

TEST(TurnClock, ReducedFlashingIsReadFromTheFrame) {
    HudFixture f;
    presentation::set_reduce_flashing_setting(true);
    f.paint(clock_model(4250));
    // The setting outlives this fixture, so it is cleared before the assertions. An ASSERT that
    // returns early would otherwise leave it on for later tests.
    presentation::set_reduce_flashing_setting(false);
    ASSERT_EQ(f.glyphs().size(), 1u);
    // Without the setting, 4250 falls in the odd phase and gives role 24. A width of 25 therefore
    // shows that the setting reached the font rule.
    EXPECT_FLOAT_EQ(f.glyphs()[0].width(), 25.0f);
}

}  // namespace
}  // namespace kx::client::hotseat_match::hud
