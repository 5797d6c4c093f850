// The floating "Game control settings" window of the match page, in the
// steps of one frame: its rectangle from memory, the drags of its title row
// and grip, the panel in a scrolling body, the frame grown to hold it, and
// the rectangle kept inside the content area and stored again.
#include "kx/client/match_ui/game_control_settings_window.hpp"

#include <algorithm>
#include <optional>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/match_ui/match_page_view.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::match_ui {

namespace {

constexpr float kInset = 12.0f;
constexpr float kTitleHeight = 28.0f;
constexpr float kCloseSide = 24.0f;
constexpr float kGrip = 16.0f;
// The floor for a resize by the grip. It gives way where the content area ends sooner, as
// resize_controls_window() shows.
constexpr ui::Vec2 kSmallest{120.0f, 100.0f};

// Derived from the title, and the ids of the geometry, title drag, grip and close box derive from
// it in turn. A new title therefore no longer finds the rectangle stored under the old one.
ui::Id window_id() { return ui::Id::from_text(kControlsWindowTitle); }

// Step 8: the close box.
void close_window(MatchPageView& view) {
    desktop::ControlsState& c = view.controls;
    c.controls_window_open = false;
    c.end_captures();
    // Closing drops edits that were not applied: the draft goes back to the settings in force,
    // after any running capture has been ended.
    c.draft = c.applied;
}

}  // namespace

// Centred, with a width of 80 to 400 and three fifths of the height, but at least 120. A content
// area of 1000 by 600 at the origin gives 400 by 360 with its corner at (300, 120).
ui::Rect controls_window_first_rect(ui::Rect content) {
    const float width = std::clamp(content.width() - 48.0f, 80.0f, 400.0f);
    const float height = std::max(content.height() * 3.0f / 5.0f, 120.0f);
    const ui::Pos2 c = content.center();
    return ui::Rect::from_min_size({c.x - width / 2.0f, c.y - height / 2.0f}, {width, height});
}

// Pushes back only at the left and top edges, which keeps the title row's start in reach; the
// window may run past the right and bottom. With the content starting at x 0, a drag to x -15 is
// moved back by 15. A zero delta makes this a pure clamp.
ui::Rect drag_controls_window(ui::Rect rect, ui::Vec2 delta, ui::Rect content) {
    rect = rect.translate(delta);
    return rect.translate({std::max(0.0f, content.min.x - rect.min.x), std::max(0.0f, content.min.y - rect.min.y)});
}

// The top-left corner stays put. The smallest size is applied first and the content edge last, so
// the edge wins: with the left side at 300 and the content ending at 380, the corner goes to 420
// and then back to 380.
ui::Rect resize_controls_window(ui::Rect rect, ui::Vec2 delta, ui::Rect content) {
    ui::Pos2 corner = rect.max + delta;
    corner.x = std::min(std::max(corner.x, rect.min.x + kSmallest.x), content.max.x);
    corner.y = std::min(std::max(corner.y, rect.min.y + kSmallest.y), content.max.y);
    return {rect.min, corner};
}

void game_control_settings_window(MatchPageView& view, ui::Ui& page) {
    if (!view.controls.controls_window_open) return;
    const ui::Context& ctx = page.ctx();
    const ui::Id id = window_id();
    const ui::Id geometry_id = ui::Id::child_str(id, "window-geometry");
    const ui::Rect content = ctx.content_rect();

    // Step 1: the remembered rectangle, or the first one.
    std::optional<ui::Rect> stored;
    ctx.with_typed_values([&](ui::TypedValues& v) { stored = v.get_value<ui::Rect>(geometry_id); });
    ui::Rect rect = stored.value_or(controls_window_first_rect(content));
    // A window stored while the content area was wider is narrowed to fit. The inner max keeps the
    // upper bound from falling below 80, as std::clamp requires.
    rect.max.x = rect.min.x + std::clamp(rect.width(), 80.0f, std::max(content.width(), 80.0f));
    const ui::Rect before = rect;

    // Steps 2, 3 and 6: the title row and the grip move the rectangle.
    const ui::LayerId layer = ui::LayerId::floating(id);
    const ui::Rect inner = rect.shrink(kInset);
    // The drag area stops short of the close box, so that a press on the box does not start a
    // drag.
    const float title_width = std::max(inner.width() - kCloseSide, 40.0f);
    const ui::Rect title = ui::Rect::from_min_size(inner.min, {title_width, kTitleHeight});
    const ui::Response drag =
        ctx.interact(title, content, ui::Id::child_str(id, "title-drag"), ui::Sense::draggable(), true, layer, {});
    if (drag.dragged) rect = drag_controls_window(rect, drag.drag_delta, content);
    // Taken from the rectangle after the title drag, so the grip follows a window moved in this
    // same frame.
    const ui::Rect grip{rect.max - ui::Vec2{kGrip, kGrip}, rect.max};
    const ui::Response resize =
        ctx.interact(grip, content, ui::Id::child_str(id, "resize"), ui::Sense::draggable(), true, layer, {});
    if (resize.dragged) rect = resize_controls_window(rect, resize.drag_delta, content);
    ctx.register_floating_area(layer, rect);

    // Steps 2, 4 and 5: the frame, the title, the close box and the body.
    const std::size_t fill = ctx.add_shape(layer, content, ui::Shape::rect_filled(rect, {}, {}));
    const std::size_t stroke = ctx.add_shape(layer, content, ui::Shape::rect_filled(rect, {}, {}));
    ui::UiOptions options;
    options.id = id;
    options.layer = layer;
    options.max_rect = rect.shrink(kInset);
    ui::Ui window = ui::Ui::create(ctx, id, options);
    const ui::Style& style = window.style();
    const ui::Rect moved_title = ui::Rect::from_min_size(rect.shrink(kInset).min, {title_width, kTitleHeight});
    window.painter().text({moved_title.min.x + 3.0f, moved_title.center().y}, ui::kTextAlignLeftCenter,
                          std::string(kControlsWindowTitle), ui::FontId::proportional(18.0f), style.text_color());
    ui::UiOptions close_options;
    close_options.id = ui::Id::child_str(id, "close");
    close_options.max_rect = ui::Rect::from_min_size({moved_title.max.x, moved_title.min.y}, {kCloseSide, kCloseSide});
    ui::Ui close_region = window.new_child(close_options);
    ui::Button close_box(ui::WidgetText("\u00d7"));
    close_box.min_size = {kCloseSide, kCloseSide};
    // Only noted here and acted on at the very end, so the body is still drawn with the draft as
    // it was.
    const bool closed = std::move(close_box).ui(close_region).clicked;
    window.set_cursor({window.max_rect().min.x, moved_title.max.y});
    window.reserve({0.0f, 0.0f});
    ui::ScrollAreaOptions scroll;
    // What is left between the title row and the bottom inset, but at least 1, so a very low
    // window still passes a positive height.
    scroll.max_height = std::max(rect.max.y - kInset - moved_title.max.y, 1.0f);
    ui::ScrollArea(scroll).show(window, [&](ui::Ui& body) { view.controls_panel(body); });
    // The frame grows to hold what was drawn and does not shrink here, so a height chosen with the
    // grip stays when the contents need less.
    rect.max.y = std::max(rect.max.y, window.min_rect().max.y + kInset);
    ctx.set_shape(fill, ui::Shape::rect_filled(rect, {}, style.panel_fill));
    ctx.set_shape(stroke, ui::Shape::rect_stroke(rect, {}, style.noninteractive.bg_stroke, ui::StrokeKind::Inside));
    const ui::Painter grip_painter = ctx.layer_painter(layer);
    grip_painter.line_segment({rect.max.x - kGrip, rect.max.y}, {rect.max.x, rect.max.y - kGrip},
                              ui::Stroke{1.0f, style.text_color()});

    // Step 7: the top-left corner inside the content area, then stored.
    rect = drag_controls_window(rect, {}, content);
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(geometry_id, rect); });
    // A drag, resize or growth changed the rectangle after parts of this frame had used the old
    // one, so another frame is asked for.
    if (rect != before) ctx.request_repaint();
    // Comes after the rectangle is stored, so a window opened again finds its last place.
    if (closed) close_window(view);
}

}  // namespace kx::client::match_ui
