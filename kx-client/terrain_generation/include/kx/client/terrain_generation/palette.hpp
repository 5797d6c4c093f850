// The palette a theme's images share while it loads: each decoded image
// registers its colours (equal colours share one slot, slots handed out from
// 255 downwards) and has its pixels rewritten from its own indices to those
// slots. At the end the palette is handed out as a 256-slot colour table.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kx/formats/image.hpp"
#include "kx/formats/palette_registry.hpp"
#include "kx/terrain/paint.hpp"

namespace kx::client::terrain_generation {

class LandgenPalette {
public:
    LandgenPalette();

    // The record's pixels rewritten to slots of this palette, or a text.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> decode(const formats::ImageRecord& record);
    // Red, green, blue per slot; unregistered slots black.
    [[nodiscard]] std::expected<terrain::PaletteTable, std::string> colors() const;

    const formats::PaletteRegistry& registry() const { return registry_; }

private:
    formats::PaletteRegistry registry_;
};

}  // namespace kx::client::terrain_generation
