// The brush on the terrain drawing: one stroke with the panel's brush,
// committed to the undo history at once or left pending until the pointer
// lets go, and the notice it leaves.
#pragma once

#include <string_view>

#include "kx/client/terrain_editor/terrain_editor.hpp"

namespace kx::client::desktop {

struct TerrainPanel;

inline constexpr std::string_view kDrawingEditedText =
    "Drawing edited. Undo/Redo changes the drawing; Apply prepares complete terrain first.";
inline constexpr std::string_view kDrawingUnchangedText = "Brush left the drawing unchanged.";

// Dabs of `brush_radius` from `from` to `to` (both clamped into the
// drawing), painting or erasing by `brush_erase`. With `commit` the pending
// strokes become an undo step whatever this stroke did.
void apply_terrain_stroke(TerrainPanel& terrain, terrain_editor::TerrainPoint from, terrain_editor::TerrainPoint to,
                          bool commit);

}  // namespace kx::client::desktop
