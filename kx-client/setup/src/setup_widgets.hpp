// The few plain widgets the setup record page and its import section share:
// a caption, a named file-name field, a button that may be disabled, and a
// collapsible section whose open flag lives in the UI's memory.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::setup::widgets {

// Runs `draw` with the region enabled only when `enabled` (and the region was).
template <class F>
auto with_enabled(ui::Ui& ui, bool enabled, F&& draw) {
    const bool before = ui.enabled();
    ui.set_enabled(before && enabled);
    auto result = draw();
    ui.set_enabled(before);
    return result;
}

inline ui::Response label(ui::Ui& ui, std::string text) { return ui::Label(ui::WidgetText(std::move(text))).ui(ui); }

inline ui::Response button(ui::Ui& ui, std::string_view text, bool enabled, std::optional<ui::Id> id = std::nullopt) {
    return with_enabled(ui, enabled, [&] {
        ui::Button b{ui::WidgetText(text)};
        b.id = id;
        return std::move(b).ui(ui);
    });
}

// A text field named for the accessibility tree by `name`; `rows` above 1
// makes it a multi-line editor.
inline ui::Response text_field(ui::Ui& ui, std::string& text, std::string_view name, std::size_t limit, bool enabled,
                               std::optional<ui::Id> id = std::nullopt, std::uint64_t rows = 1) {
    const ui::Response r = with_enabled(ui, enabled, [&] {
        ui::StringBuffer buffer(text);
        ui::TextEdit edit(buffer);
        edit.id = id;
        edit.char_limit = limit;
        edit.multiline = rows > 1;
        edit.desired_rows = rows;
        return std::move(edit).ui(ui);
    });
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.label = std::string(name); });
    return r;
}

// The title's button toggles the section; its open flag is kept under the
// child key "open" of an id derived from the title, and the body draws in a
// region under the child key "body".
template <class Body>
void collapsible(ui::Ui& ui, std::string_view title, Body&& body) {
    const ui::Id id = ui::Id::from_text(title);
    const ui::Id open_key = ui::Id::child_str(id, "open");
    bool open = false;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { open = v.temp_bool(open_key).value_or(false); });
    ui::Button header{ui::WidgetText(title)};
    header.id = ui::Id::child_str(id, "button");
    header.selected = open;
    const ui::Response r = std::move(header).ui(ui);
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.expanded = open; });
    if (r.clicked) {
        open = !open;
        ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(open_key, open); });
    }
    if (!open) return;
    ui::UiOptions options;
    options.id = ui::Id::child_str(id, "body");
    options.max_rect = ui::Rect::from_min_size(ui.cursor(), {ui.available_width(), 100000.0f});
    ui::Ui inner = ui.new_child(options);
    body(inner);
    (void)ui.allocate_exact_size({ui.available_width(), inner.min_rect().height()}, ui::Sense::hover());
}

}  // namespace kx::client::setup::widgets
