// Templates, subdivision, smoothing and the parity fill of outline generation.
#include "kx/terrain/outline.hpp"

#include <algorithm>
#include <span>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/terrain/math.hpp"

namespace kx::terrain {
namespace {

// Grows a landscape outline from a template polygon and fills it into a plane of zeros and ones.
// generate_landscape_mask marks the template edges on the plane, then subdivide_outline splits
// each edge recursively, displacing midpoints where the marks leave room. The collected points are
// smoothed by splines, drawn as toggled segments and turned into ground by a parity fill down the
// columns. The plane therefore serves first as a map of occupied space and is cleared before it
// holds the picture.
struct Template {
    bool closed;
    std::vector<Point> points;  // pixels
};

// generation_parameters puts the seed's low bit on top of the flags, so entries 4 to 7 are reached
// just with odd seeds, the same ones that fill as caverns.
const Template& outline_template(std::uint32_t index) {
    static const std::vector<Point> kSteps = {{120, 43},   {1800, 43}, {1800, 174}, {960, 174}, {960, 304}, {1800, 304},
                                              {1800, 652}, {120, 652}, {120, 565},  {960, 565}, {960, 435}, {120, 435}};
    static const Template kTemplates[8] = {
        {false, {{120, 695}, {240, 261}, {1680, 261}, {1800, 695}}},
        {false, {{120, 695}, {240, 261}, {600, 261}, {720, 696}, {1200, 696}, {1320, 261}, {1680, 261}, {1800, 695}}},
        {false, {{120, 695}, {240, 522}, {1680, 522}, {1800, 695}}},
        {true, kSteps},
        {true, {{120, 43}, {1800, 43}, {1800, 565}, {120, 565}}},
        {true, kSteps},
        {true, {{120, 43}, {1800, 43}, {1440, 696}, {360, 696}}},
        {true, {{-120, 43}, {2040, 43}, {2040, 652}, {-120, 652}}},
    };
    return kTemplates[index & 7];
}

// A pixel coordinate's low 16 bits moved into the integer half of 16.16.
std::int32_t to_fixed(std::int32_t pixels) {
    // -120 becomes 0xFF880000, which read as signed is -120 in 16.16, so points left of the plane
    // survive the mask.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(pixels) & 0xFFFFu) << 16);
}

Point to_24_8(Point p) { return {p.x >> 8, p.y >> 8}; }

std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Edges of a template in drawing order: (i, i+1) open, (i-1 mod n, i) closed.
std::vector<std::pair<Point, Point>> template_edges(const std::vector<Point>& points, bool closed) {
    std::vector<std::pair<Point, Point>> edges;
    const std::size_t n = points.size();
    if (closed) {
        for (std::size_t i = 0; i < n; ++i) edges.emplace_back(points[(i + n - 1) % n], points[i]);
    } else {
        for (std::size_t i = 0; i + 1 < n; ++i) edges.emplace_back(points[i], points[i + 1]);
    }
    return edges;
}

constexpr std::uint32_t kSampleTimes[6] = {0, 13107, 26214, 39321, 52428, 65535};

// Joins the spline samples of every span with toggled segments.
void draw_curve(IndexedPlane& plane, const std::vector<Point>& points, bool closed) {
    // Needs at least 4 points or the subtraction wraps; the caller asks for 5. The padding that
    // generate_landscape_mask adds fills the four-point windows at the ends.
    const std::size_t spans = points.size() - 4;
    Point first{}, previous{};
    for (std::size_t j = 0; j < spans; ++j) {
        for (std::size_t k = 0; k < 6; ++k) {
            const Point sample = to_24_8(geometry::spline(points.data() + j, 4, kSampleTimes[k]));
            if (j == 0 && k == 0)
                first = sample;
            else
                geometry::toggle(plane, previous, sample);
            previous = sample;
        }
    }
    if (closed) geometry::toggle(plane, previous, first);
}

void fill_columns(IndexedPlane& plane, bool cavern, bool thumbnail) {
    // The thumbnail later reads just every twelfth column, so the others can stay unfilled.
    const std::uint32_t step = thumbnail ? 12 : 1;
    for (std::uint32_t x = 0; x < plane.width; x += step) {
        // Each set pixel flips p, so a column 0 1 0 0 1 0 becomes 0 1 1 1 0 0. A cavern starts at
        // 1 and gives the complement, 1 0 0 0 1 1. Pixels must be 0 or 1 on entry.
        std::uint8_t p = cavern ? 1 : 0;
        for (std::uint32_t y = 0; y < plane.height; ++y) {
            p ^= plane.at(x, y);
            plane.at(x, y) = p;
        }
    }
}

void sample_thumbnail(IndexedPlane& plane) {
    // Row order makes the in-place copy work: each target lies at or before its source, so no
    // sample is overwritten before it is read. Pixel (24, 12) goes to (2, 1).
    for (std::uint32_t y = 0; y < plane.height; y += 12)
        for (std::uint32_t x = 0; x < plane.width; x += 12) plane.at(x / 12, y / 12) = plane.at(x, y);
}

}  // namespace

GenerationParameters generation_parameters(std::uint32_t seed, std::uint32_t short_roughness,
                                           std::uint32_t long_roughness) {
    const std::uint32_t x1 = lcg_step(seed);
    const std::uint32_t x2 = lcg_step(x1);
    const std::uint32_t x3 = lcg_step(x2);
    GenerationParameters p;
    p.state = x3;
    // Roughness 0, 50 and 100 give factors 0.5, 1.5 and 2.5 in 16.16.
    p.short_factor = static_cast<std::int32_t>(short_roughness * 65536u / 50u) + 32768;
    p.long_factor = static_cast<std::int32_t>(long_roughness * 65536u / 50u) + 32768;
    p.x_scale = static_cast<std::int32_t>(65536u + (x1 & 0xFFFFu));
    p.y_scale = static_cast<std::int32_t>(65536u + ((x2 >> 1) & 0x7FFFu));
    p.flags = ((seed & 1u) << 3) | ((x3 >> 16) & 7u);
    return p;
}

GenerationParameters drawing_parameters() { return generation_parameters(4294967295u, 0, 0); }

// Edges shorter than 64 pixels are leaves and push just their start point a, since b is the start
// of the next leaf or edge. The last point of an open outline therefore has to be added by the
// caller.
[[nodiscard]] TerrainStatus subdivide_outline(OutlineContext& ctx, Point a, Point b, std::uint32_t seed,
                                              std::uint32_t depth) {
    if (depth > 32) return std::unexpected(TerrainError::CurveComplexity);
    KX_TRY(ctx.job.checkpoint());
    auto norm = math::normalize(wrap32(std::int64_t{b.x} - a.x), wrap32(std::int64_t{b.y} - a.y), ctx.mantissa_bits);
    if (!norm) return std::unexpected(norm.error());
    const std::int32_t len = norm->length;
    if (len < 4'194'304) return geometry::push(ctx.points, a);

    // The edge's own mark is taken off first, so that it can't block the test of the two halves
    // that would replace it.
    geometry::coarse(ctx.plane, to_24_8(a), to_24_8(b), true, 0);
    const std::int64_t sum_x = std::int64_t{a.x} + b.x;
    const std::int64_t sum_y = std::int64_t{a.y} + b.y;
    Point m{static_cast<std::int32_t>(sum_x / 2), static_cast<std::int32_t>(sum_y / 2)};
    const auto whole = [](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u);
    };

    // In pixels the midpoint must lie at 16 or more on both axes, below 1904 across and below 680
    // down; the sums are held against doubled limits. Outside that the plain midpoint is kept and
    // the split still happens.
    if (sum_x <= 249'561'087 && whole(m.x) >= 1'048'576 && whole(m.y) >= 1'048'576 && sum_y < 89'128'960) {
        const GenerationParameters& p = ctx.parameters;
        // f grows with length and reaches 1.0 at 1920 pixels; a 960-pixel edge gets 32768 and so a
        // factor halfway between short and long.
        const std::uint32_t f = std::min<std::uint32_t>(static_cast<std::uint32_t>(len) / 1920u, 65536u);
        const std::int32_t k = wrap32(std::int64_t{p.short_factor} +
                                      ((std::int64_t{f} * (std::int64_t{p.long_factor} - p.short_factor)) >> 16));
        // r spans -0.5 to just under 0.5 in 16.16, so the offset can go to either side of the
        // edge, at right angles to it before the axis scales apply.
        const std::int32_t r = static_cast<std::int32_t>(seed & 0xFFFFu) - 32768;
        const std::int32_t d = wrap32((std::int64_t{wrap32((std::int64_t{len} * k) >> 16)} * r) >> 16);
        const std::int32_t dny = wrap32((std::int64_t{d} * norm->ny) >> 16);
        const std::int32_t dnx = wrap32((std::int64_t{d} * norm->nx) >> 16);
        const Point candidate{wrap32(std::int64_t{m.x} - ((std::int64_t{dny} * p.x_scale) >> 16)),
                              wrap32(std::int64_t{m.y} + ((std::int64_t{dnx} * p.y_scale) >> 16))};
        if (candidate.x <= 124'780'543 && whole(candidate.x) >= 1'048'576 && whole(candidate.y) >= 1'048'576 &&
            candidate.y < 44'564'480 && geometry::coarse(ctx.plane, to_24_8(a), to_24_8(candidate), false, 0) == 0 &&
            geometry::coarse(ctx.plane, to_24_8(candidate), to_24_8(b), false, 0) == 0)
            m = candidate;
    }

    geometry::coarse(ctx.plane, to_24_8(a), to_24_8(m), true, 1);
    geometry::coarse(ctx.plane, to_24_8(m), to_24_8(b), true, 1);
    KX_TRY(subdivide_outline(ctx, a, m, seed * 1664525u + 1013904223u, depth + 1));
    return subdivide_outline(ctx, m, b, seed * 1164525u + 3013904223u, depth + 1);
}

[[nodiscard]] std::expected<ShapeResult, TerrainError> generate_landscape_mask(IndexedPlane& plane,
                                                                               const GenerationParameters& parameters,
                                                                               std::int32_t kind,
                                                                               std::uint32_t mantissa_bits,
                                                                               JobContext& job) {
    const Template& tpl = outline_template(parameters.flags >> 1);
    std::vector<Point> fixed;
    for (Point p : tpl.points) fixed.push_back({to_fixed(p.x), to_fixed(p.y)});

    ShapeResult result;
    std::vector<Point>& list = result.outline;
    list.reserve(kOutlineMaxPoints);
    if (!tpl.closed)
        for (int i = 0; i < 3; ++i) KX_TRY(geometry::push(list, fixed.front()));

    const auto edges = template_edges(fixed, tpl.closed);
    // All edges are marked before the first is split, so early ones already avoid those still to
    // come.
    for (const auto& [a, b] : edges) geometry::coarse(plane, to_24_8(a), to_24_8(b), true, 1);

    OutlineContext ctx{plane, list, parameters, mantissa_bits, job};
    std::uint32_t state = parameters.state;
    for (const auto& [a, b] : edges) {
        state = lcg_step(state);
        KX_TRY(subdivide_outline(ctx, a, b, state, 0));
    }
    result.state = state;

    if (tpl.closed) {
        KX_CHECK(list.size() >= 4, "every closed template edge pushed its start point");
        // Repeating the first four points lets the spline windows run across the seam.
        for (std::size_t i = 0; i < 4; ++i) KX_TRY(geometry::push(list, Point(list[i])));
    } else {
        for (int i = 0; i < 4; ++i) KX_TRY(geometry::push(list, fixed.back()));
    }

    // The marks would otherwise count as outline pixels in the parity fill.
    std::fill(plane.pixels.begin(), plane.pixels.end(), 0);
    if (list.size() >= 5) {
        KX_TRY(job.checkpoint());
        draw_curve(plane, list, tpl.closed);
    }
    const bool cavern = parameters.flags > 7;
    const bool thumbnail = kind == kKindThumbnail;
    fill_columns(plane, cavern, thumbnail);
    if (thumbnail) sample_thumbnail(plane);
    result.cavern = cavern ? 1 : 0;
    return result;
}

}  // namespace kx::terrain
