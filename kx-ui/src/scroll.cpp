// Scroll requests, recorded per enclosing scroll area from the innermost out.
#include "kx/ui/scroll.hpp"

#include "context/state.hpp"

namespace kx::ui {

// Works out how far a view must scroll to show a target, and stores a request for each enclosing
// area that ScrollArea::begin later picks up. The walk goes from the innermost area outwards,
// shifting the target by each area's delta so that the next one aims at where it will end up.
float reveal_delta(float target_min, float target_max, float view_min, float view_max, std::uint8_t alignment) {
    // A fully visible target never moves the view, whatever the alignment.
    if (target_min >= view_min && target_max <= view_max) return 0.0f;
    // For a target of 120 to 140 in a view of 0 to 100, centring gives 80, while the end and
    // nearest-edge cases give 40.
    if (alignment == kAlignCenter) return (target_min + target_max - view_min - view_max) / 2.0f;
    if (alignment == kAlignEnd) return target_max - view_max;
    return target_min < view_min ? target_min - view_min : target_max - view_max;
}

void request_scroll_into_view(const Context& ctx, Rect rect, std::uint8_t alignment,
                              std::span<const ScrollAncestor> ancestors) {
    const std::uint64_t frame = ctx.cumulative_frame_nr();
    {
        auto values = ctx.state().typed_values.lock();
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            const ScrollAncestor& a = *it;
            // Stored relative to the content's origin, so the request still fits after the area
            // has scrolled.
            values->insert_value(scroll_request_key(a.id),
                                 ScrollRequest{rect.translate(-a.content_origin.to_vec2()), frame, alignment});
            Vec2 delta;
            if (a.scroll_x) delta.x = reveal_delta(rect.min.x, rect.max.x, a.view.min.x, a.view.max.x, alignment);
            if (a.scroll_y) delta.y = reveal_delta(rect.min.y, rect.max.y, a.view.min.y, a.view.max.y, alignment);
            rect = rect.translate(-delta);
        }
    }
    if (!ancestors.empty()) ctx.request_repaint();
}

}  // namespace kx::ui
