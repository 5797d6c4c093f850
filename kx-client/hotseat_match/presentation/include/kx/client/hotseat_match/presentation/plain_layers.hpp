// The back layer ("back.spr" of the theme) and the water layer
// ("layer\layer.spr" of the water archive) decoded into RGBA frames that the
// scene repeats across the world, each with its palette image when the
// theme has a palette sidecar.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"
#include "kx/client/hotseat_match/presentation/texture_slot.hpp"

namespace kx::ui {
class IndexedImage;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::uint64_t kPlainLayerMaxBytes = 16'777'216;  // RGBA of all frames, inclusive
inline constexpr std::uint64_t kPlainFrameMaxPixels = 4'194'304;  // per palette group
inline constexpr std::uint32_t kBackLayerGroup = 3;
inline constexpr std::uint32_t kWaterLayerGroup = 2;

// What a scene frame keeps once drawn: its image recoloured for the palette
// levels it was made for (none until a level is applied), and its texture.
struct SceneImageCache {
    std::shared_ptr<const ui::IndexedImage> image;
    std::array<std::int32_t, 2> levels{};
    TextureSlot texture;
};

namespace plain {

struct PlainFrame {
    std::vector<std::uint8_t> rgba;  // row by row
    std::uint16_t width = 0, height = 0;
    std::int32_t offset_x = 0, offset_y = 0;                         // from the sprite's centre
    std::shared_ptr<const environment::PaletteImage> palette_image;  // none without a sidecar
    std::vector<std::uint8_t> classes;                               // empty without a sidecar
    SceneImageCache cache;
};

}  // namespace plain

[[nodiscard]] std::expected<std::vector<plain::PlainFrame>, std::string> plain_theme_layer(
    std::span<const std::uint8_t> bytes, const PaletteSidecar* sidecar, std::uint32_t group);

}  // namespace kx::client::hotseat_match::presentation
