// Colours: four bytes red, green, blue, alpha with straight (not premultiplied)
// alpha. As one 32-bit word the layout is little-endian, red in the low byte.
#pragma once

#include <cstdint>

namespace kx::ui {

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend constexpr bool operator==(Color32, Color32) = default;

    static constexpr Color32 from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
    static constexpr Color32 from_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        return {r, g, b, a};
    }
    static constexpr Color32 from_word(std::uint32_t w) {
        return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
                static_cast<std::uint8_t>(w >> 24)};
    }
    constexpr std::uint32_t to_word() const {
        return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16) | (std::uint32_t{a} << 24);
    }
    // A colour with alpha 0 paints nothing.
    constexpr bool is_transparent() const { return a == 0; }

    static const Color32 kWhite;
    static const Color32 kBlack;
    static const Color32 kTransparent;
};

inline constexpr Color32 Color32::kWhite{255, 255, 255, 255};
inline constexpr Color32 Color32::kBlack{0, 0, 0, 255};
inline constexpr Color32 Color32::kTransparent{0, 0, 0, 0};

}  // namespace kx::ui
