// One row of the settings page's controls tab: a gameplay action or classic
// shortcut with its four binding cells (keyboard, second key, mouse,
// controller). A cell starts a capture, the clear input removes its binding,
// and every change is applied and saved at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Painter;
}

namespace kx::client::menu {

struct MenuFrame;

enum class BindingSet : std::uint8_t { Action = 0, Shortcut = 1 };
using desktop::BindingSlot;

// The labels a cell shows: "—" for none; controller buttons by the device's
// glyph family (the symbol pad, or every other device).
std::string_view rebind_key_label(std::uint8_t key);
std::string_view rebind_pointer_label(std::uint8_t button);
std::string_view rebind_pad_label(std::uint8_t button, std::uint8_t device);
// What a cell of a row shows in the set being edited.
std::string rebind_cell_value(const desktop::ControlsState& controls, BindingSet set, std::uint8_t index,
                              BindingSlot slot, std::uint8_t device);

// A cell's accessible name: the row, its caption and what it holds, as in
// "Jump, Keyboard: W".
std::string rebind_cell_label(std::string_view row, BindingSlot slot, std::string_view value);

// The size a line is painted at: from `start` down by one while it is wider
// than `width`, never below 8.
float fitted_menu_text_size(const std::function<float(float)>& width_at, float width, float start);
void paint_fitted_menu_text(const ui::Painter& painter, ui::Rect rect, std::string_view text, MenuTextStyle style,
                            float start, float align);

// Applies the edited set after a capture; a refusal queues the refusal cue and
// shows its text in the settings status line, success empties the line.
void apply_rebind_edit(const desktop::ControlsShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line);
// The clear input on one cell.
void clear_rebind_cell(const desktop::ControlsShell& shell, std::vector<std::uint8_t>& cues, std::string& status_line,
                       BindingSet set, std::uint8_t index, BindingSlot slot);

// The widget that holds the keyboard focus for a capturing cell; a capture
// names it as its widget.
ui::Id rebind_focus_hold(ui::Id cell);

// `clear_request` is the menu's clear input (controller X) of this frame; the
// focused cell consumes it. An activated cell sets `capture_pending`, which
// the page clears when the capture has ended.
void draw_rebind_row(const desktop::ControlsShell& shell, MenuFrame& frame, ui::Rect rect, BindingSet set,
                     std::uint8_t index, std::string_view label, std::string& status_line, bool& clear_request,
                     bool& capture_pending);

}  // namespace kx::client::menu
