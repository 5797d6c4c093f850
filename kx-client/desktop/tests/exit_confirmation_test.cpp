// The exit confirmation through the shell's frame: the window closes at the
// 0.6 s deadline after Yes whatever comes after, a press outside the box on
// its opening frame is ignored, Escape is consumed, and No gives focus back.
#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

// Records the cues the shell asks for, in order, so a test can tell which answer was taken and
// that an ignored click asked for none.
class CueServices : public ShellServices {
public:
    void request_frontend_cue(DesktopShell&, std::uint8_t cue) override { cues.push_back(cue); }
    std::vector<std::uint8_t> cues;
};

// Keeps the shell, the interface context and the last output alive across frames, since the
// dialog's state and focus carry over from one frame to the next. No storage or folders are given,
// so the shell starts on its defaults.
struct Exit {
    testkit::TempDir dir;
    testing::Rig rig;
    std::shared_ptr<CueServices> services = std::make_shared<CueServices>();
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    // Seconds, moved on by hand, so the deadline does not depend on real time.
    double clock = 10.0;
    Exit() {
        auto env = rig.environment(std::unexpected(std::string("none")), std::nullopt, std::nullopt);
        // Replaced before the shell is built and shared with it, so the test can go on reading the
        // cues.
        env.services = services;
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    ui::FrameOutput& frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.time = clock;
        raw.screen_rect = ui::Rect::from_min_size({0, 0}, {800, 600});
        raw.events = std::move(events);
        // The hook must see the input before it is moved into the context, which is where the
        // frame itself begins.
        shell->raw_input_hook(ctx, raw);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { shell->ui(u, {nullptr, 800, 600, false, false, false}); });
        return last;
    }
    // Closing is a command in the frame's output for viewport 0, the main window. It must be
    // looked for after each frame, because the next one replaces that output.
    bool closed() const {
        auto it = last.viewport_outputs.find(0);
        if (it == last.viewport_outputs.end()) return false;
        for (const auto& c : it->second.commands)
            if (std::holds_alternative<ui::ViewportCommand::Close>(c.value)) return true;
        return false;
    }
    // The move comes first so the pointer is already over the target when the button goes down.
    // Press and release share one frame.
    static std::vector<ui::Event> click_at(ui::Pos2 p) {
        return {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                ui::Event::button(p, ui::PointerButton::Primary, false)};
    }
};

// The 300 × 130 box centred in an 800 × 600 window: Yes and No on its last row.
constexpr ui::Pos2 kYes{354, 341};
// The box spans x 250 to 550 and y 235 to 365. The two points lie 46 to either side of the middle
// at x 400.
constexpr ui::Pos2 kNo{446, 341};
constexpr ui::Pos2 kOutside{20, 20};

TEST(ExitConfirmation, YesClosesTheWindowAtTheDeadlineEvenAfterNo) {
    Exit e;
    e.shell->open_exit_confirmation(e.ctx);
    e.frame(Exit::click_at(kOutside));  // the opening frame ignores a press outside
    EXPECT_EQ(e.shell->open_dialog, kExitDialog);
    e.frame(Exit::click_at(kYes));
    EXPECT_EQ(e.services->cues, std::vector<std::uint8_t>{2});
    ASSERT_TRUE(e.shell->quit_deadline);
    // The click came at 10.0, and 0.6 s later is 10.6.
    EXPECT_DOUBLE_EQ(*e.shell->quit_deadline, 10.6);
    e.clock = 10.3;
    e.frame(Exit::click_at(kNo));  // answers are ignored while quitting
    EXPECT_EQ(e.services->cues.size(), 1u);
    EXPECT_EQ(e.shell->open_dialog, kExitDialog);
    EXPECT_FALSE(e.closed());
    // A repaint within 50 ms is requested, so the deadline is noticed even when no input arrives.
    EXPECT_LE(e.last.viewport_outputs[0].repaint_delay, (ui::Duration{0, 50'000'000}));
    e.clock = 10.6;
    // No events are sent; reaching the deadline is enough to close.
    e.frame();
    EXPECT_TRUE(e.closed());
    EXPECT_EQ(e.shell->open_dialog, kNoDialog);
    EXPECT_FALSE(e.shell->quit_deadline);
}

TEST(ExitConfirmation, EscapeIsConsumedAndFocusGoesBack) {
    Exit e;
    const ui::Id exit_control = ui::Id::from_text("original-home-exit");
    e.ctx.set_focus(exit_control);
    e.shell->open_exit_confirmation(e.ctx);
    // Focus is cleared after opening, so the request found at the end can only come from what the
    // shell remembered when the dialog opened.
    e.ctx.set_focus(std::nullopt);
    ui::RawInput raw;
    raw.time = e.clock;
    raw.events = {ui::Event::key(ui::Key::Escape, true)};
    // Starts at 1, so a 0 afterwards proves that the count ran and found no Escape left after the
    // shell's own pass in the same frame.
    std::size_t left = 1;
    e.ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
        e.shell->ui(u, {nullptr, 800, 600, false, false, false});
        u.ctx().with_input(
            [&](ui::InputState& in) { left = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape); });
    });
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(e.shell->open_dialog, kNoDialog);
    EXPECT_EQ(e.services->cues, std::vector<std::uint8_t>{25});
    EXPECT_EQ(e.shell->home_focus_target, 9);
    std::optional<ui::Id> requested;  // the next frame, which draws the control again, focuses it
    e.ctx.with_memory([&](ui::Memory& m) { requested = m.focus_request; });
    EXPECT_EQ(requested, exit_control);
}

TEST(ExitConfirmation, APressOutsideOnALaterFrameClosesItWithTheBuiltInTexts) {
    Exit e;
    e.shell->open_exit_confirmation(e.ctx);
    // An idle frame uses up the opening frame, during which a press outside would be ignored.
    e.frame();
    std::vector<std::string> texts;
    for (const auto& s : e.last.shapes)
        if (const auto* t = s.shape.get_if<ui::Shape::Text>()) texts.emplace_back(t->galley->text());
    for (std::string_view want : {"Exit Davove 2", "Exit Davove 2?", "Yes", "No"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    e.frame(Exit::click_at(kOutside));
    EXPECT_EQ(e.shell->open_dialog, kNoDialog);

    // The menu bundle's table wins; an empty entry keeps the built-in text.
    e.shell->menu_texts.bundle = std::map<std::uint16_t, std::string>{{17, "Quitter"}, {140, ""}};
    EXPECT_EQ(e.shell->menu_texts.text(17, "Exit Davove 2"), "Quitter");
    EXPECT_EQ(e.shell->menu_texts.text(140, "Yes"), "Yes");
}

}  // namespace
}  // namespace kx::client::desktop
