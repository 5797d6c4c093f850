// Mesh building and the shape constructors pages use most.
#include "kx/ui/paint/shape.hpp"

namespace kx::ui {

// Appends textured rectangles to meshes and wraps geometry and style values in the Shape variants
// that tessellate later visits.
void Mesh::add_rect_with_uv(const Rect& rect, const Rect& uv, Color32 color) {
    // Taken before the insert, so the indices point at the new corners: with four vertices
    // present, the triangles are 4, 5, 6 and 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    // One growth check per rectangle rather than one per vertex.
    vertices.insert(vertices.end(), {Vertex{rect.left_top(), uv.left_top(), color},
                                     Vertex{rect.right_top(), uv.right_top(), color},
                                     Vertex{rect.right_bottom(), uv.right_bottom(), color},
                                     Vertex{rect.left_bottom(), uv.left_bottom(), color}});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// The mesh moves into shared const storage, so copies of the shape share one vertex list instead
// of duplicating it.
Shape Shape::mesh(ui::Mesh mesh) { return Shape{Mesh{std::make_shared<const ui::Mesh>(std::move(mesh))}}; }

Shape Shape::rect_filled(const ui::Rect& rect, CornerRadius radius, Color32 fill) {
    return Shape{Rect{rect, radius, fill, {}, StrokeKind::Middle}};
}

Shape Shape::rect_stroke(const ui::Rect& rect, CornerRadius radius, ui::Stroke stroke, StrokeKind kind) {
    // The transparent fill makes tessellate_rect skip the interior and emit just the outline.
    return Shape{Rect{rect, radius, Color32::kTransparent, stroke, kind}};
}

Shape Shape::circle_filled(Pos2 center, float radius, Color32 fill) { return Shape{Circle{center, {}, radius, fill}}; }

Shape Shape::line_segment(Pos2 a, Pos2 b, ui::Stroke stroke) { return Shape{LineSegment{{a, b}, stroke}}; }

}  // namespace kx::ui
