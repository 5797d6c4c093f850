// The fixed texts of the terrain error codes, kept once as a table.
#include "kx/terrain/terrain_error.hpp"

#include <array>

namespace kx::terrain {
namespace {

struct TextEntry {
    std::size_t length;
    const char* text;
};

// N counts the terminating zero, so entry("abc") has N = 4 and stores length 3. The length is in
// bytes, not characters.
template <std::size_t N>
constexpr TextEntry entry(const char (&text)[N]) {
    return {N - 1, text};
}

// The numeric value of the error code is the index, so the order here must follow the enumerators.
constexpr std::array<TextEntry, 9> kTexts = {
    entry("Terrain generation cancelled."),
    entry("Terrain amount and roughness must be between 0 and 100."),
    entry("Terrain image dimensions or pixels are invalid."),
    entry("Choose a supported terrain theme."),
    entry("Terrain theme object settings are invalid."),
    entry("Grafitti requires a 1920 × 696 monochrome drawing."),
    entry("Terrain geometry exceeds the supported coordinate range."),
    entry("Terrain shape exceeds the supported curve complexity. Choose another seed or roughness."),
    entry("Could not create enough starting positions. Choose another seed or drawing."),
};

}  // namespace

std::string terrain_error_text(TerrainError code) {
    // The modulo keeps the index inside the table: a value of 9 reads entry 0.
    const TextEntry& e = kTexts[static_cast<std::size_t>(code) % kTexts.size()];
    return std::string(e.text, e.length);
}

std::optional<std::string> terrain_error_text(std::uint8_t code) {
    // The raw code is tested before the cast, because the modulo in the other overload would turn
    // 9 into the text of entry 0.
    if (code >= kTexts.size()) return std::nullopt;
    return terrain_error_text(static_cast<TerrainError>(code));
}

}  // namespace kx::terrain
