// Terrain import: one file of a folder becomes something the terrain editor
// can adopt. An LND landscape gives its mask, its bytes and its theme and
// water directories; a one-bit IMG or BMP gives a 1920 × 696 drawing (a BMP
// may be a whole-factor reduction of that size); the original five-terrain
// start library gives its choices. Every stage checks the job's cancel flag;
// nothing in the folder is written.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <variant>

#include "kx/assets/native.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/formats/mono_bitmap.hpp"
#include "kx/terrain/mono_image.hpp"

namespace kx::client::terrain_generation {

inline constexpr std::size_t kImportMaxBytes = 16'777'216;

enum class ImportKind : std::uint8_t { Landscape = 0, Drawing = 1, Bitmap = 2, StartLibrary = 3 };

struct ImportRequest {
    std::string path;  // relative to the directory handed in
    std::uint64_t tag = 0;
    ImportKind kind = ImportKind::Landscape;
};

struct ImportedTerrain {
    terrain::SharedMonoImage image;  // 1920 × 696; for an LND its collision mask
    preview::ResourcePreview preview;
    SharedBytes lnd;  // LND only
    std::string theme_directory;
    std::string water_directory;
    bool complete = false;  // a complete landscape (LND)
};

struct ImportedTerrainResult {
    std::shared_ptr<const ImportedTerrain> terrain;
    std::uint64_t tag = 0;
    base::Sha256Digest digest{};  // of the file bytes as read
};

struct StartLibraryResult {
    SharedStartChoices choices;
    std::uint64_t tag = 0;
    base::Sha256Digest digest{};  // the library's identity
};

using ImportResult = std::variant<ImportedTerrainResult, StartLibraryResult>;

// A checked one-bit bitmap (black 0, white 1) of 1920 × 696 or a whole-factor
// reduction of it, enlarged to a 1920 × 696 drawing; white is soil. The flag
// is checked before each output row.
[[nodiscard]] std::expected<terrain::MonoImage, std::string> convert_mono_bitmap(const formats::MonoBitmap& bitmap,
                                                                                 const std::atomic<bool>* cancel);

[[nodiscard]] std::expected<ImportResult, std::string> import_terrain_resource(const assets::NativeDirectory& directory,
                                                                               const ImportRequest& request,
                                                                               const std::atomic<bool>* cancel);

}  // namespace kx::client::terrain_generation
