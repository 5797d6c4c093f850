// generate_landscape: from the game data, a request and (in the cancellable
// variant) the job's cancel flag to a finished terrain: the shared terrain
// data, the LND bytes for complete landscapes, a preview and the 32-byte
// identity. Equal requests over equal theme archives give the same bytes and
// identity on every machine. Failures are one text and keep nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/terrain/output.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::client::terrain_generation {

// Shown when a request asks `math::normalize` for another precision than binary64.
inline constexpr std::string_view kPrecisionText =
    "Terrain generation supports only 53-bit binary64 precision; the request asks for another.";

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct GeneratedTerrain {
    terrain::GenerationRequest request;
    preview::ResourcePreview preview;
    terrain::SharedOutput output;
    std::uint64_t request_id = 0;
    SharedBytes lnd;  // absent for previews
    base::Sha256Digest identity{};
    // A complete terrain's preview picture as its texture takes it, made on
    // the worker so that showing it costs the main thread no copy; absent for
    // silhouettes.
    std::shared_ptr<const ui::ColorImage> preview_image;
};

// The plain variant: never checks a flag.
[[nodiscard]] std::expected<GeneratedTerrain, std::string> generate_landscape(const assets::AssetSource& source,
                                                                              terrain::GenerationRequest request);
// The cancellable variant: a set flag ends the work with "Loading cancelled.
// Previous resources retained.".
[[nodiscard]] std::expected<GeneratedTerrain, std::string> generate_landscape(const assets::AssetSource& source,
                                                                              terrain::GenerationRequest request,
                                                                              const std::atomic<bool>& cancel);

}  // namespace kx::client::terrain_generation
