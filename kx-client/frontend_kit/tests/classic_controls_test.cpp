// The classic bevel and framed box, the held test, control help and the
// accessibility registration of self-drawn rectangles.
#include "kx/client/frontend_kit/classic_controls.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/painter.hpp"

#include "menu_rig.hpp"

namespace kx::client::frontend {
namespace {

using namespace kx::client::menu;

using menu::testing::page_region;
using menu::testing::shapes_of;
using ui::testing::move_to;
using ui::testing::press;
using ui::testing::release;

// Draws or registers self-drawn controls inside a harness frame, then compares the finished output
// with written-out expectations. Painting tests read the shapes in the order they were painted, so
// segment colours, captions and fills are checked by position in that list. Accessibility tests
// switch accessibility on before the frame and look nodes up by widget id afterwards. The held
// test keeps one harness across its steps, because a press in one frame is released in the next.
constexpr ui::Color32 kWhite{255, 255, 255, 255}, k106{106, 106, 106, 255}, k166{166, 166, 166, 255},
    k227{227, 227, 227, 255};

// Each bevel ring is four line segments, so the segment count tells how many rings were drawn.
TEST(ClassicControls, BevelRingsAndColours) {
    struct Case {
        ui::Rect rect;
        bool sunken;
        std::size_t segments;
        std::vector<ui::Color32> colors;  // per segment
    };
    // The second ring needs both sides to reach 6 points: 100 × 6 and 6 × 6 give eight segments,
    // while a height of 5 or a width of 5.9 leaves four. Colours come in pairs, outer ring first,
    // and sunken swaps light and dark edges.
    const std::vector<Case> cases = {
        {{{0, 0}, {100, 6}}, false, 8, {kWhite, kWhite, k106, k106, k227, k227, k166, k166}},
        {{{0, 0}, {100, 5}}, false, 4, {kWhite, kWhite, k106, k106}},
        {{{0, 0}, {5.9f, 40}}, true, 4, {k166, k166, kWhite, kWhite}},
        {{{0, 0}, {6, 6}}, true, 8, {k166, k166, kWhite, kWhite, k106, k106, k227, k227}},
    };
    for (const Case& c : cases) {
        ui::testing::FrameHarness h;
        const auto out = h.run({}, [&](const ui::Context& ctx, int) {
            paint_classic_bevel(ctx.layer_painter(ui::LayerId::base(ui::Id::make("r"))), c.rect, c.sunken,
                                std::nullopt);
        });
        const auto lines = shapes_of<ui::Shape::LineSegment>(out);
        // The total equals the line count, so without a fill colour nothing but segments is
        // painted. Stopping here also keeps the indexing below in range.
        ASSERT_EQ(out.shapes.size(), c.segments);
        ASSERT_EQ(lines.size(), c.segments);
        for (std::size_t i = 0; i < c.segments; ++i) EXPECT_EQ(lines[i]->stroke.color, c.colors[i]) << i;
        // The outer ring's first segment runs up the left edge on whole points.
        EXPECT_EQ(lines[0]->points[0], (ui::Pos2{c.rect.min.x, c.rect.max.y}));
        EXPECT_EQ(lines[0]->points[1], c.rect.min);
        // Segment 4 opens the inner ring, which lies one point inside the outer one: for a box
        // starting at (0, 0) it ends at (1, 1).
        if (c.segments == 8) {
            EXPECT_EQ(lines[4]->points[1], (ui::Pos2{c.rect.min.x + 1, c.rect.min.y + 1}));
        }
    }
    ui::testing::FrameHarness h;
    const auto out = h.run({}, [&](const ui::Context& ctx, int) {
        paint_classic_bevel(ctx.layer_painter(ui::LayerId::base(ui::Id::make("r"))), {{0, 0}, {20, 20}}, false,
                            ui::Color32{1, 2, 3, 255});
    });
    // A 20 × 20 box has both rings, eight segments, and the fill makes nine. The fill must be
    // shape 0, or it would cover the lines.
    ASSERT_EQ(out.shapes.size(), 9u);
    EXPECT_EQ(out.shapes[0].shape.get_if<ui::Shape::Rect>()->fill, (ui::Color32{1, 2, 3, 255}));
}

TEST(ClassicControls, GroupBoxCaptionStraddlesTheTopEdge) {
    for (const float width : {200.0f, 20.0f}) {  // the second caption is wider than its box
        ui::testing::FrameHarness h;
        const auto out = h.run({}, [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            paint_classic_group_box(ui, {{10, 40}, {10 + width, 100}}, "Teams", ui::FontId::proportional(10));
        });
        // Caption 5 × 6 = 30 wide, 10 high.
        const float x = std::floor((10 + 10 + width - 30) / 2);
        const auto rects = shapes_of<ui::Shape::Rect>(out);
        ASSERT_EQ(rects.size(), 1u);
        // The patch reaches 3 points past the caption on either side and is centred on the top
        // edge at 40, hence 35 to 45. For the 200 wide box x is 190 / 2 = 95 and the patch runs
        // from 92 to 128. For the 20 wide box x is 5 and the patch runs from 2 to 38, past both
        // sides of the box at 10 and 30.
        EXPECT_EQ(rects[0]->rect, (ui::Rect{{x - 3, 35}, {x + 33, 45}}));
        EXPECT_EQ(rects[0]->fill, kCaptionPatch);
        const auto text = shapes_of<ui::Shape::Text>(out);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0]->pos, (ui::Pos2{x, 35}));
        // The last shape is clipped to the caption's own 30 × 10 area, not to the box, so a
        // caption wider than its box isn't cut.
        EXPECT_EQ(out.shapes.back().clip_rect, (ui::Rect{{x, 35}, {x + 30, 45}}));
        // The bevel sits one point inside the box.
        EXPECT_EQ(shapes_of<ui::Shape::LineSegment>(out)[1]->points[0], (ui::Pos2{11, 41}));
    }
}

TEST(ClassicControls, HeldUnderThePointerOrFromTheKeyboard) {
    const ui::Id id = ui::Id::make("held");
    const ui::Rect r{{0, 0}, {50, 20}};
    struct Step {
        std::vector<ui::Event> events;
        bool enabled;
        bool focus;
        bool held;
    };
    // The steps depend on their order: the releases in the second and fourth end the presses made
    // just before them. In the last one the pointer click at (90, 90) lies outside the 50 × 20
    // control, yet it outweighs the Enter key.
    const std::vector<Step> steps = {
        {{move_to({10, 10}), press({10, 10})}, true, false, true},    // pressed and held
        {{release({10, 10})}, true, false, false},                    // the click completes: not held
        {{move_to({10, 10}), press({10, 10})}, false, false, false},  // disabled: never
        {{release({10, 10})}, false, false, false},
        {{ui::Event::key(ui::Key::Enter, true)}, true, true, true},  // activated from the keyboard
        {{ui::Event::key(ui::Key::Enter, true), move_to({90, 90}), press({90, 90}), release({90, 90})},
         true,
         true,
         false},  // a pointer click completing elsewhere in the same frame
    };
    ui::testing::FrameHarness h;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Focus is given before the frame runs, so that the Enter key in its events reaches the
        // control.
        if (steps[i].focus) h.ctx.set_focus(id);
        bool held = false;
        h.run(steps[i].events, [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            ui.set_enabled(steps[i].enabled);
            // The enabled flag goes both to the region and to the interaction, so the two agree
            // when the held test looks at them.
            const ui::Response resp =
                ctx.interact(r, ui::testing::kScreen, id, ui::Sense::clickable(), steps[i].enabled, ui.layer(), {});
            held = response_is_held(ui, resp);
        });
        EXPECT_EQ(held, steps[i].held) << i;
    }
}

TEST(ClassicControls, ControlHelpAndItsStringTable) {
    const ui::Id id = ui::Id::make("ctl");
    // Both tables use the same key with different texts, so the text that comes back shows which
    // table was read.
    const StringTable bundle = {{371, "Bundle help"}};
    const StringTable language = {{371, "Language help"}};
    struct Case {
        FrontendStrings strings;
        bool enabled;
        std::optional<std::string> description;
        std::string help;
    };
    // A language that is set but not ready does not fall back to the bundle: the second case has a
    // bundle text at hand and still expects none. A disabled control gets neither a description
    // nor a help text.
    const std::vector<Case> cases = {
        {{&bundle, false, false, nullptr}, true, "Bundle help", "Bundle help"},
        {{&bundle, true, false, &language}, true, std::nullopt, ""},  // set but not ready: no help
        {{&bundle, true, true, &language}, true, "Language help", "Language help"},
        {{&bundle, false, false, nullptr}, false, std::nullopt, ""},
        {{nullptr, false, false, nullptr}, true, std::nullopt, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ui::testing::FrameHarness h;
        h.ctx.set_accessibility_active(true);
        std::optional<ui::ContextHelp> help;
        // The pointer rests at (5, 5), inside the 20 × 20 control, so the response is hovered when
        // its text is registered.
        const auto out = h.run({move_to({5, 5})}, [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            const ui::Response resp = ui.interact({{0, 0}, {20, 20}}, id, ui::Sense::clickable());
            ctx.register_widget(id, {{0, 0}, {20, 20}}, ui::WidgetInfo::labelled(ui::WidgetType::Button, true, "OK"));
            register_original_control_text(ui, resp, cases[i].strings, cases[i].enabled);
            // The help is read back within the frame, straight after the registration that hands
            // it on.
            ctx.with_typed_values([&](ui::TypedValues& v) { help = ui::read_context_help(v, context_help_key()); });
        });
        const ui::AccessNode* node = out.accessibility_update->find(id);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->description, cases[i].description) << i;
        ASSERT_TRUE(help) << i;  // always handed on, with or without a text
        EXPECT_EQ(help->text, cases[i].help) << i;
        EXPECT_TRUE(help->flag) << i;
    }
}

TEST(ClassicControls, MenuWidgetRegistrationAndHoverDescription) {
    ui::testing::FrameHarness h;
    h.ctx.set_accessibility_active(true);
    const ui::Id a = ui::Id::make("a"), b = ui::Id::make("b"), c = ui::Id::make("c");
    const auto out = h.run({move_to({5, 5})}, [&](const ui::Context& ctx, int) {
        ui::Ui ui = page_region(ctx);
        register_menu_widget(ui, a, {{0, 0}, {20, 20}}, ui::WidgetType::Button, "Play", false);
        // This label lies away from the pointer at (5, 5), so its node exists but must stay
        // without a description.
        register_menu_widget(ui, b, {{40, 0}, {60, 20}}, ui::WidgetType::Label, "Title", true);
        const ui::Response hovered = ui.interact({{0, 0}, {20, 20}}, a, ui::Sense::hover());
        update_accessible_node(hovered, "first");
        // A second description for the same hovered widget replaces the first; the two are not
        // joined.
        update_accessible_node(hovered, "Starts a match");
        update_accessible_node(ui.interact({{40, 0}, {60, 20}}, b, ui::Sense::hover()), "not hovered");
        // This id was never registered as a widget. Describing it while hovered still yields a
        // node, with a description and no label.
        update_accessible_node(ui.interact({{0, 0}, {10, 10}}, c, ui::Sense::hover()), "bare");
    });
    const ui::AccessNode* na = out.accessibility_update->find(a);
    ASSERT_NE(na, nullptr);
    EXPECT_EQ(na->role, ui::Role::Button);
    EXPECT_EQ(na->label, "Play");
    EXPECT_TRUE(na->disabled);
    EXPECT_EQ(na->description, "Starts a match");
    EXPECT_FALSE(out.accessibility_update->find(b)->description);
    const ui::AccessNode* nc = out.accessibility_update->find(c);
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->description, "bare");
    EXPECT_FALSE(nc->label);
}

}  // namespace
}  // namespace kx::client::frontend
