/*
 * These tests lay out documents, a LayoutJob with a list of paragraphs that divide its text by
 * byte ranges, through TextEngine::layout_document. A call gives either an error with a kind and
 * an index or a galley, whose rows and glyphs are checked by position. The expected positions rest
 * on the fake font: at size 10 a glyph advances 5 and a row is 10 high.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "kx/ui/text/layout_cache.hpp"
#include "kx/ui/text/text_engine.hpp"

#include "text_fake_font.hpp"

namespace kx::ui {
namespace {

using Kind = DocumentLayoutError::Kind;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The range is in bytes and leaves out `end`. The tab interval has to be set because an interval
// of 0 is refused.
ParagraphLayout para(std::size_t start, std::size_t end) {
    ParagraphLayout p;
    p.byte_start = start;
    p.byte_end = end;
    p.tab_interval = 20.0f;
    return p;
}

struct Document : ::testing::Test {
    // The cache stands before the engine because the engine gets its address: members are built in
    // this order and destroyed in reverse, so the cache outlives the engine.
    LayoutCache cache;
    TextEngine engine{test::fake_resolver(), &cache};
    LayoutJob job(std::string text, float width = 200.0f) {
        return LayoutJob::simple(std::move(text), FontId::proportional(10.0f), Color32::kWhite, width);
    }
};

TEST_F(Document, ChecksReportTheirVariantAndIndex) {
    struct Case {
        const char* what;
        std::function<void(LayoutJob&, std::vector<ParagraphLayout>&)> change;
        DocumentLayoutError want;
    };
    // Each change breaks one rule of a valid document, ten bytes in one paragraph at width 200.
    // The index names the paragraph or section at fault; where the paragraphs stop short of the
    // end it is one past the last, and kinds that concern the whole job carry 0.
    const std::vector<Case> cases = {
        {"gap between paragraphs",
         [](auto&, auto& p) {
             // Byte 5 belongs to no paragraph, and the one after the gap is reported.
             p = {para(0, 5), para(6, 10)};
         },
         {Kind::InvalidParagraphRange, 1}},
        {"short of the end", [](auto&, auto& p) { p = {para(0, 8)}; }, {Kind::InvalidParagraphRange, 1}},
        {"infinite width", [](auto& j, auto&) { j.wrap.max_width = kInf; }, {Kind::InvalidWidth, 0}},
        {"zero width", [](auto& j, auto&) { j.wrap.max_width = 0.0f; }, {Kind::InvalidWidth, 0}},
        {"negative width", [](auto& j, auto&) { j.wrap.max_width = -3.0f; }, {Kind::InvalidWidth, 0}},
        {"zero tab interval", [](auto&, auto& p) { p[0].tab_interval = 0.0f; }, {Kind::InvalidParagraphMetrics, 0}},
        {"negative indent", [](auto&, auto& p) { p[0].left_indent = -1.0f; }, {Kind::InvalidParagraphMetrics, 0}},
        {"indent past the width",
         [](auto&, auto& p) { p[0].left_indent = 150.0f, p[0].right_indent = 50.0f; },
         {Kind::InvalidParagraphMetrics, 0}},
        {"65 tab stops",
         [](auto&, auto& p) {
             // The stops rise from 1 to 65, so only their number is wrong.
             for (int i = 1; i <= 65; ++i) p[0].tab_stops.push_back(float(i));
         },
         {Kind::InvalidTabStops, 0}},
        {"tab stop 0", [](auto&, auto& p) { p[0].tab_stops = {0.0f}; }, {Kind::InvalidTabStops, 0}},
        {"equal stops",
         [](auto&, auto& p) {
             p[0].tab_stops = {40.0f, 40.0f};
         },
         {Kind::InvalidTabStops, 0}},
        {"section past the text",
         [](auto& j, auto&) {
             // The section ends at byte 11 of a 10-byte text. It has index 1 because the job
             // already comes with section 0.
             j.sections.push_back({0.0f, 8, 11, {}});
         },
         {Kind::InvalidSection, 1}},
        {"nonfinite leading", [](auto& j, auto&) { j.sections[0].leading_space = kInf; }, {Kind::InvalidSection, 0}},
        {"text limit",
         [](auto& j, auto& p) {
             // One byte more than 65,536. The sections go and the paragraph grows with the text,
             // so no range is wrong as well.
             j.text.assign(65'537, 'a');
             j.sections.clear();
             p = {para(0, 65'537)};
         },
         {Kind::TextLimit, 0}},
        {"paragraph limit",
         [](auto& j, auto& p) {
             j.text.clear();
             j.sections.clear();
             // The text is empty, so 2,049 empty paragraphs at byte 0 have valid ranges and only
             // their number is wrong.
             p.assign(2'049, para(0, 0));
         },
         {Kind::ParagraphLimit, 0}},
        {"no paragraphs over text", [](auto&, auto& p) { p.clear(); }, {Kind::InvalidParagraphRange, 0}},
    };
    for (const Case& c : cases) {
        LayoutJob j = job("0123456789");
        std::vector<ParagraphLayout> p = {para(0, 10)};
        c.change(j, p);
        const auto r = engine.layout_document(j, p);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.want) << c.what << ": " << r.error().to_string();
    }
    EXPECT_EQ((DocumentLayoutError{Kind::InvalidParagraphRange, 1}).to_string(),
              "InvalidParagraphRange { paragraph: 1 }");
    EXPECT_EQ((DocumentLayoutError{Kind::InvalidSection, 3}).to_string(), "InvalidSection { section: 3 }");
    // A kind without an index prints its name alone.
    EXPECT_EQ((DocumentLayoutError{Kind::TextLimit, 0}).to_string(), "TextLimit");
    // A paragraph starting inside a character.
    const auto inside = engine.layout_document(job("\u00e9a"), std::vector{para(0, 1), para(1, 3)});
    ASSERT_FALSE(inside);
    // The first character takes two bytes, so the boundary at byte 1 cuts it. The error names
    // paragraph 0, which ends there, and not paragraph 1, which starts there.
    EXPECT_EQ(inside.error(), (DocumentLayoutError{Kind::InvalidParagraphRange, 0}));
}

TEST_F(Document, IndentsTabsSpacingAndAlignment) {
    // Hanging first line: first_line_indent −20 with left_indent 20.
    ParagraphLayout hang = para(0, 11);
    hang.left_indent = 20.0f;
    hang.first_line_indent = -20.0f;
    auto g = engine.layout_document(job("aaaa bbbb c", 40.0f), std::vector{hang});
    ASSERT_TRUE(g) << g.error().to_string();
    ASSERT_GE((*g)->rows.size(), 2u);
    // The first row starts at 20 - 20 = 0, the second at the left indent.
    EXPECT_EQ((*g)->rows[0].left, 0.0f);
    EXPECT_EQ((*g)->rows[1].left, 20.0f);

    // Tabs: to the next stop, then past the last stop to multiples of the interval.
    ParagraphLayout tabs = para(0, 6);
    tabs.tab_stops = {12.0f};
    auto t = engine.layout_document(job("a\tb\tc\t"), std::vector{tabs});
    ASSERT_TRUE(t);
    // Glyph 2 is the "b": the "a" ends at 5 and the tab leads to the stop at 12. The "b" ends at
    // 17, past the last stop, so the next tab goes to 20, the first multiple of the interval.
    EXPECT_EQ((*t)->glyphs[2].x, 12.0f);
    EXPECT_EQ((*t)->glyphs[4].x, 20.0f);
    EXPECT_EQ((*t)->glyphs[5].advance, 15.0f);  // 25 to 40

    // Spacing and per-paragraph alignment against the available width.
    ParagraphLayout first = para(0, 3);
    first.space_before = 4.0f;
    first.space_after = 6.0f;
    first.align = HorizontalAlign::Center;
    ParagraphLayout second = para(3, 5);
    second.align = HorizontalAlign::Max;
    second.right_indent = 10.0f;
    auto d = engine.layout_document(job("ab\ncd", 100.0f), std::vector{first, second});
    ASSERT_TRUE(d);
    ASSERT_EQ((*d)->rows.size(), 2u);
    EXPECT_EQ((*d)->rows[0].top, 4.0f);
    // Two glyphs are 10 wide, and centred in 100 they start at (100 - 10) / 2 = 45.
    EXPECT_EQ((*d)->rows[0].left, 45.0f);
    // 4 before the paragraph, 10 for its row and 6 after it make 20. The second row adds 10, which
    // gives the height of 30 below.
    EXPECT_EQ((*d)->rows[1].top, 20.0f);
    // The right indent moves the edge to 90, and 10 of text ends there.
    EXPECT_EQ((*d)->rows[1].left, 80.0f);
    EXPECT_EQ((*d)->rect.height(), 30.0f);
}

TEST_F(Document, SameDocumentGivesTheSameSharedGalley) {
    const std::vector<ParagraphLayout> p = {para(0, 3)};
    auto a = engine.layout_document(job("abc"), p);
    auto b = engine.layout_document(job("abc"), p);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    ASSERT_TRUE((*a)->identity);
    // The prefix is 21 characters and a zero byte. The length is passed because a string built
    // from the literal alone would stop before that byte.
    EXPECT_EQ((*a)->identity->substr(0, 22), std::string("kx-document-layout-v1\0", 22));
    // A plain job of the same text has another identity.
    EXPECT_NE(engine.layout_job(job("abc")), *a);
}

}  // namespace
}  // namespace kx::ui
