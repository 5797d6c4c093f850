// The outcome of one widget in one pass, as interaction computed it.
#pragma once

#include "kx/ui/context.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"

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

    // Sets the labelled-by relation of this widget's node to exactly the
    // label's node; always acts, and hands the response back for chaining.
    Response labelled_by(Id label) const;
};

}  // namespace kx::ui
