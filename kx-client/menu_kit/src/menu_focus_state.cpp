// The modern menu's frame input: actions from keys, pointer and controller,
// and the spatial focus navigation among the previous frame's items.
#include "kx/client/menu_kit/menu_focus_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::menu {

namespace {

using ui::Key;

// Turns a frame's keys, pointer and waiting controller action into menu actions, then moves the
// focus. menu_frame_input must run before the frame's items are collected, because it moves the
// collected list to previous_items and starts an empty one. Focus is therefore worked out against
// the items of the frame before, and only those in the highest group, so a group on top holds the
// focus. Typing is settled before keys are read, since a text field keeps some keys for itself,
// and actions are settled before focus, which follows the direction.
constexpr std::array<Key, 18> kMenuKeys{Key::ArrowUp, Key::ArrowDown, Key::ArrowLeft, Key::ArrowRight, Key::Enter,
                                        Key::Space,   Key::Escape,    Key::Backspace, Key::W,          Key::A,
                                        Key::S,       Key::D,         Key::Q,         Key::E,          Key::X,
                                        Key::F1,      Key::Tab,       Key::Home};

// Keys a text field keeps for itself.
bool kept_by_text_field(Key k) {
    // Up, Down, Enter, Tab and Escape are not listed, so they still reach the menu and can lead
    // out of a field.
    switch (k.value()) {
        case Key::Backspace:
        case Key::Space:
        case Key::Home:
        case Key::A:
        case Key::D:
        case Key::E:
        case Key::Q:
        case Key::S:
        case Key::W:
        case Key::X:
        case Key::ArrowLeft:
        case Key::ArrowRight: return true;
        default: return false;
    }
}

// Keys that count as "other keys" for the keyboard-used byte: after Space in
// the key enumeration and not one the menu list already names as a letter.
bool other_key(Key k) {
    if (k.value() <= Key::Space) return false;
    switch (k.value()) {
        case Key::Home:
        case Key::A:
        case Key::D:
        case Key::E:
        case Key::Q:
        case Key::S:
        case Key::W:
        case Key::X:
        case Key::F1: return false;
        default: return true;
    }
}

// Both can mark the keyboard as used, but only a handled key also ends pointer mode.
struct KeyInput {
    bool handled_any = false;
    bool other_pressed = false;
};

// Applies one key's press; true when the menu handled it.
bool apply_key(MenuFocusState& s, Key key, bool shift, bool typing) {
    auto& a = s.actions;
    // There is one direction slot, so the last key applied wins. Keys are applied in kMenuKeys
    // order: Up and Right in one frame give right.
    const auto direction = [&](MenuDirection d) { a[kDirection] = d; };
    switch (key.value()) {
        case Key::ArrowUp: direction(kUp); return true;
        case Key::W: direction(kUp); return true;
        case Key::ArrowDown: direction(kDown); return true;
        case Key::S: direction(kDown); return true;
        case Key::ArrowLeft:
        case Key::A: direction(kLeft); return true;
        case Key::ArrowRight:
        case Key::D: direction(kRight); return true;
        case Key::Enter:
            // Enter in a text field moves on to the item below instead of activating.
            if (typing)
                direction(kDown);
            else
                a[kActivate] = 1;
            return true;
        case Key::Space: a[kActivate] = 1; return true;
        case Key::Escape:
        case Key::Backspace: a[kBack] = 1; return true;
        case Key::Q: a[kActionQ] = 1; return true;
        case Key::E: a[kActionE] = 1; return true;
        case Key::X: a[kActionX] = 1; return true;
        case Key::F1: a[kActionF1] = 1; return true;
        case Key::Tab: direction(shift ? kUp : kDown); return true;
        // Home has no action, yet it counts as handled and so switches away from the pointer.
        case Key::Home: return true;
        default: return false;
    }
}

KeyInput read_keys(MenuFocusState& s, ui::InputState& input) {
    KeyInput out;
    // Most frames press no key, and then there is nothing to apply or take.
    if (std::none_of(input.events.begin(), input.events.end(), [](const ui::Event& e) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            return k && k->pressed;
        }))
        return out;
    for (const ui::Event& e : input.events) {
        const auto* k = e.get_if<ui::Event::KeyEvent>();
        if (k && k->pressed && other_key(k->key) && !std::count(kMenuKeys.begin(), kMenuKeys.end(), k->key))
            out.other_pressed = true;
    }
    for (Key key : kMenuKeys) {
        std::optional<bool> shift;  // the first qualifying press's Shift
        for (const ui::Event& e : input.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (!k || !k->pressed || k->key != key) continue;
            // Presses with Alt, Ctrl or Command are shortcuts, not menu input: Ctrl+A does not
            // move left.
            if (k->modifiers.alt || k->modifiers.ctrl || k->modifiers.mac_cmd || k->modifiers.command) continue;
            shift = k->modifiers.shift;
            break;
        }
        if (shift && !(s.typing && kept_by_text_field(key))) {
            if (apply_key(s, key, *shift, s.typing)) out.handled_any = true;
        }
        // Keys the menu owns are taken out of the input, with and without Shift, so that widgets
        // drawn later do not react to the same press. Keys the text field keeps stay in for it.
        if (!(s.typing && kept_by_text_field(key))) {
            input.count_and_consume_key(ui::Modifiers::none(), key);
            input.count_and_consume_key(ui::Modifiers::shift_only(), key);
        }
    }
    return out;
}

void read_pointer(MenuFocusState& s, const ui::InputState& input) {
    if (input.pointer) {
        if (s.pointer_known) {
            const float dx = input.pointer->x - s.pointer_position.x;
            const float dy = input.pointer->y - s.pointer_position.y;
            // Shakes of half a unit or less do not count: a shift of 0.3 by 0.3 is about 0.42. The
            // distance is per frame, as the stored position is updated each time.
            s.pointer_moved = std::sqrt(dx * dx + dy * dy) > 0.5f;
        } else {
            // With no stored position yet, the input's own previous one decides, so a pointer that
            // has just appeared does not count as moved.
            s.pointer_moved = input.prev_pointer && *input.prev_pointer != *input.pointer;
        }
        s.pointer_position = *input.pointer;
    } else {
        s.pointer_moved = false;
    }
    s.pointer_known = input.pointer.has_value();
    bool released = false;
    bool secondary = false;
    for (const ui::Event& e : input.events) {
        const auto* b = e.get_if<ui::Event::PointerButton>();
        // Buttons act on release; presses are passed over.
        if (!b || b->pressed) continue;
        released = true;
        if (b->button == ui::PointerButton::Secondary) secondary = true;
    }
    if (s.pointer_moved || released) s.pointer_active = true;
    // The secondary button means Back, except while typing, where it leaves the field alone.
    if (secondary && !s.typing) s.actions[kBack] = 1;
}

ui::Pos2 centre(const ui::Rect& r) { return {(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f}; }

// The candidate the direction reaches from the focused item, if any.
std::optional<ui::Id> spatial_move(const std::vector<const FocusItem*>& candidates, const FocusItem& from,
                                   std::uint8_t direction) {
    const bool vertical = direction == kUp || direction == kDown;
    const ui::Pos2 c0 = centre(from.rect);
    std::optional<ui::Id> best;
    float best_score = std::numeric_limits<float>::infinity();
    for (const FocusItem* item : candidates) {
        if (item->id == from.id) continue;
        const ui::Pos2 c = centre(item->rect);
        float primary = 0;
        switch (direction) {
            case kDown: primary = c.y - c0.y; break;
            case kUp: primary = c0.y - c.y; break;
            case kRight: primary = c.x - c0.x; break;
            default: primary = c0.x - c.x; break;
        }
        // An item must lie more than 4 units ahead, so neighbours in one row with slightly uneven
        // centres are not reached by Up or Down.
        if (!(primary > 4.0f)) continue;
        const bool overlap = vertical ? item->rect.min.x < from.rect.max.x && from.rect.min.x < item->rect.max.x
                                      : item->rect.min.y < from.rect.max.y && from.rect.min.y < item->rect.max.y;
        const float cross = overlap ? 0.0f : std::fabs(vertical ? c.x - c0.x : c.y - c0.y);
        // Sideways distance costs three times as much, and nothing if the items overlap across the
        // direction. An overlapping item 80 below scores 80; one 40 below but 30 to the side
        // without overlap scores 130 and loses.
        const float score = primary + 3.0f * cross;
        // On a tie the earlier item in the list stays.
        if (score < best_score) {
            best_score = score;
            best = item->id;
        }
    }
    return best;
}

void take_keyboard_focus_from(const ui::Context& ctx, ui::Id id) {
    ctx.with_memory([&](ui::Memory& m) {
        // Cleared only if this item still holds it, so focus that has passed to another widget is
        // kept.
        if (m.focus == id) m.focus.reset();
    });
}

}  // namespace

void menu_frame_input(MenuFocusState& s, const ui::Context& ctx) {
    // The frame lists.
    s.previous_items = std::exchange(s.items, {});
    s.previous_requested_focus = std::exchange(s.requested_focus, {});
    s.top_group = 0;
    for (const FocusItem& item : s.previous_items) s.top_group = std::max(s.top_group, item.group);
    s.current_group = 0;
    s.focus_changed.reset();
    s.navigated = false;
    s.actions = {0, 0, 0, 0, 0, 0, 0, kNoDirection};

    // Typing mode.
    std::optional<ui::Id> keyboard;
    ctx.with_memory([&](ui::Memory& m) { keyboard = m.focus; });
    // Typing means the keyboard focus is on an item that was a text field in the previous frame,
    // so a field new to the list counts one frame later.
    s.typing = keyboard && std::any_of(s.previous_items.begin(), s.previous_items.end(), [&](const FocusItem& i) {
                   return i.id == *keyboard && i.kind == kFocusTextField;
               });
    if (keyboard) s.typing_id = *keyboard;

    KeyInput keys;
    ctx.with_input([&](ui::InputState& input) {
        read_pointer(s, input);
        keys = read_keys(s, input);
    });
    // While typing, other keys are just text and do not count as menu keyboard use.
    s.actions[kKeyboardUsed] = keys.handled_any || (!s.typing && keys.other_pressed) ? 1 : 0;
    // A pending override beats this frame's input and is used once. Otherwise a handled key wins
    // over pointer movement in the same frame, because this runs after read_pointer.
    if (s.pointer_override != kNoAction) {
        s.pointer_active = s.pointer_override != 0;
        s.pointer_override = kNoAction;
    } else if (keys.handled_any) {
        s.pointer_active = false;
    }
    s.typing_left = s.typing && s.actions[kBack];
    if (s.typing_left) {
        // Back while typing only leaves the field. The first Escape drops the keyboard focus and
        // is hidden from the page; the next one goes back.
        s.actions[kBack] = 0;
        take_keyboard_focus_from(ctx, s.typing_id);
    }

    std::vector<const FocusItem*> candidates;
    for (const FocusItem& item : s.previous_items)
        if (item.group == s.top_group && item.kind != kFocusNone) candidates.push_back(&item);
    const auto candidate = [&](std::optional<ui::Id> id) -> const FocusItem* {
        if (!id) return nullptr;
        for (const FocusItem* item : candidates)
            if (item->id == *id) return item;
        return nullptr;
    };

    const std::uint8_t direction = s.actions[kDirection];
    if (const FocusItem* from = candidate(s.focus)) {
        const bool horizontal = direction == kLeft || direction == kRight;
        // Left and right stay with a stepper, which needs them to change its value; the direction
        // remains in the actions.
        if (direction != kNoDirection && (!horizontal || from->kind != kFocusStepper)) {
            if (auto to = spatial_move(candidates, *from, direction)) {
                s.focus = s.focus_changed = *to;
                s.navigated = true;
            }
        }
        // A direction ends typing even when no item lies that way.
        if (from->kind == kFocusTextField && direction != kNoDirection) take_keyboard_focus_from(ctx, from->id);
    } else if (!candidates.empty()) {
        // The focused item is gone or in another group. The choice goes to the item last focused
        // in this group, then the one requested, then the first. When a card's group disappears,
        // focus so returns to where it was on the page. With no candidates the focus is left as it
        // is.
        const auto remembered = s.focus_memory.find(s.top_group);
        const auto requested = s.previous_requested_focus.find(s.top_group);
        ui::Id chosen = candidates.front()->id;
        if (remembered != s.focus_memory.end() && candidate(remembered->second)) {
            chosen = remembered->second;
        } else if (requested != s.previous_requested_focus.end() && candidate(requested->second)) {
            chosen = requested->second;
        }
        if (s.focus != chosen) s.focus_changed = chosen;
        s.focus = chosen;
    }
    if (s.focus) s.focus_memory.insert_or_assign(s.top_group, *s.focus);

    // Values up to kActionE index the actions array, and each is used once. Being added last, a
    // controller action is not touched by the typing rules above.
    if (s.pending_controller_action <= kActionE) {
        s.actions[s.pending_controller_action] = 1;
        s.pending_controller_action = kNoAction;
    }
}

// Forgets the focus and each group's memory. Requests in requested_focus are kept, so one made in
// this frame still decides the next starting item.
void reset_menu_focus(MenuFocusState& s) {
    s.focus.reset();
    s.focus_memory.clear();
    s.previous_requested_focus.clear();
}

}  // namespace kx::client::menu
