// Line walkers and spline sampling of the outline. Quantities the design
// defines as signed 32-bit words are computed in 64 bits and cut to 32 bits
// (modular), so no step leans on signed overflow.
#include "kx/terrain/geometry.hpp"

#include <cstdlib>

namespace kx::terrain::geometry {
namespace {

// Going through unsigned keeps the low 32 bits, so 2147483648 becomes -2147483648.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Distance from c forward to the centre of its pixel, from 0 to 255 and never negative: 128 gives
// 0, 100 gives 28, and 129, already in pixel 1, gives 255.
std::int64_t centre_offset(std::int32_t c) { return ((std::int64_t{c} + 127) & ~std::int64_t{255}) - c + 128; }

std::uint8_t read(const IndexedPlane& plane, std::int64_t x, std::int64_t y) {
    return plane.inside(x, y) ? plane.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) : 0;
}

}  // namespace

[[nodiscard]] TerrainStatus push(std::vector<Point>& list, Point point) {
    // Checked before the append, so a refused point leaves the list unchanged.
    if (list.size() >= kOutlineMaxPoints) return std::unexpected(TerrainError::CurveComplexity);
    list.push_back(point);
    return {};
}

// Steps one pixel at a time along the longer axis (x on a tie) and tracks the other in 16.16. From
// (128,128) to (640,384), slope is 128 and step 32768: write mode stores at (0,1) and (1,1), while
// sample mode also reads (1,2).
std::uint32_t coarse(IndexedPlane& plane, Point a, Point b, bool write, std::uint8_t value) {
    const bool major_y = std::llabs(std::int64_t{b.y} - a.y) > std::llabs(std::int64_t{b.x} - a.x);
    const std::int32_t s = major_y ? a.y : a.x;
    const std::int32_t e = major_y ? b.y : b.x;
    const std::int32_t a_minor = major_y ? a.x : a.y;
    const std::int32_t b_minor = major_y ? b.x : b.y;
    const std::int32_t ps = pixel_index(s);
    const std::int32_t pe = pixel_index(e);
    // Also keeps the divisions by e - s and n below from dividing by zero.
    if (ps == pe || e == s) return 0;

    const std::int32_t slope = wrap32(((std::int64_t{b_minor} - a_minor) * 256) / (std::int64_t{e} - s));
    // Both ends are moved along the slope to pixel centres, so the walk samples the line there.
    const std::int32_t m0 = wrap32(std::int64_t{a_minor} * 256 + std::int64_t{slope} * centre_offset(s));
    const std::int32_t m1 = wrap32(std::int64_t{b_minor} * 256 + std::int64_t{slope} * centre_offset(e));
    const std::int32_t n = std::abs(pe - ps);
    const std::int32_t dir = pe >= ps ? 1 : -1;
    const std::int32_t step = wrap32((std::int64_t{m1} - m0) / n);
    // Adds half a pixel so that the shift below rounds to the nearest row.
    std::int32_t m = wrap32(std::int64_t{m0} + 32768);
    std::int32_t p = ps;

    const auto at = [&](std::int64_t major, std::int64_t minor) -> std::pair<std::int64_t, std::int64_t> {
        return major_y ? std::pair{minor, major} : std::pair{major, minor};
    };
    std::uint32_t sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t row = m >> 16;
        if (write) {
            const auto [x, y] = at(p, row);
            if (plane.inside(x, y)) plane.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = value;
        } else {
            const auto [x, y] = at(p, row);
            sum += read(plane, x, y);
            // When the line changes row before the next step, that row is read too, so a mark
            // touched at a corner is not missed.
            const std::int32_t next = wrap32(std::int64_t{m} + step) >> 16;
            if (next != row) {
                const auto [x2, y2] = at(p, next);
                sum += read(plane, x2, y2);
            }
        }
        p += dir;
        m = wrap32(std::int64_t{m} + step);
    }
    return sum;
}

void toggle(IndexedPlane& plane, Point a, Point b) {
    // Ordering by x makes an edge flip the same pixels in either direction. The right end's column
    // is left out, so edges meeting there do not both flip it.
    const Point l = b.x < a.x ? b : a;
    const Point r = b.x < a.x ? a : b;
    std::int32_t i = pixel_index(l.x);
    const std::int32_t n = pixel_index(r.x) - i;
    if (n == 0 || r.x == l.x) return;
    const std::int32_t s = wrap32(((std::int64_t{r.y} - l.y) * 256) / (std::int64_t{r.x} - l.x));
    const std::int32_t y0 = wrap32(std::int64_t{l.y} * 256 + std::int64_t{s} * centre_offset(l.x) + 32768);
    const std::int32_t y1 = wrap32(std::int64_t{r.y} * 256 + std::int64_t{s} * centre_offset(r.x));
    const std::int32_t step = wrap32((std::int64_t{y1} - y0) / n);
    std::int32_t y = y0;
    for (std::int32_t k = 0; k < n; ++k) {
        // Clamping to row 0 keeps a crossing above the plane in the column's parity, which is
        // filled from the top.
        const std::int32_t row = y < 0 ? 0 : y >> 16;
        if (i >= 0 && i < plane.width && row < plane.height)
            plane.at(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(row)) ^= 1;
        i += 1;
        y = wrap32(std::int64_t{y} + step);
    }
}

Point spline(const Point* points, std::uint32_t count, std::uint32_t t) {
    const std::int64_t tt = t;
    const std::int64_t b = (tt * tt) >> 16;
    const std::int64_t c = (tt * b) >> 16;
    // The weights always total 393216, six times 65536, hence the final division by 6. At t = 0
    // they are 65536, 262144, 65536 and 0.
    const std::int64_t weights[4] = {3 * b - 3 * tt - c + 65536, 3 * (c - 2 * b) + 262144, 3 * (tt + b - c) + 65536, c};
    std::int32_t sx = 0, sy = 0;
    // Points beyond count add nothing, yet the divisor stays 6, so a short list pulls the result
    // toward the origin.
    for (std::uint32_t i = 0; i < count && i < 4; ++i) {
        sx = wrap32(std::int64_t{sx} + wrap32((std::int64_t{points[i].x} * weights[i]) >> 16));
        sy = wrap32(std::int64_t{sy} + wrap32((std::int64_t{points[i].y} * weights[i]) >> 16));
    }
    return {sx / 6, sy / 6};
}

}  // namespace kx::terrain::geometry
