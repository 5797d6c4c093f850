// Painter conveniences: each adds one shape to the painter's layer and clip.
#include "kx/ui/painter.hpp"

namespace kx::ui {

void Painter::circle_filled(Pos2 center, float radius, Color32 fill) const {
    add(Shape::circle_filled(center, radius, fill));
}

void Painter::rect_filled(Rect rect, CornerRadius radius, Color32 fill) const {
    add(Shape::rect_filled(rect, radius, fill));
}

void Painter::rect_stroke(Rect rect, CornerRadius radius, Stroke stroke, StrokeKind kind) const {
    add(Shape::rect_stroke(rect, radius, stroke, kind));
}

void Painter::line_segment(Pos2 a, Pos2 b, Stroke stroke) const { add(Shape::line_segment(a, b, stroke)); }

void Painter::galley(Pos2 pos, std::shared_ptr<const Galley> galley, Color32 fallback) const {
    add(Shape{Shape::Text{pos, std::move(galley), fallback, std::nullopt}});
}

void Painter::image(TextureId texture, Rect rect, Rect uv, Color32 tint) const {
    Mesh mesh;
    mesh.texture_id = texture;
    mesh.add_rect_with_uv(rect, uv, tint);
    add(Shape::mesh(std::move(mesh)));
}

}  // namespace kx::ui
