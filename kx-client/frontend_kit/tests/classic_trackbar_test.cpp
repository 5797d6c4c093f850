// The classic trackbar: its limits with and without clamp, two keys in one
// frame, the logarithmic pointer mapping, equal bounds, a disabled bar and
// the caption with its value.
#include "kx/client/frontend_kit/classic_trackbar.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {
namespace {

struct BarRig {
    ui::Context ctx;
    ui::Response last;
    ui::FrameOutput out;
    BarRig() { ctx.set_accessibility_active(true); }
    void frame(std::uint8_t& value, std::uint8_t lo, std::uint8_t hi, bool clamp, std::vector<ui::Event> events = {},
               bool enabled = true, bool focus = false) {
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {400, 200}};
        raw.events = std::move(events);
        out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
            u.set_enabled(enabled);
            last = original_number_control(u, TrackbarSpec{"Volume", value, lo, hi, false, true, clamp});
            if (focus) last.request_focus();
        });
    }
    // Focuses the bar, then presses the keys in one frame.
    bool press(std::uint8_t& value, std::uint8_t lo, std::uint8_t hi, bool clamp, std::vector<ui::Key> keys) {
        frame(value, lo, hi, clamp, {}, true, true);
        std::vector<ui::Event> events;
        for (const ui::Key k : keys) events.push_back(ui::Event::key(k, true));
        frame(value, lo, hi, clamp, events);
        return last.changed;
    }
};

TEST(ClassicTrackbar, KeysStayWithinTheByteAndTheClampedRange) {
    struct Case {
        const char* name;
        std::uint8_t value, lo, hi;
        bool clamp;
        std::vector<ui::Key> keys;
        std::uint8_t expected;
        bool changed;
    };
    const Case cases[] = {
        {"0 left, no clamp", 0, 0, 255, false, {ui::Key::ArrowLeft}, 0, false},
        {"255 up, no clamp", 255, 0, 255, false, {ui::Key::ArrowUp}, 255, false},
        {"20 right, clamped to 20", 20, 10, 20, true, {ui::Key::ArrowRight}, 20, false},
        {"left and down: one step", 50, 0, 100, true, {ui::Key::ArrowLeft, ui::Key::ArrowDown}, 49, true},
        {"left and right: unchanged", 50, 0, 100, true, {ui::Key::ArrowLeft, ui::Key::ArrowRight}, 50, false},
        {"end", 3, 10, 20, true, {ui::Key::End}, 20, true},
        {"home", 30, 10, 20, false, {ui::Key::Home}, 10, true},
    };
    for (const Case& c : cases) {
        BarRig r;
        std::uint8_t v = c.value;
        EXPECT_EQ(r.press(v, c.lo, c.hi, c.clamp, c.keys), c.changed) << c.name;
        EXPECT_EQ(v, c.expected) << c.name;
    }
}

TEST(ClassicTrackbar, PointerMappingTextAndDisabledBar) {
    std::uint8_t v = 1;
    const TrackbarSpec log{"Level", v, 1, 100, true, false, true};
    EXPECT_NEAR(trackbar_pointer_value(log, 0.5), 10.0, 1e-9);
    const TrackbarSpec zero{"Level", v, 0, 100, true, false, true};
    EXPECT_NEAR(trackbar_pointer_value(zero, 0.5), 50.0, 1e-9);  // linear when a bound is 0
    EXPECT_EQ(trackbar_text("Volume", 7, true), "Volume 7");
    EXPECT_EQ(trackbar_text("Volume", 7, false), "Volume");

    BarRig r;
    std::uint8_t value = 7;
    r.frame(value, 0, 100, true);
    const ui::Pos2 at = r.last.rect.center();
    r.frame(value, 0, 100, true,
            {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)}, false);
    r.frame(value, 0, 100, true, {ui::Event::key(ui::Key::End, true)}, false);
    EXPECT_EQ(value, 7);
    ASSERT_TRUE(r.out.accessibility_update);
    const ui::AccessNode* node = r.out.accessibility_update->find(r.last.id);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->label, "Volume");
    EXPECT_EQ(node->numeric_range, (ui::NumericRange{0.0, 100.0, 1.0}));

    // The middle of an enabled bar.
    r.frame(value, 0, 100, true,
            {ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
    EXPECT_NEAR(value, 50, 1);
    EXPECT_TRUE(r.last.changed);
}

TEST(ClassicTrackbar, ScreenReaderRequestsStepAndSetTheValue) {
    const auto request = [](ui::Id target, std::uint32_t action, std::optional<double> value = std::nullopt) {
        ui::AccessibilityRequest r;
        r.target = target;
        r.action = action;
        if (value) r.data = *value;
        return ui::Event{ui::Event::AccessibilityAction{r}};
    };
    struct Case {
        const char* name;
        std::uint32_t action;
        std::optional<double> value;
        bool clamp, enabled;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"increment", ui::action::kIncrement, {}, true, true, 41},
        {"decrement", ui::action::kDecrement, {}, true, true, 39},
        {"set, rounded half away", ui::action::kSetValue, 12.5, true, true, 13},
        {"set past the maximum, clamped", ui::action::kSetValue, 90.0, true, true, 50},
        {"set past the byte, unclamped", ui::action::kSetValue, 300.0, false, true, 255},
        {"set a non-number", ui::action::kSetValue, std::nan(""), true, true, 40},
        {"disabled", ui::action::kIncrement, {}, true, false, 40},
    };
    for (const Case& c : cases) {
        BarRig r;
        std::uint8_t value = 40;
        r.frame(value, 10, 50, c.clamp);
        r.frame(value, 10, 50, c.clamp, {request(r.last.id, c.action, c.value)}, c.enabled);
        EXPECT_EQ(value, c.expected) << c.name;
        EXPECT_EQ(r.last.changed, c.expected != 40) << c.name;
        const ui::AccessNode* node = r.out.accessibility_update->find(r.last.id);
        ASSERT_TRUE(node) << c.name;
        EXPECT_EQ(node->numeric_value, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kx::client::frontend
