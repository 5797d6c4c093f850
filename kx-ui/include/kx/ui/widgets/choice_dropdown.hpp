// The drop-down choice: a field showing the current value with a small
// triangle, opening a modal list of rows below it (or above, near the bottom
// of the window). The page supplies the key, the field text and a function
// that places one row per value; picking a row closes the list.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kx/ui/id.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/widgets/widget_text.hpp"

namespace kx::ui {

class Ui;

struct DropdownResponse {
    Response field;
    bool list_drawn = false;  // the list was drawn in this frame
    Response area;            // the widget's whole area, no sense
};

// `key` is the page's key; the field's id is Id::with(its region's id, key).
// The field's `changed` is set in every frame the list closes.
DropdownResponse choice_dropdown(Ui& ui, Id key, WidgetText text, const std::function<void(Ui&)>& rows,
                                 std::optional<float> width = std::nullopt);

// One row of an open list; the page sets its value when the row is clicked.
Response choice_dropdown_row(Ui& ui, bool selected, WidgetText label);
// A row for a text-valued choice: picks `choice` into `current` and reports `changed`.
Response combo_select_string(Ui& ui, std::string& current, std::string choice, WidgetText label);

}  // namespace kx::ui
