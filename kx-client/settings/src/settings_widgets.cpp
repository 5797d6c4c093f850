// The settings pages' small widgets, the selectable text row and the
// original-look numeric control.
#include "kx/client/settings/settings_widgets.hpp"

#include <algorithm>
#include <limits>

#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"
#include "kx/ui/widgets/trackbar.hpp"

namespace kx::client::desktop {

namespace settings {

namespace {

// Widgets placed while `enabled` is false come out disabled.
template <class F>
ui::Response with_enabled(ui::Ui& ui, bool enabled, F&& f) {
    const bool was = ui.enabled();
    ui.set_enabled(was && enabled);
    ui::Response r = std::forward<F>(f)();
    ui.set_enabled(was);
    return r;
}

}  // namespace

ui::Response label(ui::Ui& ui, std::string_view text) {
    ui::Label l{ui::WidgetText(text)};
    l.wrap_mode = 2;
    return std::move(l).ui(ui);
}

ui::Response heading(ui::Ui& ui, std::string_view text) {
    return ui::Label(ui::WidgetText(text).with_size(kHeadingSize)).ui(ui);
}

ui::Response hint(ui::Ui& ui, std::string_view text) {
    ui::Label l{ui::WidgetText(text).with_size(kHintSize)};
    l.wrap_mode = 2;
    return std::move(l).ui(ui);
}

float label_width(const ui::Ui& ui, std::string_view text) {
    // As a label measures itself: its layout and its glyphs' ink together.
    const auto g =
        ui::WidgetText(text).into_galley(ui, 1, std::numeric_limits<float>::infinity(), ui::TextStyle::Kind::Body);
    return std::max(g->rect.max.x, g->ink_rect.max.x) - std::min(g->rect.min.x, g->ink_rect.min.x);
}

ui::Response label_in_column(ui::Ui& ui, std::string_view text, float width) {
    ui::Label l{ui::WidgetText(text)};
    l.wrap_mode = 1;
    ui::Response r = std::move(l).ui(ui);
    // Every row reserves the rest of the column, an empty rest too: the
    // reservation brings its own item spacing, which must follow every name.
    ui.reserve({std::max(0.0f, width - r.rect.width()), 0.0f});
    return r;
}

void focus_frame(ui::Ui& ui, const ui::Response& response) {
    frontend::paint_original_focus_frame(ui, response, ui::Color32::from_rgb(0, 0, 0), true);
}

ui::Response button(ui::Ui& ui, std::string_view text, bool enabled, std::optional<float> width) {
    ui::Response r = with_enabled(ui, enabled, [&] {
        ui::Button b{ui::WidgetText(text)};
        if (width) b.min_size = {*width, 0.0f};
        return std::move(b).ui(ui);
    });
    focus_frame(ui, r);
    return r;
}

ui::Response checkbox(ui::Ui& ui, bool& value, std::string_view text, bool enabled) {
    ui::Response r = with_enabled(ui, enabled, [&] { return ui::Checkbox(value, ui::WidgetText(text)).ui(ui); });
    focus_frame(ui, r);
    return r;
}

ui::Response text_field(ui::Ui& ui, std::string& text, std::string_view name, std::string_view hint_text,
                        std::uint64_t limit, bool enabled, std::optional<float> width) {
    const ui::Response r = with_enabled(ui, enabled, [&] {
        ui::StringBuffer buffer(text);
        ui::TextEdit edit(buffer);
        edit.hint_text = std::string(hint_text);
        edit.char_limit = limit;
        edit.desired_width = width;
        return std::move(edit).ui(ui);
    });
    ui.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.label = std::string(name); });
    return r;
}

}  // namespace settings

ui::Response selectable_text_row(ui::Ui& ui, std::string& current, std::string value, std::string_view label) {
    // The comparison is exact: a value that differs only in letter case is another value.
    const bool selected = current.size() == value.size() && std::equal(current.begin(), current.end(), value.begin());
    ui::Response r = ui::choice_dropdown_row(ui, selected, ui::WidgetText(label));
    if (r.clicked && !selected) {
        current = std::move(value);
        r.changed = true;
    }
    return r;
}

}  // namespace kx::client::desktop
