// The red blink of an original-look control that asks for attention: the
// control's own colour for half a second, red for the next half, and so on
// while the attention lasts. Only the start time is kept, in UI memory under
// the control's "attention-start" child, so the blink needs no timer: each
// frame asks for the repaint at the next flip.
#pragma once

#include "kx/ui/id.hpp"
#include "kx/ui/paint/color.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::frontend {

// When the attention was first seen (UI clock seconds) and the frame it was
// last seen in; a gap of more than one frame starts a fresh cycle.
struct AttentionRecord {
    double start = 0.0;
    std::uint64_t frame = 0;
};

inline constexpr ui::Color32 kAttentionRed = ui::Color32::from_rgba(255, 0, 0, 255);

// The colour to paint `id` with this frame.
[[nodiscard]] ui::Color32 attention_blink(const ui::Context& ctx, ui::Id id, ui::Color32 normal, bool active);

}  // namespace kx::client::frontend
