// The one modal frame of the terrain dialogs and the Files and tools window:
// a dimmed backdrop, a box centred at the size its content had last frame
// (480 x 240 the first time), and the dismissals by Escape or a click
// outside the box after the frame it first appeared on.
#pragma once

#include <functional>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::terrain_pages {

inline constexpr ui::Vec2 kModalFirstSize{480.0f, 240.0f};
inline constexpr float kModalContentInset = 12.0f;

// Draws `content` into the dialog's box; true when the user dismissed it
// this frame, which forgets its run so that reopening starts a new one.
bool original_modal_frame(const ui::Context& ctx, ui::Id dialog, const std::function<void(ui::Ui&)>& content);

// The size kept for the next frame: the content's plus the insets, at least
// 80 x 32, rounded up to whole device pixels.
ui::Vec2 next_modal_size(ui::Rect content, float pixels_per_point);

}  // namespace kx::client::terrain_pages
