// The device palette prefix: before a match, every colour the original art
// of the match can show is registered into the three scene palette groups
// in a fixed order (fonts, interface sprites and colours, bubbles, soil and
// grass, the water and graphics sprites, then the scene files), so each
// sprite, image and font finds its colours at known slots. The result is the
// theme's palette sidecar; the first failure ends the preparation and no
// partial sidecar is kept. Runs once per match on the preparation worker.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"

namespace kx::formats {
class Directory;
}
namespace kx::client::hotseat_match::resources {
struct BubbleSprite;
}

namespace kx::client::hotseat_match::presentation::environment {

inline constexpr std::size_t kPrefixMemberMaxBytes = 4'194'304;

// Registers the palette of one SPR file into `group`: a plain theme sprite
// with `plain`, otherwise the first ordinary envelope (profiles 0, 1, 3, 2)
// that takes up the whole file.
[[nodiscard]] std::expected<void, std::string> register_sprite_palette(formats::PaletteRegistry& group,
                                                                       std::span<const std::uint8_t> bytes, bool plain);
// Registers an IMG palette, three bytes a colour; a trailing partial colour
// is ignored, and no palette registers nothing.
[[nodiscard]] std::expected<void, std::string> register_image_palette(
    formats::PaletteRegistry& group, std::optional<std::span<const std::uint8_t>> palette);
// The sidecar of three filled groups: global colour 0 is black, every slot
// registered in a group holds its colour; the sprite list is left empty.
PaletteSidecar global_colour_table(std::array<formats::PaletteRegistry, 3> groups);

// The sidecar of a match, from the graphics archive, the theme's level and
// water archives and the bubble sprites as match preparation read them.
[[nodiscard]] std::expected<PaletteSidecar, std::string> prepare_palette_prefix(
    const formats::Directory& graphics, const formats::Directory& theme, const formats::Directory& water,
    std::span<const resources::BubbleSprite> bubbles);

}  // namespace kx::client::hotseat_match::presentation::environment
