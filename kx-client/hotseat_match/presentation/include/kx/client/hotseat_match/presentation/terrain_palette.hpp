// The live landscape as an indexed image over a 256-entry device palette,
// so the GPU draws it and the palette refresh recolours it by class. Built
// once at preparation and again when the landscape changes.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/formats/palette_registry.hpp"

namespace kx::client::hotseat_match::presentation {

inline constexpr std::uint32_t kTerrainRowWidth = 1920;
inline constexpr std::uint32_t kTerrainRows = 696;
inline constexpr std::size_t kTerrainPlaneBytes = std::size_t{kTerrainRowWidth} * kTerrainRows;

struct IndexedTerrain {
    std::span<const std::uint8_t> plane;
    std::uint32_t row_width = 0;
    std::span<const std::uint8_t> colors;                // red, green, blue of each of the 256 indices
    const formats::PaletteRegistry* retained = nullptr;  // the indices that kept their source colour
};

struct TerrainPalette {
    std::shared_ptr<const ui::IndexedPixels> image;
    std::shared_ptr<const std::vector<environment::PaletteEntry>> palette;  // 256 entries in index order
};

// None without a live indexed terrain, or when the theme loaded without a
// palette sidecar; `sidecar` is only read when the theme loaded.
[[nodiscard]] std::expected<std::optional<TerrainPalette>, std::string> prepare_terrain_palette(
    const IndexedTerrain* terrain, bool theme_loaded, const PaletteSidecar* sidecar);
[[nodiscard]] std::expected<std::optional<TerrainPalette>, std::string> prepare_terrain_palette(
    const resources::PreparedMatchResources& resources);

// The scene palette group 3 slot of every index the plane uses (0 for the
// rest), from the retained source colours; `owner` names the plane in the
// failure texts.
[[nodiscard]] std::expected<std::array<std::uint8_t, 256>, std::string> terrain_group_slots(
    const IndexedTerrain& terrain, const PaletteSidecar& sidecar, std::string_view owner);

// Why the frame has no device palette identity for the terrain.
std::string terrain_palette_missing_text(const std::optional<TerrainPalette>& state,
                                         const resources::ThemeScene& theme);

}  // namespace kx::client::hotseat_match::presentation
