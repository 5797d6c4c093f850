// The checked description of one match terrain, taken from an LND landscape:
// the collision plane imported into an owned one-bit mask, the record's other
// parts still borrowed from the file bytes, the theme's archive paths, the
// start placement keys, and the owned terrain the engine changes all match.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/display.hpp"
#include "kx/formats/landscape.hpp"
#include "kx/sim/mono_mask.hpp"

namespace kx::client::terrain_source {

inline constexpr std::uint32_t kTerrainAxisLimit = 4096;
inline constexpr std::uint64_t kTerrainPixelLimit = 4'194'304;
inline constexpr std::uint64_t kTerrainRowBytesLimit = 1'048'576;

struct TerrainSourceError {
    enum class Kind : std::uint8_t {
        Landscape = 0,
        OverlapNotMonochrome = 1,
        AxisTooLarge = 2,
        TooManyPixels = 3,
        PlaneHeaderMismatch = 4,
        RowsNotImportable = 5,
        RowsTooLarge = 6,
        AllocationFailed = 7,
        StorageExceeded = 8,
        DirectoryEncoding = 9,
        LegacyNamespace = 10,
        DirectoryUnresolvable = 11,
        LandscapeSecond = 12,
    };
    Kind kind = Kind::Landscape;
    formats::LandscapeError landscape{};                         // Landscape, LandscapeSecond
    std::uint32_t width = 0, height = 0;                         // the plane: AxisTooLarge, PlaneHeaderMismatch
    std::uint32_t header_width = 0, header_height = 0;           // PlaneHeaderMismatch
    std::uint64_t count = 0;                                     // pixels, or bytes
    sim::MaskError mask{sim::MaskError::Kind::EmptyDimensions};  // RowsNotImportable
    std::uint8_t archive = 0;                                    // 0 the level archive, 1 the water archive
    std::optional<assets::AssetError> asset;                     // DirectoryUnresolvable

    std::string to_string() const;
};

// The start placements: (x << 16) + y per distinct entry, in first-seen order.
struct PlacementKeys {
    static constexpr std::size_t kCapacity = 64;
    std::array<std::uint32_t, kCapacity> keys{};
    std::uint64_t count = 0;
    friend bool operator==(const PlacementKeys&, const PlacementKeys&) = default;
};

// The terrain of a running match: the mask moved out of a source, its
// placement keys and the roof flag.
struct OwnedTerrain {
    std::vector<std::uint8_t> mask_bits;
    sim::ClipRect clip;
    std::uint64_t row_stride = 0;
    std::uint64_t byte_length = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    PlacementKeys placement_keys;
    std::uint32_t roof = 0;

    sim::MonoMask mask() const;
    sim::MonoMaskMut mask_mut();
    // Solid 8-pixel bands on every side (`all_sides`), else on the top only
    // when the terrain has a roof; the interior rectangle.
    sim::ClipRect prepare_borders(bool all_sides);
};

class TerrainSource {
public:
    // The whole of one LND file; the source borrows `bytes`.
    [[nodiscard]] static std::expected<TerrainSource, TerrainSourceError> parse(std::span<const std::uint8_t> bytes);

    // The theme's "Level.dir" and "Water.dir" archives, in that order.
    [[nodiscard]] std::expected<std::pair<assets::AssetPath, assets::AssetPath>, TerrainSourceError> archive_paths()
        const;
    PlacementKeys placement_keys() const;
    // Moves the mask into the terrain of a match.
    OwnedTerrain into_owned() &&;

    const formats::LandscapeRecord& record() const { return record_; }
    const std::vector<std::uint8_t>& mask_bits() const { return mask_; }
    sim::ClipRect clip() const { return {0, 0, width_, height_}; }
    std::uint64_t row_stride() const { return row_stride_; }
    std::uint64_t byte_length() const { return mask_.size(); }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    std::uint32_t roof() const { return record_.border_word; }

private:
    TerrainSource(std::vector<std::uint8_t> mask, std::uint64_t stride, std::uint16_t width, std::uint16_t height,
                  formats::LandscapeRecord record)
        : mask_(std::move(mask)), row_stride_(stride), width_(width), height_(height), record_(std::move(record)) {}

    std::vector<std::uint8_t> mask_;
    std::uint64_t row_stride_;
    std::uint16_t width_;
    std::uint16_t height_;
    formats::LandscapeRecord record_;
};

// For the starter-file check: none when the bytes are a usable landscape.
std::optional<std::string> check_landscape_file(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::terrain_source

template <>
inline constexpr bool kx::base::enable_display<kx::client::terrain_source::TerrainSourceError> = true;
