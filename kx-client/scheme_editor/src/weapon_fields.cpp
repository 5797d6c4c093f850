// The weapon fields page, one frame: the row's template (or its built-in
// field list), the fields stacked top to bottom, each slider with its
// readout and each check box drawn for the states its template control
// has; a state it cannot show is edited as the raw word.
#include "kx/client/scheme_editor/weapon_fields.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/scheme_editor/scheme_window.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"
#include "kx/ui/widgets/trackbar.hpp"

namespace kx::client::scheme_editor {

namespace {

// Each word owns a block of five control ids starting at 5000 + 5 * word: the caption first, then
// the input. Word 8 has caption 5040 and input 5041. The readout follows at 5042, which
// place_weapon_fields derives from the caption.
constexpr WeaponFieldControl weapon_slider(std::uint8_t word, std::uint32_t lo, std::uint32_t hi,
                                           std::uint8_t caption) {
    return {1, lo,      hi,  static_cast<std::uint16_t>(5000 + 5 * word), static_cast<std::uint16_t>(5001 + 5 * word),
            0, caption, word};
}
// Uses the same numbering, so word 3 has caption 5015 and input 5016. The range stays 0 as no
// slider reads it, and caption index 32 is the shared generic caption.
constexpr WeaponFieldControl weapon_check_box(std::uint8_t word) {
    return {0, 0,  0,   static_cast<std::uint16_t>(5000 + 5 * word), static_cast<std::uint16_t>(5001 + 5 * word),
            1, 32, word};
}

// Shown above the fields, which are still drawn from the built-in list. The four template errors
// that follow replace the fields instead.
constexpr std::string_view kMissingTemplate =
    "Original weapon-page resources are missing from this import. Reimport frontend artwork or supply an updated "
    "data-only bundle in Settings. Your edits are retained.";
constexpr std::string_view kMissingInput = "Original weapon template is missing a field input. Retry artwork import.";
constexpr std::string_view kMissingControl =
    "Original weapon template is missing a required field control. Retry artwork import.";
constexpr std::string_view kBadSize = "Original weapon template has an unsupported field size.";
constexpr std::string_view kBadArrangement = "Original weapon template uses an unsupported control arrangement.";
// Given to the screen reader as the description of the question mark that stands in for the box.
constexpr std::string_view kUnsupportedBox =
    "Imported checkbox state or button type is unsupported. Its raw bits remain editable at the right.";

constexpr ui::Color32 kBoxFaceDisabled{245, 245, 245, 255};
constexpr ui::Color32 kGrey{166, 166, 166, 255};

// The built-in lists, one per group of rows sharing it.
constexpr std::uint8_t kList0[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 13};
// The number in a list's name is the first row that uses it; this one serves rows 1 and 35. Words
// ascend in each list, matching the order weapon_field_words gives for a template.
constexpr std::uint8_t kList1[] = {0, 1, 2, 5, 7, 8, 9, 10, 11, 12};
constexpr std::uint8_t kList2[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 19};
constexpr std::uint8_t kList3[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 15, 16, 17, 18, 19};
constexpr std::uint8_t kList6[] = {0, 1, 2, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19};
constexpr std::uint8_t kList7[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 20, 21, 22};
constexpr std::uint8_t kList8[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 34};
constexpr std::uint8_t kList12[] = {0, 1, 2, 3, 5, 7, 23, 24, 25, 26};
constexpr std::uint8_t kList13[] = {0, 1, 2, 3, 5, 7, 27, 28, 29, 30};
constexpr std::uint8_t kList14[] = {0, 1, 3, 5, 7, 8, 23, 24, 25, 31};
constexpr std::uint8_t kList15[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 19};
constexpr std::uint8_t kList16[] = {0, 1, 2, 3, 5, 7, 8, 9, 10};
constexpr std::uint8_t kList17[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 16, 17, 18, 19};
constexpr std::uint8_t kList18[] = {0, 1, 2, 5, 7, 9, 10, 32, 33};
constexpr std::uint8_t kList19[] = {0, 1, 2, 5, 7, 9, 10, 11, 12, 32, 33};
constexpr std::uint8_t kList20[] = {0, 1, 2, 5, 7, 9, 10, 20, 21, 22, 32, 33};
constexpr std::uint8_t kList22[] = {0, 1, 2, 5, 7};
constexpr std::uint8_t kList23[] = {0, 1, 2, 3, 5, 7, 23, 24, 25, 31};
constexpr std::uint8_t kList24[] = {0, 1, 2, 3, 5, 7, 23, 25};
constexpr std::uint8_t kList25[] = {0, 1, 2, 3, 5, 7, 23, 24, 25};
constexpr std::uint8_t kList27[] = {0, 1, 2, 3, 5, 7};
constexpr std::uint8_t kList29[] = {0, 1, 2, 3, 5, 7, 13};
constexpr std::uint8_t kList33[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 13, 15, 16, 17, 18};

// Indexed by weapon row, so position is what ties a list to its weapon. Rows 3 and 4, for example,
// share one list. Inserting or dropping an entry would shift the fields of each later row.
constexpr std::array<std::span<const std::uint8_t>, 38> WEAPON_FIELD_FALLBACKS{{
    kList0,  kList1,  kList2,  kList3,  kList3,  kList2,  kList6,  kList7,  kList8,  kList8,  kList8,  kList8,  kList12,
    kList13, kList14, kList15, kList16, kList17, kList18, kList19, kList20, kList18, kList22, kList23, kList24, kList25,
    kList22, kList27, kList27, kList29, kList15, kList16, kList15, kList33, kList23, kList1,  kList15, kList33,
}};

// The pointer refers into the dialog's own map, so it is valid as long as the dialog is; nullptr
// means the template lacks the control.
const frontend_menu::DialogRect* control_rect(const frontend_menu::DialogTemplate& dialog, std::uint32_t id) {
    const auto it = dialog.control_rects.find(id);
    return it == dialog.control_rects.end() ? nullptr : &it->second;
}

// 6 · units / 4 or 13 · units / 8, halves away from zero.
std::int64_t rounded_units(std::int64_t units, std::int64_t times, std::int64_t per) {
    // Adding half the divisor before dividing rounds halves up; negatives are mirrored first
    // because integer division truncates toward zero. 7 units at 6 / 4 give (42 + 2) / 4 = 11, and
    // -7 gives -11.
    const std::int64_t n = units * times;
    return n >= 0 ? (n + per / 2) / per : -((-n + per / 2) / per);
}

// Both special factors are exact in binary, so comparing floats with == is reliable here. That
// pair yields whole points: 50 by 8 units become 75 by 13. With a vertical factor of 1.5 the
// products are left unrounded, so a width of 5 becomes 7.5 instead of 8.
ui::Vec2 scaled(std::int64_t w, std::int64_t h, float horizontal, float vertical) {
    if (horizontal == 1.5f && vertical == 1.625f)
        return {static_cast<float>(rounded_units(w, 6, 4)), static_cast<float>(rounded_units(h, 13, 8))};
    return {static_cast<float>(w) * horizontal, static_cast<float>(h) * vertical};
}

// Folds just the letters A to Z, independent of the locale; other characters must match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Returns a pointer into the bundle instead of a copy, so it must not outlive the bundle. nullptr
// sends the page to the built-in field lists.
const frontend_menu::DialogTemplate* weapon_template(const frontend::MenuPanel& menu, std::uint8_t row) {
    if (!menu.bundle || !menu.bundle->dialogs) return nullptr;
    const auto it = menu.bundle->dialogs->find(kWeaponTemplateBase + row);
    return it == menu.bundle->dialogs->end() ? nullptr : &it->second;
}

// A label that also tells the screen reader its text as the description.
void described_label(ui::Ui& page, std::string_view text) {
    const ui::Response r = ui::Label(ui::WidgetText(std::string(text))).ui(page);
    page.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.description = std::string(text); });
}

// Placements are relative to the top left of the field area; this moves them to where the area
// lies in the current frame.
ui::Rect offset(ui::Rect r, ui::Pos2 origin) { return r.translate(origin.to_vec2()); }

// Built once per frame in weapon_fields_page and passed to each field. It holds references and a
// plain pointer, so it must not be kept after that call.
struct FieldContext {
    const SchemeEditorView& view;
    weapon_editor::WeaponEditor& editor;
    std::uint8_t row;
    const frontend_menu::DialogTemplate* dialog;
    ui::Pos2 origin;
    bool idle;
};

// The closing steps shared by sliders, boxes and raw fields. It needs the final response of the
// widget, so it runs after the widget is drawn.
void field_finish(const FieldContext& c, ui::Ui& field, const ui::Response& r, std::uint16_t control) {
    original_control_help(field, r, c.view.menu, control);
    frontend::paint_original_focus_frame(field, r, ui::Color32::kBlack, true);
    keep_focus_visible(field, r, c.view.page.weapon_focus);
}

// A failed edit puts its message in the notice, which the status line shows first. Success leaves
// the notice as it is.
void report(const SchemeEditorView& view, std::expected<void, std::string> done) {
    if (!done) view.schemes.notice = std::move(done.error());
}

void slider_field(const FieldContext& c, ui::Ui& field, const FieldPlacement& p, const WeaponFieldControl& entry,
                  const std::string& caption, ui::Id caption_id, std::int32_t value) {
    // The trackbar works on this copy while value stays what the draft held. The readout is made
    // from value, so a drag shows its new number in the next frame.
    std::int32_t edited = value;
    ui::Response r;
    {
        const ui::Rect input = offset(p.input, c.origin);
        ui::Ui bar = ui::child_region(field, ui::Id::with(field.id(), "slider-input"), input, {.clip = true});
        // The bar spans the control, as high as it: taller, it would lie
        // under the next field's caption.
        auto style = std::make_shared<ui::Style>(bar.style());
        // Changed on a private copy of the style, so the widths and heights of other widgets are
        // unaffected.
        style->slider_width = input.width();
        style->interact_size.y = input.height();
        bar.set_style(std::move(style));
        ui::Trackbar trackbar(edited, static_cast<std::int32_t>(entry.minimum),
                              static_cast<std::int32_t>(entry.maximum));
        // Limits what the trackbar yields to the range in the control table.
        trackbar.clamp = true;
        r = ui::trackbar(bar, std::move(trackbar));
    }
    field.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.label = caption;
        node.numeric_value = value;
        // Ties the slider to the caption drawn before it, so a screen reader can name it.
        node.labelled_by = {caption_id};
    });
    (void)frontend::frontend_ui::default_font_label_owned(
        field, offset(p.readout, c.origin), weapon_control_value_text(c.view.menu, entry.input_control, value));
    field_finish(c, field, r, entry.input_control);
    // The comparison drops changes that end on the same number, so the editor is not asked to
    // store a word it already holds.
    if (r.changed && edited != value) report(c.view, c.editor.edit_control(c.row, entry.input_control, edited));
}

// Used when the template gives no state count for the box or the word lies outside it. The number
// field shows the whole word, so unusual bits can be kept or changed on purpose.
void raw_check_box_field(const FieldContext& c, ui::Ui& field, const FieldPlacement& p, const WeaponFieldControl& entry,
                         ui::Id caption_id, std::int32_t value) {
    const ui::Rect input = offset(p.input, c.origin);
    const ui::Response mark = frontend::frontend_ui::default_font_label(field, input, "?");
    field.ctx().edit_accessible_node(mark.id,
                                     [](ui::AccessNode& node) { node.description = std::string(kUnsupportedBox); });
    // A fixed column from 259 to 361 points, 20 high. It starts where the readout of a slider of
    // built-in size starts: 243 + 16 = 259.
    const ui::Rect rect =
        ui::Rect::from_min_max({c.origin.x + 259.0f, input.min.y}, {c.origin.x + 361.0f, input.min.y + 20.0f});
    std::int32_t typed = value;
    ui::Response r;
    {
        ui::Ui box = ui::child_region(field, ui::Id::with(field.id(), "raw-bits"), rect, {.clip = true});
        ui::NumericField<std::int32_t> entry_field(typed);
        // The word number tells several raw fields on one page apart.
        entry_field.label = fmt::format("Checkbox word{} (raw bits)", entry.word);
        r = ui::numeric_field(box, std::move(entry_field));
    }
    field.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.numeric_value = value;
        node.labelled_by = {caption_id};
    });
    field_finish(c, field, r, entry.input_control);
    // An untouched field sends nothing, so merely displaying an odd word does not rewrite it.
    if (r.changed && typed != value) {
        const weapon_editor::WordEdit edit{c.row, entry.word, typed};
        report(c.view, c.editor.edit_words({&edit, 1}));
    }
}

// Draws the box by hand for states 0, 1 and 2, and hands anything its control cannot show to
// raw_check_box_field.
void check_box_field(const FieldContext& c, ui::Ui& field, const FieldPlacement& p, const WeaponFieldControl& entry,
                     const std::string& caption, bool named, ui::Id caption_id, std::int32_t value) {
    // Two states are assumed without a template. With one, the control must be listed in
    // check_states; if it is not, the empty optional leads to the raw field. A listed count of 0
    // leads there as well, since no value is below it.
    std::optional<std::uint8_t> states = 2;
    if (c.dialog) {
        const auto it = c.dialog->check_states.find(entry.input_control);
        states = it == c.dialog->check_states.end() ? std::nullopt : std::optional(it->second);
    }
    // A negative word is no state either: the raw field keeps its bits.
    if (!states || value < 0 || value >= *states) return raw_check_box_field(c, field, p, entry, caption_id, value);
    const ui::Rect input = offset(p.input, c.origin);
    const bool enabled = field.enabled();
    // Senses the whole input rectangle, which may be wider than the painted square.
    const ui::Response r = field.interact(input, ui::Id::with(field.id(), "checkbox"), ui::Sense::clickable());
    // The square is at most 14 points and shrinks with a lower input: the built-in size of 24 by
    // 13 gives 13.
    const float side = std::min(input.height(), 14.0f);
    const ui::Rect box = ui::Rect::from_min_size(input.min, {side, side});
    frontend::paint_classic_bevel(field.painter(), box, true, enabled ? ui::Color32::kWhite : kBoxFaceDisabled);
    if (value == 1) {
        const ui::Stroke stroke{2.0f, enabled ? ui::Color32::kBlack : kGrey};
        // The tick runs from the middle of the left side down to the bottom centre and up to the
        // top right. In a 13 point box at 0, 0 the points are 3, 6.5, then 6.5, 10, then 10, 3.
        const ui::Pos2 a{box.min.x + 3.0f, box.center().y};
        const ui::Pos2 b{box.center().x, box.max.y - 3.0f};
        const ui::Pos2 d{box.max.x - 3.0f, box.min.y + 3.0f};
        field.painter().line_segment(a, b, stroke);
        field.painter().line_segment(b, d, stroke);
    } else if (value == 2) {
        // Reached when the template allows at least three states; a two-state box with the word 2
        // has already gone to the raw field.
        field.painter().rect_filled(box.shrink(3.0f), {}, kGrey);
    }
    // Without an imported caption all check boxes share one generic text, so the word is added:
    // "Unidentified control word3".
    const std::string name = named ? caption : fmt::format("{} word{}", caption, entry.word);
    // Read by the box it shows: a template's wide input rectangle runs under
    // the caption beside the box, which it also senses.
    field.ctx().register_widget(r.id, box, ui::WidgetInfo::labelled(ui::WidgetType::Checkbox, r.interactive, name));
    field.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.role = ui::Role::CheckBox;
        if (value == 0 || value == 1)
            node.toggled = value == 1;
        else
            node.value = "mixed";
        node.labelled_by = {caption_id};
    });
    field_finish(c, field, r, entry.input_control);
    if (r.clicked) {
        // Steps through the states and wraps to 0: two states go 0, 1, 0 and three go 0, 1, 2, 0.
        // The earlier range test keeps value + 1 from overflowing.
        const std::int32_t next = value + 1 >= *states ? 0 : value + 1;
        const weapon_editor::WordEdit edit{c.row, entry.word, next};
        report(c.view, c.editor.edit_words({&edit, 1}));
    }
}

}  // namespace

// Links each editable word to its slider range and caption. The check boxes, words 3 and 14, stand
// at the end, so table order is not display order. Word 4 has no entry and is therefore not
// offered for editing.
const std::array<WeaponFieldControl, 34> WEAPON_FIELD_CONTROLS{{
    weapon_slider(0, 0, 10, 0),     weapon_slider(1, 0, 9, 1),      weapon_slider(2, 0, 10, 2),
    weapon_slider(5, 1, 5, 3),      weapon_slider(6, 1, 50, 4),     weapon_slider(7, 0, 100, 5),
    weapon_slider(8, 5, 100, 6),    weapon_slider(9, 10, 200, 7),   weapon_slider(10, 0, 100, 8),
    weapon_slider(11, 0, 2000, 9),  weapon_slider(12, 0, 8000, 10), weapon_slider(13, 0, 100, 11),
    weapon_slider(15, 1, 10, 12),   weapon_slider(16, 10, 200, 13), weapon_slider(17, 0, 90, 14),
    weapon_slider(18, 5, 100, 15),  weapon_slider(19, 0, 20, 16),   weapon_slider(20, 5, 100, 17),
    weapon_slider(21, 10, 200, 18), weapon_slider(22, 10, 200, 19), weapon_slider(23, 5, 200, 20),
    weapon_slider(24, 0, 90, 21),   weapon_slider(25, 0, 100, 22),  weapon_slider(26, 50, 200, 23),
    weapon_slider(27, 5, 100, 24),  weapon_slider(28, 5, 200, 25),  weapon_slider(29, 0, 90, 26),
    weapon_slider(30, 0, 2500, 27), weapon_slider(31, 0, 5000, 28), weapon_slider(32, 1, 8, 29),
    weapon_slider(33, 5, 100, 30),  weapon_slider(34, 0, 90, 31),   weapon_check_box(3),
    weapon_check_box(14),
}};

// Indexed by caption_index, not by word, and used when the menu has no string for the caption
// control. Word 5, for instance, has caption index 3. The last text serves both check boxes.
const std::array<std::string_view, 33> WEAPON_FIELD_CAPTIONS{
    "Initial stock",        "Weapon delay",         "Retreat time",         "Number of shots",   "Bullet count",
    "Appears in crates",    "Weapon damage",        "Blast power",          "Explosion bias",    "Homing delay",
    "Homing time",          "Wind response",        "Number of clusters",   "Cluster power",     "Cluster angle",
    "Cluster damage",       "Override fuse",        "Amount of fire",       "Fire spread speed", "Fire period",
    "Punch power",          "Punch angle",          "Punch damage",         "Jump height",       "Ball damage",
    "Power of ball impact", "Angle of ball impact", "Time of ball",         "Dig time",          "Bomblets",
    "Bomb damage",          "Bounce value",         "Unidentified control",
};

// Returns nullptr for a word without a control, such as 4. The pointer is into the static table,
// so callers may keep it.
const WeaponFieldControl* weapon_field_control(std::uint8_t word) {
    for (const WeaponFieldControl& entry : WEAPON_FIELD_CONTROLS)
        if (entry.word == word) return &entry;
    return nullptr;
}

// Tries the special wordings first, then seconds, then units. A missing imported string does not
// fail: the value falls through to the next form, at worst the bare number.
std::string weapon_control_value_text(const frontend::MenuPanel& menu, std::uint16_t control, std::int32_t value) {
    const auto text = [&](std::uint16_t id) { return menu.frontend_string(id); };
    if (control == 5001 && value == 10)
        if (auto s = text(4950)) return *s;
    // The input of word 2 has named texts at both ends of its range; values between them are shown
    // as numbers.
    if (control == 5011) {
        if (value == 0)
            if (auto s = text(99)) return *s;
        if (value == 10)
            if (auto s = text(4951)) return *s;
    }
    // The text follows the number here, and the value 1 has a string of its own.
    if (control == 5041)
        if (auto s = text(value == 1 ? 194 : 190)) return fmt::format("{} {}", value, *s);
    // These inputs belong to words 11, 12, 30 and 31, whose values are thousandths of a second.
    if (control == 5056 || control == 5061 || control == 5151 || control == 5156) {
        if (auto s = text(value == 1000 ? 192 : 188)) {
            // A sign, then the seconds of the magnitude: an imported word may be negative.
            const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
            // The fraction is padded to three digits, so 1050 reads 1.050 and not 1.50. For -500
            // the sign is written separately, as the whole part 0 could not carry it: -0.500.
            return fmt::format("{}{}.{:03} {}", value < 0 ? "-" : "", magnitude / 1000, magnitude % 1000, *s);
        }
    }
    // The conditional yields a temporary optional, whose life the const reference extends to the
    // end of the function.
    const auto& units = menu.bundle ? menu.bundle->readout_units : std::nullopt;
    if (!units) return fmt::format("{}", value);
    switch (control) {
        case 5036:
        case 5046:
        case 5051:
        case 5066:
        case 5081:
        case 5101:
        case 5106:
        case 5111:
        case 5116:
        case 5131:
        case 5141: return fmt::format("{} {}", value, units->first);
        case 5086:
        case 5121:
        case 5171: return fmt::format("{} {}", value, units->second);
        // The space after the number remains although no unit follows; the early return without
        // units has none.
        default: return fmt::format("{} ", value);
    }
}

std::span<const std::uint8_t> weapon_field_fallback(std::uint8_t row) {
    // Rows past the table give an empty list, which lays out as a page without fields.
    if (row >= WEAPON_FIELD_FALLBACKS.size()) return {};
    return WEAPON_FIELD_FALLBACKS[row];
}

// A template decides its own fields by which caption controls it contains; the built-in list is
// consulted just when there is no template. A caption without its input is still listed here and
// then reported by place_weapon_fields.
std::vector<std::uint8_t> weapon_field_words(std::uint8_t row, const frontend_menu::DialogTemplate* dialog) {
    if (!dialog) {
        const auto list = weapon_field_fallback(row);
        return {list.begin(), list.end()};
    }
    std::vector<std::uint8_t> words;
    for (const WeaponFieldControl& entry : WEAPON_FIELD_CONTROLS)
        if (control_rect(*dialog, entry.caption_control)) words.push_back(entry.word);
    // The control table ends with the check boxes, so without sorting word 3 would come after word
    // 34 instead of between 2 and 5.
    std::ranges::sort(words);
    return words;
}

// Sizes come from the template, positions do not. The fallback size applies just without a
// template; a control missing from an existing template is an error, so damaged artwork is not
// covered up by built-in numbers.
std::expected<ui::Vec2, std::string> template_field_size(const frontend_menu::DialogTemplate* dialog,
                                                         std::uint32_t control, float horizontal, float vertical,
                                                         std::int32_t fallback_width, std::int32_t fallback_height) {
    if (!dialog) return scaled(fallback_width, fallback_height, horizontal, vertical);
    const frontend_menu::DialogRect* rect = control_rect(*dialog, control);
    if (!rect) return std::unexpected(std::string(kMissingControl));
    // Zero and negative sizes are refused before scaling, as they would leave a field without
    // usable area.
    if (rect->width < 1 || rect->height < 1) return std::unexpected(std::string(kBadSize));
    return scaled(rect->width, rect->height, horizontal, vertical);
}

// Returns 1.625 for plain 8 point MS Sans Serif and 1.5 for anything else, including a template
// without a font. Weight, italic and charset may be absent; if present they must be 0 or 400, 0,
// and below 2 respectively.
float weapon_template_vertical_scale(const std::optional<frontend_menu::DialogFont>& font) {
    if (!font || font->size_in_points != 8 || !ascii_equal_ignoring_case(font->face, "MS Sans Serif")) return 1.5f;
    if (font->weight && *font->weight != 0 && *font->weight != 400) return 1.5f;
    if (font->italic && *font->italic != 0) return 1.5f;
    if (font->charset && *font->charset >= 2) return 1.5f;
    return 1.625f;
}

// Stacks the fields from the top with y as the running position. The first problem ends the layout
// with an error, so the caller gets either the complete page or none of it.
std::expected<WeaponFieldLayout, std::string> place_weapon_fields(std::uint8_t row,
                                                                  const frontend_menu::DialogTemplate* dialog,
                                                                  float horizontal, float vertical) {
    WeaponFieldLayout layout;
    float y = 7.0f;
    for (const std::uint8_t w : weapon_field_words(row, dialog)) {
        const WeaponFieldControl* entry = weapon_field_control(w);
        // Keeps words without a control out of the layout; weapon_fields_page depends on this when
        // it dereferences the lookup.
        if (!entry) continue;
        const bool check_box = entry->check_box != 0;
        if (dialog) {
            const frontend_menu::DialogRect* input = control_rect(*dialog, entry->input_control);
            if (!input) return std::unexpected(std::string(kMissingInput));
            const frontend_menu::DialogRect* caption = control_rect(*dialog, entry->caption_control);
            // A check box must have its caption on the same line as its input, and a slider must
            // not. Either mismatch means the stacking below would not fit the template.
            if (caption && (caption->y == input->y) != check_box) return std::unexpected(std::string(kBadArrangement));
        }
        const auto a = template_field_size(dialog, entry->caption_control, horizontal, vertical, 122, 8);
        if (!a) return std::unexpected(a.error());
        const auto b = template_field_size(dialog, entry->input_control, horizontal, vertical, check_box ? 16 : 162,
                                           check_box ? 8 : 22);
        if (!b) return std::unexpected(b.error());
        FieldPlacement p;
        p.word = w;
        if (check_box) {
            // Marks the placement as a check box. The slider branch leaves kind at its default,
            // and the page draws a slider when it reads 1.
            p.kind = 0;
            p.caption = ui::Rect::from_min_size({39.0f, y + 4.0f}, *a);
            p.input = ui::Rect::from_min_size({7.0f, y + 4.0f}, *b);
            // The step is twice the input height: the built-in 16 by 8 units become 24 by 13
            // points, so y grows by 26.
            y += 2.0f * b->y;
        } else {
            // The readout is the third id of the word's block, two after the caption: 5042 for
            // caption 5040.
            const auto c = template_field_size(dialog, entry->caption_control + 2u, horizontal, vertical, 50, 8);
            if (!c) return std::unexpected(c.error());
            p.caption = ui::Rect::from_min_size({7.0f, y}, *a);
            p.input = ui::Rect::from_min_size({7.0f, y + 16.0f}, *b);
            p.readout = ui::Rect::from_min_size({b->x + 16.0f, y + 20.0f}, *c);
            // With built-in sizes the input is 243 by 36 and the readout 75 by 13, so the step is
            // 36 + 13 + 4 = 53. A slider at 7 has its input from 23 to 59 and the next field
            // starts at 60.
            y += b->y + c->y + 4.0f;
        }
        layout.fields.push_back(p);
    }
    // Leaves 16 points below the last field; with no fields the height is 7 + 16 = 23.
    layout.height = y + 16.0f;
    return layout;
}

// Reads one little-endian 32-bit word from the scheme bytes: 24 bytes in front, then 140 per row,
// which is 35 words. Row 2, word 5 starts at 24 + 280 + 20 = 324. A word of 35 or more would land
// in the next row.
std::int32_t weapon_word(std::span<const std::uint8_t> scheme, std::uint8_t row, std::uint8_t word) {
    const std::size_t at = 24 + 140 * std::size_t{row} + 4 * std::size_t{word};
    // A scheme too short to hold all four bytes reads as 0 instead of running past the end.
    if (at + 4 > scheme.size()) return 0;
    const std::uint32_t raw = std::uint32_t{scheme[at]} | std::uint32_t{scheme[at + 1]} << 8 |
                              std::uint32_t{scheme[at + 2]} << 16 | std::uint32_t{scheme[at + 3]} << 24;
    // The bits are kept as they are, so a stored word with its top bit set comes out negative; the
    // field code handles such values.
    return static_cast<std::int32_t>(raw);
}

void weapon_fields_page(const SchemeEditorView& view, ui::Ui& page, float width) {
    const std::uint8_t row = view.page.selected_weapon_row;
    // Guards the lookups below, which use the row to choose the template and the place in the
    // scheme.
    if (row >= kWeaponRows) return;
    if (!view.schemes.weapons) {
        ui::Label(ui::WidgetText("Choose a supplied or saved weapon scheme to begin.")).ui(page);
        return;
    }
    const frontend_menu::DialogTemplate* dialog = weapon_template(view.menu, row);
    const float horizontal = 1.5f;
    const float vertical = dialog ? weapon_template_vertical_scale(dialog->font) : 1.625f;
    // Just a notice: layout goes on with the built-in list, so the values stay editable.
    if (!dialog) described_label(page, kMissingTemplate);
    frontend::original_template_fonts(page, dialog ? dialog->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(page);
    // Laid out completely before anything is drawn, so an unsupported template gives one message
    // and no half-built page.
    const auto layout = place_weapon_fields(row, dialog, horizontal, vertical);
    if (!layout) return described_label(page, layout.error());
    // Reserves the full height in one piece so that the scroll area knows its extent; the fields
    // are then placed inside by rectangle. The 16 points match the scroll bar of the calling
    // window.
    const ui::Rect area = page.reserve({std::max(1.0f, width - 16.0f), layout->height});
    const FieldContext c{view, *view.schemes.weapons, row, dialog, area.min, view.worker_idle()};
    for (const FieldPlacement& p : layout->fields) {
        const WeaponFieldControl& entry = *weapon_field_control(p.word);
        // Read from the draft afresh for each field, so an edit made by an earlier field in this
        // loop is already visible to later ones.
        const std::int32_t value = weapon_word(c.editor.draft(), row, p.word);
        const auto named = view.menu.frontend_string(entry.caption_control);
        const std::string caption = named.value_or(std::string(WEAPON_FIELD_CAPTIONS[entry.caption_index]));
        // Both row and control are in the id, so the widget state of one weapon's field is not
        // carried over to the same field of another.
        ui::Ui field = ui::child_region(
            page, ui::Id::with(page.id(), "original-weapon-field", row, entry.input_control), std::nullopt);
        // Has to precede the widgets, which take their enabled state from this region.
        if (!c.idle) field.set_enabled(false);
        // Drawn before the input because its id is what the input names as its label.
        const ui::Response label =
            frontend::frontend_ui::default_font_label_owned(field, offset(p.caption, c.origin), caption);
        if (p.kind == 1)
            slider_field(c, field, p, entry, caption, label.id, value);
        else
            check_box_field(c, field, p, entry, caption, named.has_value(), label.id, value);
    }
}

}  // namespace kx::client::scheme_editor
