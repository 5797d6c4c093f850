/*
 * Checks the scrolling rules at three levels: the distance that brings a range into view, the
 * requests left for a chain of nested scroll areas, and the ancestor list kept for an interacted
 * widget. Requests travel through the context's typed values, one per area id, so request_of can
 * read them once the frame has run. The repaint delay in the frame's output shows whether a
 * request was left at all.
 */
#include "kx/ui/scroll.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context/typed_values.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

std::optional<ScrollRequest> request_of(const Context& ctx, Id area) {
    std::optional<ScrollRequest> r;
    ctx.with_typed_values([&](TypedValues& v) { r = v.get_value<ScrollRequest>(scroll_request_key(area)); });
    return r;
}

TEST(Scroll, RevealDelta) {
    // A target already inside the view gives 0 under each alignment tried. For 90..110, centring
    // moves its middle from 100 to 50, while end alignment moves only the 10 points that stick
    // out. Alignment 7 acts as kAlignNone does for a target above the view.
    struct Case {
        float tmin, tmax;
        std::uint8_t align;
        float want;
    };
    // View 0..100.
    const Case cases[] = {
        {10, 20, kAlignNone, 0},     {10, 20, kAlignCenter, 0}, {10, 20, kAlignEnd, 0},      {90, 110, kAlignNone, 10},
        {90, 110, kAlignCenter, 50}, {90, 110, kAlignEnd, 10},  {-30, -10, kAlignNone, -30}, {-30, -10, 7, -30},
    };
    for (const Case& c : cases) EXPECT_EQ(reveal_delta(c.tmin, c.tmax, 0, 100, c.align), c.want) << c.tmin;
}

TEST(Scroll, NestedAreasRevealInnermostFirst) {
    testing::FrameHarness h;
    const Id page = Id::make("page");
    const Id list = Id::make("list");
    // The page shows 0..200 and scrolls; the list inside it shows 150..250 of
    // the screen (partly below the page's view) with its content scrolled by 0.
    const ScrollAncestor outer{{{0, 0}, {300, 200}}, page, {0, -40}, false, true};
    const ScrollAncestor inner{{{0, 150}, {300, 250}}, list, {0, 150}, false, true};
    // The chain runs from the outermost area to the innermost, and requests are worked out from
    // its back.
    const ScrollAncestor chain[] = {outer, inner};
    FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        request_scroll_into_view(ctx, {{0, 240}, {100, 260}}, kAlignNone, chain);
    });
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, Duration::zero());
    const auto in_list = request_of(h.ctx, list);
    // The row at 240..260 less the list's origin of 150 gives 90..110 in list content.
    ASSERT_TRUE(in_list.has_value());
    EXPECT_EQ(in_list->rect, (Rect{{0, 90}, {100, 110}}));
    EXPECT_EQ(in_list->frame, 1u);
    // The list scrolls by 10, so the page reveals the row at 230..250.
    const auto in_page = request_of(h.ctx, page);
    // 230..250 less the page's origin of -40 gives 270..290.
    EXPECT_EQ(in_page->rect, (Rect{{0, 270}, {100, 290}}));
    EXPECT_EQ(in_page->alignment, kAlignNone);
}

TEST(Scroll, NoAncestorsNoRepaint) {
    testing::FrameHarness h;
    const FrameOutput out = h.run({}, [&](const Context& ctx, int) {
        request_scroll_into_view(ctx, {{0, 0}, {1, 1}}, kAlignNone, {});
    });
    EXPECT_EQ(out.viewport_outputs.at(0).repaint_delay, Duration::seconds(60));
}

TEST(Scroll, InteractRemembersAncestorsUntilTheNextFrameEnds) {
    testing::FrameHarness h;
    const Id w = Id::make("w");
    const ScrollAncestor a{{{0, 0}, {10, 10}}, Id::make("area"), {0, 0}, true, false};
    auto draw = [&](std::vector<ScrollAncestor> anc) {
        // The list is captured by value because the parameter is gone by the time the harness
        // calls the returned function.
        return [&, anc](const Context& ctx, int) {
            ctx.interact({{0, 0}, {5, 5}}, testing::kScreen, w, Sense::hover(), true, LayerId::base(Id::make("root")),
                         anc);
        };
    };
    h.run({}, draw({a}));
    EXPECT_EQ(h.ctx.scroll_ancestors(w), std::vector<ScrollAncestor>{a});
    h.run({}, [](const Context&, int) {});  // still readable from the previous frame
    EXPECT_EQ(h.ctx.scroll_ancestors(w), std::vector<ScrollAncestor>{a});
    h.run({}, draw({}));  // an empty list removes the record
    EXPECT_TRUE(h.ctx.scroll_ancestors(w).empty());
}

}  // namespace
}  // namespace kx::ui
