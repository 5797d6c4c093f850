// Pixel lines: the segment stepping and the clip of each segment.
#include "kx/client/hotseat_match/presentation/pixel_lines.hpp"

#include <algorithm>
#include <cstdlib>

#include "kx/render/line.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Clearing the low 16 bits rounds a 16.16 value towards negative infinity, so -1 becomes -65536.
// That matches what `>> 16` does in the stepping for negative coordinates.
std::int64_t floor_pixel(std::int64_t v) { return v & ~std::int64_t{0xFFFF}; }

}  // namespace

// Walks one pixel at a time along the major axis (x for axis 0, otherwise y) while the other
// coordinate follows by a 16.16 slope. The caller orders the ends so that the major coordinate
// rises from p to q.
void step_cluster_trail(const WorldClip& clip, transforms::Point p, transforms::Point q, std::uint8_t axis,
                        std::span<const PixelOffset> offsets, std::uint8_t flag,
                        std::vector<ClusterTrailEmission>& out) {
    const std::int64_t a0 = axis == 0 ? p.x : p.y, a1 = axis == 0 ? q.x : q.y;
    const std::int64_t b0 = axis == 0 ? p.y : p.x, b1 = axis == 0 ? q.y : q.x;
    // Ends within one major pixel emit nothing. The first test also keeps the division below from
    // dividing by zero.
    if (a1 - a0 == 0 || (a0 >> 16) == (a1 >> 16)) return;
    const std::int64_t slope = (b1 - b0) * 65'536 / (a1 - a0);
    if (slope < INT32_MIN || slope > INT32_MAX) return;
    // Moves the minor coordinate to where the line crosses the centre of the first major pixel. A
    // start at 1.25 is 81920, so the shift is 65536 - 81920 + 32768 = 16384, a quarter pixel of
    // slope.
    std::int64_t b = b0 + slope * (floor_pixel(a0) - a0 + 32'768) / 65'536;
    // The end pixel is left out: from 1.5 to 4.25 gives 3 steps, pixels 1, 2 and 3.
    const std::int64_t steps = std::max<std::int64_t>((a1 - floor_pixel(a0)) / 65'536, 1);
    std::int64_t a = a0;
    for (std::int64_t i = 0; i < steps; ++i) {
        const std::int64_t major = a >> 16, minor = b >> 16;
        const std::int64_t x = axis == 0 ? major : minor, y = axis == 0 ? minor : major;
        for (const PixelOffset& o : offsets) {
            const std::int64_t px = x + o.dx, py = y + o.dy;
            if (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom)
                out.push_back({static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), flag});
        }
        a += 65'536;
        b += slope;
    }
}

std::vector<ClusterTrailEmission> pixel_line_emissions(const WorldClip& clip,
                                                       std::span<const transforms::Point> points) {
    std::vector<ClusterTrailEmission> out;
    // The segment clip keeps every edge; the stepping drops what lies on
    // the exclusive right and bottom edges.
    const render::line::ClipRect inclusive{clip.left, clip.top, clip.right - 1, clip.bottom - 1};
    // Writing the bound as i + 1 keeps an empty span from wrapping, so zero or one point gives an
    // empty result.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        transforms::Point a = points[i], b = points[i + 1];
        const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
        // The longer side becomes the major axis and a tie goes to x, which keeps the unclipped
        // slope within one pixel per step.
        const std::uint8_t axis = std::llabs(dy) > std::llabs(dx) ? 1 : 0;
        if ((axis == 0 ? b.x < a.x : b.y < a.y)) std::swap(a, b);
        const auto clipped = render::line::clip_segment(inclusive, {a.x, a.y, b.x, b.y});
        if (!clipped) continue;
        const transforms::Point from{clipped->x0, clipped->y0}, to{clipped->x1, clipped->y1};
        // The outline goes out before the core of the same segment, with flags 0 and 1 telling
        // them apart. Pixels hit more than once are not merged.
        step_cluster_trail(clip, from, to, axis, kOutlineOffsets, 0, out);
        step_cluster_trail(clip, from, to, axis, kCoreOffsets, 1, out);
    }
    return out;
}

}  // namespace kx::client::hotseat_match::presentation
