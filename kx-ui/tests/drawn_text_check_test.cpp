// The headless check of drawn texts against the accessibility tree.
#include "drawn_text_check.hpp"

#include <gtest/gtest.h>

#include "frame_harness.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::ui::testing {
namespace {

// Draws the text ("Ready to play") at (20, 20) and runs `nodes` beside it.
FrameOutput text_beside(FrameHarness& h, const std::function<void(const Context&)>& nodes,
                        Rect clip = kScreen, std::string_view text = "Ready to play") {
    // This has to be on before the frame runs: without a tree texts_without_nodes returns an empty
    // list, and the cases that want a missing text would fail.
    h.ctx.set_accessibility_active(true);
    return h.run({}, [&](const Context& ctx, int) {
        Ui ui = Ui::create(ctx, Id::make("page"), {});
        (void)paint_aligned_text(ui.painter().with_clip_rect(clip), {20, 20}, kTextAlignLeftTop, text,
                                 FontId::proportional(14.0f), Color32::kBlack);
        nodes(ctx);
    });
}

TEST(DrawnTextCheck, AVisibleTextNeedsANodeOverItThatNamesIt) {
    struct Case {
        const char* name;
        std::function<void(const Context&)> nodes;
        Rect clip;
        bool missing;
        // Cases that leave the text out get this one; only the last case gives its own.
        std::string_view text = "Ready to play";
    };
    // The text starts at (20, 20), inside this rectangle. A node needs only to overlap the shown
    // part of the text, not to cover it.
    const Rect over{{18, 18}, {140, 40}};
    const Rect elsewhere{{300, 300}, {400, 320}};
    const std::vector<Case> cases{
        {"no node", [](const Context&) {}, kScreen, true},
        {"a label holding the text",
         [&](const Context& ctx) {
             ctx.register_widget(Id::make("l"), over, WidgetInfo::labelled(WidgetType::Label, true, "Ready to play"));
         },
         kScreen, false},
        {"a button whose name holds it",
         [&](const Context& ctx) {
             // A longer name is enough, since the drawn text is looked for inside it.
             ctx.register_widget(Id::make("b"), over,
                                 WidgetInfo::labelled(WidgetType::Button, true, "Ready to play, press Enter"));
         },
         kScreen, false},
        {"the right name elsewhere",
         [&](const Context& ctx) {
             ctx.register_widget(Id::make("l"), elsewhere,
                                 WidgetInfo::labelled(WidgetType::Label, true, "Ready to play"));
         },
         kScreen, true},
        {"another name over it",
         [&](const Context& ctx) {
             // The search doesn't work the other way round: "Ready" lies over the text but holds
             // only part of it.
             ctx.register_widget(Id::make("l"), over, WidgetInfo::labelled(WidgetType::Label, true, "Ready"));
         },
         kScreen, true},
        {"clipped away", [](const Context&) {}, Rect{{200, 200}, {300, 300}}, false},
        {"a row's arrow after the named words",
         [&](const Context& ctx) {
             // The check trims the arrow and the space before it from the drawn text, so a name
             // without them still matches.
             ctx.register_widget(Id::make("b"), over, WidgetInfo::labelled(WidgetType::Button, true, "Ready to play"));
         },
         kScreen, false, "Ready to play ›"},
    };
    for (const Case& c : cases) {
        FrameHarness h;
        // In the clipped case nothing of the text is left inside the clip, so it isn't collected
        // and needs no node.
        const std::vector<std::string> missing = texts_without_nodes(text_beside(h, c.nodes, c.clip, c.text));
        EXPECT_EQ(!missing.empty(), c.missing) << c.name;
        // EXPECT_EQ lets the test go on after a failure, so the list may still be empty here. Only
        // the start of the message is compared, which leaves the position open.
        if (c.missing && !missing.empty()) {
            EXPECT_TRUE(missing[0].starts_with("\"Ready to play\" at (")) << missing[0];
        }
    }
}

}  // namespace
}  // namespace kx::ui::testing
