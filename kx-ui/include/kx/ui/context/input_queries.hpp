// Small questions about the current frame's input, each answered under the
// context's input lock and nothing else.
#pragma once

namespace kx::ui {

class Context;

// Whether this frame's events hold a window-focus event that reports the
// window as focused (a later loss in the same frame does not undo it).
[[nodiscard]] bool window_focus_gained(const Context& ctx);

}  // namespace kx::ui
