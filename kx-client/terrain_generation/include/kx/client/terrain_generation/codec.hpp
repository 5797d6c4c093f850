// The writer of generated landscapes: LND containers holding the picture, the
// three masks, the starting positions and the resource names; one-bit IMG
// records of mono images; and the SHA-256 identity that names a generated
// terrain (the lobby compares it between peers). Every record handed out has
// been read back with the format's own reader. All integers little-endian.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/output.hpp"

namespace kx::client::terrain_generation {

inline constexpr std::size_t kResourceNameMaxBytes = 255;
inline constexpr std::size_t kLandscapeMaxBytes = 16'777'216;
inline constexpr std::uint16_t kImageFlagsMono = 0x0001;
inline constexpr std::uint16_t kImageFlagsIndexed = 0x8008;

namespace codec {

// Both names pass the asset-path rules and fit the LND's one-byte lengths.
[[nodiscard]] std::expected<void, std::string> validate_selection(const terrain::GenerationRequest& request);
[[nodiscard]] std::expected<void, std::string> validate_names(std::string_view theme, std::string_view water);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_mono_img(const terrain::MonoImage& image);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_landscape(
    const terrain::Output& output, const terrain::GenerationRequest& request);

// Every request field but `request_id`, in a fixed order.
std::vector<std::uint8_t> request_identity_bytes(const terrain::GenerationRequest& request);

}  // namespace codec

// An IMG record with an empty name; `palette` holds n RGB triples.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_img(
    std::uint16_t width, std::uint16_t height, std::uint16_t flags,
    std::optional<std::span<const terrain::Rgb>> palette, std::span<const std::uint8_t> pixels);

// The generator tag, version words, the chooser colours for thumbnails, the
// theme digest, the request identity bytes and the encoded result.
base::Sha256Digest terrain_identity(std::int32_t kind, const base::Sha256Digest& theme_digest,
                                    const terrain::GenerationRequest& request, std::span<const std::uint8_t> encoded);

}  // namespace kx::client::terrain_generation
