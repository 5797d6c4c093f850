// The terrain recipe a network host sends inside its Setup: the generation
// settings, the host landscape's identity and, for a drawn landscape, the
// drawing itself, so that a joiner can rebuild the same landscape from its
// own game data. Reading it checks every field; the names it carries pass the
// same check as any stored terrain, so they stay asset paths of the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/client/terrain_editor/terrain_settings.hpp"

namespace kx::client::network_lobby {

inline constexpr std::size_t kRecipeIdentityBytes = 32;
// A drawn landscape: 1920 × 696 points, one bit each.
inline constexpr std::size_t kRecipeDrawingBytes = 1920 * 696 / 8;

inline constexpr std::string_view kMalformedSetup = "The host sent a malformed Setup.";
inline constexpr std::string_view kMalformedTerrain = "The host sent a malformed terrain.";

// A cursor over the bytes of a received Setup; a read past the end fails
// with the malformed-Setup text and leaves the cursor where it was.
class SetupReader {
public:
    explicit SetupReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    [[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> read(std::size_t n);
    [[nodiscard]] std::expected<std::uint8_t, std::string> u8();
    [[nodiscard]] std::expected<std::uint32_t, std::string> u32();
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

struct TerrainRecipe {
    std::uint32_t leading = 0;  // the word the host keeps beside its settings
    terrain_editor::TerrainSettings settings;  // drawing_mode set when a drawing came with it
    std::array<std::uint8_t, kRecipeIdentityBytes> identity{};
    std::vector<std::uint8_t> drawing;  // empty, or exactly kRecipeDrawingBytes

    // Reads exactly the recipe's bytes. On failure the reader may have moved;
    // the caller drops the whole Setup.
    [[nodiscard]] static std::expected<TerrainRecipe, std::string> decode(SetupReader& reader);
};

}  // namespace kx::client::network_lobby
