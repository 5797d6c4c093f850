// The icon is drawn in a 512-unit design space: a striped body along a
// three-piece Bezier curve with an outline and an eye, inside a rounded
// square. Each pixel averages 4 x 4 samples; samples outside the rounded
// square count for nothing, which gives the corners their partial alpha.
#include "kx/ui/native/window_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace kx::ui::native {
namespace {

// Renders the icon into rows of red, green, blue and alpha bytes, top row first. The curve is
// flattened once into a polyline, and each sample then takes its colour from its distance to that
// line. The tests run from the topmost shape down: eye, striped body, outline, background. Colour
// and coverage are gathered separately, so edge pixels keep their full colour and only their alpha
// drops.
struct P {
    float x, y;
};

P bezier(P p0, P p1, P p2, P p3, float t) {
    const float u = 1.0f - t;
    const float a = u * u * u, b = 3.0f * t * u * u, c = 3.0f * t * t * u, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The start point plus 32 steps for each of three segments gives 1 + 3 * 32 = 97 points. Steps
// begin at k = 1 because a segment starts where the one before it ended; a new step count must
// change the array size too.
std::array<P, 97> curve() {
    std::array<P, 97> pts{};
    const P segments[3][4] = {{{96, 330}, {140, 200}, {210, 200}, {236, 300}},
                              {{236, 300}, {262, 400}, {330, 410}, {372, 290}},
                              {{372, 290}, {414, 170}, {420, 170}, {440, 196}}};
    pts[0] = {96, 330};
    std::size_t n = 1;
    for (const auto& s : segments)
        for (int k = 1; k <= 32; ++k) pts[n++] = bezier(s[0], s[1], s[2], s[3], static_cast<float>(k) / 32.0f);
    return pts;
}

float distance_to_polyline(const std::array<P, 97>& pts, float x, float y) {
    float best = INFINITY;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const P a = pts[i], b = pts[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = dx * dx + dy * dy;
        float t = len > 0.0f ? ((x - a.x) * dx + (y - a.y) * dy) / len : 0.0f;
        // Keeps the nearest point within the segment, which gives the body round ends.
        t = std::clamp(t, 0.0f, 1.0f);
        const float px = a.x + t * dx - x, py = a.y + t * dy - y;
        best = std::min(best, std::sqrt(px * px + py * py));
    }
    return best;
}

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::min(255.0, std::round(v))); }

}  // namespace

std::vector<std::uint8_t> paint_window_icon() {
    const auto pts = curve();
    std::vector<std::uint8_t> out(kWindowIconSide * kWindowIconSide * 4, 0);
    for (std::uint32_t r = 0; r < kWindowIconSide; ++r) {
        for (std::uint32_t c = 0; c < kWindowIconSide; ++c) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    // Samples sit at the centres of 2-unit cells: pixel 0 samples 1, 3, 5 and 7,
                    // and pixel 1 starts at 9. A pixel thus spans 8 units, and 64 pixels cover the
                    // design space.
                    const float x = (static_cast<float>(4 * c + i) + 0.5f) * 2.0f;
                    const float y = (static_cast<float>(4 * r + j) + 0.5f) * 2.0f;
                    // Distance beyond the inner square of half-side 144; with the corner radius of
                    // 112 the shape reaches 256, the edge of the design space.
                    const float qx = std::max(std::abs(x - 256.0f) - 144.0f, 0.0f);
                    const float qy = std::max(std::abs(y - 256.0f) - 144.0f, 0.0f);
                    if (qx * qx + qy * qy > 112.0f * 112.0f) continue;
                    std::array<int, 3> rgb;
                    const float ex = x - 436.0f, ey = y - 200.0f;
                    if (std::sqrt(ex * ex + ey * ey) <= 11.0f) {
                        rgb = {29, 20, 70};
                    } else {
                        const float d = distance_to_polyline(pts, x, y);
                        if (d <= 42.0f) {
                            const float u = x * 0.95105654f - y * 0.30901700f;
                            float s = std::fmod(u, 64.0f);
                            // fmod keeps the sign of u, so -10 becomes 54 and the stripes continue
                            // evenly across zero.
                            if (s < 0.0f) s += 64.0f;
                            rgb = s < 20.0f ? std::array<int, 3>{255, 95, 162} : std::array<int, 3>{255, 126, 182};
                        } else if (d <= 56.0f) {
                            rgb = {29, 20, 70};
                        } else {
                            const float bx = x - 256.0f, by = y - 256.0f;
                            rgb = std::sqrt(bx * bx + by * by) <= 200.0f ? std::array<int, 3>{127, 112, 240}
                                                                         : std::array<int, 3>{108, 92, 231};
                        }
                    }
                    for (int k = 0; k < 3; ++k) sum[k] += rgb[k] / 255.0;
                    ++n;
                }
            }
            std::uint8_t* px = &out[(r * kWindowIconSide + c) * 4];
            if (n == 0) continue;  // black and fully transparent
            // Divides by the samples that counted, not by 16, so the colour is not premultiplied.
            for (int k = 0; k < 3; ++k) px[k] = channel(255.0 * sum[k] / n);
            // 0.0625 is 1/16: 8 covered samples give 127.5, stored as 128.
            px[3] = channel(255.0 * n * 0.0625);
        }
    }
    return out;
}

}  // namespace kx::ui::native
