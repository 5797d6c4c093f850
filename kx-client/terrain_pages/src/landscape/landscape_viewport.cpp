// Every input moves one offset, clamped at the end of each step into the
// part the image leaves beyond the view; the view, the overview and the two
// bars only read and write it. While a terrain job runs the inputs are
// ignored and everything is still drawn.
#include "kx/client/terrain_pages/landscape/landscape_viewport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_pages/landscape/appearance_preview.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/trackbar.hpp"

namespace kx::client::terrain_pages {

namespace {

// Taken off the right and the bottom of the area. Each bar also stops this far short of the shared
// corner, which leaves a square there that belongs to neither.
constexpr float kBarThickness = 15.0f;
// Image pixels per arrow key, used both by the image keys and by the vertical bar.
constexpr std::int32_t kKeyStep = 10;
// The vertical thumb has this fixed length whatever share of the image is in view.
constexpr float kThumbLength = 12.0f;
constexpr ui::Color32 kBarFace{245, 245, 245, 255};
constexpr std::string_view kViewportHelp =
    "Landscape image. Arrow keys pan; Page Up and Page Down move one view; Home and End reach the image edges.";
constexpr std::string_view kOverviewHelp =
    "Landscape overview. Click a point to center it; arrow keys pan, Home and End reach the edges. Activation "
    "centers the image.";

// Takes 64 bits so that callers can add and multiply before the limit is applied. A negative max
// is treated as 0, because std::clamp needs its lower bound not to exceed its upper one. With a
// max of 500, -30 becomes 0 and 900 becomes 500.
std::int32_t clamp_axis(std::int64_t v, std::int32_t max) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max(max, 0)));
}

ViewPoint clamp_offset(std::int64_t x, std::int64_t y, ViewPoint max) {
    return {clamp_axis(x, max.x), clamp_axis(y, max.y)};
}

// A plain cast would round toward zero and make the pixel at zero twice as wide: -0.5 must become
// -1, not 0. Negative positions occur when a drag leaves the overview on the left or at the top.
ViewPoint floored(ui::Pos2 p) {
    return {static_cast<std::int32_t>(std::floor(p.x)), static_cast<std::int32_t>(std::floor(p.y))};
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
std::int32_t round_half_away(double v) { return static_cast<std::int32_t>(std::round(v)); }

// The press, the release and the keys of this frame as the pointer rules read them.
struct FrameInput {
    bool pressed = false;
    bool released = false;
    bool activate_key = false;
};

// Gathers the primary button's press and release and, if the caller's control has the focus, the
// activation keys. Without focus the keys are left for others.
FrameInput frame_input(const ui::Context& ctx, bool focused) {
    FrameInput f;
    ctx.with_input([&](ui::InputState& in) {
        f.pressed = in.button_pressed(ui::PointerButton::Primary);
        for (const ui::Event& e : in.events) {
            if (const auto* b = e.get_if<ui::Event::PointerButton>();
                b && b->button == ui::PointerButton::Primary && !b->pressed)
                f.released = true;
        }
        // The counts are added rather than joined with ||, so both keys are consumed even when the
        // first was already pressed.
        if (focused)
            f.activate_key = in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Enter) +
                                 in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Space) >
                             0;
    });
    return f;
}

// Built once a frame by landscape_viewport and read by all the input and drawing helpers. image,
// view and max are in image pixels, which equal points in the main view; the two rectangles are in
// screen points.
struct Geometry {
    ViewPoint image;
    ViewPoint view;
    // The largest offset on each axis, 0 where the whole image fits into the view.
    ViewPoint max;
    ui::Rect view_rect;
    ui::Rect picture;  // the overview's
    // The picture's size in whole points, at least 1 on each axis because overview_pointer divides
    // by it.
    ViewPoint overview;
};

// Drags the image by hand: the offset changes by the pointer's movement since the last frame, so
// the picked point stays under the pointer until an edge is reached.
void view_pointer(desktop::TerrainPanel& t, const ui::Response& r, const Geometry& g, bool enabled) {
    // Ending the drag here keeps a button held through a job from jumping the image afterwards by
    // all the movement made in between.
    if (!enabled) {
        t.view_drag = false;
        return;
    }
    if (r.pointer_down) {
        if (r.pointer_pos) {
            const ViewPoint p = floored(*r.pointer_pos);
            // Asked without focus, so that Enter and Space are not consumed on behalf of the main
            // view. The frame of the press only records the starting point.
            if (frame_input(r.ctx, false).pressed) {
                r.request_focus();
                t.view_drag = true;
                t.view_drag_last = p;
            } else if (t.view_drag) {
                // The offset runs against the pointer: moving from 100 to 108 takes an offset of
                // 50 to 42, which shifts the image 8 to the right.
                t.view_offset =
                    clamp_offset(std::int64_t{t.view_offset.x} - (std::int64_t{p.x} - t.view_drag_last.x),
                                 std::int64_t{t.view_offset.y} - (std::int64_t{p.y} - t.view_drag_last.y), g.max);
                // Updated even when the offset was stopped at an edge, so the image follows at
                // once when the pointer turns back.
                t.view_drag_last = p;
            }
            (void)r.on_hover_cursor(ui::CursorIcon::Move);
        }
    } else {
        t.view_drag = false;
    }
    if (r.clicked) r.request_focus();
}

// Tests the pointer position itself, so the wheel works over the view without focus or a click.
void view_wheel(desktop::TerrainPanel& t, const ui::Context& ctx, const Geometry& g) {
    ctx.with_input([&](ui::InputState& in) {
        if (!in.pointer || !g.view_rect.contains(*in.pointer)) return;
        const ui::Vec2 d = in.scroll_delta;
        if (d.x == 0.0f && d.y == 0.0f) return;
        // Fractions are cut toward zero to keep the offset whole: a delta of -3.7 adds 3.
        t.view_offset = clamp_offset(std::int64_t{t.view_offset.x} - static_cast<std::int64_t>(std::trunc(d.x)),
                                     std::int64_t{t.view_offset.y} - static_cast<std::int64_t>(std::trunc(d.y)), g.max);
        // Cleared so that whatever reads the wheel later in the frame does not scroll as well.
        in.scroll_delta = {};
    });
}

// A press outside the outline centres the view on that point, a press inside just takes hold of
// it, and both can continue as a drag. With the button up, keyboard or other activation centres
// the image.
void overview_pointer(desktop::TerrainPanel& t, const ui::Response& r, const Geometry& g, bool enabled) {
    const FrameInput input = frame_input(r.ctx, enabled && r.has_focus());
    if (enabled && r.pointer_down && r.pointer_pos) {
        // Made relative to the picture's corner, which is why the outline below is computed from
        // an origin of zero.
        const ViewPoint p = floored(*r.pointer_pos - g.picture.min.to_vec2());
        if (input.pressed) {
            r.request_focus();
            const ui::Rect outline = overview_view_rect({0.0f, 0.0f}, g.overview, g.image, g.view, t.view_offset);
            const bool inside = static_cast<float>(p.x) >= outline.min.x && static_cast<float>(p.x) <= outline.max.x &&
                                static_cast<float>(p.y) >= outline.min.y && static_cast<float>(p.y) <= outline.max.y;
            // Scales the point up to image pixels and steps back half a view. With an image 1000
            // wide, an overview 200 wide and a view of 300, a press at 120 gives 600 - 150 = 450.
            if (!inside)
                t.view_offset = clamp_offset(std::int64_t{p.x} * g.image.x / g.overview.x - g.view.x / 2,
                                             std::int64_t{p.y} * g.image.y / g.overview.y - g.view.y / 2, g.max);
            t.overview_drag = true;
            t.overview_drag_last = p;
        } else if (t.overview_drag) {
            // Here the outline follows the pointer, so the sign is the reverse of a drag in the
            // main view. With the image five times as wide as the overview, 4 points to the right
            // give dx = -20, and subtracting it adds 20 to the offset.
            const std::int32_t dx = (t.overview_drag_last.x - p.x) * g.image.x / g.overview.x;
            const std::int32_t dy = (t.overview_drag_last.y - p.y) * g.image.y / g.overview.y;
            t.view_offset = clamp_offset(std::int64_t{t.view_offset.x} - dx, std::int64_t{t.view_offset.y} - dy, g.max);
            t.overview_drag_last = p;
        } else {
            // The button is held but no drag is on record, as when the controls were disabled in
            // between. The drag starts from this point without moving the view.
            t.overview_drag = true;
            t.overview_drag_last = p;
        }
        (void)r.on_hover_cursor(ui::CursorIcon::Move);
        return;
    }
    t.overview_drag = false;
    // A click that comes with a release was made by the pointer, and its press has already placed
    // the view. Without the test on the release, each such click would throw the view to the
    // centre of the image.
    const bool activated = input.activate_key || (r.clicked && !input.released);
    if (enabled && activated) {
        r.request_focus();
        // Half of the largest offset centres the view: 700 gives 350, and an axis that fits stays
        // at 0.
        t.view_offset = {g.max.x / 2, g.max.y / 2};
    }
}

// The black stroke goes down first and the white frame after it, so the white stays on top where
// they meet.
void focus_marks(ui::Ui& ui, const ui::Response& r, ui::Rect rect) {
    if (!r.has_focus()) return;
    ui.painter().rect_stroke(rect.shrink(2.0f), ui::CornerRadius{}, {3.0f, ui::Color32::kBlack},
                             ui::StrokeKind::Middle);
    frontend::paint_original_focus_frame(ui, r, ui::Color32::kWhite, false);
}

// Lays a library trackbar along the bottom edge and lets it edit a copy of the horizontal offset.
void horizontal_bar(desktop::TerrainPanel& t, ui::Ui& ui, ui::Rect area, const Geometry& g, bool enabled,
                    const frontend::Layout& layout) {
    const ui::Rect strip{{area.min.x, area.max.y - kBarThickness}, {area.max.x - kBarThickness, area.max.y}};
    ui::Ui child =
        ui::child_region(ui, ui::Id::from_str_index("landscape-scrollbar", 0), strip, {.disabled = !enabled});
    frontend::frontend_ui::apply_classic_style(child);
    // Works on a fresh copy of the style, so the slider's width and height change for this child
    // alone.
    auto style = std::make_shared<ui::Style>(child.style());
    style->slider_width = strip.width();
    style->interact_size.y = strip.height();
    child.set_style(std::move(style));
    std::int32_t x = t.view_offset.x;
    ui::Trackbar bar(x, 0, g.max.x);
    bar.label = std::string(kHorizontalBarLabel);
    bar.clamp = true;
    const ui::Response r = ui::trackbar(child, bar);
    frontend::paint_original_focus_frame(child, r, ui::Color32::kBlack, true);
    layout.register_control(kViewportControl, r);
    // The copy is written back only while input is allowed, and clamped again so the offset keeps
    // its range.
    if (enabled) t.view_offset.x = clamp_axis(x, g.max.x);
}

// Handles its own pointer, keys, painting and accessibility instead of using the library trackbar.
// Input comes first and drawing second, so the thumb shows this frame's position.
void vertical_bar(desktop::TerrainPanel& t, ui::Ui& ui, ui::Rect area, const Geometry& g, bool enabled,
                  const frontend::Layout& layout) {
    const ui::Rect strip{{area.max.x - kBarThickness, area.min.y}, {area.max.x, area.max.y - kBarThickness}};
    ui::Ui child =
        ui::child_region(ui, ui::Id::from_str_index("landscape-scrollbar", 1), strip, {.disabled = !enabled});
    frontend::frontend_ui::apply_classic_style(child);
    const ui::Response r = child.interact(
        strip, ui::Id::with(child.id(), std::string_view("vertical-landscape-scrollbar")), ui::Sense::click_and_drag());
    double y = t.view_offset.y;
    if (enabled) {
        if ((r.pointer_down || r.dragged || r.clicked) && r.pointer_pos) {
            // The pointer's place along the strip sets the offset directly: 50 points down a strip
            // of 200 with a max of 700 gives 0.25 * 700 = 175. The lower limit of 1 on the height
            // avoids a division by zero.
            const double along = std::clamp(
                static_cast<double>(r.pointer_pos->y - strip.min.y) / std::max(strip.height(), 1.0f), 0.0, 1.0);
            y = round_half_away(along * g.max.y);
            r.request_focus();
        }
        // Rounded again after the helper has changed y, so the offset stays a whole pixel.
        if (ui::widgets::numeric::consume_numeric_actions(child, r.id, y, kKeyStep)) y = round_half_away(y);
        // These keys are consumed, unlike those in landscape_keyboard_pan. y may leave the range
        // for a moment: ArrowUp at 5 gives -5, which the clamp below turns into 0.
        if (r.has_focus()) {
            child.ctx().with_input([&](ui::InputState& in) {
                if (in.count_and_consume_key(ui::Modifiers::none(), ui::Key::ArrowUp) > 0) y -= kKeyStep;
                if (in.count_and_consume_key(ui::Modifiers::none(), ui::Key::ArrowDown) > 0) y += kKeyStep;
                if (in.count_and_consume_key(ui::Modifiers::none(), ui::Key::Home) > 0) y = 0;
                if (in.count_and_consume_key(ui::Modifiers::none(), ui::Key::End) > 0) y = g.max.y;
            });
        }
        t.view_offset.y = clamp_axis(static_cast<std::int64_t>(y), g.max.y);
    }
    frontend::paint_classic_bevel(child.painter(), strip, true, kBarFace);
    // With nothing to scroll, max is 0; the thumb then rests at the top and the division is
    // skipped.
    const float along = g.max.y > 0 ? static_cast<float>(t.view_offset.y) / static_cast<float>(g.max.y) : 0.0f;
    // The thumb travels the strip less its own length. In a strip of 200, half the range puts its
    // top at 0.5 * 188 = 94.
    const float top = strip.min.y + along * std::max(strip.height() - kThumbLength, 0.0f);
    frontend::paint_classic_bevel(
        child.painter(),
        ui::Rect::from_min_size({strip.min.x + 2.0f, top}, {std::max(strip.width() - 4.0f, 1.0f), kThumbLength}), false,
        kBarFace);
    ui::WidgetInfo info =
        ui::WidgetInfo::labelled(ui::WidgetType::Trackbar, r.interactive, std::string(kVerticalBarLabel));
    info.value = static_cast<double>(t.view_offset.y);
    child.ctx().register_widget(r.id, strip, std::move(info));
    child.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
        // Publishes the same range and step that the keys use, so assistive tools see limits
        // matching the real offset.
        n.numeric_range = ui::NumericRange{0.0, static_cast<double>(g.max.y), static_cast<double>(kKeyStep)};
    });
    frontend::paint_original_focus_frame(child, r, ui::Color32::kBlack, true);
    // Both bars register under the same control number as the main view.
    layout.register_control(kViewportControl, r);
}

}  // namespace

// Moves the offset by this frame's keys when the given response has the focus, and reports whether
// it changed. landscape_viewport calls it for the view and for the overview, so the focused one of
// the two does the panning.
bool landscape_keyboard_pan(ViewPoint& offset, const ui::Context& ctx, const ui::Response& response, ViewPoint image,
                            ViewPoint view) {
    if (!response.has_focus()) return false;
    bool left = false, right = false, up = false, down = false, page_up = false, page_down = false, home = false,
         end = false;
    ctx.with_input([&](ui::InputState& in) {
        // Events are read without being consumed, and each key only sets a flag, so several
        // presses of one key within a frame count as one step.
        for (const ui::Event& e : in.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (k == nullptr || !k->pressed) continue;
            switch (k->key) {
                case ui::Key::ArrowLeft: left = true; break;
                case ui::Key::ArrowRight: right = true; break;
                case ui::Key::ArrowUp: up = true; break;
                case ui::Key::ArrowDown: down = true; break;
                case ui::Key::PageUp: page_up = true; break;
                case ui::Key::PageDown: page_down = true; break;
                case ui::Key::Home: home = true; break;
                case ui::Key::End: end = true; break;
                default: break;
            }
        }
    });
    const ViewPoint max{std::max(image.x - view.x, 0), std::max(image.y - view.y, 0)};
    const ViewPoint before = offset;
    std::int64_t x = offset.x, y = offset.y;
    // Opposite keys cancel out. The page keys move by the height of the view and act on the
    // vertical axis alone.
    x += (right ? kKeyStep : 0) - (left ? kKeyStep : 0);
    y += (down ? kKeyStep : 0) - (up ? kKeyStep : 0);
    y += (page_down ? view.y : 0) - (page_up ? view.y : 0);
    offset = clamp_offset(x, y, max);
    // Home and End set both axes outright and override the steps above; if both were pressed, End
    // wins.
    if (home) offset = {0, 0};
    if (end) offset = max;
    return offset.x != before.x || offset.y != before.y;
}

// Maps the visible part of the image onto the overview. The hit test in overview_pointer and the
// painted outline both come from here, so they agree. Image 1000, overview 200, view 300 and
// offset 450 give a left edge of 90 and a width of 60.
ui::Rect overview_view_rect(ui::Pos2 origin, ViewPoint overview, ViewPoint image, ViewPoint view, ViewPoint offset) {
    const std::int64_t w = std::max(image.x, 1);
    const std::int64_t h = std::max(image.y, 1);
    const auto left = static_cast<float>(std::int64_t{offset.x} * overview.x / w);
    const auto top = static_cast<float>(std::int64_t{offset.y} * overview.y / h);
    // At least one point in size, so that the outline of a tiny view on a huge image does not
    // vanish.
    const auto width = static_cast<float>(std::max<std::int64_t>(std::int64_t{view.x} * overview.x / w, 1));
    const auto height = static_cast<float>(std::max<std::int64_t>(std::int64_t{view.y} * overview.y / h, 1));
    return ui::Rect::from_min_size(origin + ui::Vec2{left, top}, {width, height});
}

// Measures the geometry, applies the view's input and then the overview's, and paints afterwards,
// so the image and the outline show the offset those inputs produced.
void landscape_viewport(const desktop::TerrainJobs& jobs, ui::Ui& ui, ui::Rect area, ui::Rect overview,
                        const frontend::Layout& layout) {
    desktop::TerrainPanel& t = jobs.terrain;
    const ui::Context& ctx = ui.ctx();
    const TerrainAppearance shown = choose_terrain_appearance(t, ctx);
    if (!shown.texture) return;
    const ui::ImageSize size = shown.texture->size();
    if (size.width == 0 || size.height == 0) return;

    Geometry g;
    g.image = {static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)};
    // Leaves out the strips of the two bars, so image pixels are not counted as visible when a bar
    // covers them.
    g.view_rect = ui::Rect{area.min, area.max - ui::Vec2{kBarThickness, kBarThickness}};
    g.view = {std::max(static_cast<std::int32_t>(std::floor(g.view_rect.width())), 1),
              std::max(static_cast<std::int32_t>(std::floor(g.view_rect.height())), 1)};
    g.max = {std::max(g.image.x - g.view.x, 0), std::max(g.image.y - g.view.y, 0)};
    // Must stay the same fit that terrain_appearance_preview uses: that function paints the small
    // picture in this rectangle, and the outline and pointer positions are right only if both
    // arrive at the same place.
    const float scale = std::min(overview.width() / static_cast<float>(size.width),
                                 overview.height() / static_cast<float>(size.height));
    const ui::Vec2 fitted{static_cast<float>(size.width) * scale, static_cast<float>(size.height) * scale};
    g.picture = ui::Rect::from_min_size(overview.center() - ui::Vec2{fitted.x / 2.0f, fitted.y / 2.0f}, fitted);
    g.overview = {std::max(static_cast<std::int32_t>(fitted.x), 1), std::max(static_cast<std::int32_t>(fitted.y), 1)};
    // The offset outlives the frame, while the image may have been replaced by a smaller one or
    // the area resized. It is brought into range before anything reads it.
    t.view_offset = clamp_offset(t.view_offset.x, t.view_offset.y, g.max);
    const bool enabled = ui.enabled() && jobs.source_worker.idle();

    const ui::Response view =
        ui.interact(g.view_rect, ui::Id::with(ui.id(), std::string_view("original-full-landscape-viewport")),
                    ui::Sense::click_and_drag());
    ctx.register_widget(view.id, g.view_rect,
                        ui::WidgetInfo::labelled(ui::WidgetType::Image, view.interactive, std::string(kViewportLabel)));
    ctx.edit_accessible_node(view.id, [](ui::AccessNode& n) { n.description = std::string(kViewportHelp); });
    layout.register_control(kViewportControl, view);
    // Called even when input is disabled, because that is how a running drag is ended.
    view_pointer(t, view, g, enabled);
    if (enabled) {
        view_wheel(t, ctx, g);
        (void)landscape_keyboard_pan(t.view_offset, ctx, view, g.image, g.view);
    }

    // Covers the fitted picture rather than the whole well, so presses in the margins beside it do
    // not reach the overview.
    const ui::Response over = ui.interact(
        g.picture, ui::Id::with(ui.id(), std::string_view("original-landscape-overview")), ui::Sense::click_and_drag());
    ctx.register_widget(over.id, g.picture,
                        ui::WidgetInfo::labelled(ui::WidgetType::Image, over.interactive, std::string(kOverviewLabel)));
    ctx.edit_accessible_node(over.id, [](ui::AccessNode& n) { n.description = std::string(kOverviewHelp); });
    layout.register_control(kOverviewControl, over);
    overview_pointer(t, over, g, enabled);
    if (enabled) (void)landscape_keyboard_pan(t.view_offset, ctx, over, g.image, g.view);

    frontend::paint_classic_bevel(ui.painter(), area.expand(1.0f), true, ui::Color32::kBlack);
    // Moves the image up and left by the offset, so the pixel at the offset lands in the corner of
    // the view.
    const ui::Pos2 corner =
        g.view_rect.min - ui::Vec2{static_cast<float>(t.view_offset.x), static_cast<float>(t.view_offset.y)};
    // The image is drawn at full size and usually reaches past the view; the clip keeps it off the
    // bars and the rest of the page.
    ui.painter()
        .with_clip_rect(g.view_rect.intersect(ui.clip_rect()))
        .image(shown.texture->id(),
               ui::Rect::from_min_size(corner, {static_cast<float>(g.image.x), static_cast<float>(g.image.y)}),
               ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);
    // Only the outline is painted here; the picture beneath it was put there by the page before
    // this call.
    ui.painter().rect_stroke(overview_view_rect(g.picture.min, g.overview, g.image, g.view, t.view_offset),
                             ui::CornerRadius{}, {1.0f, ui::Color32::kWhite}, ui::StrokeKind::Inside);

    // The bars run after the image is painted, so a move made on them reaches the image in the
    // next frame.
    horizontal_bar(t, ui, area, g, enabled, layout);
    vertical_bar(t, ui, area, g, enabled, layout);
    // Drawn last, so that the image and the outline do not cover the marks.
    focus_marks(ui, view, g.view_rect);
    focus_marks(ui, over, g.picture);
}

}  // namespace kx::client::terrain_pages
