// Turns shapes into unindexed triangle lists for the renderer. Every triangle is
// three whole vertices; each run of triangles names the texture it samples (the
// white texture for solid colour). The renderer adds scissors and merges runs.
#pragma once

#include <cstddef>
#include <vector>

#include "kx/ui/paint/shape.hpp"

namespace kx::ui {

struct TriangleRun {
    TextureId texture = TextureId::white();
    std::vector<Vertex> vertices;  // three per triangle
};

// Appends the triangles of `shape` to `out`, extending the last run when it
// samples the same texture. Text shapes are drawn as glyph tiles elsewhere and
// add nothing here.
void tessellate(const Shape& shape, std::vector<TriangleRun>& out);

// Building blocks, exposed because pages and tests reason about them directly.
// Clockwise outline (y down) of a rectangle with rounded corners: four corner
// points when every usable radius is 0, else seven points per rounded corner.
std::vector<Pos2> rounded_rect_outline(const Rect& rect, CornerRadius radius);
std::size_t circle_point_count(float radius);
std::vector<Pos2> circle_points(Pos2 center, float radius);

}  // namespace kx::ui
