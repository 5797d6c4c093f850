#include "kx/formats/palette_display.hpp"

#include "kx/formats/palette_registry.hpp"

namespace kx::formats {

Rgb8Palette Rgb8Palette::from_registry(const PaletteRegistry& registry) {
    Rgb8Palette out;
    for (std::size_t s = 0; s < 256; ++s) {
        const auto& slot = registry.slots()[s];
        if (!slot.used) continue;
        // Channels carry 8-bit values in 16-bit storage; the low byte is the value.
        out.entries[s] = Rgb8{static_cast<std::uint8_t>(slot.color.red), static_cast<std::uint8_t>(slot.color.green),
                              static_cast<std::uint8_t>(slot.color.blue)};
    }
    return out;
}

}  // namespace kx::formats
