// The team rows: placement, the bar picture, the font and host-text name
// paths and the rows' widgets.
#include <gtest/gtest.h>

#include "hud_fixture.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

using testing::HudFixture;

TeamBarEntry row(std::uint8_t team, std::int32_t y, std::int32_t share, std::string name = "Red") {
    TeamBarEntry e;
    e.name_text = name;
    e.name_bytes = name;
    e.row_key = team;
    e.y = y;
    e.health_share = share;
    e.total_health = 100 * team;
    e.font_role = static_cast<std::uint8_t>(team + 8);
    return e;
}

// Rects of the bar at x 328.75 (its fill or frame colours).
std::vector<ui::Shape::Rect> bar_rects(const testing::Painted& p, float top) {
    std::vector<ui::Shape::Rect> out;
    for (const auto& r : p.rects)
        if (r.rect.min.x >= 328.75f && r.rect.min.x < 440.0f && r.rect.min.y >= top && r.rect.max.y <= top + 17.0f)
            out.push_back(r);
    return out;
}

TEST(TeamRows, BarPictureAndWidgets) {
    HudFixture f;
    HudBaselineModel m;
    // Bottom row at y −1.0: top at 461.25; the next row 17.5 higher.
    m.team_bars = {row(1, -65536, 65536), row(2, -2 * 65536, 0), row(3, -3 * 65536, 65537),
                   row(4, -4 * 65536, 66192)};  // L = 101: no bar
    const testing::Painted p = f.paint(m);
    const auto full = bar_rects(p, 461.25f);
    ASSERT_EQ(full.size(), 73u);
    EXPECT_EQ(full[0].rect, (ui::Rect{{329.75f, 461.25f}, {431.75f, 462.25f}}));  // row 0: columns 1 to 102
    EXPECT_EQ(full[0].fill, ui::Color32::from_rgb(157, 157, 157));
    std::size_t fill = 0;
    for (const auto& r : full) fill += r.fill == ui::Color32::from_rgb(255, 128, 128);
    EXPECT_EQ(fill, 13u);
    // Share 0: frame and gap only, 4 columns by 17 rows.
    const auto empty = bar_rects(p, 443.75f);
    EXPECT_EQ(empty.size(), 43u);
    for (const auto& r : empty) EXPECT_LE(r.rect.max.x, 332.75f);
    EXPECT_EQ(bar_rects(p, 426.25f).size(), 73u);  // 65537 still gives 100
    EXPECT_TRUE(bar_rects(p, 408.75f).empty());

    const ui::AccessNode* first = p.labelled("Team 1: Red; health 100");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->bounds);
    EXPECT_NE(p.labelled("Team 4: Red; health 400"), nullptr);  // no bar, still a widget
    // Names in the team fonts: role 9 draws glyphs 9 wide.
    const auto glyphs = f.glyphs();
    ASSERT_EQ(glyphs.size(), 12u);
    EXPECT_FLOAT_EQ(glyphs[0].width(), 9.0f);
}

TEST(TeamRows, SeventhEntryAndRowsOutsideTheHud) {
    HudFixture f;
    HudBaselineModel m;
    for (std::uint8_t t = 1; t <= 7; ++t) m.team_bars.push_back(row(t <= 6 ? t : 1, -t * 65536, 32768));
    m.team_bars[6].name_text = "Seventh";
    m.team_bars[1].y = 4 * 65536;  // wholly below the HUD
    const testing::Painted p = f.paint(m);
    EXPECT_EQ(p.labels_starting("Team "), 5u);
    EXPECT_EQ(p.labels_starting("Team 2:"), 0u);
    EXPECT_NE(p.labelled("Team 3: Red; health 300"), nullptr);  // n still counts the skipped row
    EXPECT_EQ(p.labels_starting("Team 7:"), 0u);
}

TEST(TeamRows, HostTextNames) {
    HudFixture f;
    HudBaselineModel m;
    TeamBarEntry missing = row(2, -65536, 65536, "Blue");
    f.team_fonts.entries[1].reset();  // role 10: no team font and no fallback slot
    TeamBarEntry unencodable = row(1, -2 * 65536, 65536, "Grün");
    unencodable.name_bytes.reset();
    TeamBarEntry overlong = row(3, -3 * 65536, 65536, std::string(400, 'W'));
    overlong.font_role = 40;  // no font for the role at all
    m.team_bars = {missing, unencodable, overlong};
    const testing::Painted p = f.paint(m);
    EXPECT_TRUE(f.glyphs().empty());
    // Each host-text row has its black box with a white outline.
    std::size_t boxes = 0, outlines = 0;
    for (const auto& r : p.rects) {
        if (r.rect.min.x == 225.0f && r.rect.width() == 100.0f) {
            boxes += r.fill == ui::Color32::kBlack;
            outlines += r.stroke.width == 1.0f && r.stroke.color == ui::Color32::kWhite;
        }
    }
    EXPECT_EQ(boxes, 3u);
    EXPECT_EQ(outlines, 3u);
    // The two short names fit; the overlong one never does, and keeps its widget.
    ASSERT_EQ(p.texts.size(), 2u);
    for (const auto& t : p.texts) {
        EXPECT_GE(t.pos.x + t.galley->rect.min.x, 226.25f - 0.01f);
        EXPECT_LE(t.pos.x + t.galley->rect.max.x, 323.75f + 0.01f);
    }
    EXPECT_NE(p.labels_starting("Team 3: WWW"), 0u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::hud
