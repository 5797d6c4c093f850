// What pages add to a widget's accessibility node after the widget call: help
// descriptions, tab and list-option selection, and live status labels.
#include <fmt/format.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::ui {
namespace {

// Replaces any description the node already has, so the last call for a node wins.
Response describe(Response response, bool condition, const std::string& text) {
    if (!condition) return response;
    response.ctx.edit_accessible_node(response.id, [&](AccessNode& n) { n.description = text; });
    return response;
}

}  // namespace

Response Response::set_accessible_text(std::string_view text) const {
    if (!hovered) return *this;
    return describe(*this, true, std::string(text));
}

// Tests `interactive` rather than `hovered`: an interactive widget's node is left alone, wherever
// the pointer is.
Response Response::set_accessible_text_inactive(std::string_view text) const {
    if (interactive) return *this;
    return describe(*this, true, std::string(text));
}

Response set_accessible_formatted_text(Response response, double value) {
    if (!response.hovered) return response;
    return describe(std::move(response), true, fmt::format("{}", value));
}
// Formats only under hover, like the text version; 42 is stored as the text "42".
Response set_accessible_formatted_text(Response response, std::int64_t value) {
    if (!response.hovered) return response;
    return describe(std::move(response), true, fmt::format("{}", value));
}
// Hover plays no part here: an interactive response returns before anything is formatted.
Response set_accessible_property(Response response, double value) {
    if (response.interactive) return response;
    return describe(std::move(response), true, fmt::format("{}", value));
}
Response set_accessible_property(Response response, std::int64_t value) {
    if (response.interactive) return response;
    return describe(std::move(response), true, fmt::format("{}", value));
}

// Meant to follow the widget call, since it overwrites the node's role; `toggled` is cleared so
// that the state is told through `selected` alone.
void set_accessible_selected(const Ui& ui, const Response& response, bool selected, bool as_tab) {
    ui.ctx().edit_accessible_node(response.id, [&](AccessNode& n) {
        n.role = as_tab ? Role::Tab : Role::ListOption;
        n.toggled.reset();
        n.selected = selected;
    });
}

// The label is placed first because its response supplies the id of the node to mark; Polite lets
// a screen reader finish speaking before announcing a change.
Response add_live_status_label(Ui& ui, std::string_view text) {
    Response r = Label(WidgetText(text)).ui(ui);
    ui.ctx().edit_accessible_node(r.id, [](AccessNode& n) { n.live = Live::Polite; });
    return r;
}

}  // namespace kx::ui
