// The strip along the bottom of the window that tells of a failed save whose
// own page is not in view: drawn over every page of both looks and over a
// running match, read out at once by the screen reader, and kept until the
// person dismisses it or another failure takes its place.
#include <algorithm>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::desktop {

namespace {

constexpr float kSaveBannerMargin = 8.0f;
constexpr float kSaveBannerHeight = 80.0f;

}  // namespace

void DesktopShell::save_failure_banner(ui::Ui& root) {
    if (save_failure.empty()) return;
    const ui::Context& ctx = root.ctx();
    const ui::Id banner = ui::Id::from_text("shell-save-failure");
    const ui::LayerId layer = ui::LayerId::floating(banner);
    const ui::Rect content = ctx.content_rect();
    const float top = std::max(content.min.y, content.max.y - kSaveBannerHeight);
    const ui::Rect strip{{content.min.x, top}, content.max};
    // Over the page for the pointer too, so that Dismiss can be clicked.
    ctx.register_floating_area(layer, strip);
    ctx.add_shape(layer, strip, ui::Shape::rect_filled(strip, {}, ui::Color32::from_rgb(255, 236, 170)));
    ctx.add_shape(
        layer, strip,
        ui::Shape::rect_stroke(strip, {}, {1.0f, ui::Color32::from_rgb(138, 13, 34)}, ui::StrokeKind::Inside));

    ui::Ui contents = root.new_child(
        ui::UiOptions{banner, std::nullopt, layer, strip.shrink(kSaveBannerMargin), std::nullopt, false});
    contents.set_next_size(ui::Vec2{std::max(1.0f, strip.width() - 2.0f * kSaveBannerMargin), 0.0f});
    const ui::Response text = ui::Label(ui::WidgetText(save_failure)).ui(contents);
    ctx.edit_accessible_node(text.id, [](ui::AccessNode& node) {
        node.live = ui::Live::Assertive;
        node.live_atomic = true;
    });
    ui::Button dismiss_button(ui::WidgetText("Dismiss"));
    dismiss_button.id = ui::Id::child_str(banner, "dismiss");
    const ui::Response dismiss = std::move(dismiss_button).ui(contents);
    if (dismiss.clicked) save_failure.clear();
}

}  // namespace kx::client::desktop
