// The small pieces every panel of the multiplayer hub shares: the field at a
// template rectangle, the hub's action button, and the hint gate that keeps
// a fresh status message from being covered by a hint that merely happens
// to be under the pointer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::multiplayer_pages {

// A classic one-line field exactly over `rect` under `key`, editing `text` to
// at most `limit` characters, masked when `password`; `label` is not drawn
// but names the field for the screen reader. Disabled, it shows the text and
// takes no input.
ui::Response labelled_text_field(ui::Ui& ui, ui::Rect rect, std::string_view key, std::string_view label,
                                 std::string& text, bool enabled, std::size_t limit, bool password);

// The status message as it stood when last anchored, with where the pointer
// and the focus were then.
struct MessageAnchor {
    std::string message;
    std::optional<ui::Pos2> pointer;
    std::optional<ui::Id> focus;
    bool operator==(const MessageAnchor&) const = default;
};
ui::Id message_anchor_key();
ui::Id hints_allowed_key();

// The hint gate's rule over one frame: the new anchor (or the old one kept)
// and whether the pointer and the focus moved since the message appeared.
struct HintGate {
    MessageAnchor anchor;
    bool pointer_moved = false;
    bool focus_moved = false;
};
HintGate next_hint_gate(const std::optional<MessageAnchor>& anchor, std::string_view message,
                        std::optional<ui::Pos2> pointer, std::optional<ui::Id> focus, bool clicked);

// Reads this frame's pointer, focus and clicks, and stores the anchor and
// the flag pair for `show_hint_if_allowed`.
void gate_hints(const ui::Ui& ui, std::string_view message);

// Publishes `hint` as the frame's context help when the gate allows it.
void show_hint_if_allowed(const ui::Ui& ui, const ui::Response& response, std::string_view hint);

// The hub's action button under ("multiplayer-action", label); true when
// clicked (never while disabled).
bool hub_action_button(ui::Ui& ui, ui::Rect rect, std::string_view label, bool enabled, std::string_view hint);

// A rectangle from the page origin: (left, top) size width × height.
inline ui::Rect at(ui::Pos2 origin, float left, float top, float width, float height) {
    return ui::Rect::from_min_size({origin.x + left, origin.y + top}, {width, height});
}

}  // namespace kx::client::multiplayer_pages
