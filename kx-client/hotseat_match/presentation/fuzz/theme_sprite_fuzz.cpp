// Fuzz target: one sprite file through every way the presentation decodes
// it, and the same bytes as the theme scene's debris sprite and gradient
// image. The first byte picks the profile and whether a palette sidecar
// that registers the sprite is present; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "kx/client/hotseat_match/presentation/plain_layers.hpp"
#include "kx/client/hotseat_match/presentation/sprites.hpp"
#include "kx/client/hotseat_match/presentation/theme_scene.hpp"

using namespace kx::client::hotseat_match::presentation;

namespace {

const PaletteSidecar& sidecar() {
    static const PaletteSidecar s = [] {
        PaletteSidecar out;
        out.groups = {*kx::formats::PaletteRegistry::create(1, 105), *kx::formats::PaletteRegistry::create(106, 137),
                      *kx::formats::PaletteRegistry::create(138, 249)};
        // Group 3 holds the grey ramp the seeds' palettes use.
        for (unsigned k = 0; k < 80; ++k) {
            const auto v = static_cast<std::uint16_t>(k * 3);
            const auto slot = out.groups[2].register_color({v, v, v});
            if (slot)
                out.globals[*slot] =
                    Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
        }
        out.sprites = {{1, 3}, {kDebrisResource, 3}};
        return out;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const auto profile = static_cast<kx::formats::SpriteProfile>(data[0] % 5);
    const PaletteSidecar* with = (data[0] & 0x80) != 0 ? &sidecar() : nullptr;
    const SpriteSource source{1, bytes, profile};
    (void)build_match_sprites(std::span(&source, 1), SpriteTheme{(data[0] & 0x40) != 0, with});
    (void)plain_theme_layer(bytes, with, kBackLayerGroup);
    (void)theme_debris(bytes, profile, with);
    (void)theme_gradient(bytes, with);
    return 0;
}
