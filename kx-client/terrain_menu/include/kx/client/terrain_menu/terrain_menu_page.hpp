// The modern menu's terrain page: theme, water, type and landscape code, the
// brush canvas and its controls, new, browse and bitmap import, the saved
// terrains with the name to save under, Cancel and Use terrain, over the
// shell's terrain panel through the terrain jobs.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "kx/client/menu/menu_shell.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::desktop {
struct TerrainJobs;
}

namespace kx::client::terrain_menu {

inline constexpr std::string_view kCanvasLabel =
    "Terrain canvas. Left button paints, right button erases. Select to paint with the keyboard or controller.";
inline constexpr std::string_view kCanvasInstruction = "Choose New terrain, Load code or Browse to begin.";

// The page is drawn: the terrain editor on its own screen opened from the
// workshop, or over the setup while the setup's picture is shown.
bool terrain_menu_page_visible(shell::ShellPage page, shell::EditorKind kind, bool workshop_origin,
                               bool over_setup_shown);

// "Load code" and "New terrain": the text checked under the original-text
// profile (Windows-1252 when any byte is 128 or above; an empty text is not
// checked), then, only while the worker is idle, the code and profile set
// and a generation started.
[[nodiscard]] std::expected<void, std::string> load_terrain_code(const desktop::TerrainJobs& jobs,
                                                                 std::string_view text);

// One frame of the page.
void terrain_menu_page(menu::MenuShell& shell, menu::MenuFrame& frame, ui::Rect page);

}  // namespace kx::client::terrain_menu
