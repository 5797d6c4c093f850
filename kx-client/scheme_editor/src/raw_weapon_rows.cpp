// Every word of one weapon row as a number: the row chooser, the weapon's
// name, then one line a word in the order of the field table, word 4 last.
// Slider words are checked against their ranges when edited; the two
// check-box words and word 4 are edited as their raw 32 bits.
#include <string>

#include <fmt/format.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/scheme_editor/option_page.hpp"
#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/client/scheme_editor/weapon_fields.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/numeric.hpp"

namespace kx::client::scheme_editor {

namespace {

constexpr std::string_view kRawWordText =
    "Explicit raw32-bit edit. No checkbox conversion, alias or gameplay meaning is inferred.";
constexpr std::uint8_t kUnclassifiedWord = 4;

// The name of the slot the row holds, without the row's number when it holds none.
std::string raw_row_weapon_name(std::uint8_t row) {
    std::string name = formats::weapon_row_name(row);
    if (name.starts_with("Unidentified weapon")) return "Unidentified weapon";
    return name;
}

// A field of the panel: its place kept in the scheme pages' focus memory,
// and kept in view while it holds the focus.
void raw_word_finish(const SchemeEditorView& view, ui::Ui& line, const ui::Response& r) {
    keep_focus_visible(line, r, view.page.weapon_focus);
}

void raw_word_line(const SchemeEditorView& view, ui::Ui& panel, std::uint8_t row, std::uint8_t word,
                   const WeaponFieldControl* entry, bool idle) {
    weapon_editor::WeaponEditor& editor = *view.schemes.weapons;
    const std::int32_t value = weapon_word(editor.draft(), row, word);
    // The line's key: the word's input control, all bits set (-1) for word 4.
    const std::uint32_t control = entry ? std::uint32_t{entry->input_control} : ~std::uint32_t{0};
    const bool raw = !entry || entry->check_box != 0;
    const std::string caption = !entry                  ? std::string("Unclassified raw word4")
                                : entry->check_box != 0 ? fmt::format("Unknown checkbox word{} (raw bits)", word)
                                                        : std::string(WEAPON_FIELD_CAPTIONS[entry->caption_index]);
    ui::UiOptions options;
    options.id = ui::Id::with(panel.id(), control);
    options.layout = ui::UiLayout{false, true};
    ui::Ui line = panel.new_child(options);
    if (!idle) line.set_enabled(false);
    const ui::Response label = ui::Label(ui::WidgetText(caption)).ui(line);
    ui::Response r;
    std::expected<void, std::string> done;
    if (raw) {
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        ui::NumericField<std::uint32_t> field(bits);
        field.label = caption;
        field.display = ui::NumericDisplay::Hexadecimal;
        field.hex_width = 8;
        field.uppercase = true;
        r = ui::numeric_field(line, std::move(field));
        if (r.changed && static_cast<std::int32_t>(bits) != value) {
            const weapon_editor::WordEdit edit{row, word, static_cast<std::int32_t>(bits)};
            done = editor.edit_words({&edit, 1});
        }
    } else {
        std::int32_t typed = value;
        ui::NumericField<std::int32_t> field(typed);
        field.label = caption;
        field.range = std::pair{static_cast<std::int32_t>(entry->minimum), static_cast<std::int32_t>(entry->maximum)};
        r = ui::numeric_field(line, std::move(field));
        if (r.changed && typed != value) done = editor.edit_control(row, entry->input_control, typed);
    }
    line.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) {
        node.label = caption;
        node.numeric_value = value;
        node.labelled_by = {label.id};
        node.description = raw ? std::string(kRawWordText)
                               : fmt::format(
                                     "WEP word{} input{}; verified {}..={}. Imported out-of-range words stay "
                                     "exact until deliberately edited.",
                                     word, entry->input_control, entry->minimum, entry->maximum);
    });
    raw_word_finish(view, line, r);
    panel.reserve(line.min_rect().size());
    if (!done) view.schemes.notice = std::move(done.error());
}

}  // namespace

void raw_weapon_row_words(const SchemeEditorView& view, ui::Ui& panel) {
    if (!view.schemes.weapons) return;
    const bool idle = !view.worker_idle || view.worker_idle();
    const ui::Response caption = ui::Label(ui::WidgetText(std::string("Weapon row"))).ui(panel);
    std::uint8_t& row = view.page.selected_weapon_row;
    if (row >= kWeaponRows) row = kWeaponRows - 1;
    {
        const bool was_enabled = panel.enabled();
        if (!idle) panel.set_enabled(false);
        ui::NumericField<std::uint8_t> chooser(row);
        chooser.label = "Row ";
        chooser.range = std::pair{std::uint8_t{0}, static_cast<std::uint8_t>(kWeaponRows - 1)};
        chooser.clamp_always = true;
        const ui::Response r = ui::numeric_field(panel, std::move(chooser));
        panel.set_enabled(was_enabled);
        panel.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& node) { node.labelled_by = {caption.id}; });
        raw_word_finish(view, panel, r);
    }
    if (row >= kWeaponRows) row = kWeaponRows - 1;
    ui::Label(ui::WidgetText(raw_row_weapon_name(row))).ui(panel);
    for (const WeaponFieldControl& entry : WEAPON_FIELD_CONTROLS)
        raw_word_line(view, panel, row, entry.word, &entry, idle);
    raw_word_line(view, panel, row, kUnclassifiedWord, nullptr, idle);
}

}  // namespace kx::client::scheme_editor
