// The picture that best shows the terrain being edited, in a black well:
// the complete landscape, a preview from a code, an imported drawing, or the
// source drawing not yet turned into a landscape. Its caption, which says
// which it is and whether it is out of date, is its accessible label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui
namespace kx::client::desktop {
struct TerrainPanel;
}

namespace kx::client::terrain_pages {

inline constexpr std::string_view kNoAppearanceHint = "Load or generate a landscape to preview it.";

// The picture and its caption; no picture is the empty state.
struct TerrainAppearance {
    std::optional<ui::TextureHandle> texture;
    std::string caption;
};

// Chooses the picture, bringing the drawing's texture up to date when the
// drawing changed since the picture was made.
TerrainAppearance choose_terrain_appearance(desktop::TerrainPanel& panel, const ui::Context& ctx);

// Draws the well at `rect`: the picture fitted and centred, or the hint.
void terrain_appearance_preview(desktop::TerrainPanel& panel, ui::Ui& ui, ui::Rect rect);

}  // namespace kx::client::terrain_pages
