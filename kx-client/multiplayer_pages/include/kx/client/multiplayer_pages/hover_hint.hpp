// An area of the original-look multiplayer pages that explains itself:
// while hovered, its help text is the page's context help, and after the
// pointer has rested on it for half a second a small yellow tooltip shows
// the text beside the pointer. It draws nothing else and takes no input.
#pragma once

#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::multiplayer_pages {

inline constexpr double kHintDelaySeconds = 0.5;

// The hint's identity; its hover start time lives under it.
ui::Id hover_hint_id(std::string_view key);

void hover_hint(ui::Ui& ui, ui::Rect area, std::string_view key, std::string_view help);

}  // namespace kx::client::multiplayer_pages
