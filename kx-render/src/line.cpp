// Cohen-Sutherland clipping in 16.16 fixed point: each end is moved onto the
// vertical edges first, then onto the horizontal ones; a move whose parameter
// leaves 32 bits, or one along an edge-parallel segment, rejects the segment.
#include "kx/render/line.hpp"

namespace kx::render::line {
namespace {

enum : unsigned { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

struct Edges {
    std::int64_t left, top, right, bottom;
};

unsigned outcode(std::int64_t x, std::int64_t y, const Edges& e) {
    unsigned c = 0;
    if (x < e.left) c |= kLeft;
    if (x > e.right) c |= kRight;
    if (y < e.top) c |= kAbove;
    if (y > e.bottom) c |= kBelow;
    return c;
}

// Moves (moving, other) of point p onto `edge`, towards point q. False when the
// move is not representable.
bool move_onto(std::int64_t& p_move, std::int64_t& p_other, std::int64_t q_move, std::int64_t q_other,
               std::int64_t edge) {
    const std::int64_t d = q_move - p_move;
    if (d == 0) return false;
    const std::int64_t t = ((edge - p_move) * 65536) / d;
    if (t < INT32_MIN || t > INT32_MAX) return false;
    p_other += (t * (q_other - p_other)) >> 16;
    p_move = edge;
    return true;
}

bool clip_x(std::int64_t& x, std::int64_t& y, std::int64_t qx, std::int64_t qy, const Edges& e) {
    if (x < e.left) return move_onto(x, y, qx, qy, e.left);
    if (x > e.right) return move_onto(x, y, qx, qy, e.right);
    return true;
}

bool clip_y(std::int64_t& x, std::int64_t& y, std::int64_t qx, std::int64_t qy, const Edges& e) {
    if (y < e.top) return move_onto(y, x, qy, qx, e.top);
    if (y > e.bottom) return move_onto(y, x, qy, qx, e.bottom);
    return true;
}

}  // namespace

std::optional<Segment> clip_segment(const ClipRect& rect, const Segment& s) {
    const Edges e{std::int64_t{rect.left} * 65536, std::int64_t{rect.top} * 65536, std::int64_t{rect.right} * 65536,
                  std::int64_t{rect.bottom} * 65536};
    std::int64_t x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
    if ((outcode(x0, y0, e) & outcode(x1, y1, e)) != 0) return std::nullopt;

    if (!clip_x(x0, y0, x1, y1, e) || !clip_x(x1, y1, x0, y0, e)) return std::nullopt;
    // Both ends now lie between the vertical edges; above or below on the same
    // side means the segment passes beside the rectangle.
    if ((outcode(x0, y0, e) & outcode(x1, y1, e)) != 0) return std::nullopt;
    if (!clip_y(x0, y0, x1, y1, e) || !clip_y(x1, y1, x0, y0, e)) return std::nullopt;
    if (outcode(x0, y0, e) != 0 || outcode(x1, y1, e) != 0) return std::nullopt;

    return Segment{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
                   static_cast<std::int32_t>(y1)};
}

}  // namespace kx::render::line
