// The strip along the bottom of the window that tells of a failed save whose
// own page is not in view: drawn over every page of both looks and over a
// running match, read out at once by the screen reader, and kept until the
// person dismisses it or a later save of the same record succeeds; each
// record's failure has a strip of its own, stacked upwards. A strip of the
// same kind along the top tells of a member of the game data that its
// reader refused (a damaged sprite, image, mission or sound), and in the
// original look of the files the folder's check found missing or damaged.
// Both stand above any modal dialog: a dialog does not dim or block them,
// and a click on a strip is the strip's alone, so it neither reaches the
// page below nor counts as a click outside the dialog.
#include <algorithm>
#include <string>
#include <string_view>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/source/data_health.hpp"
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
constexpr float kSaveBannerButtonColumn = 90.0f;  // Dismiss at the strip's right end

// One strip over every page, at the window's bottom or top edge (`slot`
// strips away from it), with its text read out at once and a Dismiss button
// that empties the text.
void notice_strip(ui::Ui& root, std::string& text, std::string_view id_text, bool at_top, std::size_t slot = 0) {
    if (text.empty()) return;
    const ui::Context& ctx = root.ctx();
    const ui::Id banner = ui::Id::from_text(id_text);
    const ui::LayerId layer = ui::LayerId::notice(banner);
    const ui::Rect content = ctx.content_rect();
    const float away = kSaveBannerHeight * static_cast<float>(slot);
    const ui::Rect strip =
        at_top ? ui::Rect{{content.min.x, std::min(content.max.y, content.min.y + away)},
                          {content.max.x, std::min(content.max.y, content.min.y + away + kSaveBannerHeight)}}
               : ui::Rect{{content.min.x, std::max(content.min.y, content.max.y - away - kSaveBannerHeight)},
                          {content.max.x, std::max(content.min.y, content.max.y - away)}};
    // Over the page for the pointer too, so that Dismiss can be clicked.
    ctx.register_floating_area(layer, strip);
    ctx.add_shape(layer, strip, ui::Shape::rect_filled(strip, {}, ui::Color32::from_rgb(255, 236, 170)));
    ctx.add_shape(
        layer, strip,
        ui::Shape::rect_stroke(strip, {}, {1.0f, ui::Color32::from_rgb(138, 13, 34)}, ui::StrokeKind::Inside));

    // The text wraps in the strip's left part, in the strip's own dark red;
    // Dismiss keeps a column of its own at the right.
    const ui::Rect inner = strip.shrink(kSaveBannerMargin);
    const float text_right = std::max(inner.min.x + 1.0f, inner.max.x - kSaveBannerButtonColumn);
    ui::Ui contents = root.new_child(
        ui::UiOptions{banner, std::nullopt, layer, ui::Rect{inner.min, {text_right, inner.max.y}}, std::nullopt, false});
    contents.set_next_size(ui::Vec2{std::max(1.0f, text_right - inner.min.x), 0.0f});
    const ui::Response label =
        ui::Label(ui::WidgetText(text).with_colour(ui::Color32::from_rgb(138, 13, 34))).ui(contents);
    ctx.edit_accessible_node(label.id, [](ui::AccessNode& node) {
        node.live = ui::Live::Assertive;
        node.live_atomic = true;
    });
    ui::Ui button_column = root.new_child(ui::UiOptions{ui::Id::child_str(banner, "actions"), std::nullopt, layer,
                                                        ui::Rect{{text_right + kSaveBannerMargin, inner.min.y}, inner.max},
                                                        std::nullopt, false});
    ui::Button dismiss_button(ui::WidgetText("Dismiss"));
    dismiss_button.id = ui::Id::child_str(banner, "dismiss");
    const ui::Response dismiss = std::move(dismiss_button).ui(button_column);
    if (!dismiss.clicked) return;
    text.clear();
    // Gone from this frame on, so the next press there is the page's again.
    ctx.register_floating_area(layer, ui::Rect{strip.max, strip.min});
}

}  // namespace

void DesktopShell::save_failure_banner(ui::Ui& root) {
    for (std::size_t slot = 0; slot < save_failures.size(); ++slot) {
        SaveFailure& failure = save_failures[slot];
        const std::string id = "shell-save-failure-" + std::to_string(static_cast<int>(failure.record));
        notice_strip(root, failure.text, id, false, slot);
    }
    std::erase_if(save_failures, [](const SaveFailure& f) { return f.text.empty(); });
}

void DesktopShell::report_data_problems() {
    // The modern menu holds on its welcome page, which names the files; the
    // original look has no page that waits for a usable folder, so its first
    // page gets the strip before Play can be pressed.
    if (data_problems_reported || menu.modern_menus || !data_health || data_health->problems.empty()) return;
    data_problems_reported = true;
    report_damaged_data(source::data_health::report(*data_health));
}

float DesktopShell::damaged_data_strip_height() const { return damaged_data_notice.empty() ? 0.0f : kSaveBannerHeight; }

void DesktopShell::damaged_data_banner(ui::Ui& root) {
    notice_strip(root, damaged_data_notice, "shell-damaged-data", true);
}

}  // namespace kx::client::desktop
