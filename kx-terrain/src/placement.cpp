// Ledge search and cave carving for the starting positions.
#include "kx/terrain/placement.hpp"

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/terrain/outline.hpp"
#include "kx/terrain/paint.hpp"

namespace kx::terrain {
namespace {

// The side is 2 × 55 + 1, which puts pixel 55 in the exact middle. The largest disc, of radius 55,
// fills indices 1 to 109.
constexpr std::uint16_t kMaskSide = 111;
constexpr std::int32_t kMaskCentre = 55;

std::uint32_t isqrt(std::uint32_t v) {
    std::uint32_t r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Fills rows in mirrored pairs around the centre, h - 1 pixels to either side. For radius 50, h is
// isqrt(2550) = 50 at m = 0, giving columns 6 to 104; at m = 49 it is isqrt(100) = 10, giving
// columns 46 to 64.
void disc(MonoImage& image, std::int32_t radius, bool value) {
    for (std::int32_t m = 0; m < radius; ++m) {
        const auto h =
            static_cast<std::int32_t>(isqrt(static_cast<std::uint32_t>(radius * (radius + 1) - m * (m + 1))));
        for (std::int32_t x = kMaskCentre - (h - 1); x <= kMaskCentre + (h - 1); ++x) {
            image.set_pixel(x, kMaskCentre - m, value);
            image.set_pixel(x, kMaskCentre + m, value);
        }
    }
}

MonoImage blank_mask() {
    auto mask = MonoImage::create(kMaskSide, kMaskSide,
                                  std::vector<std::uint8_t>(MonoImage::stride_of(kMaskSide) * kMaskSide, 0));
    KX_CHECK(mask.has_value(), "the clearance masks have a fixed valid size");
    return std::move(*mask);
}

// Wants solid collision at (d + 31, k + 43) and empty cells above that point. For d = 100 and k =
// 200 it reads pixel (131, 243) and the cells in columns 15 to 17, rows 25 to 28. Cells off the
// grid are not tested.
bool ledge_row_good(const Masks& masks, const Cells& cells, std::uint32_t d, std::uint32_t k) {
    if (!masks.collision.pixel(d + 31, k + 43)) return false;
    for (std::uint32_t cy = k >> 3; cy < (k + 39) >> 3; ++cy)
        for (std::uint32_t cx = (d + 20) >> 3; cx < (d + 49) >> 3; ++cx)
            if (cx < kCellColumns && cy < kCellRows && cells.at(cx, cy) != kCellEmpty) return false;
    return true;
}

// Phase 1: one position per run of at most 500 attempts.
[[nodiscard]] TerrainStatus find_ledges(Masks masks, Cells& cells, std::uint32_t& state,
                                        std::vector<StartingPosition>& out, JobContext& job) {
    while (out.size() < kMaxStartingPositions) {
        bool found = false;
        for (int attempt = 0; attempt < 500 && !found; ++attempt) {
            KX_TRY(job.checkpoint());
            // Both draws come before any test, so a rejected attempt still uses up two steps of
            // the state and shifts everything drawn later.
            const std::uint32_t s1 = lcg_step(state);
            state = s1;
            const std::uint32_t d = (s1 >> 16) % 1858;
            state = lcg_step(s1);
            const std::uint32_t q = (state >> 16) % 624;
            if (d + 31 >= masks.collision.width()) continue;
            std::int64_t row = -1;
            for (std::uint32_t k = q + 20; k <= 643 && row < 0; ++k)
                if (ledge_row_good(masks, cells, d, k)) row = k;
            // Nothing fitted from the start row downwards, so search upwards. With q = 0 the start
            // is row 20, already outside this scan's limit of 21.
            if (row < 0 && q > 0)
                for (std::uint32_t k = q + 20; k >= 21 && row < 0; --k)
                    if (ledge_row_good(masks, cells, d, k)) row = k;
            if (row < 0) continue;
            const auto k = static_cast<std::int32_t>(row);
            const auto di = static_cast<std::int32_t>(d);
            // Reserved cells are not empty, so ledge_row_good refuses this spot from now on. For d
            // = 100 and k = 200 the block covers columns 10 to 22 and rows 20 to 33. The
            // arithmetic is signed because k - 34 and d - 19 can be negative.
            for (std::int32_t cy = (k - 34) / 8; cy < (k + 73) >> 3; ++cy)
                for (std::int32_t cx = (di - 19) / 8; cx < (di + 88) >> 3; ++cx) cells.set(cx, cy, kCellReserved);
            out.push_back({d + 31, static_cast<std::uint32_t>(k + 16)});
            found = true;
        }
        if (!found) break;
    }
    return {};
}

// Phase 2: caves until 18 positions exist, within 16,384 attempts.
[[nodiscard]] TerrainStatus carve_caves(IndexedPlane& land, Masks masks, const Theme& theme, std::uint32_t& state,
                                        std::vector<StartingPosition>& out, JobContext& job) {
    auto [disc_mask, ring_mask] = placement::clearance_masks();
    // Theme::validate accepts grass 128 pixels wide, which has no column 128; the rim colour is
    // then 0.
    const std::uint8_t rim = theme.grass.width >= 129 && theme.grass.height >= 1 ? theme.grass.at(128, 0) : 0;
    const IndexedPlane& bridge = theme.bridge;
    for (int attempt = 0; attempt < 16384 && out.size() < kMinStartingPositions; ++attempt) {
        KX_TRY(job.checkpoint());
        const std::uint32_t s1 = lcg_step(state);
        state = s1;
        const std::int32_t x = static_cast<std::int32_t>((s1 & 0xFFFFu) % 1790 + 65);
        state = lcg_step(s1);
        const std::int32_t y = static_cast<std::int32_t>((state & 0xFFFFu) % 566 + 65);
        bool clear = true;
        for (const StartingPosition& p : out) {
            const std::int64_t dx = std::int64_t{x} - p.x, dy = std::int64_t{y} - p.y;
            // 16900 is 130 squared, so a distance of exactly 130 passes. The ledge positions
            // already in out count as well as earlier caves.
            if (dx * dx + dy * dy < 16900) clear = false;
        }
        if (!clear) continue;

        for (std::int32_t my = 0; my < kMaskSide; ++my)
            for (std::int32_t mx = 0; mx < kMaskSide; ++mx) {
                const std::int32_t lx = x + mx - kMaskCentre, ly = y + my - kMaskCentre;
                if (!disc_mask.pixel(mx, my) || !land.inside(lx, ly)) continue;
                // The collision bit decides whether the landscape pixel is erased, so it has to be
                // read before it is cleared below.
                if (masks.collision.pixel(lx, ly))
                    land.at(static_cast<std::uint32_t>(lx), static_cast<std::uint32_t>(ly)) = 0;
                masks.collision.set_pixel(lx, ly, false);
                masks.material.set_pixel(lx, ly, false);
            }
        for (std::int32_t my = 0; my < kMaskSide; ++my)
            for (std::int32_t mx = 0; mx < kMaskSide; ++mx) {
                const std::int32_t lx = x + mx - kMaskCentre, ly = y + my - kMaskCentre;
                // Ring and disc share no pixel, so the collision bits here survived the pass
                // above, and only ground that is still solid takes the rim colour.
                if (ring_mask.pixel(mx, my) && land.inside(lx, ly) && masks.collision.pixel(lx, ly))
                    land.at(static_cast<std::uint32_t>(lx), static_cast<std::uint32_t>(ly)) = rim;
            }
        // The bridge is centred on x with its middle 24 rows below the cave centre: at a height of
        // 16 its top row is y + 16. It goes into the collision mask and the landscape, not into
        // the material mask.
        const std::int32_t bx = x - bridge.width / 2;
        const std::int32_t by = y - bridge.height / 2 + 24;
        paint::blit_mono(masks.collision, bridge, bx, by);
        KX_TRY(paint::blit(land, bridge, bx, by, false));
        out.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    }
    return {};
}

}  // namespace

namespace placement {

std::pair<MonoImage, MonoImage> clearance_masks() {
    MonoImage inner = blank_mask();
    disc(inner, 50, true);
    MonoImage ring = blank_mask();
    // The full disc has to be drawn before its middle is cut out. On the centre row this leaves
    // columns 1 to 5 and 105 to 109, just outside the inner disc.
    disc(ring, 55, true);
    disc(ring, 50, false);
    return {std::move(inner), std::move(ring)};
}

}  // namespace placement

// Caves are carved only when the ledges give too few positions. An error does not undo anything:
// cells already reserved, pixels already carved and the advanced state stay changed.
[[nodiscard]] std::expected<std::vector<StartingPosition>, TerrainError> place_starting_positions(
    IndexedPlane& landscape, Masks masks, Cells& cells, const Theme& theme, std::uint32_t& state, JobContext& job) {
    std::vector<StartingPosition> out;
    KX_TRY(find_ledges(masks, cells, state, out, job));
    if (out.size() < kMinStartingPositions) {
        KX_TRY(carve_caves(landscape, masks, theme, state, out, job));
        if (out.size() < kMinStartingPositions) return std::unexpected(TerrainError::StartingPositions);
    }
    return out;
}

}  // namespace kx::terrain
