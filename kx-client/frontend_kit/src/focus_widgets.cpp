// The shared field and the buttons that keep themselves in view.
#include "kx/client/frontend_kit/focus_widgets.hpp"

#include <utility>

#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::frontend {
namespace {

// Draws a captioned one-line text field and two buttons that keep themselves visible while they
// hold focus. Both buttons hand their response to keep_focused_in_view, which scrolls when focus
// has just arrived, or as long as a corner of the focused rectangle lies outside the clip. The
// text field does not go through that helper.
void keep_focused_in_view(const ui::Ui& ui, const ui::Response& r) {
    if (!r.has_focus()) return;
    const ui::Rect clip = ui.clip_rect();
    const bool inside = clip.contains(r.rect.min) && clip.contains(r.rect.max);
    if (r.gained_focus || !inside) r.scroll_to_me(0xFF);
}

}  // namespace

ui::Response labelled_text_field(ui::Ui& ui, std::string_view caption, ui::Id id, std::string& text, std::size_t limit,
                                 bool& dirty) {
    const ui::Response label = ui::Label(ui::WidgetText(std::string(caption))).ui(ui);
    ui::StringBuffer buffer(text);
    ui::TextEdit editor = ui::TextEdit::singleline(buffer);
    editor.id = id;
    editor.char_limit = limit;
    const ui::Response r = std::move(editor).ui(ui).labelled_by(label.id);
    // The flag is only ever raised here, so several fields can share it and an unchanged field
    // leaves an earlier true in place.
    if (r.changed) dirty = true;
    return r;
}

ui::Response focus_visible_button(ui::Ui& ui, std::string_view text) {
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    keep_focused_in_view(ui, r);
    return r;
}

ui::Response focus_visible_button_enabled(ui::Ui& ui, std::string_view text, bool enabled) {
    const bool was = ui.enabled();
    // Inside a disabled Ui the button stays disabled even when enabled is true. The old state is
    // put back straight after, so later widgets keep it.
    ui.set_enabled(was && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    ui.set_enabled(was);
    keep_focused_in_view(ui, r);
    return r;
}

}  // namespace kx::client::frontend
