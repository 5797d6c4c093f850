// Scroll requests: any widget can ask every scroll area enclosing it to bring
// a rectangle into view. Each area finds its request in typed memory when it is
// drawn and honours it in the frame it was made and the next.
#pragma once

#include <cstdint>
#include <span>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {

class Context;

// One enclosing scroll area as regions and widgets remember it; lists of them
// run outermost first, innermost last.
struct ScrollAncestor {
    Rect view;  // screen points
    Id id = Id::from_value(1);
    Pos2 content_origin;  // screen position of the content's (0, 0)
    bool scroll_x = false;
    bool scroll_y = false;
    friend bool operator==(const ScrollAncestor&, const ScrollAncestor&) = default;
};

inline constexpr std::uint8_t kAlignCenter = 1;
inline constexpr std::uint8_t kAlignEnd = 2;
inline constexpr std::uint8_t kAlignNone = 0xFF;

struct ScrollRequest {
    Rect rect;  // content coordinates
    std::uint64_t frame = 0;
    std::uint8_t alignment = kAlignNone;
    friend bool operator==(const ScrollRequest&, const ScrollRequest&) = default;
};

// The typed-memory key of an area's request.
inline Id scroll_request_key(Id area) { return Id::child_str(area, "scroll-request"); }

// How far a view must move on one axis to reveal the target interval.
float reveal_delta(float target_min, float target_max, float view_min, float view_max, std::uint8_t alignment);

// Records one request per ancestor (innermost first, each outer one revealing
// the rectangle where the inner scroll will have put it) and asks for a repaint.
void request_scroll_into_view(const Context& ctx, Rect rect, std::uint8_t alignment,
                              std::span<const ScrollAncestor> ancestors);

}  // namespace kx::ui
