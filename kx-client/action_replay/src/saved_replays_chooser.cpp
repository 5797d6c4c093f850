// The saved replays' drop-down and its load button, one row of the page.
#include "kx/client/action_replay/saved_replays_chooser.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::client::action_replay {
namespace {

constexpr float kLoadButtonRoom = 110.0f;  // "Load replay" and the space before it

// A replay's file name is long ("replay-<time>-s<seed>-<n>"): the field is
// as wide as the longest name with the drop-down's arrow, never narrower
// than the style's drop-down, and leaves room for "Load replay" beside it.
float field_width(const ui::Ui& row, const std::vector<std::string>& names) {
    const ui::Style& style = row.style();
    float widest = 0.0f;
    for (const std::string& name : names)
        widest = std::max(widest, ui::WidgetText(name)
                                      .into_galley(row, 0, std::numeric_limits<float>::infinity(),
                                                   ui::TextStyle::Kind::Button)
                                      ->size()
                                      .x);
    const float wanted = widest + 2.0f * style.button_padding.x + style.icon_width + 2.0f;
    const float room = row.available_width() - kLoadButtonRoom;
    return std::max(style.combo_width, std::min(wanted, room));
}

}  // namespace

ui::Response saved_replays_chooser(ui::Ui& page, const ui::UiOptions& options, SavedReplaysChoice choice) {
    ui::Ui row = page.new_child(options);
    bool changed = false;
    ui::DropdownResponse field = ui::choice_dropdown(
        row, ui::Id::from_text("saved-action-replays"), ui::WidgetText(choice.selection),
        [&](ui::Ui& rows) {
            for (const std::string& name : choice.names)
                if (ui::combo_select_string(rows, choice.selection, name, ui::WidgetText(name)).changed)
                    changed = true;
        },
        field_width(row, choice.names));
    if (ui::Button(ui::WidgetText("Load replay")).ui(row).clicked) choice.load_requested = true;
    (void)page.reserve({row.min_rect().width(), std::max(0.0f, row.min_rect().max.y - page.cursor().y)});
    field.field.changed = changed;
    return field.field;
}

}  // namespace kx::client::action_replay
