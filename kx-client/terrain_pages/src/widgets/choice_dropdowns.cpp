// The three drop-downs of the terrain pages: the landscape type of a
// drawing, the import format, and a labelled theme or water choice.
#include "kx/client/terrain_pages/widgets/choice_dropdowns.hpp"

#include <vector>

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::terrain_pages {

// Each drop-down writes the picked row straight into the caller's variable. The import format
// builds on the indexed one, which stores a row number in a byte and therefore needs at most 256
// rows; a number past the end shows an empty caption until a row is picked. The labelled one
// stores the chosen text itself. Both wrappers then set the accessible label and value of the
// returned field.
ui::DropdownResponse indexed_choice_dropdown(ui::Ui& ui, std::string_view key, std::span<const std::string> rows,
                                             std::uint8_t& value, std::optional<float> width) {
    const std::string shown = value < rows.size() ? rows[value] : std::string();
    return ui::choice_dropdown(
        ui, ui::Id::from_text(key), ui::WidgetText(shown),
        [&](ui::Ui& list) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (ui::choice_dropdown_row(list, i == value, ui::WidgetText(rows[i])).clicked)
                    value = static_cast<std::uint8_t>(i);
        },
        width);
}

ui::DropdownResponse import_format_dropdown(ui::Ui& ui, std::uint8_t& format) {
    static const std::vector<std::string> rows(std::begin(kImportFormatRows), std::end(kImportFormatRows));
    ui::DropdownResponse r = indexed_choice_dropdown(ui, kImportFormatKey, rows, format);
    // Looked up again after the drop-down has run, because a click in this frame may already have
    // changed format; the accessible value then matches the new choice.
    const std::string shown = format < rows.size() ? rows[format] : std::string();
    ui.ctx().edit_accessible_node(r.field.id, [&](ui::AccessNode& node) {
        node.label = "Import format";
        node.value = shown;
    });
    frontend::paint_original_focus_frame(ui, r.field, ui::Color32::kBlack, false);
    return r;
}

ui::DropdownResponse labelled_choice_dropdown(ui::Ui& ui, std::string_view caption, std::string_view key,
                                              std::span<const std::string> choices, std::string& text) {
    const ui::Response label = ui::Label(ui::WidgetText(caption)).ui(ui);
    // The current text is the caption as it stands, so a value that is not among the choices is
    // still shown and stays until another is picked.
    ui::DropdownResponse r = ui::choice_dropdown(ui, ui::Id::from_text(key), ui::WidgetText(text), [&](ui::Ui& list) {
        for (const std::string& choice : choices)
            (void)ui::combo_select_string(list, text, choice, ui::WidgetText(choice));
    });
    r.field = r.field.labelled_by(label.id);
    const std::string named(caption);
    ui.ctx().edit_accessible_node(r.field.id, [&](ui::AccessNode& node) {
        node.label = named;
        node.value = text;
    });
    return r;
}

}  // namespace kx::client::terrain_pages
