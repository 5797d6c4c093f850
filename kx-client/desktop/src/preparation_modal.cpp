// The modal shown while a match is prepared on its worker: a dimmed backdrop,
// a grey panel with the stage read to the screen reader, and three ways to
// cancel (the button, Escape, a click on the backdrop after the opening frame).
#include <algorithm>
#include <cmath>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

#include "shell_modal.hpp"

namespace kx::client::desktop {

namespace {

// Stage 0 and stage 1 have their own text; every other value, 2 as much as 200, gets the last one.
std::string_view stage_text(std::uint8_t stage) {
    if (stage == 0) return "Checking match resources…";
    if (stage == 1) return "Preparing the landscape and teams…";
    return "Preparing match graphics…";
}

}  // namespace

// Runs once per frame and needs match_preparation to be set, since the stage is read through it.
void DesktopShell::preparation_modal(ui::Ui& root) {
    const ui::Context& ctx = root.ctx();
    const ui::Id modal = ui::Id::from_text("normal-match-preparation");
    const ShellModal m = begin_shell_modal(ctx, modal, ui::Vec2{480, 240});
    const ui::LayerId layer = m.layer;
    const ui::Rect content = m.content;
    const ui::Rect panel = m.box;
    // The click area spans the whole content, panel included, which is why the outside test
    // further down also checks the pointer against the panel.
    const ui::Response backdrop =
        ctx.interact(content, content, ui::Id::child_str(modal, "backdrop"), ui::Sense::clickable(), true, layer, {});
    const ui::Rect inner = panel.shrink(10.0f);
    ctx.add_shape(layer, content, ui::Shape::rect_filled(panel, {}, ui::Color32::from_rgb(192, 192, 192)));
    ctx.add_shape(layer, content,
                  ui::Shape::rect_stroke(panel, {}, {1.0f, ui::Color32::from_rgb(0, 0, 0)}, ui::StrokeKind::Inside));
    const std::string_view stage = stage_text(match_preparation->stage());
    ctx.register_widget(modal, panel, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(stage)));
    ctx.edit_accessible_node(modal, [&](ui::AccessNode& node) { node.description = std::string(stage); });

    ui::Ui contents = root.new_child(ui::UiOptions{modal, std::nullopt, layer, inner, std::nullopt, false});
    // Follows the window within limits: a content width of 300 gives 260, 800 gives 420, and 220
    // gives 200.
    const float label_width = std::clamp(content.width() - 40.0f, 200.0f, 420.0f);
    contents.set_next_size(ui::Vec2{label_width, 0.0f});
    ui::Label(ui::WidgetText("Your previous selections are retained until the match is ready.")).ui(contents);
    ui::Button cancel_button(ui::WidgetText("Cancel match preparation"));
    cancel_button.id = ui::Id::child_str(modal, "cancel");
    const ui::Response cancel = std::move(cancel_button).ui(contents);

    const ui::Rect used = contents.min_rect();
    // The added 20 restores the 10 shrunk from each side above. Contents of 420 by 50.2 give 440
    // by 71; the result is stored under m.size_id for a later frame.
    const ui::Vec2 next{std::max(80.0f, std::ceil(used.width() + 20.0f)),
                        std::max(32.0f, std::ceil(used.height() + 20.0f))};
    ctx.with_typed_values([&](ui::TypedValues& values) { values.insert_value(m.size_id, next); });

    bool escape = false;
    std::optional<ui::Pos2> pointer;
    ctx.with_input([&](ui::InputState& input) {
        // Consuming the key keeps a later reader of the same input from acting on this Escape too.
        escape = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape) > 0;
        pointer = input.pointer;
    });
    // Without a known pointer position a backdrop click does not count as outside.
    const bool outside = backdrop.clicked && m.frame > m.appeared_frame && pointer && !panel.contains(*pointer);
    if (!cancel.clicked && !escape && !outside) return;

    // A repeated cancel leaves the first request and its status text alone.
    if (!match_preparation->cancel_requested()) {
        match_preparation->request_cancel();
        match_preparation->status = "Match preparation cancelled. Previous selections are retained.";
    }
    if (match_preparation && match_preparation->owner) {
        // Copied before the reset destroys it. Clearing the owner first means control is claimed
        // back once, however often cancel is pressed.
        const ControlOwner owner = *match_preparation->owner;
        match_preparation->owner.reset();
        services->claim_results_control(*this, owner, match_preparation->status);
    }
}

}  // namespace kx::client::desktop
