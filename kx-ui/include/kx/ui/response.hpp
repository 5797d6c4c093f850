// The outcome of one widget in one pass, as interaction computed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/ui/context.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {

class Ui;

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

    // Help texts for the screen reader: the description of this widget's node
    // while it is hovered, or while it is not interactive. Each changes nothing
    // (and takes no lock) when its condition fails, and hands the response back.
    Response set_accessible_text(std::string_view text) const;
    Response set_accessible_text_inactive(std::string_view text) const;
};

// The formatted-value forms of the two description setters.
Response set_accessible_formatted_text(Response response, double value);
Response set_accessible_formatted_text(Response response, std::int64_t value);
Response set_accessible_property(Response response, double value);
Response set_accessible_property(Response response, std::int64_t value);
// Marks the node as a tab (or a list option) with a selected state in place of
// any toggled state.
void set_accessible_selected(const Ui& ui, const Response& response, bool selected, bool as_tab);
// A plain label whose node the screen reader announces by itself (polite live region).
Response add_live_status_label(Ui& ui, std::string_view text);

}  // namespace kx::ui
