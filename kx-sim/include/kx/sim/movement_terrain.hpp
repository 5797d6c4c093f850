// What kelbo movement asks of the world: does the footprint touch anything at
// a position, where is the ground one step aside, and how steep is it. The
// answers come from the one-bit terrain mask and the active registry bodies
// (crates, drums, other revivo), each with its own mask. Positions are 16.16;
// only their whole-pixel parts address pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "kx/sim/mono_mask.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::sim {

// A collision mask with the offset that turns a position into its top-left pixel.
struct FootprintMask {
    MonoMask mask;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
};

struct RegistryBody {
    std::uint32_t active = 0;  // bit 0
    std::uint32_t body_class = 0;
    MonoMask mask;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t offset_x = 0;
    std::int32_t position_x = 0;  // 16.16
    std::int16_t offset_y = 0;
    std::int32_t position_y = 0;

    std::int64_t left() const { return static_cast<std::int64_t>(offset_x) + (position_x >> 16); }
    std::int64_t top() const { return static_cast<std::int64_t>(offset_y) + (position_y >> 16); }
};

struct GroundStep {
    std::int32_t status = 0;  // 1 moved, 0 blocked, −1 no ground
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const GroundStep&, const GroundStep&) = default;
};

inline constexpr std::int32_t kMaxGroundStep = 64;
inline constexpr std::int64_t kFootprintPixelLimit = 0x100000;

struct MovementTerrain {
    std::optional<MonoMask> terrain;
    StampError missing_reason{StampError::Kind::ExtentOutsideImage};
    FootprintMask footprint;
    std::span<const RegistryBody> bodies;
    std::uint32_t class_mask = 0;
    std::int32_t reference_x = 0;  // whole pixels
    std::int32_t reference_y = 0;

    [[nodiscard]] std::expected<void, TerrainQueryError> check() const;
    // Whether the footprint at (x, y) touches terrain or an active body.
    [[nodiscard]] std::expected<bool, TerrainQueryError> contact(std::int32_t x, std::int32_t y) const;
    bool terrain_contact(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] std::expected<GroundStep, TerrainQueryError> ground(std::int32_t x, std::int32_t y, std::int32_t dx,
                                                                      std::int32_t max_step) const;

    // The first body in registry order that the footprint at (x, y) meets,
    // skipping bodies it already met at the reference position.
    template <class Filter>
    std::optional<std::size_t> obstacle_at(const FootprintMask& foot, std::int32_t x, std::int32_t y, bool class_filter,
                                           std::uint32_t filter_value, Filter&& filter) const {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const RegistryBody& body = bodies[i];
            if (!filter(i) || (body.active & 1u) == 0 || body.body_class > 31) continue;
            if ((class_mask >> body.body_class & 1u) == 0) continue;
            if (class_filter && body.body_class != filter_value) continue;
            if (meets(foot, body, static_cast<std::int64_t>(foot.origin_x) + reference_x,
                      static_cast<std::int64_t>(foot.origin_y) + reference_y))
                continue;
            if (meets(foot, body, static_cast<std::int64_t>(foot.origin_x) + (x >> 16),
                      static_cast<std::int64_t>(foot.origin_y) + (y >> 16)))
                return i;
        }
        return std::nullopt;
    }
    std::optional<std::size_t> obstacle_at(std::int32_t x, std::int32_t y) const {
        return obstacle_at(footprint, x, y, false, 0, [](std::size_t) { return true; });
    }

    // Whether a footprint whose top-left pixel is (left, top) meets the body.
    static bool meets(const FootprintMask& foot, const RegistryBody& body, std::int64_t left, std::int64_t top);
};

// Slope under a standing kelbo (16.16 height per pixel), none when it is not standing.
[[nodiscard]] std::expected<std::optional<std::int32_t>, MovementPreparedError> ground_angle(
    const MovementTerrain& terrain, std::int32_t x, std::int32_t y, std::int32_t max_step);

}  // namespace kx::sim
