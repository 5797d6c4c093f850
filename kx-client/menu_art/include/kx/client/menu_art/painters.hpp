// Sprite sheets turned into batched textured meshes: one rectangle, one frame
// of a sheet, and the diorama's marching rows of waves over their water.
// Consecutive rectangles of one texture share a mesh.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::client::menu_art {

struct Sheet;

struct MeshBatch {
    std::vector<ui::Mesh> meshes;  // in drawing order, one texture each
    ui::Pos2 origin;               // where scene point (0, 0) lies, in points
    double snap = 1.0;             // device pixels per scene pixel
    float scale = 1.0f;            // points per scene pixel
    // The vertices and indices each mesh is likely to take (the last frame's),
    // made room for when the mesh is started.
    std::vector<std::pair<std::size_t, std::size_t>> room;
    // Storage for the meshes in the same places, where it has any: the kth
    // mesh started takes the kth one's vectors, emptied, before any room.
    std::vector<ui::Mesh> spare;

    // A scene coordinate placed on a device pixel.
    double snapped(double v) const { return std::floor(v * snap + 0.5) / snap; }
};

// What the wave painter reads of the diorama's scene.
struct WaveScene {
    std::size_t width = 0;  // W, scene pixels
    std::size_t height = 0;
    double water_level = 0.0;
    std::int64_t tick = 0;
    const Sheet* wave_sheet = nullptr;  // the theme's water layer
    const menu::Tex* wave_texture = nullptr;
    const menu::Tex* water_texture = nullptr;  // the water fill
    double px = 0.0;                           // parallax offsets
    double py = 0.0;
};

void push_textured_rect(MeshBatch& batch, ui::TextureId texture, ui::Rect uv, ui::Color32 tint, double x, double y,
                        double width, double height);
void paint_sheet_frame(MeshBatch& batch, const Sheet& sheet, const menu::Tex& tex, std::uint32_t frame, bool mirror,
                       ui::Color32 tint, double x, double y);
// Rows first_row … end_row − 1; the water band is painted below row 4 or
// below the range's last row.
void paint_marching_sprites(MeshBatch& batch, const WaveScene& scene, std::size_t first_row, std::size_t end_row);

// The x where a row of tiles of width `cell` starts for a phase: left of the
// scene's edge by between one and two tiles.
double marching_start(double phase, double cell);

}  // namespace kx::client::menu_art
