// Painter conveniences: each adds one shape to the painter's layer and clip.
#include "kx/ui/painter.hpp"

#include <utility>

#include "context/state.hpp"

namespace kx::ui {

// Adds single shapes to the painter's layer and places text relative to an anchor point. The plain
// shapes go through add. Text is laid out by place_text, which derives the top-left corner from
// the measured size, passes the galley to Painter::galley and returns the covered rectangle.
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

// The result of lock_frame lives until the end of the statement, so it spans the whole
// construction of the text shape in the list.
void Painter::galley(Pos2 pos, std::shared_ptr<const Galley> galley, Color32 fallback) const {
    // Built in its place in the pass's list, with no temporary shape.
    add_shape_in<Shape::Text>(*lock_frame(ctx_.state()), layer_, clip_rect_, pos, std::move(galley), fallback,
                              std::nullopt);
}

void Painter::image(TextureId texture, Rect rect, Rect uv, Color32 tint) const {
    Mesh mesh;
    mesh.texture_id = texture;
    mesh.add_rect_with_uv(rect, uv, tint);
    add(Shape::mesh(std::move(mesh)));
}

namespace {

Rect place_text(const Painter& painter, Pos2 pos, float fx, float fy, std::string text, FontId font, Color32 colour) {
    auto galley = painter.ctx().fonts()->layout_no_wrap(std::move(text), std::move(font), colour);
    // Measured before the galley is moved away below.
    const Vec2 s = galley->size();
    // The fractions say which part of the text sits on pos: 0 is the left or top edge, 0.5 the
    // middle and 1 the far edge. Text 40 wide at x 100 with fx 0.5 starts at 80.
    const Pos2 top_left{pos.x - fx * s.x, pos.y - fy * s.y};
    painter.galley(top_left, std::move(galley), colour);
    return {top_left, top_left + s};
}

}  // namespace

Rect Painter::text(Pos2 pos, std::uint16_t anchor, std::string text, FontId font, Color32 colour) const {
    // Any anchor other than kTextAlignLeftCenter centres the text horizontally, and the vertical
    // placement is the middle either way.
    const float fx = anchor == kTextAlignLeftCenter ? 0.0f : 0.5f;
    return place_text(*this, pos, fx, 0.5f, std::move(text), std::move(font), colour);
}

Rect paint_aligned_text(const Painter& painter, Pos2 pos, std::uint16_t align, std::string_view text, FontId font,
                        Color32 colour) {
    // The low byte holds the horizontal choice and the bits above it the vertical one: 0x0102
    // gives fx 1 and fy 0.5. Unknown horizontal values fall back to the left edge.
    const std::uint8_t h = static_cast<std::uint8_t>(align & 0xFF);
    const float fx = h == 0 ? 0.0f : h == 1 ? 0.5f : h == 2 ? 1.0f : 0.0f;
    const float fy = (align >> 8) == 0 ? 0.0f : 0.5f;
    return place_text(painter, pos, fx, fy, std::string(text), std::move(font), colour);
}

}  // namespace kx::ui
