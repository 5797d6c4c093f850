// The presence and the clamp the modal frames share.
#include "kx/client/frontend_kit/modal_presence.hpp"

#include <algorithm>

#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/context/typed_values.hpp"

namespace kx::client::frontend {

// Keeps the record of a modal's unbroken run of frames, bounds its size and reads the input that
// dismisses it. The record sits in the context's typed values under a key made from the modal's
// id, which noting and forgetting share. A caller compares the returned first frame with the
// current one to tell whether the modal has just appeared.
std::uint64_t note_modal_presence(const ui::Context& ctx, ui::Id modal) {
    const ui::Id key = ui::Id::child_str(modal, "modal-presence");
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    std::uint64_t first = frame;
    ctx.with_typed_values([&](ui::TypedValues& values) {
        // Equality lets a modal be noted twice in one frame. A gap starts a new run: last seen in
        // 7 and noted in 9 gives 9.
        if (const auto old = values.get_value<ModalPresence>(key);
            old && (frame == old->last_frame || frame == old->last_frame + 1))
            first = old->first_frame;
        values.insert_value(key, ModalPresence{frame, first});
    });
    return first;
}

void forget_modal_presence(const ui::Context& ctx, ui::Id modal) {
    ctx.with_typed_values(
        [&](ui::TypedValues& values) { values.take_value<ModalPresence>(ui::Id::child_str(modal, "modal-presence")); });
}

ui::Vec2 clamp_modal_size(ui::Vec2 size, ui::Rect content) {
    // std::clamp needs its upper bound at or above its lower one, so the room stops at 1: a
    // content 20 wide gives 1, not -4.
    const float room_x = std::max(1.0f, content.width() - 24.0f);
    const float room_y = std::max(1.0f, content.height() - 24.0f);
    return {std::clamp(size.x, 1.0f, room_x), std::clamp(size.y, 1.0f, room_y)};
}

std::pair<bool, bool> modal_dismissal_input(const ui::Context& ctx, ui::Rect box) {
    bool escape = false;
    bool outside = false;
    ctx.with_input([&](ui::InputState& input) {
        // Escape is taken out of the input, while the presses below are only looked at and stay
        // for other readers.
        escape = input.count_and_consume_key(ui::Modifiers::none(), ui::Key::Escape) > 0;
        for (const ui::Event& e : input.events)
            if (const auto* p = e.get_if<ui::Event::PointerButton>(); p && p->pressed && !box.contains(p->pos))
                outside = true;
    });
    return {escape, outside};
}

}  // namespace kx::client::frontend
