// Landscape themes of the game data: "<theme>/Level.dir" holds the six fixed
// images, the object index and the objects' settings and images. Loading
// decodes them into one shared palette and checks the result; the theme's
// identity is the SHA-256 of its archive bytes. Archives are only read, every
// size is bounded before use, and every failure is one text.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/preview/indexed_preview.hpp"
#include "kx/client/terrain_generation/palette.hpp"
#include "kx/formats/archive.hpp"
#include "kx/terrain/theme.hpp"

namespace kx::client::terrain_generation {

inline constexpr std::size_t kThemeArchiveMaxBytes = 16'777'216;
inline constexpr std::size_t kThemeMemberMaxBytes = 67'108'864;
inline constexpr std::uint64_t kThemeDecodedMaxPixels = 16'777'216;
inline constexpr std::size_t kObjectIndexMaxBytes = 4096;
inline constexpr std::size_t kObjectIndexMaxNames = 32;
inline constexpr std::size_t kObjectNameMaxBytes = 31;
inline constexpr std::size_t kObjectSettingsMaxBytes = 256;

struct LoadedTheme {
    terrain::Theme theme;
    std::vector<std::uint8_t> archive;  // as read
    terrain::PaletteTable colors{};
};

namespace theme {

// The first member whose stored hash, name length and ASCII-case-folded name
// match; "Terrain theme is missing {}." otherwise.
[[nodiscard]] std::expected<formats::Bytes, std::string> entry(const formats::Directory& directory,
                                                               std::string_view name);

// The six signed settings of an ".inf" member: weight, overwrite, material,
// collision, reserve cells, side.
[[nodiscard]] std::expected<std::array<std::int32_t, 6>, std::string> object_words(formats::Bytes bytes);

// The object names of "index.txt", up to the "!" terminator.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> object_index(formats::Bytes bytes);

// "<theme>/Level.dir" with trailing separators of the theme path removed,
// after the path passed the asset-path rules.
[[nodiscard]] std::expected<std::string, std::string> archive_path(std::string_view theme_directory);

}  // namespace theme

// One theme image decoded into the shared palette; `decoded_total` counts the
// pixels of every image of the theme so far.
[[nodiscard]] std::expected<terrain::IndexedPlane, std::string> decode_theme_image(formats::Bytes member,
                                                                                   LandgenPalette& palette,
                                                                                   std::uint64_t& decoded_total,
                                                                                   const std::atomic<bool>* cancel);

[[nodiscard]] std::expected<LoadedTheme, std::string> load_theme(const assets::AssetSource& source,
                                                                 std::string_view theme_directory,
                                                                 const std::atomic<bool>* cancel);

[[nodiscard]] std::expected<base::Sha256Digest, std::string> theme_identity(const assets::AssetSource& source,
                                                                            std::string_view theme_directory);

// The land texture alone, coloured with its own palette, for live previews.
[[nodiscard]] std::expected<indexed_preview::IndexedPreview, std::string> theme_land_texture(
    const assets::AssetSource& source, std::string_view theme_directory);

}  // namespace kx::client::terrain_generation
