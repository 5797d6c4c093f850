// The hub's building blocks: the four home cards and the five library
// buttons that open the content editors. Both hand keyboard focus back to
// the widget the user came from through the shell's one-shot marks.
#pragma once

#include <cstdint>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// Card `index` (Play, Multiplayer, Library, Settings) `width` points wide:
// the title as a wide button, the description below it.
void hub_card(desktop::DesktopShell& shell, ui::Ui& ui, std::uint8_t index, float width);

// "Teams", "Options schemes", "Weapon schemes", "Terrain", "Sound banks",
// one below the other; each opens its editor from Library or Setup.
void hub_workshop_cards(desktop::DesktopShell& shell, ui::Ui& ui);

}  // namespace kx::client::frontend
