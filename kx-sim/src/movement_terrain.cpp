// Contact, ground and slope queries of kelbo movement.
#include "kx/sim/movement_terrain.hpp"

#include "kx/sim/obstacle_filters.hpp"

namespace kx::sim {
namespace {

// Positions carry 16 fraction bits, so one pixel is 65536; terrain_contact shifts by 16 to get
// whole pixels.
constexpr std::int32_t kPixel = 65536;

// Up means a smaller y. A negative n moves down, so n = -1 adds 65536, and the unsigned arithmetic
// wraps rather than overflowing.
std::int32_t pixels_up(std::int32_t y, std::int32_t n) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(n) * 65536u);
}

MovementPreparedError terrain_error(TerrainQueryError error) {
    return MovementPreparedError{MovementPreparedError::Terrain{error}};
}

}  // namespace

bool MovementTerrain::meets(const FootprintMask& foot, const RegistryBody& body, std::int64_t left, std::int64_t top) {
    const std::int64_t rx = left - body.left();
    const std::int64_t ry = top - body.top();
    // Rejects rectangles that cannot share a pixel before masks are compared. A foot 4 wide and a
    // body 10 wide can meet for rx from -3 to 9. The test is made in 64 bits, ahead of the
    // narrowing casts below.
    if (rx < 1 - static_cast<std::int64_t>(foot.width) || rx > static_cast<std::int64_t>(body.width) - 1) return false;
    if (ry < 1 - static_cast<std::int64_t>(foot.height) || ry > static_cast<std::int64_t>(body.height) - 1)
        return false;
    const Stamp stamp{foot.mask, foot.width, foot.height, 0, 0};
    return nonzero_overlap(body.mask, stamp, static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry));
}

// Has to succeed before terrain_contact, which dereferences terrain without testing it. An
// oversized footprint is reported ahead of missing terrain.
std::expected<void, TerrainQueryError> MovementTerrain::check() const {
    if (static_cast<std::int64_t>(footprint.width) * footprint.height > kFootprintPixelLimit)
        return std::unexpected(
            TerrainQueryError{TerrainQueryError::Footprint{StampError{StampError::Kind::TooManyPixels}}});
    if (!terrain) return std::unexpected(TerrainQueryError{TerrainQueryError::Footprint{missing_reason}});
    return {};
}

bool MovementTerrain::terrain_contact(std::int32_t x, std::int32_t y) const {
    const Stamp stamp{footprint.mask, footprint.width, footprint.height, 0, 0};
    // The shift rounds down for negative positions too, so x = -1 lies in pixel -1 and not in
    // pixel 0.
    const std::int64_t left = static_cast<std::int64_t>(footprint.origin_x) + (x >> 16);
    const std::int64_t top = static_cast<std::int64_t>(footprint.origin_y) + (y >> 16);
    // A position that does not fit in 32 bits counts as touching no terrain.
    if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX) return false;
    return nonzero_overlap(*terrain, stamp, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top));
}

std::expected<bool, TerrainQueryError> MovementTerrain::contact(std::int32_t x, std::int32_t y) const {
    if (auto ok = check(); !ok) return std::unexpected(ok.error());
    if (terrain_contact(x, y)) return true;
    // A footprint's contact meets every body.
    return obstacle_at(footprint, x, y, false, 0, accept_any_obstacle).has_value();
}

// Status 1 means footing was found at the returned position, 0 that the way is blocked and the
// start is returned, and -1 that no ground lies within max_step below. In that last case the
// result has the new x but the old y.
std::expected<GroundStep, TerrainQueryError> MovementTerrain::ground(std::int32_t x, std::int32_t y, std::int32_t dx,
                                                                     std::int32_t max_step) const {
    if (max_step > kMaxGroundStep)
        return std::unexpected(TerrainQueryError{TerrainQueryError::Ground{GroundStepError{max_step, kMaxGroundStep}}});
    const auto tx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(dx));
    auto touches = contact(tx, y);
    if (!touches) return std::unexpected(touches.error());
    if (*touches) {
        if (max_step < 1) return GroundStep{0, x, y};
        // Climbs pixel by pixel and takes the first free height, so the rise is the smallest
        // possible.
        for (std::int32_t n = 1; n <= max_step; ++n) {
            const std::int32_t ty = pixels_up(y, n);
            auto blocked = contact(tx, ty);
            if (!blocked) return std::unexpected(blocked.error());
            if (!*blocked) return GroundStep{1, tx, ty};
        }
        return GroundStep{0, x, y};
    }
    for (std::int32_t n = 1; n <= max_step; ++n) {
        const std::int32_t ty = pixels_up(y, -n);
        auto hit = contact(tx, ty);
        if (!hit) return std::unexpected(hit.error());
        // The position one pixel above the first contact is the resting place: contact at n = 3
        // puts the kelbo 2 pixels lower, and at n = 1 it keeps its y.
        if (*hit) return GroundStep{1, tx, pixels_up(ty, 1)};
    }
    return GroundStep{-1, tx, y};
}

[[nodiscard]] std::expected<std::optional<std::int32_t>, MovementPreparedError> ground_angle(
    const MovementTerrain& terrain, std::int32_t x, std::int32_t y, std::int32_t max_step) {
    auto standing = terrain.contact(x, pixels_up(y, -1));
    if (!standing) return std::unexpected(terrain_error(standing.error()));
    // Without contact one pixel below there is no ground to measure, and the empty result tells
    // this apart from level ground, which gives 0.
    if (!*standing) return std::optional<std::int32_t>{};

    struct Probe {
        std::int32_t steps = 0;
        std::int32_t last_y = 0;
    };
    auto probe = [&](std::int32_t direction) -> std::expected<Probe, MovementPreparedError> {
        Probe p{0, y};
        std::int32_t px = x;
        std::int32_t py = y;
        // Follows the ground for up to three single pixels. Only a blocked step ends the probe;
        // one that finds no ground still counts, at an unchanged height.
        for (int i = 0; i < 3; ++i) {
            auto step = terrain.ground(px, py, direction * kPixel, max_step);
            if (!step) return std::unexpected(terrain_error(step.error()));
            if (step->status == 0) break;
            px = step->x;
            py = step->y;
            p.steps += 1;
            p.last_y = py;
        }
        return p;
    };
    auto left = probe(-1);
    if (!left) return std::unexpected(left.error());
    auto right = probe(1);
    if (!right) return std::unexpected(right.error());
    // Both differences are positive when the ground drops towards the right, so they can be added.
    const std::int64_t fl = left->steps ? static_cast<std::int64_t>(y) - left->last_y : 0;
    const std::int64_t fr = right->steps ? static_cast<std::int64_t>(right->last_y) - y : 0;
    // The result is the drop per pixel walked. A left side 65536 higher and a right side 131072
    // lower, three steps each, give 196608 / 6 = 32768, or half a pixel per pixel.
    if (right->steps > 0) return std::optional(static_cast<std::int32_t>((fl + fr) / (left->steps + right->steps)));
    if (left->steps > 0) return std::optional(static_cast<std::int32_t>(fl / left->steps));
    return std::optional<std::int32_t>{};
}

}  // namespace kx::sim
