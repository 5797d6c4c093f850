// The box is laid out at last frame's measured size, then measured again:
// a dialog settles at its content's size on its second frame, which is
// drawn at once rather than at the next input, so that what is shown and
// what a click lands on agree. The frame is painted behind the content once
// the content is known.
#include "kx/client/terrain_pages/dialogs/modal_frame.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/modal_presence.hpp"
#include "kx/client/frontend_kit/original_modal.hpp"
#include "kx/ui/containers/popup.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::terrain_pages {

namespace {

constexpr float kMinWidth = 80.0f;
constexpr float kMinHeight = 32.0f;

float round_up_to_pixels(float points, float pixels_per_point) {
    if (!(pixels_per_point > 0.0f)) return std::ceil(points);
    return std::ceil(points * pixels_per_point) / pixels_per_point;
}

float round_to_pixels(float points, float pixels_per_point) {
    if (!(pixels_per_point > 0.0f)) return std::round(points);
    return std::round(points * pixels_per_point) / pixels_per_point;
}

// A press of any button this frame outside the box, and outside the box
// the previous frame showed when there was one.
bool pressed_outside(const ui::Context& ctx, ui::Rect box, std::optional<ui::Rect> shown) {
    bool outside = false;
    ctx.with_input([&](ui::InputState& input) {
        for (const ui::Event& e : input.events)
            if (const auto* p = e.get_if<ui::Event::PointerButton>();
                p && p->pressed && !box.contains(p->pos) && !(shown && shown->contains(p->pos)))
                outside = true;
    });
    return outside;
}

}  // namespace

ui::Vec2 next_modal_size(ui::Rect content, float pixels_per_point) {
    const float width = std::max(content.width() + 2.0f * kModalContentInset, kMinWidth);
    const float height = std::max(content.height() + 2.0f * kModalContentInset, kMinHeight);
    return {round_up_to_pixels(width, pixels_per_point), round_up_to_pixels(height, pixels_per_point)};
}

bool original_modal_frame(const ui::Context& ctx, ui::Id dialog, const std::function<void(ui::Ui&)>& content) {
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    const std::uint64_t first_frame = frontend::note_modal_presence(ctx, dialog);
    const ui::Id size_id = ui::Id::child_str(dialog, "modal-size");
    std::optional<ui::Vec2> remembered;
    ctx.with_typed_values([&](ui::TypedValues& values) { remembered = values.get_value<ui::Vec2>(size_id); });

    const ui::LayerId layer{ui::Order::Overlay, dialog};
    ctx.set_modal_layer(layer);
    const ui::Rect screen = ctx.content_rect();
    ctx.add_shape(layer, screen, ui::Shape::rect_filled(screen, {}, ui::Color32::from_rgba(0, 0, 0, 160)));
    ui::Ui root =
        ui::Ui::create(ctx, dialog, ui::UiOptions{std::nullopt, std::nullopt, layer, screen, std::nullopt, false});
    (void)root.interact(screen, ui::Id::child_str(dialog, "backdrop"), ui::Sense::clickable());

    const float ppp = ctx.pixels_per_point();
    const ui::Vec2 size = frontend::clamp_modal_size(remembered.value_or(kModalFirstSize), screen);
    const ui::Pos2 c = screen.center();
    const ui::Rect box = ui::Rect::from_min_size(
        {round_to_pixels(c.x - size.x / 2.0f, ppp), round_to_pixels(c.y - size.y / 2.0f, ppp)}, size);
    frontend::name_modal_box(root, dialog, box, "Dialog");
    // The frame goes behind the content: its shape is placed first and filled in once measured.
    const std::size_t frame_shape = ctx.add_shape(layer, screen, ui::Shape(ui::Shape::Noop{}));
    ui::Ui inner = root.new_child(ui::UiOptions{ui::Id::child_str(dialog, "content"), std::nullopt, layer,
                                                box.shrink(kModalContentInset), std::nullopt, false});
    frontend::frontend_ui::apply_classic_style(inner);
    // A drop-down's rows may reach past the box: while one is open, a press
    // picks a row or closes the list, and never the dialog.
    const bool popup_open = ui::Popup::is_any_open(ctx);
    content(inner);
    const ui::Rect used = inner.min_rect();
    const ui::Vec2 next = next_modal_size(used, ppp);
    ctx.with_typed_values([&](ui::TypedValues& values) { values.insert_value(size_id, next); });
    // Not settled yet: the box moves on the next frame, which must not wait
    // for the pointer to move onto a control where it no longer is.
    if (frontend::clamp_modal_size(next, screen) != size) ctx.request_repaint();
    const ui::Rect frame_rect = used.expand(kModalContentInset);
    // The frame the previous frame showed: a press the user aimed inside it
    // is no press outside, even where this frame's box has moved.
    std::optional<ui::Rect> shown;
    ctx.with_memory([&](ui::Memory& memory) {
        shown = memory.area_rect(dialog);
        memory.set_area_rect(dialog, frame_rect);
    });
    ui::Shape::Group frame_group;
    frame_group.shapes.push_back(ui::Shape::rect_filled(frame_rect, {}, frontend::kClassicFace));
    frame_group.shapes.push_back(
        ui::Shape::rect_stroke(frame_rect, {}, {1.0f, frontend::kClassicBorder}, ui::StrokeKind::Inside));
    ctx.set_shape(frame_shape, ui::Shape(std::move(frame_group)));

    const bool escape = frontend::modal_dismissal_input(ctx, frame_rect).first;
    const bool away = frame > first_frame && pressed_outside(ctx, frame_rect, shown);
    const bool dismissed = escape || (away && !popup_open && !ui::Popup::is_any_open(ctx));
    if (dismissed) frontend::forget_modal_presence(ctx, dialog);
    return dismissed;
}

}  // namespace kx::client::terrain_pages
