// A painter adds shapes to one layer of the current frame, clipped to its
// rectangle. Cheap to copy; copies paint into the same layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kx/ui/context.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {

// Two-byte text alignments: horizontal in the low byte (0 left, 1 centre,
// 2 right), vertical in the high byte (0 top, anything else centre).
inline constexpr std::uint16_t kTextAlignLeftTop = 0x0000;
inline constexpr std::uint16_t kTextAlignLeftCenter = 0x0100;
inline constexpr std::uint16_t kTextAlignCenter = 0x0101;
inline constexpr std::uint16_t kTextAlignRightTop = 0x0002;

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
    // One line of text with the point `anchor` names at `pos`: kTextAlignLeftCenter
    // (left edge, vertical centre) or, for any other value, the centre. Returns
    // the painted rectangle.
    Rect text(Pos2 pos, std::uint16_t anchor, std::string text, FontId font, Color32 colour) const;

private:
    Context ctx_;
    LayerId layer_;
    Rect clip_rect_;
};

// One line of text aligned at `pos` by a two-byte alignment; returns the painted rectangle.
Rect paint_aligned_text(const Painter& painter, Pos2 pos, std::uint16_t align, std::string_view text, FontId font,
                        Color32 colour);

}  // namespace kx::ui
