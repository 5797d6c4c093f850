// The shell's own modal frame: presence, backdrop and the centred box.
#include "shell_modal.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/paint/shape.hpp"

namespace kx::client::desktop {

namespace {

struct ModalPresence {
    std::uint64_t last_frame = 0;
    std::uint64_t appeared_frame = 0;
};

}  // namespace

ShellModal begin_shell_modal(const ui::Context& ctx, ui::Id modal, ui::Vec2 default_size) {
    ShellModal m;
    m.size_id = ui::Id::child_str(modal, "modal-size");
    const ui::Id presence_id = ui::Id::child_str(modal, "modal-presence");
    m.frame = ctx.cumulative_frame_nr();
    std::optional<ui::Vec2> remembered;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        auto old = values.get_value<ModalPresence>(presence_id);
        m.appeared_frame = old && old->last_frame + 1 >= m.frame ? old->appeared_frame : m.frame;
        values.insert_value(presence_id, ModalPresence{m.frame, m.appeared_frame});
        remembered = values.get_value<ui::Vec2>(m.size_id);
    });

    m.layer = ui::LayerId{ui::Order::Overlay, modal};
    ctx.set_modal_layer(m.layer);
    m.content = ctx.content_rect();
    ctx.add_shape(m.layer, m.content, ui::Shape::rect_filled(m.content, {}, ui::Color32::from_rgba(0, 0, 0, 160)));

    ui::Vec2 size = remembered.value_or(default_size);
    const ui::Vec2 room{std::max(1.0f, m.content.width() - 24.0f), std::max(1.0f, m.content.height() - 24.0f)};
    size = {std::clamp(size.x, 1.0f, room.x), std::clamp(size.y, 1.0f, room.y)};
    const ui::Pos2 c = m.content.center();
    m.box = ui::Rect::from_min_size({std::round(c.x - size.x / 2.0f), std::round(c.y - size.y / 2.0f)}, size);
    ctx.add_shape(m.layer, m.content, ui::Shape::rect_filled(m.box, {}, ui::Color32::from_rgb(192, 192, 192)));
    ctx.add_shape(m.layer, m.content,
                  ui::Shape::rect_stroke(m.box, {}, {1.0f, ui::Color32::from_rgb(0, 0, 0)}, ui::StrokeKind::Inside));
    return m;
}

}  // namespace kx::client::desktop
