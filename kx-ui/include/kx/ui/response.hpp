// The outcome of one widget in one pass, as interaction computed it.
#pragma once

#include "kx/ui/context.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"

#include <cstdint>
#include <optional>

namespace kx::ui {

struct Response {
    LayerId layer;
    Context ctx = Context::placeholder();
    Id id = Id::from_value(1);
    Rect rect;
    Rect interact_rect;
    Vec2 drag_delta;
    std::optional<Pos2> pointer_pos;
    Sense sense;
    bool interactive = false;
    bool hovered = false;
    bool clicked = false;
    bool secondary_clicked = false;
    bool dragged = false;
    bool drag_started = false;
    bool drag_released = false;
    bool changed = false;
    bool pointer_down = false;
    bool gained_focus = false;

    // Whether this widget holds keyboard focus.
    bool has_focus() const;
    // Gives it keyboard focus, then scrolls it into view.
    void request_focus() const;
    // Asks the enclosing scroll areas to bring the widget into view; the
    // alignment byte goes to the scroll request unchanged (0xFF = none).
    void scroll_to_me(std::uint8_t align) const;
    // Some pointer button was released this frame away from this widget.
    bool clicked_elsewhere() const;
    // Asks for `cursor` while the widget is interactive and hovered or dragged.
    Response on_hover_cursor(CursorIcon cursor) const;

    // Sets the labelled-by relation of this widget's node to exactly the
    // label's node; always acts, and hands the response back for chaining.
    Response labelled_by(Id label) const;
};

}  // namespace kx::ui
