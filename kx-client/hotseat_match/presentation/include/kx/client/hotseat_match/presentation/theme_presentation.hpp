// What the presentation builds for the theme read of match preparation: the
// scene palette (the gradient's first-column colours and the water colour)
// and the palette prefix, and the palette images of `theme_scene_pixels`.
// The read runs on the preparation worker; nothing here touches the GPU.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"
#include "kx/client/hotseat_match/presentation/theme_archive.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/hotseat_match/resources/theme_layers.hpp"
#include "kx/client/hotseat_match/resources/theme_scene_pixels.hpp"

namespace kx::client::hotseat_match::presentation {

struct ScenePalette final : resources::ScenePalette {
    std::vector<colors::ScenePixelColor> gradient;  // 1 to 20 colours, in order of first appearance
    colors::ScenePixelColor water;                  // the fill's first pixel

    // As colour words: bit 0 set for a global index in bits 8 to 15, else red,
    // green and blue in bits 8 to 15, 16 to 23 and 24 to 31.
    std::vector<std::uint32_t> gradient_words() const;
    std::uint32_t water_word() const;
};

// The theme's palette prefix; it carries the palette sidecar once the prefix
// is built from the theme, none until then.
struct PalettePrefixRecord final : resources::PalettePrefix {
    std::optional<PaletteSidecar> sidecar;
};

// The scene pixels' class plane with their RGBA, and the palette image built
// from them.
struct ScenePaletteGroups final : resources::PaletteGroups {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> classes;
    std::uint64_t bound = 0;
};
struct ScenePaletteImage final : resources::PaletteImage {
    std::uint32_t width = 0, height = 0;
    std::shared_ptr<const environment::PaletteImage> image;
};

const resources::ThemeScenePresentation& theme_presentation();
const resources::ScenePixelsPresentation& scene_pixels_presentation();

// The theme's palette sidecar, when its records have one.
const PaletteSidecar* palette_sidecar(const resources::ThemeSceneRecords& records);
const PaletteSidecar* palette_sidecar(const resources::ThemeScene& theme);

}  // namespace kx::client::hotseat_match::presentation
