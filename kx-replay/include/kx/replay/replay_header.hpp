// The identity of a match for everything that replays it: the digests of its
// configuration and resources streams, its profile and seed, and the version
// of the canonical projection. Two matches with equal headers start from the
// same inputs, so the commands recorded on one re-simulate on the other.
// Also here: the two routines the header's streams share with the state
// projection, the image-view words and the world-configuration words.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "kx/base/sha256.hpp"
#include "kx/replay/projection_writer.hpp"

namespace kx::replay {

inline constexpr std::uint32_t kSchemaVersion = 37;

struct ReplayHeader {
    base::Sha256Digest configuration_digest{};
    base::Sha256Digest resources_digest{};
    std::uint64_t profile = 0;
    std::uint32_t seed = 0;
    std::uint32_t schema_version = kSchemaVersion;
    friend bool operator==(const ReplayHeader&, const ReplayHeader&) = default;
};

// The SHA-256 a header is digested with; tests pass a counting one.
using DigestFunction = base::Sha256Digest (*)(std::span<const std::uint8_t>);
base::Sha256Digest sha256_digest(std::span<const std::uint8_t> bytes);

// A one-bit or indexed image as the canonical streams carry it.
struct ImageView {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint64_t stride = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // the clip rectangle
    std::span<const std::uint8_t> rows;
};

// "{prefix}.width" ... "{prefix}.row_bytes", then the rows raw as
// "{prefix}.rows"; `prefix` is empty when the writer does not record.
void project_image_view(ProjectionWriter& writer, std::string_view prefix, const ImageView& view);

// The engine's world configuration: eight one-byte settings, a table of 147
// words and six rows of 49 bytes.
struct WorldConfiguration {
    std::array<std::uint8_t, 8> settings{};
    std::array<std::uint32_t, 147> table{};
    std::array<std::array<std::uint8_t, 49>, 6> rows{};
    friend bool operator==(const WorldConfiguration&, const WorldConfiguration&) = default;
};

inline constexpr std::size_t kWorldConfigurationWords = 449;
using WorldWords = std::array<std::uint32_t, kWorldConfigurationWords>;

// Words 0-7 the settings in the order b4, b5, b6, b0, b2, b1, b3, b7; words
// 8-154 the table; words 155-448 the rows, row 0 first, each byte widened.
WorldWords project_world_configuration(const WorldConfiguration& configuration);

}  // namespace kx::replay
