/*
 * Turns a visual detail setting into its display text and draws the dropdown that edits it in
 * place. Both treat a flag of 1 as a numbered level and any other flag as minimal visuals.
 */
#include "kx/client/hotseat_match/presentation/visual_detail.hpp"

#include <fmt/format.h>

#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::hotseat_match::presentation {

// Levels count from 0 but are shown from 1, so level 2 reads "Detail 3".
std::string visual_detail_text(const VisualDetail& detail) {
    return detail.flag == 1 ? fmt::format("Detail {}", detail.level + 1) : std::string("Minimal visuals");
}

ui::Response visual_detail_popup(ui::Ui& ui, ui::Id field, std::string text, VisualDetail& detail,
                                 std::optional<std::uint8_t> match_default) {
    const ui::DropdownResponse r =
        ui::choice_dropdown(ui, field, ui::WidgetText(std::move(text)), [&](ui::Ui& rows) {
            const bool minimal = detail.flag != 1;
            // Picking the row already selected changes nothing. Going to minimal clears the flag
            // and keeps the level.
            if (ui::choice_dropdown_row(rows, minimal, ui::WidgetText(std::string("Minimal visuals"))).clicked &&
                !minimal)
                detail.flag = 0;
            const auto choose = [&](std::uint32_t level, ui::WidgetText label) {
                const bool selected = detail.flag == 1 && detail.level == level;
                if (ui::choice_dropdown_row(rows, selected, std::move(label)).clicked && !selected)
                    detail = VisualDetail{1, level};
            };
            for (std::uint32_t level = 0; level <= kHighestVisualDetailLevel; ++level)
                choose(level, ui::WidgetText(fmt::format("Detail {}", level + 1)));
            // This row stores a plain level, not a link to the default. With a default of 2, both
            // "Detail 3" and "Match default" show as selected.
            if (match_default) choose(*match_default, ui::WidgetText(std::string("Match default")));
        });
    return r.field;
}

}  // namespace kx::client::hotseat_match::presentation
