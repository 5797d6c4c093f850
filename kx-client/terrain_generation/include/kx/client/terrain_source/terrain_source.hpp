// The checked description of one landscape taken from an LND file: its
// collision plane imported into an owned one-bit mask, the record's other
// parts borrowed from the file bytes, and the archive paths of its theme and
// water. Built here with what terrain import needs of it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "kx/base/display.hpp"

#include "kx/assets/asset_error.hpp"
#include "kx/assets/path.hpp"
#include "kx/formats/landscape.hpp"

namespace kx::client::terrain_source {

inline constexpr std::uint32_t kPlaneMaxSide = 4096;
inline constexpr std::uint64_t kPlaneMaxPixels = 4'194'304;
inline constexpr std::uint64_t kRowsMaxBytes = 1'048'576;

struct TerrainSourceError {
    enum class Kind : std::uint8_t {
        Record,              // inner: the landscape error's text
        OverlapNotMono,
        AxisTooLarge,        // a, b: width, height
        TooManyPixels,       // a: pixels
        DimensionsDiffer,    // a, b: plane; c, d: header
        RowsNotImportable,   // inner: the mask import error's text
        RowsTooLarge,        // a: bytes
        AllocationFailed,    // a: bytes
        StorageExceeded,
        DirectoryEncoding,   // a: archive index
        LegacyNamespace,     // a: archive index
        DirectoryUnresolvable,  // a: archive index; asset
    };
    Kind kind = Kind::Record;
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    std::string inner;
    assets::AssetError asset;

    std::string to_string() const;
};

class TerrainSource {
public:
    // The bytes must outlive the source: the record's parts borrow from them.
    static std::expected<TerrainSource, TerrainSourceError> parse(formats::Bytes bytes);

    // The theme's "Level.dir" and the water's "Water.dir", in that order.
    std::expected<std::pair<assets::AssetPath, assets::AssetPath>, TerrainSourceError> archive_paths() const;

    const std::vector<std::uint8_t>& mask() const { return mask_; }
    std::uint64_t row_stride() const { return row_stride_; }
    std::uint16_t width() const { return width_; }
    std::uint16_t height() const { return height_; }
    const formats::LandscapeRecord& record() const { return record_; }

private:
    std::vector<std::uint8_t> mask_;
    std::uint64_t row_stride_ = 0;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    formats::LandscapeRecord record_;
};

}  // namespace kx::client::terrain_source

template <>
inline constexpr bool kx::base::enable_display<kx::client::terrain_source::TerrainSourceError> = true;
