// What a page can do with a widget's response after the widget call.
#include "kx/ui/response.hpp"

#include "context/state.hpp"

namespace kx::ui {

bool Response::has_focus() const { return ctx.has_focus(id); }

void Response::request_focus() const {
    ctx.set_focus(id);
    scroll_to_me(kAlignNone);
}

void Response::scroll_to_me(std::uint8_t align) const {
    // This frame's record, or where the widget stood in the previous frame
    // when it has not been drawn yet.
    const std::vector<ScrollAncestor> ancestors = ctx.scroll_ancestors(id);
    if (!ancestors.empty()) request_scroll_into_view(ctx, rect, align, ancestors);
}

bool Response::clicked_elsewhere() const {
    bool released = false;
    ctx.with_input([&](InputState& in) { released = in.buttons_released != 0; });
    return released && !hovered;
}

Response Response::on_hover_cursor(CursorIcon cursor) const {
    if (interactive && (hovered || dragged)) ctx.set_hover_cursor(id, cursor);
    return *this;
}

}  // namespace kx::ui
