// The saved replays' drop-down and its load button, one row of the page.
#include "kx/client/action_replay/saved_replays_chooser.hpp"

#include <algorithm>

#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::action_replay {

ui::Response saved_replays_chooser(ui::Ui& page, const ui::UiOptions& options, SavedReplaysChoice choice) {
    ui::Ui row = page.new_child(options);
    bool changed = false;
    ui::DropdownResponse field =
        ui::choice_dropdown(row, ui::Id::from_text("saved-action-replays"), ui::WidgetText(choice.selection),
                            [&](ui::Ui& rows) {
                                for (const std::string& name : choice.names)
                                    if (ui::combo_select_string(rows, choice.selection, name, ui::WidgetText(name))
                                            .changed)
                                        changed = true;
                            });
    if (ui::Button(ui::WidgetText("Load replay")).ui(row).clicked) choice.load_requested = true;
    (void)page.reserve({row.min_rect().width(), std::max(0.0f, row.min_rect().max.y - page.cursor().y)});
    field.field.changed = changed;
    return field.field;
}

}  // namespace kx::client::action_replay
