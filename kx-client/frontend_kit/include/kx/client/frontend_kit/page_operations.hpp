// Small operations the original-look pages share: a button placed on an
// exact rectangle, a button's press state as the original controls draw it,
// a dialog control's hint text, and picking WAV files out of a folder listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
struct Button;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

struct MenuPanel;

namespace frontend_ui {

// A response's look of being pressed: four one-byte flags, lowest first
// enabled, hovered, pressed and focused. A disabled widget reports none.
struct KeyPressState {
    bool interactive = false;
    bool hovered = false;
    bool focused = false;
    bool pressed = false;  // the pointer holds it down, or it has focus with Enter or Space held
    std::uint32_t packed() const {
        return interactive ? 1u | (hovered ? 1u << 8 : 0u) | (pressed ? 1u << 16 : 0u) | (focused ? 1u << 24 : 0u) : 0u;
    }
};
KeyPressState key_press_state(const ui::Response& response);

// Gives the control the hint text the original frontend keeps under its id,
// as its description and its context help.
void control_help(const MenuPanel& panel, const ui::Ui& ui, const ui::Response& response, std::uint16_t control);

}  // namespace frontend_ui

// Gives the focus to the page's default control when the focus has left the
// page or rests on a disabled control; never while a pop-up is open.
void restore_remembered_focus(const ui::Ui& ui, const ui::Response& response);

// Draws the button in a child region covering exactly the rectangle, whose
// identity is the parent's next automatic one; the parent counts one widget.
ui::Response place_button(ui::Ui& parent, ui::Rect rect, ui::Button button);

struct FolderEntry {
    std::string name;
    bool folder = false;
};
struct FolderListing {
    std::span<const FolderEntry> entries;
    std::size_t next = 0;
};
// The next entry that is a file named "*.wav" in any case, its name as it
// stands; none at the end.
std::optional<std::string> is_wav_file_entry(FolderListing& listing);

}  // namespace kx::client::frontend
