// The terrain family file "terrain-family-v1.kxfamily": the family chooser's
// five cards (settings, optional drawing, label, preference) and a 1-bit
// picture for each, so that the chooser comes back after a restart.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/terrain_editor/terrain_settings.hpp"

namespace kx::client::terrain_editor {

inline constexpr std::string_view kTerrainFamilyFile = "terrain-family-v1.kxfamily";
inline constexpr std::string_view kTerrainFamilyMagic{"KXTFAM\x1A\0", 8};
inline constexpr std::uint32_t kTerrainFamilyVersion = 1;
inline constexpr std::uint64_t kTerrainFamilyMaxBytes = 2'097'152;
inline constexpr std::size_t kTerrainFamilyMinBytes = 44;
inline constexpr std::size_t kFamilyLabelMaxBytes = 254;

// A 1-bit image: (width + 7) / 8 bytes a row, top row first, pixel x at bit
// x mod 8 of byte x / 8 of its row.
struct FamilyImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> bits;
    friend bool operator==(const FamilyImage&, const FamilyImage&) = default;
};

struct FamilyCard {
    TerrainSettings settings;  // drawing_mode exactly when a drawing is present
    std::string label;         // bytes, taken as stored
    std::optional<FamilyImage> drawing;  // always 1920 x 696
    GenerationPreference preference = GenerationPreference::Random;
    friend bool operator==(const FamilyCard&, const FamilyCard&) = default;
};

struct TerrainFamily {
    std::array<FamilyCard, 5> cards;
    std::array<std::optional<FamilyImage>, 5> pictures;  // 1920 x 696 or 160 x 58
    friend bool operator==(const TerrainFamily&, const TerrainFamily&) = default;
};

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> terrain_family_encode(const TerrainFamily& family);
[[nodiscard]] std::expected<TerrainFamily, std::string> decode_terrain_family(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::terrain_editor
