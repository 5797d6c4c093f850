// The fields of one weapon row of a weapon scheme: which words are sliders
// and which check boxes, their ranges and original control ids, the texts
// shown beside a slider, and the page that stacks the selected weapon's
// fields as its original dialog template (4900 + row) sizes them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}
namespace kx::client::frontend_menu {
struct DialogTemplate;
struct DialogFont;
}  // namespace kx::client::frontend_menu

namespace kx::client::scheme_editor {

struct SchemeEditorView;

inline constexpr std::uint16_t kWeaponTemplateBase = 4900;
inline constexpr std::uint8_t kWeaponWords = 35;

struct WeaponFieldControl {
    std::uint32_t form = 1;  // 1 slider, 0 check box
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    std::uint16_t caption_control = 0;  // 5000 + 5 · word
    std::uint16_t input_control = 0;    // 5001 + 5 · word; a slider's readout is 5002 + 5 · word
    std::uint8_t check_box = 0;
    std::uint8_t caption_index = 0;
    std::uint8_t word = 0;
};

// Every word but word 4, sliders in word order, then the two check boxes.
extern const std::array<WeaponFieldControl, 34> WEAPON_FIELD_CONTROLS;
extern const std::array<std::string_view, 33> WEAPON_FIELD_CAPTIONS;

// The entry of a word, none for word 4 and past the row.
const WeaponFieldControl* weapon_field_control(std::uint8_t word);

// The text beside a slider of `control` showing `value`.
std::string weapon_control_value_text(const frontend::MenuPanel& menu, std::uint16_t control, std::int32_t value);

// The fields of a row when its template is missing, ascending.
std::span<const std::uint8_t> weapon_field_fallback(std::uint8_t row);

// The words a row's page shows, ascending: with a template those whose
// caption control it holds, else the row's built-in list.
std::vector<std::uint8_t> weapon_field_words(std::uint8_t row, const frontend_menu::DialogTemplate* dialog);

// A template control's size in points, or why the template cannot give it.
std::expected<ui::Vec2, std::string> template_field_size(const frontend_menu::DialogTemplate* dialog,
                                                         std::uint32_t control, float horizontal, float vertical,
                                                         std::int32_t fallback_width, std::int32_t fallback_height);

// Points per dialog unit down a template in this font: 1.625 for the
// original's plain 8-point face, 1.5 for any other.
float weapon_template_vertical_scale(const std::optional<frontend_menu::DialogFont>& font);

struct FieldPlacement {
    std::uint32_t kind = 1;  // 0 check box, 1 slider
    ui::Rect readout;
    ui::Rect caption;
    ui::Rect input;
    std::uint8_t word = 0;
};

struct WeaponFieldLayout {
    std::vector<FieldPlacement> fields;
    float height = 23.0f;
};

// The row's fields stacked from the top of their area, or the text saying
// why the template cannot be laid out.
std::expected<WeaponFieldLayout, std::string> place_weapon_fields(std::uint8_t row,
                                                                  const frontend_menu::DialogTemplate* dialog,
                                                                  float horizontal, float vertical);

// The selected weapon's fields, `width` the fields area's width; this
// frame's edits go to the weapon editor.
void weapon_fields_page(const SchemeEditorView& view, ui::Ui& page, float width);

// Every word of the selected weapon row as a number under a row chooser;
// this frame's edits go to the weapon editor. Draws nothing without one.
void raw_weapon_row_words(const SchemeEditorView& view, ui::Ui& panel);

// A signed word of a 5,344-byte weapon scheme image.
std::int32_t weapon_word(std::span<const std::uint8_t> scheme, std::uint8_t row, std::uint8_t word);

}  // namespace kx::client::scheme_editor
