// The window's one press record and the press rule over it.
#include "kx/client/frontend_kit/row_press_feedback.hpp"

#include <cmath>
#include <optional>

#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"

namespace kx::client::frontend {

namespace row_press_parts {

// The last press of a row: which row, when and where the press began.
struct PressRecord {
    ui::Id row = ui::Id::from_value(1);
    double time = 0.0;
    ui::Pos2 at;
};

struct FramePointer {
    bool pressed = false;        // the primary button went down in this frame
    bool clicked = false;        // it went up in this frame
    std::optional<ui::Pos2> at;  // where it went down
    double now = 0.0;
};

FramePointer frame_pointer(const ui::Context& ctx) {
    FramePointer p;
    ctx.with_input([&](ui::InputState& in) {
        p.now = in.time;
        p.pressed = in.button_pressed(ui::PointerButton::Primary);
        p.clicked = in.button_released(ui::PointerButton::Primary);
        for (const ui::Event& e : in.events) {
            const auto* b = e.get_if<ui::Event::PointerButton>();
            if (b == nullptr || b->button != ui::PointerButton::Primary) continue;
            if (b->pressed) {
                p.pressed = true;
                p.at = b->pos;
            } else {
                p.clicked = true;
            }
        }
        if (p.pressed && !p.at) p.at = in.pointer;
    });
    return p;
}

}  // namespace row_press_parts

ui::Id row_press_record_key() { return ui::Id::from_text("multiplayer-tree-press"); }

RowPress row_press_feedback(const ui::Context& ctx, const ui::Response& row, std::uint8_t mode) {
    using row_press_parts::PressRecord;
    // A press needs the pointer on the row, the keyboard's activation a click.
    if (mode == kNoPressFeedback || !row.interactive || (!row.hovered && !row.clicked)) return {};
    const row_press_parts::FramePointer pointer = row_press_parts::frame_pointer(ctx);
    if (pointer.pressed && row.hovered) {
        if (!pointer.at) return {};
        const ui::Id key = row_press_record_key();
        bool double_press = false;
        ctx.with_typed_values([&](ui::TypedValues& v) {
            const std::optional<PressRecord> last = v.get_value<PressRecord>(key);
            if (mode == kDoublePressFeedback && last && last->row == row.id) {
                const double since = pointer.now - last->time;
                const ui::Vec2 d = *pointer.at - last->at;
                double_press =
                    since >= 0.0 && since <= kDoublePressSeconds && std::hypot(d.x, d.y) <= kDoublePressDistance;
            }
            // A double press ends the pair: the next press is a single one.
            if (double_press) {
                v.take_value<PressRecord>(key);
            } else {
                v.insert_value(key, PressRecord{row.id, pointer.now, *pointer.at});
            }
        });
        return {true, double_press ? kRowDoublePressCue : kRowPressCue};
    }
    // The keyboard's activation; a pointer click already answered at its press.
    if (row.clicked && !pointer.clicked) return {true, kRowPressCue};
    return {};
}

}  // namespace kx::client::frontend
