// A painter adds shapes to one layer of the current frame, clipped to its
// rectangle. Cheap to copy; copies paint into the same layer.
#pragma once

#include "kx/ui/context.hpp"
#include "kx/ui/paint/shape.hpp"

#include <memory>

namespace kx::ui {

class Painter {
public:
    Painter(Context ctx, LayerId layer, Rect clip_rect) : ctx_(std::move(ctx)), layer_(layer), clip_rect_(clip_rect) {}

    const Context& ctx() const { return ctx_; }
    LayerId layer_id() const { return layer_; }
    Rect clip_rect() const { return clip_rect_; }
    void set_clip_rect(Rect r) { clip_rect_ = r; }
    Painter with_clip_rect(Rect r) const {
        Painter p = *this;
        p.clip_rect_ = clip_rect_.intersect(r);
        return p;
    }

    // Returns the shape's index in this pass's list (for Context::set_shape).
    std::size_t add(Shape shape) const { return ctx_.add_shape(layer_, clip_rect_, std::move(shape)); }

    void circle_filled(Pos2 center, float radius, Color32 fill) const;
    void rect_filled(Rect rect, CornerRadius radius, Color32 fill) const;
    void rect_stroke(Rect rect, CornerRadius radius, Stroke stroke, StrokeKind kind) const;
    void line_segment(Pos2 a, Pos2 b, Stroke stroke) const;
    void galley(Pos2 pos, std::shared_ptr<const Galley> galley, Color32 fallback) const;
    // One textured rectangle: a mesh for the texture with four vertices.
    void image(TextureId texture, Rect rect, Rect uv, Color32 tint) const;

private:
    Context ctx_;
    LayerId layer_;
    Rect clip_rect_;
};

}  // namespace kx::ui
