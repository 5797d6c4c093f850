// The standard frontend modal frame.
#include "kx/client/frontend_kit/modal_frame.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/modal_presence.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

namespace {

// Opens and closes a centred modal window above the page. begin_frontend_modal dims the page,
// paints the window and returns its geometry; the caller lays out the content and then passes the
// bottom edge to end_frontend_modal, which stores the size for the next opening call and tells
// whether to close. The height therefore follows the content one call late. Window corners are
// rounded to whole pixels, so 10.3 at two pixels per point becomes 10.5.
float snap(float v, float ppp) { return std::round(v * ppp) / ppp; }

}  // namespace

ui::Rect frontend_modal_window(ui::Rect content, std::optional<float> height, float default_height,
                               float pixels_per_point) {
    // Leaves 20 at each side before the limits apply: content 400 wide gives 360. The minimum can
    // still make the window wider than a very narrow content area.
    const float width = std::clamp(content.width() - 40.0f, kModalMinWidth, kModalMaxWidth);
    const float h = std::max(1.0f, height.value_or(default_height));
    const ui::Pos2 c = content.center();
    // Guards the division in snap against a scale of zero or less.
    const float ppp = pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
    return ui::Rect::from_min_size({snap(c.x - width / 2.0f, ppp), snap(c.y - h / 2.0f, ppp)}, {width, h});
}

FrontendModal begin_frontend_modal(ui::Ui& root, ui::Id modal, float default_height) {
    const ui::Context& ctx = root.ctx();
    FrontendModal m;
    m.id = modal;
    m.frame = ctx.cumulative_frame_nr();
    const ui::Id size = ui::Id::child_str(modal, "modal-size");
    m.first_frame = note_modal_presence(ctx, modal);
    std::optional<float> height;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // Nothing is stored the first time, and the default height is used instead.
        if (const auto r = values.get_value<ui::Rect>(size)) height = r->height();
    });
    m.layer = ui::LayerId{ui::Order::Overlay, modal};
    ctx.set_modal_layer(m.layer);
    const ui::Rect content = ctx.content_rect();
    ctx.add_shape(m.layer, content, ui::Shape::rect_filled(content, {}, ui::Color32::from_rgba(0, 0, 0, 160)));
    ui::Ui backdrop = root.new_child(
        ui::UiOptions{ui::Id::child_str(modal, "backdrop"), std::nullopt, m.layer, content, std::nullopt, false});
    (void)backdrop.interact(content, ui::Id::child_str(modal, "backdrop"), ui::Sense::clickable());
    m.window = frontend_modal_window(content, height, default_height, ctx.pixels_per_point());
    ctx.add_shape(m.layer, content, ui::Shape::rect_filled(m.window, {}, kClassicFace));
    ctx.add_shape(m.layer, content,
                  ui::Shape::rect_stroke(m.window, {}, {1.0f, kClassicBorder}, ui::StrokeKind::Inside));
    m.inner = m.window.shrink(kModalInset);
    return m;
}

bool end_frontend_modal(const ui::Context& ctx, const FrontendModal& m, float content_bottom) {
    // Measured from this frame's top edge: a top at 100 and content ending at 290 store a height
    // of 190 plus the inset.
    const ui::Rect laid_out{m.window.min, {m.window.max.x, content_bottom + kModalInset}};
    bool escape = false;
    bool outside = false;
    ctx.with_typed_values(
        [&](ui::TypedValues& values) { values.insert_value(ui::Id::child_str(m.id, "modal-size"), laid_out); });
    ctx.with_input([&](ui::InputState& input) {
        escape = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape) > 0;
        for (const ui::Event& e : input.events)
            if (const auto* p = e.get_if<ui::Event::PointerButton>();
                p && p->pressed && p->button == ui::PointerButton::Primary && !m.window.contains(p->pos))
                outside = true;
    });
    // An outside press counts only after the first frame, so the press that opened the modal
    // cannot also close it. Escape has no such delay.
    return escape || (outside && m.frame > m.first_frame);
}

bool escape_pressed(const ui::Context& ctx) {
    bool pressed = false;
    ctx.with_input([&](ui::InputState& input) {
        // Only looks at the events and leaves them in place, unlike end_frontend_modal, which
        // consumes the key.
        pressed = std::ranges::any_of(input.events, [](const ui::Event& e) {
            const auto* key = e.get_if<ui::Event::KeyEvent>();
            return key != nullptr && key->pressed && key->key == ui::Key::Escape;
        });
    });
    return pressed;
}

}  // namespace kx::client::frontend
