// The HUD model of a frame from the match and its turn status.
#include "kx/client/hotseat_match/hud/hud_model.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

TEST(HudModel, ClockOperandsFollowTheTurnStatus) {
    engine::TurnStatus status;
    status.controls_ended = 1;
    status.retreat = -2;
    status.controller_blocked = 3;
    ClockOperands c = clock_operands(status);
    EXPECT_FALSE(c.owner);
    EXPECT_EQ(c.operands[0], 1u);
    // The signed -2 is carried over as its 32-bit pattern, not as a 64-bit sign extension.
    EXPECT_EQ(c.operands[2], 0xFFFFFFFEu);
    EXPECT_FALSE(c.operands[3]);  // no pair
    EXPECT_EQ(c.operands[4], 3u);
    EXPECT_FALSE(c.operands[5]);  // no actor
    // The pair packs its first number into the high 32 bits and its second into the low 32, so {2,
    // 5} becomes 2 × 2^32 + 5. The owner is the first number alone.
    status.owner = engine::TurnOwnerPair{2, 5};
    status.actor = true;
    // Zero is a present value here. It must come out as 0 and not as the absent operand seen
    // before the actor was set.
    status.kelbo_value = 0;
    c = clock_operands(status);
    EXPECT_EQ(c.owner, 2u);
    EXPECT_EQ(c.operands[3], (std::uint64_t{2} << 32) | 5u);
    EXPECT_EQ(c.operands[5], 0u);
}

TEST(HudModel, RowsClockRoundAndWind) {
    presentation::testing::WorldFixture f;
    f.team(1);
    f.team(2);
    f.core.teams[0].name = "Grün";
    f.core.teams[1].name = "\xE2\x82\xAC\xE2\x98\x83";  // € encodes, the snowman does not
    f.core.state.root_hud.teams = {2, 1};
    // These shares go by the team's position, not by bar order: team 2 is drawn first but takes
    // the second value, 40000.
    f.core.state.controller.bars.displayed = {30000, 40000, 0, 0, 0, 0};
    f.core.configuration.round_time_ms = 600000;
    f.core.state.round.time_left_ms = 123456;
    f.core.state.round.sudden_death = 1;
    // The shared word is unsigned, so -5 is stored as its bit pattern. Sign class 0 below shows
    // that it is read back as signed.
    f.core.actors->shared[sim::shared_word::kWind] = static_cast<std::uint32_t>(-5);
    engine::TurnStatus status;
    status.owner = engine::TurnOwnerPair{1, 1};
    status.remaining = 7000;
    const std::array<std::uint32_t, 6> colours{0x102030u | 1u, 0, 0, 0, 0, 0};
    const HudBaselineModel m = build_hud_baseline_model(f.core, status, colours);
    ASSERT_EQ(m.team_bars.size(), 2u);
    // Bar order: team 2 first, at the position of team 2's record.
    EXPECT_EQ(m.team_bars[0].row_key, 2u);
    EXPECT_EQ(m.team_bars[0].font_role, 10);
    EXPECT_EQ(m.team_bars[0].health_share, 40000);
    // One character that cannot be encoded drops the byte name as a whole, while team 1's "ü"
    // becomes the single byte FC.
    EXPECT_FALSE(m.team_bars[0].name_bytes);  // host text
    EXPECT_EQ(m.team_bars[1].name_bytes, std::string("Gr\xFCn"));
    EXPECT_EQ(m.team_bars[1].name_text, "Grün");
    EXPECT_EQ(m.team_bars[1].display_colour, colours[0]);
    // Rows are placed upwards from the bottom in 16.16 steps: with two rows the first lies at -2.0
    // and the last at -1.0.
    EXPECT_EQ(m.team_bars[0].y, -2 * 65536);
    EXPECT_EQ(m.team_bars[1].y, -65536);

    EXPECT_TRUE(m.turn_clock_shown);
    EXPECT_EQ(m.clock_owner, 1u);
    EXPECT_EQ(m.box_owner_team, 1);
    EXPECT_EQ(m.turn_time_digits, 7000);
    EXPECT_EQ(m.round_clock_in_box, 1u);
    EXPECT_EQ(m.round_time, 123456);
    EXPECT_EQ(m.sudden_death, 1);
    EXPECT_EQ(m.wind_sign_class, 0);

    // No owner (or only a kelbo number): no clock, and so no round clock.
    status.owner = engine::TurnOwnerPair{0, 3};
    const HudBaselineModel none = build_hud_baseline_model(f.core, status, colours);
    EXPECT_FALSE(none.turn_clock_shown);
    // The owner operand is still present although its team number is 0, so presence alone does not
    // show the clock.
    EXPECT_EQ(none.clock_owner_present, 1u);
    EXPECT_EQ(none.round_clock_in_box, 0u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::hud
