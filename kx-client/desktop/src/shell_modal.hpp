// The frame of a modal the shell draws itself (the match preparation, the exit
// confirmation): the window dimmed, a grey box centred in it at most 24 points
// smaller than the window, and the frame it first appeared on, so that a click
// on that opening frame can be told apart.
#pragma once

#include <cstdint>

#include "kx/ui/id.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}

namespace kx::client::desktop {

struct ShellModal {
    ui::LayerId layer;
    ui::Rect content;
    ui::Rect box;
    std::uint64_t frame = 0;
    std::uint64_t appeared_frame = 0;
    ui::Id size_id = ui::Id::from_value(1);  // "modal-size": the box's size, stored by the caller once laid out
};

// Makes the modal's layer modal for this frame, paints the backdrop and the
// box at its remembered size (else `default_size`) and keeps "modal-presence".
ShellModal begin_shell_modal(const ui::Context& ctx, ui::Id modal, ui::Vec2 default_size);

}  // namespace kx::client::desktop
