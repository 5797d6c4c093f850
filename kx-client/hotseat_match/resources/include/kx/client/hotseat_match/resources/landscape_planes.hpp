// The planes a match landscape keeps beside its collision mask, so that a
// crater or a cut colours what it uncovers: the material mask (the pixels
// where the theme's soil shows once the ground is gone), the theme's soil
// tile and its rim colour, both in the terrain's own colour indices.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kx::formats {
struct ImageRecord;
}

namespace kx::client::hotseat_match::resources {

struct PreparedMatchResources;

inline constexpr std::size_t kSoilTileSide = 256;

struct LandscapePlanes {
    std::vector<std::uint8_t> material;  // one bit a pixel, laid out as the collision mask
    std::shared_ptr<const std::vector<std::uint8_t>> soil;  // 256 × 256 terrain colour indices, row by row
    std::uint8_t rim = 0;                                   // a terrain colour index; 0 makes the rim air
};

// The planes of the resources' landscape: the material rows of `material`
// (a one-bit image of the terrain's size; any other leaves the mask clear)
// and the cluster terrain's soil tile and grass sample. Colours the terrain
// palette lacks are registered in it and written into the colour table; once
// it is full a colour takes its nearest registered one. None without the
// indexed plane, the terrain palette or the cluster terrain.
std::optional<LandscapePlanes> prepare_landscape_planes(PreparedMatchResources& resources,
                                                        const formats::ImageRecord& material);

}  // namespace kx::client::hotseat_match::resources
