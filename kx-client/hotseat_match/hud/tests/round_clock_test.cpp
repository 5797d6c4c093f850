// The round clock, the sudden-death node and the action-replay frame node.
#include <gtest/gtest.h>

#include "hud_fixture.hpp"
#include "kx/client/hotseat_match/presentation/announcements.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

using testing::clock_model;
using testing::HudFixture;

// The turn time of 9000 and passing operands keep the turn clock from failing, so a test sees the
// effect of the round clock's own inputs.
HudBaselineModel round_model(std::int32_t round_time) {
    HudBaselineModel m = clock_model(9000);
    m.round_clock_in_box = 1;
    m.round_time = round_time;
    return m;
}

// Glyphs at the round line: centred on box y + 31 = 460.
std::vector<ui::Rect> round_glyphs(const HudFixture& f) {
    std::vector<ui::Rect> out;
    for (const ui::Rect& g : f.glyphs())
        if (g.min.y == 460.0f - 6.0f) out.push_back(g);
    return out;
}

TEST(RoundClock, Text) {
    // Part of a second counts as a whole one: 59001 ms is shown as 60 seconds and 629001 ms as 630
    // seconds, or 10:30. A negative time keeps its sign.
    const std::pair<std::int32_t, std::string_view> cases[] = {
        {0, "00:00"},      {1, "00:01"},      {59000, "00:59"},   {59001, "01:00"},
        {299001, "05:00"}, {629001, "10:30"}, {-61000, "-01:00"},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(round_clock_text(time), text) << time;
}

TEST(RoundClock, FontRolesAndNode) {
    struct Case {
        std::int32_t time;
        // absent is the index of an operand to clear, and failed the index of one to set to 5, a
        // value that does not pass for operand 0.
        std::optional<std::size_t> absent, failed;
        std::uint32_t role;  // 0: fails
    };
    const Case cases[] = {
        {0, 2, std::nullopt, 9},  // time 0 ignores the operands
        {60000, std::nullopt, std::nullopt, 15},
        {60000, 2, 0, 16},  // a failed operand wins over an absent one
        {60000, 2, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // A new fixture per case keeps fonts and the announcement diagnostic in the context from
        // carrying over.
        HudFixture f;
        HudBaselineModel m = round_model(c.time);
        if (c.absent) m.operands[*c.absent].reset();
        if (c.failed) m.operands[*c.failed] = 5u;
        const testing::Painted p = f.paint(m);
        const ui::AccessNode* node = p.node(p.id("round-clock"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->label, fmt::format("Round time remaining: {} milliseconds", c.time));
        EXPECT_EQ(node->value, round_clock_text(c.time));
        const auto glyphs = round_glyphs(f);
        if (c.role == 0) {
            // A failure draws no digits, but the node stays with its label and value and explains
            // the failure in its description. The same text is also recorded as the announcement
            // diagnostic.
            EXPECT_TRUE(glyphs.empty());
            EXPECT_EQ(node->description, fmt::format("Actual round timer: {}", kRoundOperandText));
            EXPECT_EQ(presentation::read_announcement_diagnostic(f.world.ctx), std::string(kRoundOperandText));
        } else {
            // The colon is mapped to the same glyph as the digits, so it counts too. The glyph's
            // width then gives the role.
            ASSERT_EQ(glyphs.size(), 5u);  // "mm:ss"
            EXPECT_FLOAT_EQ(glyphs[0].width(), static_cast<float>(c.role));
            EXPECT_EQ(node->description, "Actual round timer; original signed %02d:%02d bitmap row.");
        }
    }
}

TEST(RoundClock, FailuresFlagAndSuddenDeath) {
    HudFixture f;
    f.team_fonts.entries[6].reset();  // role 15
    // Time 0 selects role 9 and time 60000 with this operand selects role 16. Neither is the
    // missing role 15, yet both fail, because role 15 is also needed as the initial font.
    for (const std::int32_t time : {0, 60000}) {
        HudBaselineModel m = round_model(time);
        m.operands[4] = 1u;  // role 16 for a time above 0
        const testing::Painted p = f.paint(m);
        EXPECT_EQ(p.node(p.id("round-clock"))->description, fmt::format("Actual round timer: {}", kRoundInitialFontText));
    }
    testing::Painted chosen = f.paint(round_model(60000));  // role 15 chosen: the selected font's text
    EXPECT_EQ(chosen.node(chosen.id("round-clock"))->description, fmt::format("Actual round timer: {}", kRoundFontText));
    // Roles 9 and 15 are now both missing. Time 0 reports the selected font's text, which shows
    // that this lookup comes before the initial font's.
    f.team_fonts.entries[0].reset();  // role 9 is looked up first
    testing::Painted p = f.paint(round_model(0));
    EXPECT_EQ(p.node(p.id("round-clock"))->description, fmt::format("Actual round timer: {}", kRoundFontText));
    HudBaselineModel m = round_model(60000);
    // Role 15 is still missing here, so the owner text also shows that the owner is checked before
    // the fonts.
    m.clock_owner = 0;
    p = f.paint(m);
    EXPECT_EQ(p.node(p.id("round-clock"))->description, fmt::format("Actual round timer: {}", kNoRoundOwnerText));

    // With the flag clear there is no round clock; sudden death still has its node.
    m = clock_model(9000);
    m.sudden_death = 1;
    p = f.paint(m);
    EXPECT_EQ(p.node(p.id("round-clock")), nullptr);
    const ui::AccessNode* status = p.node(p.id("round-status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->label, "Sudden death");
    EXPECT_EQ(p.labels_starting("Sudden death"), 1u);
    m.sudden_death = 2;  // only the lowest bit counts
    EXPECT_EQ(f.paint(m).labels_starting("Sudden death"), 0u);
}

TEST(ReplayFrame, NodeAndNotes) {
    HudFixture f;
    // The returned pointer leads into the world's current output, so each call replaces what an
    // earlier one pointed to. Check a node before calling describe again.
    auto describe = [&](std::int32_t level, ui::Rect view) {
        std::optional<ui::Id> region;
        f.world.pass([&](ui::Ui& ui) {
            region = ui.id();
            describe_replay_frame(level, ui, view, f.art.get());
        });
        const auto& tree = f.world.output.accessibility_update;
        return tree ? tree->find(ui::Id::child_str(*region, kReplayFrameKey)) : nullptr;
    };
    const ui::Rect view{{0, 0}, {640, 480}};
    const ui::AccessNode* node = describe(65536, view);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->label, "Action replay frame");
    EXPECT_EQ(node->description, "TV frame and animated replay indicator.");

    // The notes are appended with the border's first and the indicator's after it. The node itself
    // remains when artwork is missing.
    f.art->replay_border[2] = std::string("data\\spr\\tvleft.spr: missing original replay border");
    f.art->replay = std::string("data\\spr\\replay.spr: missing original animated replay artwork");
    // Level 1 is the smallest positive level and still gives a node, while level 0 below gives
    // none.
    node = describe(1, view);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->description,
              "TV frame and animated replay indicator. data\\spr\\tvleft.spr: missing original replay border "
              "data\\spr\\replay.spr: missing original animated replay artwork");

    EXPECT_EQ(describe(0, view), nullptr);
    // A view without height, or with a coordinate that is not a number, gives no node even at full
    // level.
    EXPECT_EQ(describe(65536, ui::Rect{{0, 10}, {640, 10}}), nullptr);
    EXPECT_EQ(describe(65536, ui::Rect{{NAN, 0}, {640, 480}}), nullptr);
}

}  // namespace
}  // namespace kx::client::hotseat_match::hud
