// The press rule of the multiplayer rows, as a table of press sequences
// over two rows: the same row near and far, inside and outside the double
// press time, another row between, the two modes, the release frame, the
// keyboard and a disabled row.
#include "kx/client/frontend_kit/row_press_feedback.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

constexpr ui::Rect kRowA{{10, 10}, {110, 23}};
// The rows are 13 points high with 7 points between them, so a press at y = 16 hits only row A and
// one at y = 36 only row B.
constexpr ui::Rect kRowB{{10, 30}, {110, 43}};

// Runs both rows through one context that outlives the frames, which lets a press be judged
// against an earlier one. The answers for the rows are replaced in every frame, so they must be
// read before the next one.
struct PressRig {
    ui::Context ctx;
    double time = 10.0;
    std::uint8_t mode = kDoublePressFeedback;
    bool enabled = true;
    RowPress a, b;

    // One frame at `at` seconds with `events`; `focus_a` asks row A for focus.
    void frame(double at, std::vector<ui::Event> events, bool focus_a = false) {
        time = at;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {200, 100}};
        raw.events = std::move(events);
        (void)ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            ui::UiOptions options;
            options.disabled = !enabled;
            // The rows sit in a child region so that both can be disabled together through its
            // options.
            ui::Ui rows = u.new_child(options);
            const ui::Response ra = rows.interact(kRowA, ui::Id::from_text("row-a"), ui::Sense::clickable());
            const ui::Response rb = rows.interact(kRowB, ui::Id::from_text("row-b"), ui::Sense::clickable());
            if (focus_a) ra.request_focus();
            a = row_press_feedback(rows.ctx(), ra, mode);
            b = row_press_feedback(rows.ctx(), rb, mode);
        });
    }
    // The pointer is moved to the spot before the button goes down. Press and release are separate
    // lists so that a test can put them in separate frames and check each answer.
    static std::vector<ui::Event> press(ui::Pos2 at) {
        return {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)};
    }
    static std::vector<ui::Event> release(ui::Pos2 at) {
        return {ui::Event::button(at, ui::PointerButton::Primary, false)};
    }
};

struct Press {
    double at;
    ui::Pos2 where;
    std::uint32_t cue;  // 0: not pressed
};

// A cue of 25 marks a single press and 9 the second press of a double press. To pair, a press must
// come at most 0.5 seconds and at most 4 points after the last one, both limits included.
TEST(RowPressFeedback, PressSequences) {
    const ui::Pos2 a{40, 16};
    const ui::Pos2 b{40, 36};
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::vector<Press> presses;
    };
    // In the first case the second press is 0.4 seconds and 3 points away, so it pairs. The third
    // follows 0.3 seconds later on the same row but counts as single, because the pair is used up.
    // With another row between, B at 10.1 is 20 points from A and single, and B at 10.2 pairs with
    // it.
    const std::vector<Case> cases = {
        {"near and soon: a double press, which ends the pair",
         kDoublePressFeedback,
         {{10.0, a, 25}, {10.4, {a.x + 3, a.y}, 9}, {10.7, a, 25}}},
        {"single presses only", kSinglePressFeedback, {{10.0, a, 25}, {10.4, {a.x + 3, a.y}, 25}}},
        {"exactly half a second", kDoublePressFeedback, {{10.0, a, 25}, {10.5, a, 9}}},
        {"just past half a second", kDoublePressFeedback, {{10.0, a, 25}, {10.51, a, 25}}},
        {"4.5 points away", kDoublePressFeedback, {{10.0, a, 25}, {10.2, {a.x + 4.5f, a.y}, 25}}},
        {"exactly 4 points away", kDoublePressFeedback, {{10.0, a, 25}, {10.2, {a.x, a.y + 4}, 9}}},
        {"another row between", kDoublePressFeedback, {{10.0, a, 25}, {10.1, b, 25}, {10.2, b, 9}}},
        {"no feedback", kNoPressFeedback, {{10.0, a, 0}, {10.2, a, 0}}},
    };
    for (const Case& c : cases) {
        PressRig r;
        r.mode = c.mode;
        // An empty frame lays the rows out before the first press, so the press does not fall in
        // the very first frame.
        r.frame(9.0, {});
        for (const Press& p : c.presses) {
            r.frame(p.at, PressRig::press(p.where));
            const bool on_a = kRowA.contains(p.where);
            const RowPress got = on_a ? r.a : r.b;
            EXPECT_EQ(got.pressed, p.cue != 0) << c.what << " at " << p.at;
            // The cue is compared only for a press that counts; without feedback just the pressed
            // flag is checked.
            if (p.cue != 0) {
                EXPECT_EQ(got.cue, p.cue) << c.what << " at " << p.at;
            }
            EXPECT_FALSE((on_a ? r.b : r.a).pressed) << c.what << " at " << p.at;
            // The release answers nothing more.
            r.frame(p.at + 0.01, PressRig::release(p.where));
            // Feedback belongs to the press, so the frame in which the click completes must stay
            // silent, or a row would answer twice.
            EXPECT_FALSE(r.a.pressed || r.b.pressed) << c.what << " release at " << p.at;
        }
    }
}

TEST(RowPressFeedback, TheKeyboardPressesAndADisabledRowNever) {
    PressRig keys;
    // The focus is requested in one frame and Enter sent two frames later, when row A already
    // holds it.
    keys.frame(10.0, {}, true);
    keys.frame(10.1, {});
    keys.frame(10.2, {ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    EXPECT_EQ(keys.a, (RowPress{true, kRowPressCue}));
    EXPECT_FALSE(keys.b.pressed);

    PressRig disabled;
    disabled.enabled = false;
    disabled.frame(10.0, {});
    // The press lands well inside row A, so only the disabled state can keep it from answering.
    disabled.frame(10.1, PressRig::press({40, 16}));
    EXPECT_FALSE(disabled.a.pressed);
    disabled.frame(10.2, PressRig::release({40, 16}));
    EXPECT_FALSE(disabled.a.pressed);
}

}  // namespace
}  // namespace kx::client::frontend
