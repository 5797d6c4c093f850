// Camera region boxes and the camera-plane transform.
#include "kx/client/hotseat_match/engine/core/camera_regions.hpp"

#include <algorithm>
#include <limits>

namespace kx::client::hotseat_match::engine {
namespace {

using Words = sim::KelboMovementWords;

// Tests a 64-bit result before it is narrowed to 32 bits. Both limits of the range are accepted.
bool fits_word(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// round(v): v + 0.5 with the fraction cleared.
std::int64_t round_fixed(std::int32_t v) { return (static_cast<std::int64_t>(v) + 32768) & ~std::int64_t{0xFFFF}; }

// The first point replaces the whole box with one of zero size, so old bounds of a box not marked
// present never mix with new points.
void grow(CameraBox& box, std::int32_t x, std::int32_t y) {
    if (!box.present) {
        box = CameraBox{true, x, y, x, y};
        return;
    }
    box.min_x = std::min(box.min_x, x);
    box.min_y = std::min(box.min_y, y);
    box.max_x = std::max(box.max_x, x);
    box.max_y = std::max(box.max_y, y);
}

}  // namespace

std::string fixed_division_error(bool overflow) {
    return overflow ? "fixed division quotient exceeds a signed word" : "fixed division denominator is zero";
}

// Projects a point with t = far / (depth + far - near) in 16.16. Depth 100, near 100 and far 200
// give t = 1.0. As near and far differ, the scale is t times (200 + 100) / 200, which is 1.5.
[[nodiscard]] std::expected<PlanePoint, std::string> target_camera_plane(std::int32_t depth, const CameraPlane& plane,
                                                                         std::int32_t point_x, std::int32_t point_y) {
    const std::int64_t a = depth, l = plane.near, m = plane.far;
    const std::int64_t o = a + m - l;
    // Refusing values below 1 also keeps the division below from meeting a zero divisor.
    if (o < 1) return std::unexpected("The original target camera plane is ineligible.");
    const std::int64_t t = m * 65536 / o;
    if (!fits_word(t)) return std::unexpected(fixed_division_error(true));
    std::int64_t scale = t;
    if (l != m) {
        // The factor below divides by far, so a zero has to be caught first.
        if (m == 0) return std::unexpected(fixed_division_error(false));
        const std::int64_t q = (m + a) * 65536 / m;
        if (!fits_word(q)) return std::unexpected(fixed_division_error(true));
        scale = (t * q) >> 16;
    }
    // The plane origin is rounded to whole pixels but the point keeps its fraction. The product is
    // formed in 64 bits before the shift.
    const std::int64_t x = (t * (point_x - round_fixed(plane.x))) >> 16;
    const std::int64_t y = (t * (point_y - round_fixed(plane.y))) >> 16;
    return PlanePoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(scale)};
}

// Adds the kelbo's position to at most one region box. The branches are tried in order, so a
// moving kelbo outside the view counts as moving, region 2.
void update_camera_regions(CameraRegions& regions, std::uint8_t team_count,
                           const std::array<std::uint32_t, 6>& team_flags, std::size_t slot,
                           const sim::PreparedControl& kelbo, const CameraBox& view) {
    if (slot >= sim::kActorSlots || kelbo.empty()) return;
    const std::size_t team = slot / 8 + 1;
    if (team > team_count) return;
    const auto& w = kelbo.movement.words;
    const auto x = static_cast<std::int32_t>(w[Words::kX]);
    const auto y = static_cast<std::int32_t>(w[Words::kY]);
    std::size_t region = 0;
    if (w[Words::kContinuationLock] != 0) {
        // A locked kelbo adds to no box at all unless the mode is 1, because this returns instead
        // of trying the later branches.
        if (regions.mode != 1) return;
        const bool other =
            regions.selection != team_flags[team - 1] || (regions.forced_selection && regions.mode % 2 == 1);
        region = other ? 11 : 1;
    } else if (w[Words::kMode] == 131) {
        region = 9;
    } else if (w[Words::kVy] != 0 || w[Words::kVx] != 0 || w[Words::kInWater] != 0 || w[Words::kFurtherMotion] != 0 ||
               w[Words::kGravityActing] != 0) {
        // Any speed, water, further motion or gravity puts the kelbo here. Regions 3 and 4
        // therefore hold only resting kelbos, outside and inside the view, with the view's edges
        // counted as inside.
        region = 2;
    } else if (x < view.min_x || x > view.max_x || y < view.min_y || y > view.max_y) {
        region = 3;
    } else {
        region = 4;
    }
    // Region numbers start at 1 and the array at 0, so region 11 is box 10.
    grow(regions.boxes[region - 1], x, y);
}

}  // namespace kx::client::hotseat_match::engine
