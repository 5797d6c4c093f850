// The original-look terrain window: the back button, the three mode tabs,
// Files and tools, the apply button, the framed page of the mode, the
// cancel button of a running terrain job and the status line, over the
// original frontend's bitmap 227, with the Files and tools window and the
// dialogs over it. It keeps its state in the terrain panel only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
class Layout;
struct MenuPanel;
}  // namespace kx::client::frontend
namespace kx::client::desktop {
struct TerrainJobs;
struct TerrainPanel;
}  // namespace kx::client::desktop

namespace kx::client::terrain_pages {

inline constexpr std::uint16_t kTerrainWindowBitmap = 227;

enum class TerrainMode : std::uint8_t { SelectLandscape = 0, Preview = 1, EditDrawing = 2 };
TerrainMode terrain_mode(const desktop::TerrainPanel& panel);
// Tab `index` chosen by a click (`clicked`) or a key.
void select_terrain_mode(desktop::TerrainPanel& panel, std::size_t index, bool clicked);

// The mode's template, its fallback size in dialog units and its page height.
struct TerrainModeGeometry {
    std::uint16_t dialog;
    std::int32_t fallback_width;
    std::int32_t fallback_height;
    float page_height;
};
TerrainModeGeometry terrain_mode_geometry(TerrainMode mode);
// The page's size: 636 points wide and the mode's height, each grown by what
// the template has beyond its fallback size (never shrunk).
ui::Vec2 terrain_page_size(TerrainMode mode, const frontend::MenuPanel& menu);

struct TerrainWindowView {
    const desktop::TerrainJobs& jobs;
    const frontend::MenuPanel& menu;
    bool editor_open = false;  // the editor screen shows the terrain editor
    bool from_setup = false;   // and it was opened from the local setup
    std::function<void()> close_editor_or_confirm;
    // The pages of the other modes and the Files and tools page; an empty
    // one draws nothing (the Files and tools page then returns false).
    std::function<void(ui::Ui&, ui::Pos2)> family_page;
    std::function<void(ui::Ui&, const frontend::Layout&, ui::Pos2)> drawing_page;
    std::function<bool(ui::Ui&)> files_page;
};

// The Files and tools page's way back, its default focus: true when pressed.
bool return_to_landscape_button(ui::Ui& ui);

// Draws the window; false, drawing nothing, unless the terrain editor is
// open and the menu bundle holds bitmap 227.
bool terrain_browser_page(const TerrainWindowView& view, ui::Ui& root);

}  // namespace kx::client::terrain_pages
