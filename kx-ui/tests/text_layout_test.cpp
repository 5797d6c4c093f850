#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kx/testkit/fon.hpp"
#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

#include "text_fake_font.hpp"

namespace kx::ui {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// At size 10 a glyph advances 5 points (a space 2.5, 'W' 10) and a row is 10 high.
struct Layout : ::testing::Test {
    LayoutCache cache;
    TextEngine engine{test::fake_resolver(), &cache};

    std::shared_ptr<const Galley> lay(std::string text, float width = kInfinity, float size = 10.0f) {
        return engine.layout(std::move(text), FontId::proportional(size), Color32::kWhite, width);
    }
};

TEST_F(Layout, EmptyTextAndTrailingLineFeed) {
    auto g = lay("");
    ASSERT_EQ(g->rows.size(), 1u);
    EXPECT_EQ(g->rows[0].height, 10.0f);
    ASSERT_EQ(g->positions.size(), 1u);
    EXPECT_EQ(g->positions[0], (Pos2{0, 0}));
    EXPECT_EQ(g->rect.width(), 0.0f);

    g = lay("a\n");
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_TRUE(g->rows[0].ends_with_newline);
    EXPECT_EQ(g->rows[1].char_start, 2u);
    EXPECT_EQ(g->rows[1].char_end, 2u);
    EXPECT_EQ(g->rows[1].top, 10.0f);
    EXPECT_EQ(g->rows[1].height, 10.0f);
    EXPECT_EQ(g->positions[2], (Pos2{0, 10}));
    EXPECT_EQ(g->rect.height(), 20.0f);
    EXPECT_EQ(g->glyphs.size(), 1u);  // the line feed has no glyph
}

TEST_F(Layout, WrappingRules) {
    // "aaa bbb" at width 22: "aaa " (17.5 with the space) then "bbb".
    auto g = lay("aaa bbb", 22.0f);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->rows[0].char_end, 4u);
    EXPECT_EQ(g->rows[1].char_start, 4u);
    EXPECT_EQ(g->glyphs[4].x, 0.0f);
    EXPECT_EQ(g->glyphs[4].baseline, 18.0f);

    // A word wider than the width stays whole, with the spaces after it.
    g = lay("aaaaaa  b", 12.0f);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->rows[0].char_end, 8u);
    EXPECT_EQ(g->rows[0].width, 35.0f);

    // Trailing spaces hang past the width instead of starting a row.
    g = lay("aa      ", 12.0f);
    ASSERT_EQ(g->rows.size(), 1u);
    EXPECT_GT(g->rows[0].width, 12.0f);

    // Width 0 or negative acts as 1: one character per row; NaN as no wrapping.
    EXPECT_EQ(lay("ab", 0.0f)->rows.size(), 1u);  // one word is never broken
    EXPECT_EQ(lay("a b", -5.0f)->rows.size(), 2u);
    EXPECT_EQ(lay("a b c d", std::nanf(""))->rows.size(), 1u);
}

TEST_F(Layout, BreakAnywhereHoldsAtLeastOneCharacter) {
    LayoutJob job = LayoutJob::simple("abcdef", FontId::proportional(10.0f), Color32::kWhite, 12.0f);
    job.wrap.break_anywhere = true;
    auto g = engine.layout_job(job);
    ASSERT_EQ(g->rows.size(), 3u);
    EXPECT_EQ(g->rows[0].char_end, 2u);
    job.wrap.max_width = 1.0f;
    EXPECT_EQ(engine.layout_job(job)->rows.size(), 6u);
}

TEST_F(Layout, MaxRowsStopsPlacement) {
    LayoutJob job = LayoutJob::simple("a\nb\nc", FontId::proportional(10.0f), Color32::kWhite, kInfinity);
    job.wrap.max_rows = 0;
    auto g = engine.layout_job(job);
    EXPECT_TRUE(g->rows.empty());
    for (const Pos2& p : g->positions) EXPECT_EQ(p, (Pos2{0, 0}));
    job.wrap.max_rows = 2;
    g = engine.layout_job(job);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->positions.back(), g->positions[4]);
}

TEST_F(Layout, TabsKerningLeadingSpaceAndWhitespaceAdvances) {
    // A tab is four spaces of its font.
    auto g = lay("\ta");
    EXPECT_EQ(g->glyphs[0].advance, 10.0f);
    EXPECT_EQ(g->glyphs[1].x, 10.0f);
    // A V kerns by one point at size 10.
    g = lay("AV");
    EXPECT_EQ(g->glyphs[1].x, 4.0f);
    // An unmapped em space advances one em; a thin space a fifth of it.
    g = lay("a\u2003b\u2009c");
    EXPECT_EQ(g->glyphs[2].x - g->glyphs[1].x, 10.0f);
    EXPECT_EQ(g->glyphs[4].x - g->glyphs[3].x, 2.0f);

    // Leading space counts only before a section's first character; negative is 0.
    LayoutJob job;
    job.append("ab", 7.0f, TextFormat::simple(FontId::proportional(10.0f), Color32::kWhite));
    job.append("cd", -3.0f, TextFormat::simple(FontId::proportional(10.0f), Color32::kWhite));
    g = engine.layout_job(job);
    EXPECT_EQ(g->glyphs[0].x, 7.0f);
    EXPECT_EQ(g->glyphs[1].x, 12.0f);
    EXPECT_EQ(g->glyphs[2].x, 17.0f);

    // Leading space stays on the first character of a wrapped row; kerning there is dropped.
    LayoutJob wrap;
    wrap.append("aaa A", 0.0f, TextFormat::simple(FontId::proportional(10.0f), Color32::kWhite));
    wrap.append("V", 3.0f, TextFormat::simple(FontId::proportional(10.0f), Color32::kWhite));
    wrap.wrap.max_width = 20.0f;
    g = engine.layout_job(wrap);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->glyphs[5].x, 3.0f + 5.0f - 1.0f);  // after 'A' on row 2: kern and leading kept
    wrap.text = "aaa  ";
    wrap.sections[0].byte_end = 5;
    wrap.sections[1].byte_start = 5;
    wrap.text += "V";
    wrap.wrap.max_width = 17.0f;
    g = engine.layout_job(wrap);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->glyphs[5].x, 3.0f);  // first on its row: leading only
}

TEST_F(Layout, UnformattedCharactersAndMixedSizes) {
    LayoutJob job;
    job.text = "xy";
    job.sections.push_back({0.0f, 1, 2, TextFormat::simple(FontId::proportional(20.0f), Color32::kWhite)});
    auto g = engine.layout_job(job);
    EXPECT_EQ(g->glyphs[0].font_id.size, 14.0f);
    EXPECT_FALSE(g->glyphs[0].section);
    EXPECT_EQ(g->rows[0].height, 20.0f);
    EXPECT_FLOAT_EQ(g->glyphs[0].baseline, 0.8f * 14.0f);
    EXPECT_FLOAT_EQ(g->glyphs[1].baseline, 16.0f);
    EXPECT_EQ(g->glyphs[1].row_height, 20.0f);
    // No face for a family: the fallback metrics.
    auto none = engine.layout("ab", FontId{10.0f, FontFamily::named("nothing")}, Color32::kWhite, kInfinity);
    EXPECT_EQ(none->glyphs[1].x, 6.0f);
    EXPECT_EQ(none->rows[0].height, 12.5f);
}

TEST_F(Layout, AlignmentShiftsAgainstTheWidestRow) {
    // Rows of widths 40 and 100.
    LayoutJob job = LayoutJob::simple("aaaaaaaa\nWWWWWWWWWW", FontId::proportional(10.0f), Color32::kWhite, 500.0f);
    job.halign = HorizontalAlign::Center;
    auto g = engine.layout_job(job);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->rows[0].left, 30.0f);
    EXPECT_EQ(g->glyphs[0].x, 30.0f);
    EXPECT_EQ(g->positions[8].x, 70.0f);  // the position at the line feed moves too
    EXPECT_EQ(g->rows[1].left, 0.0f);
    EXPECT_EQ(g->rect.width(), 100.0f);
    job.halign = HorizontalAlign::Max;
    EXPECT_EQ(engine.layout_job(job)->rows[0].left, 60.0f);
}

TEST_F(Layout, BitmapFacesAdvanceByPixelWidths) {
    auto face =
        parse_fon(testkit::write_fon({{0x8008, testkit::write_fnt(testkit::system_fnt())}}), kSystemBitmapProfile);
    ASSERT_TRUE(face);
    const auto index = bitmap_registry().add(std::make_shared<const BitmapFace>(*face));
    ASSERT_TRUE(index);
    const FontId bold{32.0f, FontFamily::named(bitmap_family_text(*index, true))};
    auto g = engine.layout("A\tB", bold, Color32::kWhite, kInfinity);
    const float scale = 2.0f;
    EXPECT_EQ(g->glyphs[1].x, (face->glyph_for(U'A').width + 1) * scale);
    EXPECT_EQ(g->glyphs[1].advance, 4 * (face->glyph_for(U' ').width + 1) * scale);
    EXPECT_EQ(g->rows[0].height, 32.0f);
    EXPECT_EQ(g->glyphs[0].baseline, 26.0f);
    // Ink: the set pixels (left column, top row) widened by the bold column.
    EXPECT_EQ(g->ink_rect.min, (Pos2{0, 0}));
    EXPECT_EQ(g->ink_rect.max.y, 32.0f);
    // Italic never uses the bitmap face.
    LayoutJob it = LayoutJob::simple("A", bold, Color32::kWhite, kInfinity);
    it.sections[0].format.italics = true;
    EXPECT_EQ(engine.layout_job(it)->rows[0].height, 40.0f);
}

TEST_F(Layout, InkOfGlyphsRowsAndDecorations) {
    auto spaces = lay("   ");
    EXPECT_EQ(spaces->ink_rect.min.x, kInfinity);
    EXPECT_EQ(spaces->rows[0].ink_top, 0.0f);
    EXPECT_EQ(spaces->rows[0].ink_bottom, 10.0f);

    // At x 0.5: the box widens outward to whole points.
    LayoutJob job;
    job.append("a", 0.5f, TextFormat::simple(FontId::proportional(10.0f), Color32::kWhite));
    auto g = engine.layout_job(job);
    EXPECT_EQ(g->ink_rect.min, (Pos2{0, 1}));
    EXPECT_EQ(g->ink_rect.max, (Pos2{6, 8}));
    EXPECT_EQ(g->rect.width(), 6.0f);

    // A tall glyph in row 1 reaches below row 2 and lowers every later row's bottom.
    g = lay("T\na\na");
    EXPECT_EQ(g->rows[0].ink_bottom, 23.0f);
    EXPECT_EQ(g->rows[1].ink_bottom, 23.0f);
    EXPECT_EQ(g->rows[2].ink_bottom, 30.0f);
    EXPECT_EQ(g->rows[0].ink_top, 0.0f);

    // Underlines extend the row's range, not the ink rectangle; width 0 or transparent changes nothing.
    TextFormat f = TextFormat::simple(FontId::proportional(10.0f), Color32::kWhite);
    f.underline = {3.0f, Color32::kWhite};
    LayoutJob u;
    u.append("a", 0.0f, f);
    auto ug = engine.layout_job(u);
    EXPECT_EQ(ug->rows[0].ink_bottom, 12.0f);
    EXPECT_EQ(ug->ink_rect.max.y, 8.0f);
    u.sections[0].format.underline = {3.0f, Color32::kTransparent};
    EXPECT_EQ(engine.layout_job(u)->rows[0].ink_bottom, 10.0f);

    Galley nan = *lay("a\nb");
    nan.glyphs[0].x = std::nanf("");
    measure_ink(nan, engine.resolver());
    for (const TextRow& r : nan.rows) {
        EXPECT_EQ(r.ink_top, -kInfinity);
        EXPECT_EQ(r.ink_bottom, kInfinity);
    }
}

TEST_F(Layout, CursorAndSelectionGeometry) {
    auto g = lay("ab\ncd\n");
    // Rows: "ab" 0..10, "cd" 10..20, empty 20..30.
    EXPECT_EQ(g->cursor_from_pos({-5, 5}), 0u);
    EXPECT_EQ(g->cursor_from_pos({50, 5}), 2u);
    EXPECT_EQ(g->cursor_from_pos({2.5f, 5}), 1u);  // exactly halfway: the index after
    EXPECT_EQ(g->cursor_from_pos({2.4f, 15}), 3u);
    EXPECT_EQ(g->cursor_from_pos({0, 100}), 6u);

    auto ab = lay("ab\n");
    const auto rects = ab->selection_rects(0, 3);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].max.x, 10.0f + 2.5f);
    EXPECT_TRUE(ab->selection_rects(2, 2).empty());
    const auto part = g->selection_rects(1, 4);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[0].min.x, 5.0f);
    EXPECT_EQ(part[1].max.x, 5.0f);

    // Between two rows, the nearer one; at equal distance the upper one.
    LayoutJob job = LayoutJob::simple("a\nb", FontId::proportional(10.0f), Color32::kWhite, kInfinity);
    std::vector<ParagraphLayout> paras(2);
    paras[0].byte_end = 2;
    paras[0].tab_interval = 1.0f;
    paras[0].space_after = 10.0f;
    paras[1].byte_start = 2;
    paras[1].byte_end = 3;
    paras[1].tab_interval = 1.0f;
    job.wrap.max_width = 100.0f;
    auto doc = engine.layout_document(job, paras);
    ASSERT_TRUE(doc);
    ASSERT_EQ((*doc)->rows.size(), 2u);
    EXPECT_EQ((*doc)->rows[1].top, 20.0f);
    EXPECT_EQ((*doc)->cursor_from_pos({50, 15}), 1u);
    EXPECT_EQ((*doc)->cursor_from_pos({50, 16}), 3u);
}

}  // namespace
}  // namespace kx::ui
