// The original-look modal frame: the first appearance's 480 × 240 box, the
// box fitted to its contents from the second frame on, its least size and
// the clamp to small windows, the press that opened it, a skipped frame
// starting a new appearance, and Escape dismissing and consumed.
#include "kx/client/frontend_kit/original_modal.hpp"

#include <gtest/gtest.h>

#include "kx/client/frontend_kit/modal_presence.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

const ui::Id kModal = ui::Id::from_text("original-team-delete");

struct ModalRig {
    ui::Context ctx;
    ui::Rect screen{{0, 0}, {1000, 700}};
    ui::Vec2 contents{100, 50};
    ui::Rect placed;  // the contents' region in the last frame
    bool dismissed = false;
    std::uint32_t escape_left = 0;  // Escape presses still in the input after the frame
    void frame(std::vector<ui::Event> events = {}, bool draw = true) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        (void)ctx.run_ui(std::move(raw), [&](ui::Ui& root) {
            dismissed = false;
            if (draw)
                dismissed = original_modal(root, kModal, [&](ui::Ui& body) {
                    placed = body.max_rect();
                    (void)body.reserve(contents);
                });
            root.ctx().with_input([&](ui::InputState& input) {
                escape_left = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape);
            });
        });
    }
};

TEST(OriginalModal, TheFirstAppearanceIsCentredAt480By240ThenFitsItsContents) {
    ModalRig r;
    r.frame();
    EXPECT_EQ(r.placed.min, (ui::Pos2{500 - 240 + 12, 350 - 120 + 12}));
    r.frame();  // 100 × 50 of contents and 12 points around them
    EXPECT_EQ(r.placed.min, (ui::Pos2{500 - 62 + 12, 350 - 37 + 12}));
    r.contents = {10, 5};
    r.frame();
    r.frame();  // never below 80 × 32
    EXPECT_EQ(r.placed.min, (ui::Pos2{500 - 40 + 12, 350 - 16 + 12}));
}

TEST(OriginalModal, TheBoxShrinksToSmallWindowsButKeepsOnePoint) {
    const ui::Rect small{{0, 0}, {300, 200}};
    EXPECT_EQ(clamp_modal_size(kOriginalModalFirstSize, small), (ui::Vec2{276, 176}));
    EXPECT_EQ(clamp_modal_size(kOriginalModalFirstSize, ui::Rect{{0, 0}, {20, 10}}), (ui::Vec2{1, 1}));
    ModalRig r;
    r.screen = ui::Rect{{0, 0}, {20, 10}};
    r.frame();
    EXPECT_FALSE(r.dismissed);
}

TEST(OriginalModal, OnlyAPressOutsideFromTheSecondDrawnFrameDismisses) {
    const ui::Pos2 outside{5, 5};
    ModalRig r;
    r.frame({ui::Event::button(outside, ui::PointerButton::Primary, true)});
    EXPECT_FALSE(r.dismissed) << "the press that opened it";
    r.frame({ui::Event::button({500, 350}, ui::PointerButton::Primary, true)});
    EXPECT_FALSE(r.dismissed) << "inside the box";
    r.frame({ui::Event::button(outside, ui::PointerButton::Primary, true)});
    EXPECT_TRUE(r.dismissed);

    // Not drawn for one frame: the next frame starts a new appearance.
    ModalRig skipped;
    skipped.frame();
    skipped.frame({}, false);
    skipped.frame({ui::Event::button(outside, ui::PointerButton::Primary, true)});
    EXPECT_FALSE(skipped.dismissed);
}

TEST(OriginalModal, EscapeDismissesAndReachesNothingElse) {
    ModalRig r;
    r.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_TRUE(r.dismissed);
    EXPECT_EQ(r.escape_left, 0u);
    // A dismissal ends the appearance: the frame after it is a first frame again.
    r.frame({ui::Event::button({5, 5}, ui::PointerButton::Primary, true)});
    EXPECT_FALSE(r.dismissed);
}

}  // namespace
}  // namespace kx::client::frontend
