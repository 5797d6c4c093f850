// A white sunken box of the original dialogs, named for the screen reader,
// as the multiplayer host setup marks out its fields.
#pragma once

#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::frontend {

// Paints the sunken bevel filled with white and opens a classic-styled child
// region 2 points inside it, clipped to the parent, with the description.
void classic_sunken_field(ui::Ui& parent, ui::Rect rect, std::string_view id_name, std::string_view description);

}  // namespace kx::client::frontend
