// The original-look modal frame: presence, layer, remembered size, backdrop,
// the contents, the measured box and the dismissal.
#include "kx/client/frontend_kit/original_modal.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/modal_presence.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::frontend {

namespace {

// Runs one frame of a modal dialog: it notes the presence, claims the modal layer, lays a
// backdrop, runs the caller's contents, then measures them and draws the box. The size is always
// one frame behind, because the box is placed from the size remembered last time and the new
// measure is stored for the next call. The presence is noted at the start and forgotten on
// dismissal, and its first frame decides whether a press outside counts. Corners and sizes are
// snapped to whole pixels.
float modal_snap(float v, float ppp) { return std::round(v * ppp) / ppp; }
// Rounding up keeps the box from ending short of its contents: 100.2 at 2 pixels per point gives
// 100.5, where plain rounding gives 100.
float modal_snap_up(float v, float ppp) { return std::ceil(v * ppp) / ppp; }

}  // namespace

void name_modal_box(ui::Ui& layer_root, ui::Id modal, ui::Rect box, std::string_view name) {
    // The name gets an id of its own under the modal's, so it does not collide with the size,
    // backdrop or body entries.
    const ui::Id id = ui::Id::child_str(modal, "modal-name");
    (void)layer_root.interact(box, id, ui::Sense::hover());
    layer_root.ctx().register_widget(id, box,
                                     ui::WidgetInfo::labelled(ui::WidgetType::Label, true, std::string(name)));
}

bool original_modal(ui::Ui& root, ui::Id modal, const std::function<void(ui::Ui&)>& contents, std::string_view name) {
    const ui::Context& ctx = root.ctx();
    const ui::Rect screen = ctx.content_rect();
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    const std::uint64_t first = note_modal_presence(ctx, modal);

    const ui::LayerId layer{ui::Order::Overlay, modal};
    ctx.set_modal_layer(layer);

    const ui::Id size_key = ui::Id::child_str(modal, "modal-size");
    std::optional<ui::Vec2> remembered;
    ctx.with_typed_values([&](ui::TypedValues& values) { remembered = values.get_value<ui::Vec2>(size_key); });
    // The stored size is not clamped, so the clamp here also covers a screen that shrank since the
    // last frame.
    const ui::Vec2 size = clamp_modal_size(remembered.value_or(kOriginalModalFirstSize), screen);

    // The backdrop takes every press, so nothing behind the dialog does.
    ctx.add_shape(layer, screen, ui::Shape::rect_filled(screen, {}, ui::Color32::from_rgba(0, 0, 0, 160)));
    ui::Ui backdrop = root.new_child(
        ui::UiOptions{ui::Id::child_str(modal, "backdrop"), std::nullopt, layer, screen, std::nullopt, false});
    (void)backdrop.interact(screen, ui::Id::child_str(modal, "backdrop"), ui::Sense::clickable());

    const float ppp = ctx.pixels_per_point() > 0.0f ? ctx.pixels_per_point() : 1.0f;
    const ui::Pos2 centre = screen.center();
    // Centred by the remembered size: on a screen 800 wide, 300 starts at 250. If the contents
    // then measure 340, the box spans 250 to 590 in this frame and starts at 230 in the next.
    const ui::Pos2 corner{modal_snap(centre.x - size.x / 2.0f, ppp), modal_snap(centre.y - size.y / 2.0f, ppp)};
    // The box goes behind the contents: added now, set once they are measured.
    const std::size_t box_shape = ctx.add_shape(layer, screen, ui::Shape::Noop{});

    name_modal_box(backdrop, modal, ui::Rect::from_min_size(corner, size), name);

    const float p = kOriginalModalPadding;
    // The width comes from the remembered size, but the height runs to near the foot of the screen
    // so that the contents can grow. The max calls keep the rectangle from turning inside out when
    // the padding exceeds the size.
    const ui::Rect room{{corner.x + p, corner.y + p},
                        {std::max(corner.x + p, corner.x + size.x - p), std::max(corner.y + p, screen.max.y - 24.0f)}};
    ui::Ui inner =
        root.new_child(ui::UiOptions{ui::Id::child_str(modal, "body"), std::nullopt, layer, room, std::nullopt, false});
    // Clipping to the screen and not to the room lets contents that outgrow the remembered size
    // still show in this frame.
    inner.set_clip_rect(screen);
    frontend_ui::apply_classic_style(inner);
    contents(inner);

    const ui::Rect used = inner.min_rect();
    const ui::Vec2 measured{modal_snap_up(std::max(kOriginalModalLeastSize.x, used.width() + 2.0f * p), ppp),
                            modal_snap_up(std::max(kOriginalModalLeastSize.y, used.height() + 2.0f * p), ppp)};
    const ui::Rect box = ui::Rect::from_min_size(corner, measured);
    ctx.with_typed_values([&](ui::TypedValues& values) { values.insert_value(size_key, measured); });
    ctx.with_memory([&](ui::Memory& memory) { memory.set_area_rect(modal, box); });
    ctx.register_floating_area(layer, box);
    // Fills the slot reserved before the contents were added, which keeps the face and border
    // beneath them.
    ctx.set_shape(box_shape,
                  ui::Shape::Group{{ui::Shape::rect_filled(box, {}, kClassicFace),
                                    ui::Shape::rect_stroke(box, {}, {1.0f, kClassicBorder}, ui::StrokeKind::Inside)}});

    const auto [escape, outside] = modal_dismissal_input(ctx, box);
    // A press outside is ignored in the modal's first frame, since the press that opened it may
    // still be among the events. Escape counts even then.
    const bool dismissed = escape || (frame != first && outside);
    // Without this, reopening in the next frame would continue the old run, and the first-frame
    // guard would not apply.
    if (dismissed) forget_modal_presence(ctx, modal);
    return dismissed;
}

}  // namespace kx::client::frontend
