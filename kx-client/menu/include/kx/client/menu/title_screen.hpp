// The title screen and the onboarding page that follows it on a first run:
// the title shows the logo, the product name and a pulsing start button
// over the backdrop, and any input starts the menu; onboarding asks once
// whether to play with the original keys or with WASD and the mouse.
#pragma once

#include <cstdint>
#include <string>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

struct MenuShell;

class MenuPages;

// The product name with a thin space after each letter, the subtitle with
// a hair space after each character, and the version line.
std::string title_product_name();
std::string title_subtitle();
std::string title_version_line();

// `any_input` is this frame's menu input from a key or controller button.
void title_screen(MenuShell& shell, MenuFrame& frame, MenuPages& pages, ui::Rect content, bool any_input);
void onboarding_page(MenuShell& shell, MenuFrame& frame, ui::Rect content);

// The preset a card writes (0 classic, 1 modern) put in force and saved;
// the save's error text, if any.
std::optional<std::string> apply_onboarding_preset(MenuShell& shell, std::uint8_t card);

}  // namespace kx::client::menu
