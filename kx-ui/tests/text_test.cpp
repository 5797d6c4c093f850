#include <cmath>

#include <gtest/gtest.h>

#include "kx/ui/paint/fixed_fonts.hpp"

namespace kx::ui {
namespace {

// Size 10: every character advances 6 points, every row is 10 points tall.
const FixedFonts kFonts;
const FontId kFont = FontId::proportional(10);

TEST(FixedFonts, EmptyTextHasOneEmptyRow) {
    const auto g = kFonts.layout_no_wrap("", kFont, Color32::kWhite);
    ASSERT_EQ(g->rows.size(), 1u);
    EXPECT_EQ(g->rows[0].height, 10.0f);
    ASSERT_EQ(g->positions.size(), 1u);
    EXPECT_EQ(g->positions[0], (Pos2{0, 0}));
    EXPECT_EQ(g->rect.width(), 0.0f);
}

TEST(FixedFonts, TrailingLineFeedGivesAFinalEmptyRow) {
    const auto g = kFonts.layout_no_wrap("a\n", kFont, Color32::kWhite);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_TRUE(g->rows[0].ends_with_newline);
    EXPECT_EQ(g->rows[1].char_start, 2u);
    EXPECT_EQ(g->rows[1].top, 10.0f);
    EXPECT_EQ(g->rect, (Rect{{0, 0}, {6, 20}}));
    EXPECT_EQ(g->pos_from_char(2), (Pos2{0, 10}));
    EXPECT_EQ(g->text(), "a\n");
}

TEST(FixedFonts, WrapsAtSpacesAndKeepsLongWordsWhole) {
    // "ab cd" in 20 points: "ab " fits (18), "cd" moves to the next row.
    auto g = kFonts.layout("ab cd", kFont, Color32::kWhite, 20);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->rows[0].char_end, 3u);
    EXPECT_EQ(g->rows[1].char_start, 3u);
    // A word wider than the row stays whole, with the spaces after it.
    g = kFonts.layout("abcdef  g", kFont, Color32::kWhite, 20);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->rows[0].char_end, 8u);
    // Trailing spaces hang past the width and never start a row.
    g = kFonts.layout("ab    ", kFont, Color32::kWhite, 20);
    EXPECT_EQ(g->rows.size(), 1u);
}

TEST(FixedFonts, BreakAnywhereKeepsAtLeastOneCharacter) {
    LayoutJob job = LayoutJob::simple("abcdef", kFont, Color32::kWhite, 13);
    job.wrap.break_anywhere = true;
    auto g = kFonts.layout_job(job);
    ASSERT_EQ(g->rows.size(), 3u);
    EXPECT_EQ(g->rows[0].char_end, 2u);
    job.wrap.max_width = 0;  // behaves as 1.0
    g = kFonts.layout_job(job);
    EXPECT_EQ(g->rows.size(), 6u);
}

TEST(FixedFonts, MaxRowsZeroGivesNoRows) {
    LayoutJob job = LayoutJob::simple("ab\ncd", kFont, Color32::kWhite, 100);
    job.wrap.max_rows = 0;
    const auto g = kFonts.layout_job(job);
    EXPECT_TRUE(g->rows.empty());
    for (const Pos2& p : g->positions) EXPECT_EQ(p, (Pos2{0, 0}));
}

TEST(FixedFonts, CentreAlignsAgainstTheWidestRow) {
    LayoutJob job = LayoutJob::simple("ab\nabcdef", kFont, Color32::kWhite, 1000);
    job.halign = HorizontalAlign::Center;
    const auto g = kFonts.layout_job(job);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->rows[0].left, 12.0f);
    EXPECT_EQ(g->glyphs[0].x, 12.0f);
    EXPECT_EQ(g->pos_from_char(2).x, 24.0f);
}

TEST(FixedFonts, SectionsFormatsAndLeadingSpace) {
    LayoutJob job;
    job.append("ab", 4.0f, TextFormat::simple(kFont, Color32::kWhite));
    job.append("c", -3.0f, TextFormat::simple(FontId::proportional(20), Color32::kWhite));
    job.text += "d";  // outside every section: 14-point proportional
    const auto g = kFonts.layout_job(job);
    ASSERT_EQ(g->glyphs.size(), 4u);
    EXPECT_EQ(g->glyphs[0].x, 4.0f);
    EXPECT_EQ(g->glyphs[1].x, 10.0f);
    EXPECT_EQ(g->glyphs[2].x, 16.0f);  // negative leading space counts as 0
    EXPECT_EQ(g->glyphs[3].font_id, FontId::proportional(14));
    EXPECT_FALSE(g->glyphs[3].section.has_value());
    EXPECT_EQ(g->rows[0].height, 20.0f);
    EXPECT_EQ(g->glyphs[0].baseline, 8.0f);
    EXPECT_EQ(g->glyphs[2].baseline, 16.0f);
}

// An unchanged request is laid out once per thread and metrics; a change of
// text, colour or metrics is a request of its own.
TEST(FixedFonts, KeepsGalleysPerMetricsInThisThread) {
    const auto first = kFonts.layout_no_wrap("kept label", kFont, Color32::kWhite);
    EXPECT_EQ(kFonts.layout_no_wrap("kept label", kFont, Color32::kWhite), first);
    EXPECT_EQ(kFonts.kept_layout("kept label", kFont, Color32::kWhite, INFINITY), first);
    EXPECT_EQ(kFonts.kept_layout("kept label", kFont, Color32::kBlack, INFINITY), nullptr);
    EXPECT_NE(kFonts.layout_no_wrap("kept label", kFont, Color32::kBlack), first);

    const FixedFonts wide(FixedFonts::Metrics{1.0f, 0.8f, 1.0f});
    EXPECT_EQ(wide.kept_layout("kept label", kFont, Color32::kWhite, INFINITY), nullptr);
    EXPECT_EQ(wide.layout_no_wrap("kept label", kFont, Color32::kWhite)->rect.width(), 100.0f);
    EXPECT_EQ(kFonts.layout_no_wrap("kept label", kFont, Color32::kWhite)->rect.width(), 60.0f);
}

TEST(Galley, CursorFromPos) {
    const auto g = kFonts.layout_no_wrap("abc\nde\n", kFont, Color32::kWhite);
    EXPECT_EQ(g->cursor_from_pos({-5, 2}), 0u);
    EXPECT_EQ(g->cursor_from_pos({3, 2}), 1u);   // exactly halfway: the index after it
    EXPECT_EQ(g->cursor_from_pos({99, 2}), 3u);  // right of the row: its end
    EXPECT_EQ(g->cursor_from_pos({0, 15}), 4u);
    EXPECT_EQ(g->cursor_from_pos({0, 99}), 7u);  // below the final line feed
    EXPECT_EQ(g->cursor_from_pos({0, -9}), 0u);
}

TEST(Galley, SelectionRects) {
    const auto g = kFonts.layout_no_wrap("ab\ncd", kFont, Color32::kWhite);
    EXPECT_TRUE(g->selection_rects(2, 2).empty());
    auto rects = g->selection_rects(0, 3);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (Rect{{0, 0}, {12 + 2.5f, 10}}));
    rects = g->selection_rects(1, 4);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1], (Rect{{0, 10}, {6, 20}}));
}

}  // namespace
}  // namespace kx::ui
