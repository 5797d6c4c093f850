// The original-look settings screen: the settings window over the frontend
// backdrop with the strip of the pages the original game did not have.
#pragma once

#include <functional>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::desktop {

struct SettingsState;

// What the screen reads and writes of the shell: whether the screen is the
// original look's Settings, the settings state and the menu panel, the
// settings window's tabs drawn in the window at its top-left corner, and the
// release of the samples the window previewed.
struct OriginalSettingsView {
    bool shown = false;
    SettingsState& settings;
    const frontend::MenuPanel& panel;
    std::function<void(ui::Ui& window, ui::Pos2 origin)> settings_tabs;
    std::function<void()> release_sample_preview;
};

// Draws the screen; false (nothing drawn) off the screen or without the backdrop.
bool original_settings_page(const OriginalSettingsView& view, ui::Ui& root);

}  // namespace kx::client::desktop
