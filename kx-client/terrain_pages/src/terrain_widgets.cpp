// The terrain pages' shared widgets keep nothing between frames: each reads
// and writes the panel member its caller binds.
#include "kx/client/terrain_pages/terrain_widgets.hpp"

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::terrain_pages {

namespace {

// Wraps toolkit controls so that a focused one scrolls itself into view, and adds the string and
// template lookups the pages share. The button, the choice row and the text field each draw first
// and then hand their response to keep_terrain_control_visible, which needs the final rectangle.
// The classic text box is only painted and takes no input.
constexpr std::uint8_t kNoScrollAlign = 0xFF;
constexpr float kClipSlack = 0.5f;
constexpr ui::Vec2 kTextBoxInset{4.0f, 2.0f};

}  // namespace

std::string frontend_string_or(const frontend::MenuPanel& panel, std::uint16_t id, std::string_view fallback) {
    // The fallback serves only a missing id: a string that is present but empty comes back empty.
    return panel.frontend_string(id).value_or(std::string(fallback));
}

std::optional<frontend_menu::DialogTemplate> frontend_dialog(const frontend::MenuPanel& panel, std::uint16_t id) {
    // A missing bundle, missing dialogs and an unknown id all give nullopt, so callers need one
    // test. A found template is returned as a copy.
    if (!panel.bundle || !panel.bundle->dialogs) return std::nullopt;
    const auto it = panel.bundle->dialogs->find(id);
    if (it == panel.bundle->dialogs->end()) return std::nullopt;
    return it->second;
}

void keep_terrain_control_visible(const ui::Ui& ui, const ui::Response& response) {
    if (!response.has_focus()) return;
    // What shows of the region is its clip cut down to every enclosing
    // scroll area's view: a nested row's clip can reach past the area's
    // visible part.
    ui::Rect visible = ui.clip_rect();
    for (const ui::ScrollAncestor& a : ui.scroll_ancestors()) visible = visible.intersect(a.view);
    // The slack absorbs rounding: a control ending at 100.4 in a view ending at 100 still counts
    // as seen, so it does not ask for a scroll on every frame.
    const ui::Rect seen = visible.expand(kClipSlack);
    const bool inside = seen.contains(response.rect.min) && seen.contains(response.rect.max);
    if (response.gained_focus || !inside) response.scroll_to_me(kNoScrollAlign);
}

ui::Response terrain_button(ui::Ui& ui, std::string_view label, bool enabled) {
    const bool region_enabled = ui.enabled();
    // The argument can only narrow the region's state; a button in a disabled region stays
    // disabled.
    ui.set_enabled(region_enabled && enabled);
    ui::Button button{ui::WidgetText(label)};
    // The id comes from the region and the label, so labels must differ within one region.
    button.id = ui::Id::with_text(ui.id(), "terrain-button", label);
    const ui::Response r = std::move(button).ui(ui);
    ui.set_enabled(region_enabled);
    keep_terrain_control_visible(ui, r);
    return r;
}

ui::Response terrain_choice_row(ui::Ui& ui, std::uint8_t& choice, std::uint8_t value, std::string_view text) {
    const bool selected = choice == value;
    ui::Response r = ui::choice_dropdown_row(ui, selected, ui::WidgetText(text));
    // Only a real change is reported: with choice at 2, clicking row 2 leaves changed false, while
    // clicking row 3 stores 3 and sets it.
    if (r.clicked && !selected) {
        choice = value;
        r.changed = true;
    } else {
        r.changed = false;
    }
    keep_terrain_control_visible(ui, r);
    return r;
}

void terrain_text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text) {
    const ui::Response caption = ui::Label(ui::WidgetText(label)).ui(ui);
    ui::StringBuffer buffer(text);
    ui::TextEdit editor = ui::TextEdit::singleline(buffer);
    // The id rests on the key alone, not on the parent ui, so two fields shown together need
    // different keys.
    editor.id = ui::Id::from_text(key);
    editor.char_limit = kTerrainTextFieldLimit;
    const ui::Response r = std::move(editor).ui(ui).labelled_by(caption.id);
    keep_terrain_control_visible(ui, r);
}

void paint_classic_text_box(const ui::Ui& ui, ui::Rect rect, std::string_view text, const ui::FontId& font,
                            bool filled) {
    frontend::paint_classic_bevel(ui.painter(), rect, false,
                                  filled ? std::optional(frontend::kClassicInactiveFace) : std::nullopt);
    const ui::Rect drawn = frontend::paint_text_no_wrap(ui.painter(), rect.min + kTextBoxInset, frontend::TextAnchor{},
                                                        text, font, ui::Color32::kBlack);
    frontend::register_painted_text(ui, drawn, text);
}

}  // namespace kx::client::terrain_pages
