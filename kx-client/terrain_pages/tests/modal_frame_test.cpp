// The terrain dialogs' modal frame: its first size, the clamp to the screen,
// the size remembered from the content, the opening frame's click, a
// press while a drop-down is open, Escape on the very first frame, and the
// settling frame drawn at once with a press where the box was shown.
#include "kx/client/terrain_pages/dialogs/modal_frame.hpp"

#include <gtest/gtest.h>

#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::terrain_pages {
namespace {

const ui::Id kDialog = ui::Id::from_text("original-terrain-name139");

struct ModalRig {
    ui::Context ctx;
    ui::Rect screen{{0, 0}, {800, 600}};
    ui::Vec2 content_size{200, 50};
    std::optional<ui::Rect> box;  // the content region's rectangle
    ui::FrameOutput last;
    bool frame(std::vector<ui::Event> events = {}) {
        bool dismissed = false;
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            dismissed = original_modal_frame(root.ctx(), kDialog, [&](ui::Ui& ui) {
                box = ui.max_rect();
                (void)ui.allocate_exact_size(content_size, ui::Sense::hover());
            });
        });
        return dismissed;
    }
};

TEST(OriginalModalFrame, FirstSizeThenTheContentsSizeCentredAndClamped) {
    ModalRig rig;
    EXPECT_FALSE(rig.frame());
    // 480 x 240 centred, the content inset 12 points.
    EXPECT_EQ(*rig.box, (ui::Rect{{172, 192}, {628, 408}}));
    EXPECT_FALSE(rig.frame());
    // The content's 200 x 50 plus the insets.
    EXPECT_EQ(*rig.box, (ui::Rect{{300, 275}, {500, 325}}));

    ModalRig small;
    small.screen = ui::Rect{{0, 0}, {300, 200}};
    EXPECT_FALSE(small.frame());
    EXPECT_EQ(small.box->width(), 300.0f - 24.0f - 24.0f);  // at most the screen less 24, less the insets
    EXPECT_EQ(next_modal_size(ui::Rect{{0, 0}, {10, 2}}, 1.0f), (ui::Vec2{80, 32}));
    EXPECT_EQ(next_modal_size(ui::Rect{{0, 0}, {100.2f, 10}}, 2.0f), (ui::Vec2{124.5f, 34}));
}

// The second frame, where the box settles, is asked for at once, not at the
// next input; once settled nothing more is asked. A press inside the box
// the previous frame showed (where the user aimed) is no dismissal.
TEST(OriginalModalFrame, SettlesAtOnceAndAPressWhereItWasShownStays) {
    const ui::Duration at_once{};
    ModalRig rig;
    EXPECT_FALSE(rig.frame());
    EXPECT_EQ(rig.last.viewport_outputs.at(0).repaint_delay, at_once);
    const ui::Pos2 shown = rig.box->min + ui::Vec2{4, 4};  // inside the first frame's content
    EXPECT_FALSE(rig.frame());
    EXPECT_NE(rig.last.viewport_outputs.at(0).repaint_delay, at_once);
    ASSERT_FALSE(rig.box->contains(shown)) << "the box did not move";
    const auto press = ui::Event::button(shown, ui::PointerButton::Primary, true);
    ModalRig aimed;
    (void)aimed.frame();
    EXPECT_FALSE(aimed.frame({ui::Event::pointer_moved(shown), press}));
    EXPECT_TRUE(aimed.frame({press})) << "shown outside the settled box";
}

TEST(OriginalModalFrame, AClickOutsideDismissesAfterTheOpeningFrameEscapeAlways) {
    const ui::Pos2 outside{5, 5};
    const auto press = ui::Event::button(outside, ui::PointerButton::Primary, true);
    {
        ModalRig rig;
        EXPECT_FALSE(rig.frame({ui::Event::pointer_moved(outside), press}));  // the click that opened it
        EXPECT_TRUE(rig.frame({press}));
        // Dismissed: the next frame drawn is a new opening frame.
        EXPECT_FALSE(rig.frame({press}));
    }
    {
        ModalRig rig;
        EXPECT_TRUE(rig.frame({ui::Event::key(ui::Key::Escape, true)}));
    }
    {
        ModalRig rig;
        (void)rig.frame();
        const ui::Pos2 inside = rig.box->center();
        EXPECT_FALSE(
            rig.frame({ui::Event::pointer_moved(inside), ui::Event::button(inside, ui::PointerButton::Primary, true)}));
    }
    {  // a drop-down's list reaching past the box takes the press
        ModalRig rig;
        (void)rig.frame();
        ui::Popup::open(rig.ctx, ui::Id::from_text("a drop-down"));
        EXPECT_FALSE(rig.frame({ui::Event::pointer_moved(outside), press}));
        ui::Popup::close_all(rig.ctx);
        EXPECT_TRUE(rig.frame({press}));
    }
}

}  // namespace
}  // namespace kx::client::terrain_pages
