// The small widgets and the one text lookup the terrain pages share: the
// caption of an original-look control from the frontend's numbered strings,
// a labelled push button, one row of a small closed choice and a labelled
// text field. A focused control keeps itself in view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/frontend_menu/dialog_templates.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
struct FontId;
struct Rect;
}  // namespace kx::ui
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::terrain_pages {

inline constexpr std::uint64_t kTerrainTextFieldLimit = 4096;

// The frontend's string `id` (3500 and, with no language, the base table's,
// an empty entry included; with a language, its non-empty entry), else
// `fallback`.
std::string frontend_string_or(const frontend::MenuPanel& panel, std::uint16_t id, std::string_view fallback);

// The menu bundle's dialog template `id`, when it has one.
std::optional<frontend_menu::DialogTemplate> frontend_dialog(const frontend::MenuPanel& panel, std::uint16_t id);

// A push button whose identity is the region's, "terrain-button" and the
// label: two buttons with one label in one region are one control.
ui::Response terrain_button(ui::Ui& ui, std::string_view label, bool enabled);

// One selectable row; a click on a row that is not selected stores its value
// and reports a change.
ui::Response terrain_choice_row(ui::Ui& ui, std::uint8_t& choice, std::uint8_t value, std::string_view text);

// A label, then a one-line editor of `text` whose identity is that of `key`
// alone, labelled by the label.
void terrain_text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text);

// While the control holds the focus, and the focus arrived in this frame or
// the control is not wholly inside the region's clip (widened by half a
// point), the enclosing scroll areas bring it into view.
void keep_terrain_control_visible(const ui::Ui& ui, const ui::Response& response);

// A classic text box: a bevel (over a light face unless `filled` is false,
// for a box on a face of that colour already), the text on one unwrapped
// black line at its top left.
void paint_classic_text_box(const ui::Ui& ui, ui::Rect rect, std::string_view text, const ui::FontId& font,
                            bool filled = true);

}  // namespace kx::client::terrain_pages
