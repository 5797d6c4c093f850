// Registration of theme colours into one shared palette.
#include "kx/client/terrain_generation/palette.hpp"

#include <kx/base/check.hpp>
#include <kx/formats/palette.hpp>

namespace kx::client::terrain_generation {

namespace {

// Merges the palettes of indexed terrain images into one registry that the object keeps and
// rewrites their pixels to its slots. A decode call that brings a palette adds to the registry,
// while one without a palette is checked against what earlier calls registered, so the order of
// calls matters. The colours are read out as RGB bytes once the images have been decoded.
formats::PaletteRegistry landgen_registry() {
    auto registry = formats::PaletteRegistry::create(1, 255);
    KX_CHECK(registry.has_value(), "the range 1..255 is never reversed");
    return std::move(*registry);
}

}  // namespace

LandgenPalette::LandgenPalette() : registry_(landgen_registry()) {}

std::expected<std::vector<std::uint8_t>, std::string> LandgenPalette::decode(const formats::ImageRecord& record) {
    if (!record.eight_bit) return std::unexpected(std::string("Terrain themes require indexed IMG resources."));
    std::vector<std::uint8_t> pixels(record.pixels.begin(), record.pixels.end());
    if (!record.palette) {
        // Index 0 passes without a lookup because registration starts at slot 1. The other values
        // must name a used slot, and the pixels then go back unchanged.
        for (std::uint8_t v : pixels)
            if (v != 0 && !registry_.slots()[v].used)
                return std::unexpected(
                    std::string("Terrain image refers to a color unavailable in the current theme palette."));
        return pixels;
    }
    const formats::Bytes palette = *record.palette;
    // Division drops an incomplete last triple: 770 bytes give 256 entries and leave 2 bytes
    // unread.
    const std::size_t n = palette.size() / 3;
    std::vector<std::uint8_t> slots;
    slots.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto slot = registry_.register_color({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
        if (!slot) return std::unexpected(std::string("Terrain theme exceeds 255 distinct colors."));
        slots.push_back(*slot);
    }
    // Position i in slots holds the shared slot of the file's entry i, so the order of
    // registration must be kept.
    auto remap = formats::CompactIndexRemap::from_table(slots);
    if (!remap) return std::unexpected(remap.error().to_string());
    if (auto r = remap->remap_in_place(pixels); !r) return std::unexpected(r.error().to_string());
    return pixels;
}

std::expected<terrain::PaletteTable, std::string> LandgenPalette::colors() const {
    terrain::PaletteTable table{};
    for (std::uint8_t slot : registry_.order()) {
        const auto& entry = registry_.slots()[slot];
        if (!entry.used) return std::unexpected(std::string("Registered terrain color is unavailable."));
        // The channels are wider than a byte, so 256 is refused here where the cast below would
        // turn it into 0.
        if (entry.color.red > 255) return std::unexpected(std::string("Terrain red channel exceeds its stored byte."));
        if (entry.color.green > 255)
            return std::unexpected(std::string("Terrain green channel exceeds its stored byte."));
        if (entry.color.blue > 255)
            return std::unexpected(std::string("Terrain blue channel exceeds its stored byte."));
        table[3 * std::size_t{slot}] = static_cast<std::uint8_t>(entry.color.red);
        table[3 * std::size_t{slot} + 1] = static_cast<std::uint8_t>(entry.color.green);
        table[3 * std::size_t{slot} + 2] = static_cast<std::uint8_t>(entry.color.blue);
    }
    return table;
}

}  // namespace kx::client::terrain_generation
