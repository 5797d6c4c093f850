// A loaded landscape theme: six fixed images and up to 64 objects (each name
// of the theme's index gives an object and its mirrored twin). Pixels are
// slots of the palette collected while the theme loaded; loading itself lives
// with the program's theme reader.
#pragma once

#include <cstdint>
#include <vector>

#include "kx/terrain/indexed_plane.hpp"
#include "kx/terrain/terrain_error.hpp"

namespace kx::terrain {

inline constexpr std::size_t kThemeMaxObjects = 64;
inline constexpr std::size_t kThemeImageMaxPixels = 4'194'304;
inline constexpr std::size_t kThemeMaxPixelBytes = 16'777'216;
inline constexpr std::uint16_t kObjectMaxWidth = 1912;
inline constexpr std::uint16_t kObjectMaxHeight = 688;

// Attachment side of an object: the side it is slid toward until it fits.
enum : std::uint8_t { kSideLeft = 0, kSideRight = 1, kSideUp = 2, kSideDown = 3 };

struct Object {
    IndexedPlane image;
    std::int32_t weight = 0;     // selection weight, at least 0
    std::int32_t overwrite = 0;  // non-zero: painted over ground, else only into air
    bool material = false;       // drawn into the material mask
    bool collision = false;      // drawn into the collision mask
    bool reserve_cells = false;  // its cells become reserved
    std::uint8_t side = kSideLeft;

    friend bool operator==(const Object&, const Object&) = default;
};

struct Theme {
    IndexedPlane land_texture;  // 256 × 256
    IndexedPlane soil;
    IndexedPlane grass;  // at least 128 wide
    IndexedPlane bridge_left;
    IndexedPlane bridge;
    IndexedPlane bridge_right;
    std::vector<Object> objects;

    // The first failing check decides: object count (3), image dimensions and
    // pixel counts (2), texture and grass shape (3), object settings (4), total
    // pixel bytes (3).
    [[nodiscard]] TerrainStatus validate() const;
};

}  // namespace kx::terrain
