// The menu's focus, animation and prompt glyph services.
#include "kx/client/menu_kit/menu_frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::menu {

// Runs one shared focus for the widgets of a menu frame. begin_frame or follow opens the frame by
// clearing the list and latching the inputs; widgets then pass through menu_interact_focus, which
// registers them, lets pointer, click or screen reader move `current`, and answers with what
// happened. Layers are kept apart by `order`: what a raised layer leaves in modal_next becomes the
// threshold of the next frame, below which widgets stay inert. The animation store and the glyph
// painter serve the same widgets but keep no focus state.
void MenuFocus::begin_frame(bool activate_input, bool back_input, std::int8_t direction, bool moved) {
    previous = current;
    list.clear();
    activate = activate_input;
    back = back_input;
    left_text_field = false;
    direction_x = direction;
    pointer_moved = moved;
    previous_tab = false;
    next_tab = false;
    focus_moved = false;
    modal_threshold = std::exchange(modal_next, 0);
}

// Opens the frame from navigation state in which the key moves have already been applied.
// begin_frame has to come first, because it clears the very flags that are filled in after it.
void MenuFocus::follow(MenuFocusState& state, std::optional<ui::Id> started_with) {
    const std::uint8_t direction = state.actions[kDirection];
    begin_frame(state.actions[kActivate] != 0, state.actions[kBack] != 0,
                direction == kLeft    ? std::int8_t{-1}
                : direction == kRight ? std::int8_t{1}
                                      : std::int8_t{0},
                state.pointer_moved);
    focus_moved = state.navigated;
    left_text_field = state.typing_left;
    previous_tab = state.actions[kActionQ] != 0;
    next_tab = state.actions[kActionE] != 0;
    // Replaces the value begin_frame took from `current`. With the focus held before navigation
    // here, a key move already present in state.focus still counts as an arrival in
    // menu_interact_focus.
    previous = started_with;
    current = state.focus;
    navigation = &state;
}

void MenuFocus::clear_remembered() {
    current.reset();
    first_focus.clear();
    remembered.clear();
}

namespace {

// Only looks through the events and removes none, so other widgets can search the same list for
// their own id.
bool focus_requested(const ui::Context& ctx, ui::Id id) {
    bool asked = false;
    ctx.with_input([&](ui::InputState& in) {
        asked = std::any_of(in.events.begin(), in.events.end(), [&](const ui::Event& e) {
            const auto* a = e.get_if<ui::Event::AccessibilityAction>();
            return a != nullptr && a->request.target == id && a->request.action == ui::action::kFocus;
        });
    });
    return asked;
}

}  // namespace

// A list raised to order 1 makes the next frame's threshold 1: the page at order 0 is blocked (0 <
// 1), the list itself is not (1 < 1 is false).
bool menu_layer_blocked(const MenuFrame& frame) { return frame.focus.order < frame.focus.modal_threshold; }

// Keeps the enabled state it found, so that end() gives back a Ui that was already disabled as
// disabled.
PageUnderModal::PageUnderModal(MenuFrame& frame) : ui_(frame.ui), was_enabled_(frame.ui.enabled()) {
    if (menu_layer_blocked(frame)) ui_.set_enabled(false);
}

void PageUnderModal::end() {
    // A second call does nothing; otherwise it would overwrite an enabled state set after the
    // first.
    if (ended_) return;
    ended_ = true;
    ui_.set_enabled(was_enabled_);
}

MenuInteraction menu_interact_focus(MenuFrame& frame, ui::Id id, ui::Rect rect, std::uint8_t kind, bool enabled) {
    MenuFocus& focus = frame.focus;
    // Registration comes before the blocked test, so the list also holds widgets that lie under a
    // modal layer.
    focus.list.push_back({id, rect, focus.order, kind});
    // A layer above the page (a modal card) registers in a higher group.
    if (focus.navigation != nullptr) focus.navigation->items.push_back({id, rect, focus.order, kind});
    MenuInteraction out;
    out.enabled = enabled;
    // Leaves with focused, activated and step at their defaults, even for the widget that is
    // `current`; a blocked page therefore reacts to neither keys nor clicks.
    if (menu_layer_blocked(frame)) return out;

    // Always sensed as enabled: a disabled row still takes focus on a click.
    const ui::Response r = frame.ui.interact(rect, id, ui::Sense{true, false, false});
    // A screen reader's focus request: the row is walked by the menu's focus,
    // so that is what it moves.
    if (r.interactive && focus_requested(frame.ui.ctx(), id)) focus.current = id;
    out.hovered = r.hovered;
    // Hover takes the focus only in a frame where the pointer moved. A pointer resting on one row
    // would otherwise pull the focus back after each key press.
    if (r.hovered && focus.pointer_moved && focus.current != id) {
        focus.current = id;
        focus.focus_moved = true;
    }
    if (r.clicked) {
        focus.current = id;
        out.pointer = 1;
        // An empty rectangle skips this, which avoids a division by zero. A click at x 150 on a
        // rectangle from 100 to 300 gives pointer_x 0.25.
        if (r.pointer_pos && rect.width() > 0.0f && rect.height() > 0.0f) {
            out.pointer_known = true;
            out.pointer_x = std::clamp((r.pointer_pos->x - rect.min.x) / rect.width(), 0.0f, 1.0f);
            out.pointer_y = std::clamp((r.pointer_pos->y - rect.min.y) / rect.height(), 0.0f, 1.0f);
        }
    }
    // Read after the moves above, so a click or hover shows as focus in the same frame.
    out.focused = focus.current == id;
    // The screen reader follows the menu's focus.
    if (out.focused) frame.ui.ctx().set_page_focus(id);
    out.focus_arrived = out.focused && focus.previous != id;
    // The activate input is no activation for a text field; a click still is.
    const bool key_activated = out.focused && focus.activate && kind != kFocusTextField;
    out.activated = enabled && (r.clicked || key_activated);
    if (out.focused && kind == kFocusStepper && enabled) out.step = focus.direction_x;
    if (out.focused) focus.remembered.insert_or_assign(focus.screen, id);
    // Copies a move made here back to the navigation state. focus_changed is written only on a
    // real difference, and the cue test below depends on it.
    if (focus.navigation != nullptr && focus.current != focus.navigation->focus) {
        focus.navigation->focus = focus.current;
        focus.navigation->focus_changed = focus.current;
    }
    // The move cue sounds where the focus request lands after a move by the
    // pointer or the keys; a refused activation says so.
    const bool requested = focus.navigation != nullptr && focus.navigation->focus_changed == id;
    if (out.focus_arrived && requested && focus.focus_moved) frame.cues.push_back(0);  // Move
    if (!enabled && out.focused && focus.activate) frame.cues.push_back(6);            // Refuse
    return out;
}

// Moves the stored value towards the target by at most speed times frame_time: at speed 6 and
// 0.016 s, 0.096 a call. Each call takes a step, so an id should be animated once a frame. An id
// seen for the first time starts at its target and does not animate in.
float animate_menu_value(MenuAnimations& animations, ui::Id id, float target, float speed) {
    auto [it, fresh] = animations.values.try_emplace(id, target);
    if (fresh) return it->second;
    if (animations.reduced_motion) return it->second = target;
    const float max_step = speed * animations.frame_time;
    const float delta = target - it->second;
    // Lands exactly on the target when the rest fits in one step, so the value cannot overshoot
    // and `moved` stops being raised.
    it->second = std::abs(delta) <= max_step ? target : it->second + std::copysign(max_step, delta);
    if (it->second != target) animations.moved = true;
    return it->second;
}

void set_menu_value(MenuAnimations& animations, ui::Id id, float value) {
    animations.values.insert_or_assign(id, value);
}

void remember_focus_order(MenuFrame& frame, ui::Id id) {
    // try_emplace keeps the first id given for a screen, and below for an order; later calls
    // change nothing.
    frame.focus.first_focus.try_emplace(frame.focus.screen, id);
    if (frame.focus.navigation != nullptr) frame.focus.navigation->requested_focus.try_emplace(frame.focus.order, id);
}

// Leaves `previous` alone, so the target widget reports focus_arrived when it is drawn. It does
// not raise focus_moved, which the Move cue also needs.
void move_menu_focus(MenuFocus& focus, ui::Id id) {
    focus.current = id;
    if (focus.navigation != nullptr) {
        focus.navigation->focus = id;
        focus.navigation->focus_changed = id;
    }
}

std::string_view gamepad_button_label(std::uint8_t kind, std::uint8_t device) {
    static constexpr std::array<std::array<std::string_view, 4>, 6> kLabels{{
        {"Enter", "Click", "A", "✕"},
        {"Esc", "Right-click", "B", "○"},
        {"X", "X", "X", "□"},
        {"F1", "F1", "Y", "△"},
        {"Q", "Q", "LB", "L1"},
        {"E", "E", "RB", "R1"},
    }};
    // Numbers past the table fall to its last row or column: kind 9 on device 0 reads "E".
    return kLabels[std::min<std::size_t>(kind, 5)][std::min<std::size_t>(device, 3)];
}

void paint_input_glyph(ui::Ui& ui, std::uint8_t kind, std::uint8_t device, float u, float cx, float cy) {
    const std::string_view label = gamepad_button_label(kind, device);
    const ui::Painter& painter = ui.painter();
    const ui::Vec2 size = measure_menu_text(ui.ctx(), label, MenuTextStyle::display(kInk), 0.75f * u);
    const bool pad = device == kDeviceLetteredPad || device == kDeviceSymbolPad;
    // The minimum width keeps a one-letter cap from becoming narrower than it is high (1.7u
    // against 1.5u); longer labels get 0.4u on each side.
    const float w = std::max(size.x + 0.8f * u, 1.7f * u);
    const float h = 1.5f * u;
    const ui::Rect cap{{cx - w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}};
    const float radius = pad && kind < 4 ? h / 2 : 0.3f * u;
    paint_filled_rounded_rect(painter, cap, radius, MenuFill::solid(kPaper));
    paint_rounded_rect_outline(painter, cap, radius, kInk, 1.5f);
    paint_menu_text(painter, label, MenuTextStyle::display(kInk), cx - size.x / 2, cy - size.y / 2, 0.75f * u);
}

}  // namespace kx::client::menu
