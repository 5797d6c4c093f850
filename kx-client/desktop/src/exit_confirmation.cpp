// The exit confirmation of the home page, drawn like one of the original
// frontend's message boxes: Yes closes the window 0.6 s later so that the
// confirmation sound can play; No, Escape or a press outside the box closes
// the dialog and gives focus back.
#include <algorithm>
#include <cmath>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/modal_presence.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

#include "shell_modal.hpp"

namespace kx::client::desktop {

namespace {

constexpr double kQuitDelay = 0.6;
constexpr double kQuitRepaint = 0.05;
constexpr std::uint8_t kConfirmCue = 2;
constexpr std::uint8_t kCloseCue = 25;
constexpr std::uint8_t kHomeExitControl = 9;

ui::Duration seconds(double s) {
    const auto ns = static_cast<std::uint64_t>(std::max(0.0, s) * 1e9);
    return {ns / 1'000'000'000, static_cast<std::uint32_t>(ns % 1'000'000'000)};
}

}  // namespace

void DesktopShell::open_exit_confirmation(const ui::Context& ctx) {
    // A second request would take the confirmation's own focus as the one to give back.
    if (open_dialog == kExitDialog) return;
    quit_deadline.reset();
    open_dialog = kExitDialog;
    dialog_return_focus = ctx.focused();
}

void DesktopShell::quit_confirmation(ui::Ui& root) {
    const ui::Context& ctx = root.ctx();
    double clock = 0.0;
    ctx.with_input([&](ui::InputState& input) { clock = input.time; });
    if (quit_deadline) {
        if (clock >= *quit_deadline) {
            quit_deadline.reset();
            open_dialog = kNoDialog;
            dialog_return_focus.reset();
            source_worker.cancel();
            ctx.send_viewport_cmd({ui::ViewportCommand::Close{}});
            return;
        }
        ctx.request_repaint_after(seconds(std::min(*quit_deadline - clock, kQuitRepaint)));
    }

    const std::string title = menu_texts.text(17, "Exit Davove 2");
    const std::string question = menu_texts.text(2140, "Exit Davove 2?");
    const std::string yes_text = menu_texts.text(140, "Yes");
    const std::string no_text = menu_texts.text(141, "No");
    // Template 327 of the menu bundle names Yes the default and No the cancel
    // button, the same roles the dialog has without it.

    const ui::Id modal = ui::Id::from_text("original-home-exit-confirmation");
    const ShellModal m = begin_shell_modal(ctx, modal, ui::Vec2{300, 130});
    const ui::LayerId layer = m.layer;
    const ui::Rect box = m.box;
    const ui::Pos2 c = box.center();
    const ui::Rect inner = box.shrink(12.0f);
    ui::Ui contents = root.new_child(ui::UiOptions{modal, std::nullopt, layer, inner, std::nullopt, false});
    const float line = 20.0f;
    const float button_width = std::max(1.0f, std::min(80.0f, (inner.width() - 12.0f) / 2.0f));
    const ui::Rect title_rect = ui::Rect::from_min_size(inner.min, {inner.width(), line});
    const ui::Rect question_rect =
        ui::Rect::from_min_size({inner.min.x, inner.min.y + line + 6.0f}, {inner.width(), line});
    const float button_y = std::max(question_rect.max.y + 8.0f, inner.max.y - 24.0f);
    const ui::Rect yes_rect = ui::Rect::from_min_size({c.x - button_width - 6.0f, button_y}, {button_width, 24.0f});
    const ui::Rect no_rect = ui::Rect::from_min_size({c.x + 6.0f, button_y}, {button_width, 24.0f});
    frontend::frontend_ui::default_font_label(contents, title_rect, title);
    frontend::frontend_ui::default_font_label(contents, question_rect, question);
    const ui::Response yes =
        frontend::frontend_ui::default_font_caption_button(contents, yes_rect, "exit-yes", yes_text, false);
    const ui::Response no =
        frontend::frontend_ui::default_font_caption_button(contents, no_rect, "exit-no", no_text, false);
    ctx.with_typed_values([&](ui::TypedValues& values) { values.insert_value(m.size_id, ui::Vec2{300, 130}); });

    if (quit_deadline) return;  // quitting: answers are ignored
    auto [escape, outside] = frontend::modal_dismissal_input(ctx, box);
    outside = outside && m.frame > m.appeared_frame;
    answer_exit_confirmation(ctx, yes.clicked, no.clicked || escape || outside);
}

void DesktopShell::answer_exit_confirmation(const ui::Context& ctx, bool yes, bool no) {
    if (yes) {
        services->request_frontend_cue(*this, kConfirmCue);
        double clock = 0.0;
        ctx.with_input([&](ui::InputState& input) { clock = input.time; });
        quit_deadline = clock + kQuitDelay;
        ctx.request_repaint();
        return;
    }
    if (!no) return;
    services->request_frontend_cue(*this, kCloseCue);
    open_dialog = kNoDialog;
    if (page() == ShellPage::Home) home_focus_target = kHomeExitControl;
    // The remembered control takes focus on the next frame, when it is drawn again.
    if (auto focus = std::exchange(dialog_return_focus, std::nullopt))
        ctx.with_memory([&](ui::Memory& memory) { memory.focus_request = *focus; });
}

}  // namespace kx::client::desktop
