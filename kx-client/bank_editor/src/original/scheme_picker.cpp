// The bank picker and the change of bank it asks for.
#include "kx/client/bank_editor/original/scheme_picker.hpp"

#include <algorithm>
#include <string>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::bank_editor {

ui::Response bank_scheme_picker(ui::Ui& ui, SchemePickerContext& context) {
    const auto& banks = context.editor.working().banks;
    // With no selected bank, or one that has gone from the library, the search ends at
    // banks.end(). The field then shows the prompt text and no row is marked.
    const auto selected = std::ranges::find_if(banks, [&](const bank_library::UserBank& b) {
        return context.selected_bank && b.identity == *context.selected_bank;
    });
    const std::string text = selected == banks.end() ? std::string(kChooseUserBank) : selected->name;
    // Takes 9 points off the control's width but keeps at least 1, so a very narrow control can't
    // give a zero or negative width.
    const float width = std::max(1.0f, context.control_width - 9.0f);
    const ui::DropdownResponse d = ui::choice_dropdown(
        ui, ui::Id::from_text("original-bank-scheme-picker"), ui::WidgetText(text),
        [&](ui::Ui& rows) {
            for (auto it = banks.begin(); it != banks.end(); ++it)
                if (ui::choice_dropdown_row(rows, it == selected, ui::WidgetText(it->name)).clicked)
                    context.picked = it->identity;
        },
        width);
    ui.ctx().edit_accessible_node(d.field.id, [&](ui::AccessNode& node) {
        node.label = "User bank to edit";
        node.value = text;
    });
    frontend::paint_original_focus_frame(ui, d.field, ui::Color32::kBlack, false);
    return d.field;
}

void pick_scheme(const bank_library::BankStorageView& view, std::uint64_t picked) {
    bank_library::BankPanel& panel = view.panel;
    // Picking the current bank again changes nothing, so its pending edits, selected phrase and
    // preview are kept. An empty selection never equals a picked identity.
    if (panel.selected_bank == picked) return;
    if (panel.metadata_dirty && panel.selected_bank) {
        // Edits are stored under the old bank and phrase, so this must come before select. A
        // refusal leaves the selection and the dirty flag as they were.
        if (auto kept = panel.editor.edit_metadata(*panel.selected_bank, panel.bank_name_text, panel.selected_sound,
                                                   panel.phrase_name_text, panel.phrase_description_text);
            !kept) {
            view.editor.notice = std::move(kept.error());
            return;
        }
    }
    panel.metadata_dirty = false;
    // Reached only once the edits are accepted, so a refused change does not cut off the preview.
    bank_library::stop_edited_sound_preview(view);
    panel.select(true, picked, 0);
}

}  // namespace kx::client::bank_editor
