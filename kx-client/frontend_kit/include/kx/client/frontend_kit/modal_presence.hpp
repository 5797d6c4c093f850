// The two steps every modal frame of the program shares: its presence (the
// frame it was last drawn and the first frame of its current appearance, so
// that the press which opened it is not taken for a dismissal) and the clamp
// of its box to the window less 24 points, never below 1 point.
#pragma once

#include <cstdint>
#include <utility>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::frontend {

struct ModalPresence {
    std::uint64_t last_frame = 0;
    std::uint64_t first_frame = 0;
};

// Keeps "modal-presence" under `modal` for this frame: an appearance goes on
// while the modal is drawn in consecutive frames. The appearance's first frame.
std::uint64_t note_modal_presence(const ui::Context& ctx, ui::Id modal);
// Removes "modal-presence": the next frame drawn starts a new appearance.
void forget_modal_presence(const ui::Context& ctx, ui::Id modal);
// Each side at most the content's less 24 points and at least 1 point.
ui::Vec2 clamp_modal_size(ui::Vec2 size, ui::Rect content);
// The frame's dismissals of a modal box: Escape presses (counted and
// consumed) and whether a press of any button landed outside `box`.
std::pair<bool, bool> modal_dismissal_input(const ui::Context& ctx, ui::Rect box);

}  // namespace kx::client::frontend
