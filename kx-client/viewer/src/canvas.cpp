// The canvas: its size, identity and accessibility node, the camera's viewport
// kept equal to it, and the pointer and keys turned into camera moves; then
// the background, the focus frame and, for the image canvas, the pick and the
// texture.
#include "kx/client/viewer/canvas.hpp"

#include <cmath>
#include <string>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

#include "keep_in_view.hpp"

namespace kx::client::viewer::presentation {
namespace {

// The test for a value that is not a number has to come first: std::max(v, 1.0f) returns v when
// the comparison fails, so a NaN would pass straight through. Zero and negative sides become 1.
float canvas_side(float v) { return std::isnan(v) ? 1.0f : std::max(v, 1.0f); }

bool no_modifier(const ui::Modifiers& m) { return !m.alt && !m.ctrl && !m.shift && !m.mac_cmd; }

// Alt alone among Alt, Ctrl, Shift and the command modifier.
bool alt_only(const ui::Modifiers& m) { return m.alt && !m.ctrl && !m.shift && !m.command; }

// Rounds in physical pixels and converts back to points: at 1.5 pixels per point, 10.4 points is
// 15.6 pixels, which becomes 16 pixels or about 10.667 points.
double snap(double v, double ppp) { return std::round(v * ppp) / ppp; }

void register_canvas(const ui::Context& ctx, const ui::Response& response, std::string_view label, bool focusable) {
    ctx.register_widget(response.id, response.rect,
                        ui::WidgetInfo::labelled(ui::WidgetType::Image, response.interactive, std::string(label)));
    if (focusable) return;
    // A canvas that cannot take focus clears the Click and Focus bits of its node, so assistive
    // tools are not offered them; the other action bits stay as they were. The outer cast is
    // needed because ~ works on a promoted int.
    ctx.edit_accessible_node(response.id, [](ui::AccessNode& node) {
        node.actions &= static_cast<std::uint8_t>(
            ~(static_cast<std::uint8_t>(ui::AccessAction::Click) | static_cast<std::uint8_t>(ui::AccessAction::Focus)));
    });
}

void adopt_canvas_size(const ui::Context& ctx, ViewerCamera& camera, ui::Rect rect) {
    const auto viewport = Viewport::create(rect.width(), rect.height(), ctx.pixels_per_point());
    // An equal viewport returns here too, so a repaint is requested only on a real change and a
    // canvas of constant size does not keep the window redrawing.
    if (!viewport || *viewport == camera.viewport) return;  // a refused size keeps the old viewport this frame
    camera.set_viewport(*viewport);
    ctx.request_repaint();
}

void drag_pan(ViewerCamera& camera, const ui::Response& response) {
    const ui::Vec2 d = response.drag_delta;
    // The camera requires a finite offset, and a single NaN or infinite delta added to it would
    // stay there for later frames, so such a drag is dropped whole.
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
    camera.offset.x += d.x;
    camera.offset.y += d.y;
    camera.clamp_view();
}

// Each arrow with a press this frame pans once, in a fixed order; the image
// moves with the arrow.
void arrow_pan(ViewerCamera& camera, const std::vector<ui::Event>& events) {
    struct Step {
        ui::Key key;
        double dx;
        double dy;
    };
    // The offset is the image's displacement, so Left adds to x and Right subtracts. Clamping
    // after each step makes the order matter: with Left and Right in one frame and only 10 points
    // of room to the left, the result is 10 − 32 = −22, not 0, if the other side has room.
    static constexpr Step kSteps[] = {{ui::Key::ArrowLeft, kArrowPanStep, 0.0},
                                      {ui::Key::ArrowRight, -kArrowPanStep, 0.0},
                                      {ui::Key::ArrowUp, 0.0, kArrowPanStep},
                                      {ui::Key::ArrowDown, 0.0, -kArrowPanStep}};
    for (const Step& step : kSteps) {
        // Several presses of one key in a frame, such as key repeats, count as one step. The
        // events are only read here, not consumed.
        const bool pressed = std::any_of(events.begin(), events.end(), [&](const ui::Event& e) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            return k != nullptr && k->pressed && k->key == step.key;
        });
        if (!pressed) continue;
        camera.offset.x += step.dx;
        camera.offset.y += step.dy;
        camera.clamp_view();
    }
}

void wheel_zoom(ViewerCamera& camera, double amount) {
    // Without this return, holding Alt over a fitted canvas would store an explicit scale every
    // frame, and the camera would stop fitting its image.
    if (amount == 0.0) return;
    // The exponential makes scrolling multiplicative: from scale 2, 200 points give about 5.44 and
    // −200 give about 0.74, before the camera applies its mode's rounding. A fitted image drawn
    // below 0.25 enters the range at the first scroll, since the product is clamped.
    const double scale =
        std::clamp(std::exp(amount / kWheelZoomPoints) * camera.effective_scale(), kMinPixelScale, camera.scale_cap());
    camera.set_pixel_scale(scale);
}

// The image on screen: the canvas corner plus the camera's origin, snapped
// again to whole physical pixels in Classic mode.
ui::Rect screen_image_rect(const ui::Context& ctx, const ViewerCamera& camera, ui::Rect canvas) {
    const ImageRect r = camera.image_rect();
    double x = canvas.min.x + r.x;
    double y = canvas.min.y + r.y;
    // The camera's origin is relative to the canvas corner, which may itself lie between physical
    // pixels. At 1.5 pixels per point, a corner at 11 points with origin 0 is pixel 16.5, and
    // snapping moves it to 17, about 11.333 points. The size is left unsnapped.
    if (camera.mode == ViewerMode::Classic) {
        const double ppp = ctx.pixels_per_point();
        x = snap(x, ppp);
        y = snap(y, ppp);
    }
    return ui::Rect::from_min_size({static_cast<float>(x), static_cast<float>(y)},
                                   {static_cast<float>(r.width), static_cast<float>(r.height)});
}

// The latest release of a plain Ctrl-click inside the visible canvas.
std::optional<ui::Pos2> ctrl_click(const std::vector<ui::Event>& events, ui::Rect canvas, ui::Rect clip) {
    // Walks backwards so the newest match wins; a later release that fails a test does not hide an
    // earlier good one. The modifiers come from the event itself, so letting go of Ctrl later in
    // the frame does not matter.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        const auto* b = it->get_if<ui::Event::PointerButton>();
        if (b == nullptr || b->button != ui::PointerButton::Primary || b->pressed) continue;
        const ui::Modifiers& m = b->modifiers;
        if (!m.ctrl || m.alt || m.shift || m.mac_cmd) continue;
        if (canvas.contains(b->pos) && clip.contains(b->pos)) return b->pos;
    }
    return std::nullopt;
}

ImageRect box_of(ui::Rect r) { return {r.min.x, r.min.y, r.width(), r.height()}; }

}  // namespace

CanvasResponse canvas_with_focus(ui::Ui& ui, ViewerCamera& camera, std::string_view label, ui::Color32 background,
                                 bool focusable, bool draggable, float width, float height) {
    const ui::Context& ctx = ui.ctx();
    const ui::Id id = ui.take_auto_id();
    const ui::Rect rect = ui.reserve({canvas_side(width), canvas_side(height)});
    ui::Response response = ui.interact(rect, id, ui::Sense{true, true, focusable});
    register_canvas(ctx, response, label, focusable);
    // The viewport must be current before any pan or zoom below, because those clamp the offset
    // and keep the centre relative to it.
    adopt_canvas_size(ctx, camera, rect);

    if (focusable && response.clicked) response.request_focus();
    if (draggable && response.dragged) drag_pan(camera, response);

    const bool focused = response.has_focus();
    double wheel = 0.0;
    bool zoom = false;
    // Arrow keys need focus on both the canvas and the window, while Alt+wheel needs only the
    // pointer over the canvas. The scroll is zeroed in both the smoothed and raw fields, vertical
    // part only; the zoom itself waits until the input callback has returned.
    ctx.with_input([&](ui::InputState& input) {
        if (focused && input.focused && no_modifier(input.modifiers)) arrow_pan(camera, input.events);
        if (response.hovered && alt_only(input.modifiers)) {
            // Taken whole, so that no scroll area behind the canvas scrolls.
            zoom = true;
            wheel = input.scroll_delta.y;
            input.scroll_delta.y = 0.0f;
            input.raw_scroll_delta.y = 0.0f;
        }
    });
    if (zoom) wheel_zoom(camera, wheel);

    // Computed after all the input is applied, so the returned rectangle already includes this
    // frame's drag, keys and zoom.
    const ui::Rect image_rect = screen_image_rect(ctx, camera, rect);
    const ui::Painter& painter = ui.painter();
    painter.rect_filled(rect, ui::CornerRadius{}, background);
    if (focused) {
        painter.add(ui::Shape{ui::Shape::Rect{rect, ui::CornerRadius{}, ui::Color32::kTransparent,
                                              ui.style().selection_stroke, ui::StrokeKind::Middle}});
    }
    keep_focused_in_view(ui, response);
    return {image_rect, response};
}

ImageCanvasResponse image_canvas(ui::Ui& ui, ViewerMode mode, ViewerCamera& camera, ui::TextureId texture,
                                 ui::Color32 background, std::string_view label, float width, float height) {
    camera.set_mode(mode);
    const auto [image_rect, response] = canvas_with_focus(ui, camera, label, background, true, true, width, height);
    // The part of the canvas that its parent's clip leaves visible bounds both the pick and the
    // painted texture.
    const ui::Rect visible = response.rect.intersect(ui.clip_rect());

    std::optional<PixelPick> pick;
    // The click on the response gates the search, so a Ctrl release over the canvas that did not
    // complete a click there picks nothing.
    if (response.clicked) {
        std::optional<ui::Pos2> at;
        ui.ctx().with_input([&](ui::InputState& input) {
            if (input.focused) at = ctrl_click(input.events, response.rect, ui.clip_rect());
        });
        if (at) {
            // Picks against the same rectangle the texture is painted in, Classic snapping
            // included, so the pixel found is the one seen under the pointer.
            pick = scene_placement::pick_anchor(camera.image_width, camera.image_height, box_of(image_rect),
                                                box_of(visible), at->x, at->y);
        }
    }
    // The image rectangle can be far larger than the canvas when zoomed in; the clip keeps it from
    // painting over its neighbours. The unit rectangle selects the whole texture.
    ui.painter().with_clip_rect(visible).image(texture, image_rect, ui::Rect{{0.0f, 0.0f}, {1.0f, 1.0f}},
                                               ui::Color32::kWhite);
    return {image_rect, response, pick};
}

}  // namespace kx::client::viewer::presentation
