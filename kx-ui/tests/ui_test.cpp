/*
 * Checks how a Ui region hands out space and ids, and how the widgets placed in it answer input.
 * The layout tests need only a Context: they reserve sizes and compare the rectangles with
 * positions worked out by hand. The interaction tests run whole frames through a harness, with a
 * draw function that rebuilds the same regions every time. Since ids come from the parent id and a
 * running count, the same order of calls gives the same ids, which lets focus and clicks carry
 * over from frame to frame.
 */
#include "kx/ui/ui.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/style.hpp"

#include "frame_harness.hpp"

namespace kx::ui {
namespace {

using testing::FrameHarness;

const Rect kBounds{{0, 0}, {640, 480}};

// An explicit rectangle makes the region bounded, so the expected positions do not depend on the
// content rectangle of the context.
UiOptions at(Rect r, UiLayout layout = {}) {
    UiOptions o;
    o.max_rect = r;
    o.layout = layout;
    return o;
}

TEST(UiReserve, VerticalAndLeftToRightRows) {
    const Context ctx;
    Ui v = Ui::create(ctx, Id::make("v"), at(kBounds));
    EXPECT_EQ(v.reserve({50, 20}), (Rect{{0, 0}, {50, 20}}));
    // Items are 4 points apart vertically: 20 + 4 = 24, then 48. The gap after the last item is
    // not part of min_rect, which ends at 48 + 20 = 68.
    EXPECT_EQ(v.reserve({50, 20}).min, (Pos2{0, 24}));
    EXPECT_EQ(v.reserve({50, 20}).min, (Pos2{0, 48}));
    EXPECT_EQ(v.min_rect(), (Rect{{0, 0}, {50, 68}}));

    Ui h = Ui::create(ctx, Id::make("h"), at(kBounds, {false, false}));
    EXPECT_EQ(h.reserve({50, 20}).min, (Pos2{0, 0}));
    // In a row the gap is 8 points: 50 + 8 = 58, then 116.
    EXPECT_EQ(h.reserve({50, 20}).min, (Pos2{58, 0}));
    EXPECT_EQ(h.reserve({50, 20}).min, (Pos2{116, 0}));
    EXPECT_EQ(h.row_height(), 20.0f);
}

TEST(UiReserve, WrapStartsNewRowButNeverForTheFirstItem) {
    const Context ctx;
    Ui w = Ui::create(ctx, Id::make("w"), at({{0, 0}, {100, 480}}, {false, true}));
    EXPECT_EQ(w.reserve({60, 10}).min, (Pos2{0, 0}));
    // A second item on the row would end at 60 + 8 + 60 = 128, past the width of 100, so it moves
    // down by the row height and the gap, 10 + 4.
    EXPECT_EQ(w.reserve({60, 10}).min, (Pos2{0, 14}));
    EXPECT_EQ(w.reserve({60, 10}).min, (Pos2{0, 28}));
    // A wrapping row reports the full width even after an item, not the 32 points left beside it,
    // because the next item can take a new row.
    EXPECT_EQ(w.available_width(), 100.0f);
    // Wider than the region: the first of its row stays.
    Ui w2 = Ui::create(ctx, Id::make("w2"), at({{0, 0}, {100, 480}}, {false, true}));
    EXPECT_EQ(w2.reserve({150, 10}), (Rect{{0, 0}, {150, 10}}));
}

TEST(UiReserve, ColumnGrid) {
    const Context ctx;
    Ui g = Ui::create(ctx, Id::make("g"), at(kBounds));
    // Three columns of 100 points, starting at column 0. With the gap of 8 they begin at 0, 108
    // and 216, however narrow the items in them are.
    g.set_columns(Columns{3, 0, 100});
    EXPECT_EQ(g.available_width(), 100.0f);
    EXPECT_EQ(g.reserve({50, 20}).min, (Pos2{0, 0}));
    EXPECT_EQ(g.reserve({50, 30}).min, (Pos2{108, 0}));
    EXPECT_EQ(g.reserve({50, 20}).min, (Pos2{216, 0}));
    // The fourth item starts the next row below the tallest item of the first: 30 + 4 = 34.
    EXPECT_EQ(g.reserve({50, 20}).min, (Pos2{0, 34}));
    EXPECT_EQ(g.columns()->index, 1u);
}

TEST(UiReserve, NextSizeAndDegenerateSizes) {
    const Context ctx;
    Ui v = Ui::create(ctx, Id::make("v"), at(kBounds));
    v.set_next_size(Vec2{10, 10});
    // The size set in advance replaces the requested one for a single item. The next gets its own
    // 50x50 again, from 10 + 4 = 14 down to 64.
    EXPECT_EQ(v.reserve({50, 50}), (Rect{{0, 0}, {10, 10}}));
    EXPECT_EQ(v.reserve({50, 50}).max, (Pos2{50, 64}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative and NaN sides count as 0, so they cannot move the cursor backwards or poison later
    // positions. The gap is added even after an empty item.
    const Rect z = v.reserve({-5, nan});
    EXPECT_EQ(z.size(), (Vec2{0, 0}));
    EXPECT_EQ(v.cursor().y, z.max.y + 4);
}

TEST(UiChild, SpansFromCursorAndTakesOneAutoId) {
    const Context ctx;
    Ui parent = Ui::create(ctx, Id::make("p"), at(kBounds));
    parent.reserve({50, 20});
    // Looking at the next id does not use it up, so the child below still receives this one.
    // Reserving space takes no id either, which is why the count is 1 after the child.
    const Id expected_auto = parent.next_auto_id();
    Ui child = parent.new_child();
    EXPECT_EQ(child.id(), expected_auto);
    EXPECT_EQ(child.max_rect(), (Rect{{0, 24}, {640, 480}}));
    EXPECT_EQ(parent.cursor(), (Pos2{0, 24}));
    EXPECT_EQ(parent.widget_count(), 1u);
    EXPECT_EQ(child.layer(), parent.layer());
    EXPECT_TRUE(child.bounded());

    UiOptions named;
    named.id = Id::make("named");
    EXPECT_EQ(parent.new_child(named).id(), Id::make("named"));
    UiOptions salted;
    salted.id = Id::make("ignored");
    // A salt wins over an explicit id: the result is mixed from the parent's id and the salt. Each
    // child advances the count, whichever way it got its id.
    salted.id_salt = 7;
    EXPECT_EQ(parent.new_child(salted).id(), Id::with(parent.id(), std::uint64_t{7}));
    EXPECT_EQ(parent.widget_count(), 3u);

    // The last value disables the parent. A child that does not ask to be disabled is disabled all
    // the same.
    Ui off = Ui::create(ctx, Id::make("off"), UiOptions{std::nullopt, std::nullopt, std::nullopt, kBounds, {}, true});
    UiOptions enabled_child;
    EXPECT_FALSE(off.new_child(enabled_child).enabled());

    // A column grid places the child in its column, from the cursor down.
    Ui grid = Ui::create(ctx, Id::make("grid"), at(kBounds));
    grid.set_columns(Columns{2, 1, 100});
    EXPECT_EQ(grid.new_child().max_rect(), (Rect{{108, 0}, {208, 480}}));
}

TEST(UiChild, ChildRegionClipsToItsRectOnlyWhenAsked) {
    const Context ctx;
    Ui parent = Ui::create(ctx, Id::make("p"), at(kBounds));
    parent.set_clip_rect({{0, 0}, {100, 100}});
    const Rect rect{{50, 50}, {200, 200}};
    Ui plain = child_region(parent, Id::make("plain"), rect);
    EXPECT_EQ(plain.id(), Id::make("plain"));
    EXPECT_EQ(plain.max_rect(), rect);
    EXPECT_EQ(plain.clip_rect(), parent.clip_rect());
    EXPECT_TRUE(plain.enabled());

    // Clipping intersects the rectangle with the parent's clip, so a child cannot paint outside
    // its parent: (50, 50)-(200, 200) cut by (0, 0)-(100, 100) ends at (100, 100).
    Ui clipped = child_region(parent, std::nullopt, rect, {.clip = true, .disabled = true});
    EXPECT_EQ(clipped.clip_rect(), (Rect{{50, 50}, {100, 100}}));
    EXPECT_FALSE(clipped.enabled());
    EXPECT_EQ(parent.widget_count(), 2u);  // each took one automatic id
}

TEST(UiChild, RootIsUnboundedWithoutExplicitRect) {
    const Context ctx;
    const Ui root = Ui::create(ctx, Id::make("root"));
    EXPECT_FALSE(root.bounded());
    EXPECT_EQ(root.layer(), LayerId::base(Id::make("root")));
    EXPECT_EQ(root.max_rect(), ctx.content_rect());
    UiOptions salted;
    salted.id_salt = 3;
    const Ui s = Ui::create(ctx, Id::make("x"), salted);
    EXPECT_EQ(s.id(), Id::with(Id::make("x"), std::uint64_t{3}));
    EXPECT_EQ(s.layer(), LayerId::base(Id::make("x")));  // the unsalted id
}

TEST(UiClip, MaximumRaisedToMinimum) {
    const Context ctx;
    Ui v = Ui::create(ctx, Id::make("v"), at(kBounds));
    // The maximum x of 5 lies left of the minimum 10. Raising it gives an empty clip of width 0
    // instead of a negative one; the y range is untouched.
    v.set_clip_rect({{10, 10}, {5, 20}});
    EXPECT_EQ(v.clip_rect(), (Rect{{10, 10}, {10, 20}}));
    EXPECT_EQ(v.painter().clip_rect(), v.clip_rect());
}

TEST(UiInteract, ClickAndChildAccessibilityParenting) {
    FrameHarness h;
    h.ctx.set_accessibility_active(true);
    auto draw = [&](const Context& ctx, int) {
        Ui root = Ui::create(ctx, Id::make("root"), at(kBounds));
        Ui child = root.new_child();
        auto [rect, r] = child.allocate_exact_size({40, 20}, Sense::clickable());
        (void)rect;
        (void)r;
        // Drawn last, so its line is the last shape of the output, and it takes the root's second
        // automatic id. The widget inside the child used the child's own count.
        root.separator();
    };
    h.run({testing::move_to({5, 5})}, draw);
    const FrameOutput out = h.run({testing::press({5, 5}), testing::release({5, 5})}, draw);
    ASSERT_TRUE(out.accessibility_update);
    const Id root_id = Id::make("root");
    const Id child_id = Id::with(root_id, std::uint64_t{0});
    const Id button_id = Id::with(child_id, std::uint64_t{0});
    const auto* root_node = out.accessibility_update->find(root_id);
    ASSERT_NE(root_node, nullptr);
    EXPECT_EQ(root_node->children, (std::vector<Id>{child_id, Id::with(root_id, std::uint64_t{1})}));
    EXPECT_EQ(out.accessibility_update->find(child_id)->children, (std::vector<Id>{button_id}));
    const auto r = h.ctx.read_response(button_id);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->clicked);
    // The separator: a grey line across the region at its vertical centre; the
    // child reserved nothing in the root, so it stands at the top.
    const auto* line = out.shapes.back().shape.get_if<Shape::LineSegment>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->points[0], (Pos2{0, 3}));
    EXPECT_EQ(line->points[1], (Pos2{640, 3}));
    EXPECT_EQ(line->stroke, (Stroke{1.0f, Color32::from_rgb(128, 128, 128)}));
}

TEST(UiResponse, FocusScrollCursorAndClickedElsewhere) {
    FrameHarness h;
    // The area is shifted by -50 vertically, which the scroll request checked further down has to
    // undo.
    const ScrollAncestor area{{{0, 0}, {100, 100}}, Id::make("area"), {0, -50}, false, true};
    Response a, b;
    auto draw = [&](const Context& ctx, int) {
        Ui root = Ui::create(ctx, Id::make("root"), at(kBounds));
        a = root.allocate_exact_size({40, 20}, Sense::clickable()).second;
        Ui scrolled = root.new_child();
        scrolled.set_scroll_ancestors({area});
        b = scrolled.allocate_exact_size({40, 20}, Sense::clickable()).second;
        b.on_hover_cursor(CursorIcon::Text);
    };
    // The first widget covers y 0 to 20 and the scrolled one 24 to 44, so the pointer at y 30 is
    // over the second.
    h.run({testing::move_to({5, 30})}, draw);
    EXPECT_FALSE(a.clicked_elsewhere());  // nothing released
    // Tab to the scrolled widget's turn: focus first moves to a, then to b.
    const FrameOutput hovering = h.run({}, draw);
    EXPECT_EQ(hovering.cursor, CursorIcon::Text);
    h.run({Event::key(Key::Tab, true)}, draw);
    EXPECT_TRUE(a.has_focus());
    h.run({Event::key(Key::Tab, true)}, draw);
    EXPECT_TRUE(b.has_focus());
    EXPECT_TRUE(b.gained_focus);
    std::optional<ScrollRequest> req;
    h.ctx.with_typed_values([&](TypedValues& tv) { req = tv.get_value<ScrollRequest>(scroll_request_key(area.id)); });
    ASSERT_TRUE(req);
    // The request is in the unscrolled coordinates of the area: y 24 to 44 on screen becomes 74 to
    // 94. It is left under a key made from the area's id when the widget gains focus.
    EXPECT_EQ(req->rect, b.rect.translate({0, 50}));

    h.run({testing::release({300, 300})}, draw);
    EXPECT_TRUE(a.clicked_elsewhere());
    a.request_focus();
    // No frame runs in between: has_focus asks the context for the current focus instead of
    // reading what was recorded when the widget was drawn.
    EXPECT_TRUE(a.has_focus());
    a.scroll_to_me(kAlignNone);  // no scroll areas: nothing to do
}

}  // namespace
}  // namespace kx::ui
