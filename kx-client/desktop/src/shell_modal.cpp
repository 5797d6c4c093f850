// The shell's own modal frame: presence, backdrop and the centred box.
#include "shell_modal.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kx/client/frontend_kit/modal_presence.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"

namespace kx::client::desktop {

// Builds one frame of a modal: it notes the modal's presence, looks up the remembered size, claims
// the overlay layer, then adds backdrop, grey box and outline in that order, so that each later
// shape covers the one before. The returned struct gives the caller the layer and box to draw its
// content in.
ShellModal begin_shell_modal(const ui::Context& ctx, ui::Id modal, ui::Vec2 default_size) {
    ShellModal m;
    m.size_id = ui::Id::child_str(modal, "modal-size");
    m.frame = ctx.cumulative_frame_nr();
    m.appeared_frame = frontend::note_modal_presence(ctx, modal);
    std::optional<ui::Vec2> remembered;
    ctx.with_typed_values([&](ui::TypedValues& values) { remembered = values.get_value<ui::Vec2>(m.size_id); });

    m.layer = ui::LayerId{ui::Order::Overlay, modal};
    ctx.set_modal_layer(m.layer);
    m.content = ctx.content_rect();
    ctx.add_shape(m.layer, m.content, ui::Shape::rect_filled(m.content, {}, ui::Color32::from_rgba(0, 0, 0, 160)));

    const ui::Vec2 size = frontend::clamp_modal_size(remembered.value_or(default_size), m.content);
    const ui::Pos2 c = m.content.center();
    // Only the corner is rounded, not the size: in a window 801 wide starting at 0, a box 400 wide
    // would begin at 200.5 and is moved to 201.
    m.box = ui::Rect::from_min_size({std::round(c.x - size.x / 2.0f), std::round(c.y - size.y / 2.0f)}, size);
    ctx.add_shape(m.layer, m.content, ui::Shape::rect_filled(m.box, {}, ui::Color32::from_rgb(192, 192, 192)));
    ctx.add_shape(m.layer, m.content,
                  ui::Shape::rect_stroke(m.box, {}, {1.0f, ui::Color32::from_rgb(0, 0, 0)}, ui::StrokeKind::Inside));
    return m;
}

}  // namespace kx::client::desktop
