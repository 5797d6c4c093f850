// The original start-terrain library: five records naming a theme and a water
// colour, three settings and a one-bit picture. Importing it resolves the
// names against the data folder's theme catalogue (with the original
// spellings' aliases), checks the settings, decodes the pictures with their
// chooser previews, and digests the result.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kx/assets/native.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_generation/chooser.hpp"
#include "kx/formats/reader.hpp"
#include "kx/terrain/mono_image.hpp"

namespace kx::client::terrain_generation {

inline constexpr std::uint64_t kStartLibraryRetainedMaxBytes = 33'554'432;

struct StartTerrainChoice {
    std::string theme_directory;
    std::string water_directory;
    // Bits 0-7 word 3 and 8-15 word 4 (each clamped to 0..100), 16-23 the
    // object amount (word 5), bit 24 when the second header byte is 2.
    std::uint32_t settings = 0;
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;
    std::array<std::uint8_t, 2> header{};
    terrain::SharedMonoImage picture;
    ChooserPreview preview;
};

using SharedStartChoices = std::shared_ptr<const std::array<StartTerrainChoice, 5>>;

struct CatalogueEntry {
    std::string name;
    std::string directory;
};

namespace start_library {

// The one directory whose catalogue name is exactly `name` ("Manhatan" is
// looked up as "Manhattan").
[[nodiscard]] std::expected<std::string, std::string> exact_directory(const std::vector<CatalogueEntry>& list,
                                                                      std::string_view name);

struct Catalogue {
    std::vector<CatalogueEntry> themes;
    std::vector<CatalogueEntry> waters;
};
// The theme and water lists of a data folder, with the original spellings' aliases.
[[nodiscard]] std::expected<Catalogue, std::string> catalogue_lists(const assets::NativeDirectory& directory,
                                                                    const std::atomic<bool>* cancel);

struct Imported {
    SharedStartChoices choices;
    base::Sha256Digest digest{};
};
// The library file's bytes (already read and bounded) to its five choices.
[[nodiscard]] std::expected<Imported, std::string> import_library(const assets::NativeDirectory& directory,
                                                                  formats::Bytes file, const std::atomic<bool>* cancel);

}  // namespace start_library

// 160 × 58 or 1920 × 696 rows stored most significant bit first.
[[nodiscard]] std::expected<terrain::MonoImage, std::string> decode_start_terrain_image(
    std::uint16_t width, std::uint16_t height, formats::Bytes rows, const std::atomic<bool>* cancel);

}  // namespace kx::client::terrain_generation
